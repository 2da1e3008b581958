// Attack tests on set-up positions.
#include <gtest/gtest.h>

#include "engine/attacks.h"
#include "engine/bitboard.h"
#include "engine/position.h"
#include "tests/support.h"

namespace {

TEST(Attacks, SeesThroughNothing) {
  SearchBlock* tree = RootBlock();
  ASSERT_EQ(SetFen(tree, "4k3/8/8/8/4P3/8/4R3/4R1K1 w - -"), 1);
  EXPECT_EQ(Attacks(tree, white, E3), 1);
  EXPECT_EQ(Attacks(tree, white, E4), 1);  // the rook defends its own pawn
  EXPECT_EQ(Attacks(tree, white, E5), 0);  // nor rook nor pawn reaches straight past the pawn
  EXPECT_EQ(Attacks(tree, white, D5), 1);
  EXPECT_EQ(Attacks(tree, white, A2), 1);
  EXPECT_EQ(Attacks(tree, white, H1), 1);  // the king
  EXPECT_EQ(Attacks(tree, black, E7), 1);
  EXPECT_EQ(Attacks(tree, black, E6), 0);
}

TEST(Attacks, AttackersOfASquare) {
  SearchBlock* tree = RootBlock();
  ASSERT_EQ(SetFen(tree, "4k3/8/2n5/3p4/4P3/5B2/8/3RK3 w - -"), 1);
  EXPECT_EQ(AttacksTo(tree, D5), Squares({E4, D1}));  // the bishop stands behind its pawn
  EXPECT_EQ(AttacksTo(tree, E5), Squares({C6}));      // a pawn attacks forward only
  EXPECT_EQ(AttacksTo(tree, D4), Squares({C6, D1}));
  EXPECT_EQ(AttacksTo(tree, C4), Squares({D5}));
  EXPECT_EQ(AttacksTo(tree, D2), Squares({D1, E1}));
  // Pawns do not count for Attacked.
  EXPECT_EQ(Attacked(tree, black, Squares({D4, E4, B4, H8})), Squares({D4, B4}));
  EXPECT_EQ(Attacked(tree, white, Squares({D5, E5, H5})), Squares({D5, H5}));
  EXPECT_EQ(Attacked(tree, white, 0), 0u);
}

}  // namespace
