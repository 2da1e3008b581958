// Attack tables, masks and the pseudo-random generator.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "engine/bitboard.h"
#include "engine/random.h"
#include "tests/support.h"

namespace {

// Every relevant occupancy of every square, with random men outside the mask, must look up
// the attack set that walking the rays gives.
TEST(Magic, EveryLookupMatchesTheRayWalk) {
  RootBlock();
  // The fixed seed makes the random men the same in each run, so a failing square can be
  // reproduced.
  std::mt19937_64 rng(7);
  for (int s = 0; s < 64; s++) {
    for (int family = 0; family < 2; family++) {
      const uint64 mask = family ? magic_rook_mask[s] : magic_bishop_mask[s];
      // Twelve entries suffice for the usual magic masks: a rook's in a corner is the largest, six
      // squares each way with the far edge left out.
      int squares[12];
      int n = 0;
      // m &= m - 1 clears the lowest set bit, so the squares are listed in rising order.
      for (uint64 m = mask; m; m &= m - 1) squares[n++] = LowestBit(m);
      for (uint64 i = 0; i < (1ULL << n); i++) {
        // ANDing two draws sets about one bit in four, and ~mask keeps these men on squares the
        // lookup must ignore. The ray walk gets the same board, so a mask that lacks a relevant
        // square shows up as a mismatch.
        const uint64 occupied = InitializeMagicOccupied(squares, n, i) | (rng() & rng() & ~mask);
        if (family)
          ASSERT_EQ(RookAttacks(s, occupied), InitializeMagicRook(s, occupied)) << s;
        else
          ASSERT_EQ(BishopAttacks(s, occupied), InitializeMagicBishop(s, occupied)) << s;
      }
    }
  }
}

TEST(Magic, AttackAndMobilityEdgeCases) {
  RootBlock();
  EXPECT_EQ(RookAttacks(A1, 0), (rank_mask[0] | file_mask[0]) & ~Squares({A1}));
  // The ray includes the blocker on f6 and stops there; g7 and h8 behind it are not attacked.
  EXPECT_EQ(BishopAttacks(D4, Squares({F6})) & plus9dir[D4], Squares({E5, F6}));
  // Mobility is a weighted score, not a square count: on an empty board a rook reaches 14 squares
  // from a1 as from d4, yet scores 11 and 32.
  EXPECT_EQ(BishopMobility(A1, 0), -4);
  EXPECT_EQ(BishopMobility(H8, 0), -4);
  EXPECT_EQ(BishopMobility(D4, 0), 4);
  EXPECT_EQ(RookMobility(A1, 0), 11);
  EXPECT_EQ(RookMobility(D4, 0), 32);
  EXPECT_EQ(RookMobility(E4, 0), 32);
  // A rook hemmed in on a corner gives the smallest weight, 4.
  EXPECT_EQ(RookMobility(A1, Squares({A2, B1})), mob_curve_r[3]);
}

TEST(AttackBoards, LinesAndRays) {
  RootBlock();
  EXPECT_EQ(intervening[A1][H8], Squares({B2, C3, D4, E5, F6, G7}));
  // intervening is empty both for squares that share no line, such as a1 and b3, and for
  // neighbours such as a1 and b2. Only directions being 0 says that there is no line.
  EXPECT_EQ(intervening[A1][B3], 0u);
  EXPECT_EQ(directions[A1][B3], 0);
  EXPECT_EQ(intervening[A1][B2], 0u);
  // The direction is the square step from the first index to the second: h1 to a8 is 49 squares in
  // seven steps of 7. Swapping the indices changes the sign.
  EXPECT_EQ(directions[A1][H8], 9);
  EXPECT_EQ(directions[H8][A1], -9);
  EXPECT_EQ(directions[H1][A8], 7);
  EXPECT_EQ(directions[E4][A4], -1);
  EXPECT_EQ(intervening[E1][E8], Squares({E2, E3, E4, E5, E6, E7}));
  EXPECT_EQ(plus1dir[H4], 0u);
  // Index 64 is one past the last square; the ray table has an empty entry there.
  EXPECT_EQ(minus8dir[64], 0u);
  for (int s = 0; s < 64; s++) {
    // The two tables differ: a rook's set contains its own square, a bishop's does not.
    EXPECT_TRUE(rook_attacks[s] & set_mask[s]);
    EXPECT_FALSE(bishop_attacks[s] & set_mask[s]);
    EXPECT_EQ(king_attacks[s], distance_ring[s][1]);
    EXPECT_EQ(distance_ring[s][0], set_mask[s]);
    // The rings 0 to 7 together must cover the board, since no two squares are more than seven
    // king moves apart.
    uint64 all = 0;
    for (int d = 0; d < 8; d++) all |= distance_ring[s][d];
    EXPECT_EQ(all, ~0ULL);
  }
  EXPECT_EQ(knight_attacks[A1], Squares({B3, C2}));
  EXPECT_EQ(knight_attacks[D4], Squares({B3, B5, C2, C6, E2, E6, F3, F5}));
  // Edge files must not wrap round: a pawn on a2 attacks b3 alone.
  EXPECT_EQ(pawn_attacks[white][A2], Squares({B3}));
  EXPECT_EQ(pawn_attacks[black][H7], Squares({G6}));
  EXPECT_EQ(pawn_attacks[white][E8], 0u);
  EXPECT_EQ(pawn_attacks[black][E1], 0u);
}

TEST(Masks, ByteTablesAndFlips) {
  RootBlock();
  // An empty byte has no lowest or highest bit and gives 8, one past the last bit number.
  EXPECT_EQ(lsb_8bit[0], 8);
  EXPECT_EQ(msb_8bit[0], 8);
  EXPECT_EQ(pop_cnt_8bit[0], 0);
  // 0x28 is 0010 1000 in binary, with bits 3 and 5 set.
  EXPECT_EQ(lsb_8bit[0x28], 3);
  EXPECT_EQ(msb_8bit[0x28], 5);
  EXPECT_EQ(pop_cnt_8bit[0xff], 8);
  EXPECT_EQ(set_mask[64], 0u);
  // At 64 clear_mask is not the complement of set_mask: both are 0, so ANDing a board with this
  // entry empties it.
  EXPECT_EQ(clear_mask[64], 0u);
  EXPECT_EQ(sqflip[black][A1], A8);
  EXPECT_EQ(sqflip[black][E2], E7);
  EXPECT_EQ(sqflip[white][E2], E2);
}

TEST(PawnMasks, Samples) {
  RootBlock();
  EXPECT_EQ(mask_pawn_isolated[A5], file_mask[1]);
  EXPECT_EQ(mask_pawn_isolated[E1], file_mask[3] | file_mask[5]);
  EXPECT_EQ(mask_passed[white][E6], Squares({D7, E7, F7, D8, E8, F8}));
  EXPECT_EQ(mask_passed[black][A3], Squares({A2, B2, A1, B1}));
  // Connected squares lie beside the pawn and one rank behind it, so for Black on a5 the rear
  // square is b6.
  EXPECT_EQ(mask_pawn_connected[white][E4], Squares({D4, F4, D3, F3}));
  EXPECT_EQ(mask_pawn_connected[black][A5], Squares({B5, B6}));
  EXPECT_EQ(mask_pawn_connected[white][E1], 0u);
  // The neighbouring files behind the square, down to the pawn's own back rank: from there a pawn
  // can still advance to guard it.
  EXPECT_EQ(mask_pattacks[white][E4], Squares({D3, F3, D2, F2, D1, F1}));
  EXPECT_EQ(mask_pattacks[black][E6], Squares({D7, F7, D8, F8}));
  EXPECT_EQ(mask_eptest[E4], Squares({D4, F4}));
  EXPECT_EQ(mask_eptest[H5], Squares({G5}));
  EXPECT_EQ(mask_eptest[E3], 0u);
  // A white pawn on a2 needs five moves; the defending king on the move gains one.
  EXPECT_EQ(pawn_race[white][white][A2], distance_ring[A8][0] | distance_ring[A8][1] |
                                             distance_ring[A8][2] | distance_ring[A8][3] |
                                             distance_ring[A8][4] | distance_ring[A8][5]);
  // g2 is six king moves from a8, one too many unless the defender moves first.
  EXPECT_TRUE(pawn_race[white][black][A2] & set_mask[G2]);
  EXPECT_FALSE(pawn_race[white][white][A2] & set_mask[G2]);
  // Black's h6 pawn also needs five moves, to h1. c1 is five away, b1 six and a1 seven, so having
  // the move adds b1 but not a1.
  EXPECT_TRUE(pawn_race[black][black][H6] & set_mask[C1]);
  EXPECT_FALSE(pawn_race[black][black][H6] & set_mask[B1]);
  EXPECT_TRUE(pawn_race[black][white][H6] & set_mask[B1]);
  EXPECT_FALSE(pawn_race[black][white][H6] & set_mask[A1]);
}

// Continues the calling thread's sequence, so the values are the first ones only in a thread that
// has drawn none.
std::vector<uint32> FirstValues(int count) {
  std::vector<uint32> values;
  for (int i = 0; i < count; i++) values.push_back(Random32());
  return values;
}

// Each thread runs the fixed sequence from its start, untouched by the others.
TEST(Random, FixedSequencePerThread) {
  std::vector<uint32> a, b;
  std::thread first([&] { a = FirstValues(200); });
  std::thread second([&] { b = FirstValues(200); });
  first.join();
  second.join();
  EXPECT_EQ(a, b);
  // The sum wraps to 32 bits, and both seed indices go down by one for the next value.
  EXPECT_EQ(a[0], uint32(random32_seeds[54] + random32_seeds[23]));
  EXPECT_EQ(a[1], uint32(random32_seeds[53] + random32_seeds[22]));
  uint64 pair = 0;
  std::thread third([&] { pair = Random64(); });
  third.join();
  // The first draw becomes the low half of the 64-bit value, the second the high half.
  EXPECT_EQ(pair, (uint64(a[1]) << 32) | a[0]);
}

}  // namespace
