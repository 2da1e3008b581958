// Leaf counts of the legal move tree against the shared reference table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/perft.h"
#include "engine/position.h"
#include "tests/missing.h"
#include "tests/perft_table.h"
#include "tests/support.h"

namespace {

// Rows up to this many leaves run by default; BRENIK_PERFT_NODES raises the bound.
constexpr uint64 kDefaultMaxNodes = 100000000;

// strtoull stops at the first character that is no digit, so "1e9" gives a bound of 1.
uint64 MaxNodes() {
  const char* text = std::getenv("BRENIK_PERFT_NODES");
  return text ? std::strtoull(text, nullptr, 10) : kDefaultMaxNodes;
}

// Counts from ply 1, so the root's status is copied there and the move list of ply 0 is made
// empty. total_moves is a global that the walk adds to; without the reset each count would include
// the one before.
uint64 Perft(SearchBlock* tree, int depth) {
  tree->ply_status[1] = tree->ply_status[0];
  tree->move_list_end[0] = tree->move_buffer;
  total_moves = 0;
  OptionPerft(tree, 1, depth, game_wtm);
  return total_moves;
}

class PerftTable : public testing::TestWithParam<PerftRow> {};

TEST_P(PerftTable, MatchesReferenceCount) {
  const PerftRow& row = GetParam();
  if (row.fen.empty()) PEER_OR_DATA_MISSING() << "no perft table at " << PerftTablePath();
  if (row.nodes > MaxNodes()) GTEST_SKIP() << "above BRENIK_PERFT_NODES=" << MaxNodes();
  SearchBlock* tree = RootBlock();
  ASSERT_EQ(SetFen(tree, row.fen), 1) << row.fen;
  EXPECT_EQ(Perft(tree, row.depth), row.nodes) << row.fen << " depth " << row.depth;
}

// The table is read here without a bound, so rows that are too large appear as skipped tests
// instead of vanishing.
INSTANTIATE_TEST_SUITE_P(Rows, PerftTable, testing::ValuesIn(PerftParameters()), PerftRowName);

TEST(Perft, CheckmatedSideHasNoLeaves) {
  SearchBlock* tree = RootBlock();
  ASSERT_EQ(SetFen(tree, "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"), 1);
  // With no legal move at the root, the deeper counts must be zero as well.
  for (int depth = 1; depth <= 3; depth++) EXPECT_EQ(Perft(tree, depth), 0u) << depth;
}

TEST(Perft, CountsForTheSideToMove) {
  SearchBlock* tree = RootBlock();
  ASSERT_EQ(SetFen(tree, "4k3/8/8/8/8/8/8/R3K3 b Q - 0 1"), 1);
  // From e8 the king can go to d8, f8, d7, e7 and f7; the rook on a1 covers none of them.
  EXPECT_EQ(Perft(tree, 1), 5u);  // the Black king alone moves
}

}  // namespace
