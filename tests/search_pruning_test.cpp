#include <gtest/gtest.h>

#include <numeric>

#include "engine/reductions.h"
#include "engine/searchblock.h"
#include "tests/search_harness.h"

namespace {

uint64 NullMovesTried() {
  const auto& counts = block[0]->stats.null_move_count;
  return std::accumulate(std::begin(counts), std::end(counts), uint64(0));
}

struct NullCase {
  const char* fen;
  int depth;
  int root_moves;
  uint64 tried;  // null moves tried in the whole search
};

// White is far ahead, so a null move that is tried fails high at once and ends the node.
const NullCase kNullCases[] = {
    {"k7/8/8/8/8/8/8/KR6 w - - 0 1", 1, 30, 0},    // never at depth 1
    {"k7/8/8/8/8/8/8/KR6 w - - 0 1", 2, 10, 0},    // a thin side with few root moves
    {"k7/8/8/8/8/8/8/KR6 w - - 0 1", 3, 17, 0},
    {"k7/8/8/8/8/8/8/KR6 w - - 0 1", 2, 18, 1},    // enough root moves
    {"k7/8/8/8/8/8/8/KR6 w - - 0 1", 4, 10, 1},    // deep enough
    {"k7/8/8/8/8/8/8/KRRQ4 w - - 0 1", 2, 10, 1},  // enough material
    {"k7/p7/8/8/8/8/P7/K7 w - - 0 1", 5, 30, 0},   // pawns only
    {"k7/8/8/8/8/8/r7/KR6 w - - 0 1", 2, 18, 0},   // in check
};

}  // namespace

TEST(SearchPruning, NullMoveOnlyWhereItsDepthAndMaterialConditionsHold) {
  for (const NullCase& c : kNullCases) {
    HarnessSetUp(c.fen);
    HarnessNode(c.depth, -1001, -1000, 1, c.root_moves);
    EXPECT_EQ(NullMovesTried(), c.tried) << c.fen << " depth " << c.depth;
  }
}

TEST(SearchPruning, FutilityPrunesLateMovesWhenMaterialAndMarginReachAlpha) {
  // Five quiet moves, none a check; material 305 from White's side. The first move in order,
  // and a passed pawn's push to the 6th rank, are never pruned.
  struct Case {
    const char* fen;
    int alpha;
    uint64 pruned;
  };
  const Case cases[] = {
      {"k7/8/8/8/8/8/8/KN6 w - - 0 1", 305 + FP_MARGIN[1], 4},  // equality prunes
      {"k7/8/8/8/8/8/8/KN6 w - - 0 1", 305 + FP_MARGIN[1] - 1, 0},
      // With the pawn, alpha far above the static value, so the first move fails low.
      {"k7/8/8/8/4P3/8/8/KN6 w - - 0 1", 1000, 5},   // a push to the 5th rank
      {"k7/8/8/4P3/8/8/8/KN6 w - - 0 1", 1000, 4},   // a passed pawn's push to the 6th
      {"k7/3p4/8/4P3/8/8/8/KN6 w - - 0 1", 1000, 5},  // the same push, not passed
  };
  for (const Case& c : cases) {
    HarnessSetUp(c.fen);
    HarnessNode(1, c.alpha, c.alpha + 1, 0, 30);
    EXPECT_EQ(block[0]->stats.futility_pruned_count, c.pruned) << c.fen << " alpha " << c.alpha;
  }
}

TEST(SearchPruning, LateMovePruningStartsAfterTheTableCount) {
  // Eleven quiet moves, no checks; alpha just out of futility reach and above the static
  // value, so every move searched fails low (Black's replies are too few to be pruned).
  HarnessSetUp("7k/8/8/8/3N4/8/8/K7 w - - 0 1");
  const int alpha = 305 + FP_MARGIN[1] - 1;
  const uint64 legal = 11;
  for (int depth = 1; depth <= 2; depth++) {
    HarnessNode(depth, alpha, alpha + 1, 0, 30);
    EXPECT_EQ(block[0]->stats.move_count_pruned_count, legal - uint64(LMP[depth]))
        << "depth " << depth;
  }
  // A full window prunes nothing.
  HarnessNode(1, alpha, alpha + 50, 0, 30);
  EXPECT_EQ(block[0]->stats.move_count_pruned_count, 0u);
}
