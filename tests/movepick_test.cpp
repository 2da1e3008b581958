#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/movepick.h"
#include "engine/searchblock.h"
#include "engine/validate.h"
#include "tests/search_harness.h"
#include "tests/support.h"

namespace {

// Ply 3 of a position, with every memory of the move selection filled by hand.
class NextMoveTest : public testing::Test {
 protected:
  void SetUp() override {
    tree = HarnessSetUp("4k3/3p4/8/1p6/8/2N5/8/R2QK2R w KQ - 0 1");
    ResetMoveOrdering(tree);
    std::memset(tree->counter_move_table, 0, sizeof tree->counter_move_table);
    std::memset(tree->move_pair_table, 0, sizeof tree->move_pair_table);
    tree->ply_status[3] = tree->ply_status[0];
    tree->move_list_end[2] = tree->move_buffer;
    tree->ply_moves[1] = 0x0155;  // the rows of the pair and counter tables
    tree->ply_moves[2] = 0x0aa3;
    tree->ply_hash_moves[3] = 0;
  }
  int Move(const char* text) { return FindMove(tree, 3, white, text); }
  std::vector<std::string> Order(int depth, int in_check) {
    std::vector<std::string> moves;
    tree->next_status[3].phase = SELECT_HASH_MOVE;
    int number = 0;
    while ((number = NextMove(tree, 3, depth, white, in_check))) {
      EXPECT_EQ(number, int(moves.size()) + 1);
      moves.push_back(MoveText(tree->ply_moves[3]));
    }
    return moves;
  }
  SearchBlock* tree = nullptr;
};

int IndexOf(const std::vector<std::string>& moves, const std::string& move) {
  return int(std::find(moves.begin(), moves.end(), move) - moves.begin());
}

}  // namespace

TEST_F(NextMoveTest, StagesComeInOrderAndEveryMoveOnce) {
  tree->ply_hash_moves[3] = Move("a1a7");
  tree->killer_moves[3][0] = Move("h1h7");
  tree->killer_moves[3][1] = PackMove(H1, E1, rook, 0, 0);  // onto the own king: not valid
  tree->killer_moves[1][0] = Move("d1g4");
  tree->killer_moves[1][1] = Move("h1h7");                  // already tried as a killer
  tree->counter_move_table[0xaa3][0] = Move("e1f1");
  tree->move_pair_table[0x155][0] = Move("c3e4");
  history[white][HistoryIndex(Move("a1b1"))] = 2000;
  const std::vector<std::string> order = Order(8, 0);
  const std::vector<std::string> first = {"a1a7", "c3b5", "h1h7", "d1g4", "e1f1", "c3e4", "a1b1"};
  ASSERT_GE(order.size(), first.size());
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + first.size()), first);
  // The losing capture of a defended pawn by the queen waits behind the quiet memories.
  EXPECT_GT(IndexOf(order, "d1d7"), IndexOf(order, "c3e4"));
  EXPECT_LT(IndexOf(order, "d1d7"), int(order.size()));
  // Every pseudo-legal move exactly once.
  std::vector<std::string> all;
  for (int move : AllMoves(tree, 3, white)) all.push_back(MoveText(move));
  std::vector<std::string> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(sorted, all);
}

TEST_F(NextMoveTest, AtShallowDepthQuietMovesComeInListOrder) {
  history[white][HistoryIndex(Move("h1h2"))] = 2000;
  const std::vector<std::string> order = Order(5, 0);
  // Captures first; then the quiet moves and the losing capture as generated.
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], "c3b5");
  EXPECT_EQ(order[1], "d1d7");
}

TEST_F(NextMoveTest, AnInvalidHashMoveIsNotReturnedAndACaptureHashMoveComesOnce) {
  tree->ply_hash_moves[3] = PackMove(D1, D8, queen, 0, 0);  // blocked by the pawn on d7
  std::vector<std::string> order = Order(8, 0);
  EXPECT_EQ(IndexOf(order, "d1d8"), int(order.size()));
  tree->ply_hash_moves[3] = Move("d1d7");
  order = Order(8, 0);
  EXPECT_EQ(order[0], "d1d7");
  EXPECT_EQ(std::count(order.begin(), order.end(), "d1d7"), 1);
}

TEST(NextMove, InCheckEveryEvasionComesInCaptureOrderAfterTheHashMove) {
  // The white king on e1 is checked by the rook on e4: the pawn can take it, the bishop can
  // interpose, the king can step aside.
  SearchBlock* tree = HarnessSetUp("4k3/8/8/8/4r3/3P1N2/8/2B1K3 w - - 0 1");
  tree->ply_status[3] = tree->ply_status[0];
  tree->move_list_end[2] = tree->move_buffer;
  tree->ply_hash_moves[3] = FindMove(tree, 3, white, "e1d2");
  tree->killer_moves[3][0] = FindMove(tree, 3, white, "c1g5");
  tree->next_status[3].phase = SELECT_HASH_MOVE;
  std::vector<std::string> order;
  while (NextMove(tree, 3, 8, white, 1)) order.push_back(MoveText(tree->ply_moves[3]));
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], "e1d2");
  EXPECT_EQ(order[1], "d3e4");  // the capture first
  EXPECT_EQ(order[2], "c1e3");  // then a minor piece before the king
  EXPECT_EQ(IndexOf(order, "c1g5"), int(order.size()));
  EXPECT_EQ(std::count(order.begin(), order.end(), "e1d2"), 1);
}

TEST(ValidMove, RefusesADestinationHoldingAnOwnMan) {
  SearchBlock* tree = HarnessSetUp("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
  EXPECT_EQ(ValidMove(tree, 1, white, PackMove(H1, E1, rook, 0, 0)), 0);
  EXPECT_EQ(ValidMove(tree, 1, white, PackMove(E1, D1, king, 0, 0)), 1);
  EXPECT_EQ(ValidMove(tree, 1, white, PackMove(A1, E1, rook, 0, 0)), 0);
}
