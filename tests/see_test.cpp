// Static exchange evaluation before and after a move.
#include <gtest/gtest.h>

#include <string>

#include "engine/makemove.h"
#include "engine/position.h"
#include "engine/see.h"
#include "tests/support.h"

namespace {

struct Exchange {
  const char* fen;
  const char* move;
  int value;
};

void PrintTo(const Exchange& row, std::ostream* out) { *out << row.fen << " " << row.move; }

class StaticExchange : public testing::TestWithParam<Exchange> {};

TEST_P(StaticExchange, Value) {
  SearchBlock* tree = RootBlock();
  ASSERT_EQ(SetFen(tree, GetParam().fen), 1);
  const int move = FindMove(tree, 0, game_wtm, GetParam().move);
  ASSERT_NE(move, 0);
  EXPECT_EQ(SEE(tree, game_wtm, move), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, StaticExchange,
    testing::Values(
        // A pawn takes a defended knight: the recapture wins back only the pawn.
        Exchange{"4k3/8/4p3/3n4/4P3/8/8/4K3 w - -", "e4d5", 200},
        // A queen takes a pawn that a pawn defends.
        Exchange{"4k3/8/2p5/3p4/8/8/8/3QK3 w - -", "d1d5", -800},
        // The rook behind the capturing rook joins in; without it the exchange loses.
        Exchange{"3r3k/3p4/8/8/8/8/3R4/3R3K w - -", "d2d7", 100},
        Exchange{"3r3k/3p4/8/8/8/8/3R4/7K w - -", "d2d7", -400},
        // A quiet move onto a square a pawn covers.
        Exchange{"4k3/8/8/8/3p4/8/8/1N2K3 w - -", "b1c3", -300},
        Exchange{"4k3/8/8/8/8/8/8/1N2K3 w - -", "b1c3", 0},
        // An undefended man is simply won.
        Exchange{"4k3/8/8/3r4/8/8/8/3RK3 w - -", "d1d5", 500},
        // The king recaptures only where no one takes it back.
        Exchange{"8/8/4k3/3p4/8/8/8/3RK3 w - -", "d1d5", -400},
        Exchange{"8/8/4k3/3p4/8/8/3R4/3RK3 w - -", "d2d5", 100},
        // A pawn's straight step uncovers the rook behind it, which then recaptures.
        Exchange{"4k3/8/5n2/8/3P4/8/8/3RK3 w - -", "d4d5", 0},
        Exchange{"4k3/8/5n2/8/3P4/8/8/4K3 w - -", "d4d5", -100},
        // Each side recaptures with its least valuable man; the rook's capture stops at the
        // knight's answer, which already keeps more than it could lose.
        Exchange{"4k3/8/1n6/3p4/8/8/8/3RK2B w - -", "h1d5", 100},
        Exchange{"4k3/8/1n6/3p4/8/8/8/3RK2B w - -", "d1d5", -400},
        Exchange{"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", 100}));

TEST(SEEO, OpponentGainAfterTheMove) {
  SearchBlock* tree = RootBlock();
  struct Case {
    const char* fen;
    int from, to, piece, expected;
  };
  const Case cases[] = {
      {"4k3/8/8/8/3N4/8/8/4K3 w - -", B3, D4, knight, 0},
      {"4k3/8/8/4p3/3N4/8/8/4K3 w - -", B3, D4, knight, 300},
      {"4k3/8/8/4p3/3N4/2P5/8/4K3 w - -", B3, D4, knight, 200},
      {"4k3/8/8/4p3/3P4/2P5/8/4K3 w - -", D3, D4, pawn, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetFen(tree, c.fen), 1);
    EXPECT_EQ(SEEO(tree, white, PackMove(c.from, c.to, c.piece, 0, 0)), c.expected) << c.fen;
  }
}

}  // namespace
