#include <gtest/gtest.h>

#include <algorithm>

#include "engine/reductions.h"

namespace {

// Restores the default settings and tables after a test that changed them.
class Reductions : public testing::Test {
 protected:
  void TearDown() override {
    LMR_rdepth = 1, LMR_min = 1, LMR_max = 15;
    LMR_db = 1.8, LMR_mb = 1.0, LMR_s = 2.0;
    LMP_depth = 16, LMP_base = 3, LMP_scale = 1.9;
    null_depth = 3, null_divisor = 6;
    InitializeLMR();
    InitializeLMP();
  }
  void SetUp() override { TearDown(); }
  static int RowMax(int d) { return *std::max_element(LMR[d], LMR[d] + LMR_MOVES); }
};

}  // namespace

TEST_F(Reductions, LateMovePruningLimitsByDepth) {
  const int expected[16] = {3, 5, 8, 13, 20, 28, 38, 48, 61, 75, 90, 106, 124, 143, 163, 185};
  for (int d = 0; d < 16; d++) EXPECT_EQ(LMP[d], expected[d]) << d;
}

TEST_F(Reductions, LateMoveReductionTable) {
  for (int d = 0; d < 3; d++) EXPECT_EQ(RowMax(d), 0) << d;
  for (int d = 0; d < LMR_DEPTHS; d++) EXPECT_EQ(LMR[d][0], 0) << d;
  for (int m = 1; m < LMR_MOVES; m++) EXPECT_EQ(LMR[3][m], 1) << m;
  for (int d = 3; d < LMR_DEPTHS; d++) EXPECT_EQ(LMR[d][1], 1) << d;
  EXPECT_EQ(RowMax(4), 2);
  EXPECT_EQ(RowMax(6), 4);
  EXPECT_EQ(RowMax(31), 8);
  EXPECT_EQ(LateMoveReduction(200, 300), LMR[31][63]);
}

TEST_F(Reductions, SettingsOutsideTheTablesAreBounded) {
  // Reductions beyond the counters' 16 slots, and formulas that divide by zero.
  LMR_min = 40, LMR_max = 90, LMR_rdepth = -5;
  InitializeLMR();
  EXPECT_EQ(LMR_max, LMR_LIMIT);
  for (int d = 0; d < LMR_DEPTHS; d++) EXPECT_LE(RowMax(d), LMR_LIMIT) << d;
  LMR_min = 1, LMR_max = 15, LMR_s = 0.0, LMR_mb = -1.0;
  InitializeLMR();
  for (int d = 0; d < LMR_DEPTHS; d++) EXPECT_LE(RowMax(d), LMR_LIMIT) << d;
  // Pruning depths beyond the table, and counts too large for an int.
  LMP_depth = 500, LMP_scale = 1e9;
  InitializeLMP();
  EXPECT_EQ(LMP_depth, LMP_TABLE_SIZE);
  for (int d = 0; d < LMP_TABLE_SIZE; d++) EXPECT_GE(LMP[d], 0) << d;
  EXPECT_GT(LMP[LMP_TABLE_SIZE - 1], 256);
  // A null-move divisor of 0 and a negative base.
  null_divisor = 0, null_depth = -4;
  EXPECT_EQ(NullReduction(12), 12);
  null_divisor = 6, null_depth = 3;
  EXPECT_EQ(NullReduction(12), 5);
}
