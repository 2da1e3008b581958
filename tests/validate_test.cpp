// Moves from other sources, legal-move checks and the end of the game.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/makemove.h"
#include "engine/position.h"
#include "engine/validate.h"
#include "tests/support.h"

namespace {

struct Candidate {
  const char* fen;
  int from, to, piece, captured;
  int valid;
};

void PrintTo(const Candidate& row, std::ostream* out) {
  *out << row.fen << " " << MoveText(PackMove(row.from, row.to, row.piece, row.captured, 0));
}

class Valid : public testing::TestWithParam<Candidate> {};

TEST_P(Valid, Move) {
  SearchBlock* tree = RootBlock();
  const Candidate& c = GetParam();
  ASSERT_EQ(SetFen(tree, c.fen), 1);
  EXPECT_EQ(ValidMove(tree, 0, game_wtm, PackMove(c.from, c.to, c.piece, c.captured, 0)), c.valid);
}

constexpr char kOpen[] = "r3k2r/8/8/3pP3/8/8/P7/R3K2R w KQkq d6";

INSTANTIATE_TEST_SUITE_P(
    Moves, Valid,
    testing::Values(
        Candidate{kOpen, A1, D1, rook, 0, 1},
        Candidate{kOpen, A1, D1, queen, 0, 0},       // the piece field does not match the man
        Candidate{kOpen, A1, A8, rook, rook, 0},     // the a2 pawn stands in the way
        Candidate{kOpen, H1, H8, rook, rook, 1},
        Candidate{kOpen, H1, H8, rook, queen, 0},    // the captured type differs
        Candidate{kOpen, H1, H2, rook, pawn, 0},     // nothing to capture there
        Candidate{kOpen, E1, E2, king, 0, 1},
        Candidate{kOpen, A2, A1, pawn, 0, 0},        // backwards
        Candidate{kOpen, A2, A3, pawn, 0, 1},
        Candidate{kOpen, A2, A4, pawn, 0, 1},
        Candidate{"4k3/8/8/8/8/n7/P7/4K3 w - -", A2, A4, pawn, 0, 0},  // passes an occupied square
        Candidate{"4k3/8/8/8/8/n7/P7/4K3 w - -", A2, A3, pawn, 0, 0},  // steps onto a man
        Candidate{kOpen, E5, D6, pawn, pawn, 1},     // en passant while d6 is the target
        Candidate{"r3k2r/8/8/3pP3/8/8/P7/R3K2R w KQkq -", E5, D6, pawn, pawn, 0},
        Candidate{kOpen, E5, F6, pawn, pawn, 0},
        Candidate{kOpen, E1, G1, king, 0, 1},
        Candidate{kOpen, E1, C1, king, 0, 1},
        Candidate{"r3k2r/8/8/3pP3/8/8/P7/R3K2R w Qkq -", E1, G1, king, 0, 0},  // right gone
        Candidate{"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq -", E1, G1, king, 0, 0},    // g1 occupied
        Candidate{"r3k2r/8/8/8/8/5n2/8/R3K2R w KQkq -", E1, G1, king, 0, 0},   // crosses g1/e1 attacks
        Candidate{"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq -", E1, C1, king, 0, 0},    // b1 occupied
        Candidate{"1r2k2r/8/8/8/8/8/8/R3K2R w KQk -", E1, C1, king, 0, 1},     // b1 attacked only
        Candidate{"3rk2r/8/8/8/8/8/8/R3K2R w KQk -", E1, C1, king, 0, 0},      // d1 attacked
        Candidate{"4k3/8/8/8/8/8/8/R3K2R b - -", E8, G8, king, 0, 0},
        Candidate{"4k3/8/8/8/8/8/8/2B1K3 w - -", C1, E3, bishop, 0, 1},
        Candidate{"4k3/8/8/8/8/8/3P4/2B1K3 w - -", C1, E3, bishop, 0, 0},
        Candidate{"4k3/8/8/8/8/8/8/4K2R w - -", H1, E1, rook, king, 0},
        Candidate{"4k3/8/8/8/8/8/8/4KB1R w - -", H1, F1, rook, bishop, 0},  // own man
        Candidate{"4k3/8/8/8/8/8/8/4K1N1 w - -", G1, F3, knight, 0, 1},
        Candidate{"4k3/8/8/8/8/8/8/4K1N1 w - -", G1, F3, 0, 0, 0}));

TEST(VerifyMove, LegalMovesOnly) {
  SearchBlock* tree = RootBlock();
  ASSERT_EQ(SetFen(tree, "4k3/8/8/b7/8/8/3N4/4K3 w - -"), 1);
  const PlyStatus status = tree->ply_status[0];
  EXPECT_EQ(VerifyMove(tree, 0, white, 0), 0);
  const int pinned = FindMove(tree, 0, white, "d2f3");
  ASSERT_NE(pinned, 0);
  EXPECT_EQ(VerifyMove(tree, 0, white, pinned), 0);
  const int king_move = FindMove(tree, 0, white, "e1f2");
  EXPECT_EQ(VerifyMove(tree, 0, white, king_move), 1);
  EXPECT_EQ(VerifyMove(tree, 0, white, king_move | (5 << 21)), 0);  // a sort key makes it differ
  EXPECT_EQ(std::memcmp(&status, &tree->ply_status[0], sizeof status), 0);
  // A crowded position: the last of its 218 moves is found.
  ASSERT_EQ(SetFen(tree, "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -"), 1);
  const std::vector<int> all = AllMoves(tree, 0, white);
  ASSERT_EQ(all.size(), 218u);
  EXPECT_EQ(VerifyMove(tree, 0, white, all.back()), 1);
}

TEST(GameOver, StalemateCheckmateAndPlay) {
  SearchBlock* tree = RootBlock();
  struct Case {
    const char* fen;
    int game_over, mated;
  };
  const Case cases[] = {
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", 1, 2},
      {"7k/6Q1/6K1/8/8/8/8/8 b - -", 2, 1},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -", 2, 1},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0, 0},
      {"7k/8/8/8/8/8/8/K6R b - -", 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetFen(tree, c.fen), 1);
    tree->ply_status[1] = tree->ply_status[0];
    EXPECT_EQ(GameOver(game_wtm), c.game_over) << c.fen;
    EXPECT_EQ(Mated(tree, 1, game_wtm), c.mated) << c.fen;
  }
}

// Whatever a finished search left at ply 1, the game position is judged from ply 0 and left
// untouched.
TEST(GameOver, IgnoresAStaleSearchStatus) {
  SearchBlock* tree = RootBlock();
  ASSERT_EQ(SetFen(tree, "4k3/8/8/8/8/8/8/4K3 w - -"), 1);
  Position before;
  std::memcpy(&before, &tree->position, sizeof before);
  tree->ply_status[1] = PlyStatus{{3, 3}, D6, 7};
  EXPECT_EQ(GameOver(white), 0);
  EXPECT_EQ(std::memcmp(&before, &tree->position, sizeof before), 0);
}

}  // namespace
