// Moves as text: every move printed reads back as itself, and the spellings a user types.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/position.h"
#include "tests/support.h"

namespace {

// One search block serves the tests, and In and Out both work at ply 0 for the side in game_wtm,
// so Position must come before either of them.
class Notation : public testing::Test {
 protected:
  void SetUp() override { tree = RootBlock(); }
  // Both are globals that outlive a test: a leftover 1 in output_format would make the next test
  // print long forms.
  void TearDown() override {
    output_format = 0;
    num_ponder_moves = 0;
  }
  void Position(const std::string& fen) { ASSERT_EQ(SetFen(tree, fen), 1) << fen; }
  // What InputMove makes of the text, as coordinates ("none" for 0); messages in *said.
  std::string In(const std::string& text, std::string* said = nullptr, int silent = 0) {
    // InputMove edits the text it is given, so it works on a copy here; 512 bytes leave room for
    // the 300-character line used further down.
    char copy[512];
    std::snprintf(copy, sizeof copy, "%s", text.c_str());
    testing::internal::CaptureStdout();
    const int move = InputMove(tree, 0, game_wtm, silent, 0, copy);
    const std::string output = testing::internal::GetCapturedStdout();
    if (said) *said = output;
    return move ? MoveText(move) : "none";
  }
  std::string Out(const std::string& coordinates) {
    const int move = FindMove(tree, 0, game_wtm, coordinates);
    // A move that isn't found fails the test without stopping it; OutputMove then gets 0.
    EXPECT_NE(move, 0) << coordinates;
    return OutputMove(tree, 0, game_wtm, move);
  }

  SearchBlock* tree = nullptr;
};

// Prints every legal move of the tree below the position in both notations and reads it back.
int RoundTripErrors(SearchBlock* tree, int ply, int wtm, int depth, std::string* first) {
  // Counts failures at this node and below. Only the earliest is described in *first, which is why
  // the recursion passes null once errors is above zero.
  int errors = 0;
  for (int move : LegalMoves(tree, ply, wtm)) {
    for (int format : {0, 1}) {
      output_format = format;
      char text[16];
      std::snprintf(text, sizeof text, "%s", OutputMove(tree, ply, wtm, move));
      // Kept apart from text, because InputMove may strip marks from the buffer before they are
      // looked for.
      const std::string printed = text;
      const int read = InputMove(tree, ply, wtm, 1, 0, text);
      // The long form (format 1) must carry no check or mate mark, so a mark there is an error
      // even if the move reads back correctly.
      const bool marked = printed.find_first_of("+#") != std::string::npos;
      if (read != move || (format == 1 && marked)) {
        if (!errors++ && first) *first = printed + " for " + MoveText(move);
      }
    }
    if (depth > 1) {
      MakeMove(tree, ply, wtm, move);
      errors += RoundTripErrors(tree, ply + 1, 1 - wtm, depth - 1, errors ? nullptr : first);
      UnmakeMove(tree, ply, wtm, move);
    }
  }
  return errors;
}

class RoundTrip : public Notation, public testing::WithParamInterface<const char*> {};

// Depth three covers the moves at plies 0, 1 and 2. From the starting position that is 20 + 400 +
// 8902 moves, each printed and read in both formats.
TEST_P(RoundTrip, EveryMoveToDepthThreeReadsBack) {
  Position(GetParam());
  std::string first;
  EXPECT_EQ(RoundTripErrors(tree, 0, game_wtm, 3, &first), 0) << "first: " << first;
  output_format = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Positions, RoundTrip,
    testing::Values("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
                    "8/7k/8/8/3Q1Q2/8/3Q1Q2/K7 w - - 0 1",
                    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"));

// The file letter is tried first, then the rank digit. Knights on b1 and f3 both reach d2, giving
// Nbd2; on b1 and b3 they share a file, giving N1d2. Only one knight reaches e5, so Ne5 needs
// neither.
TEST_F(Notation, Disambiguation) {
  Position("4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1");
  EXPECT_EQ(Out("b1d2"), "Nbd2");
  EXPECT_EQ(Out("f3d2"), "Nfd2");
  EXPECT_EQ(Out("f3e5"), "Ne5");
  Position("4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1");
  EXPECT_EQ(Out("b1d2"), "N1d2");
  EXPECT_EQ(Out("b3d2"), "N3d2");
  // Neither file nor rank tells the queens apart: the long form stays.
  Position("8/7k/8/8/3Q1Q2/8/3Q1Q2/K7 w - - 0 1");
  EXPECT_EQ(Out("d4e3"), "Qd4e3");
  EXPECT_EQ(In("Qd4e3"), "d4e3");
  // Qde3 fits the queens on d4 and d2 alike, so it is refused rather than resolved to one of them.
  EXPECT_EQ(In("Qde3"), "none");
}

TEST_F(Notation, Promotions) {
  Position("7k/4P3/8/8/8/8/8/4K3 w - - 0 1");
  std::string said;
  EXPECT_EQ(In("e8", &said), "none");
  // Four promotions fit e8, hence the ambiguous message. The coordinate form e7e8 without a piece
  // gets the plain one.
  EXPECT_EQ(said, "Illegal move (ambiguous): e8\n");
  for (const char* text : {"e8Q", "e8=Q", "e8=q", "e8q", "e7e8q", "e7e8=q", "e7e8Q"})
    EXPECT_EQ(In(text), "e7e8q") << text;
  EXPECT_EQ(In("e8=N"), "e7e8n");
  EXPECT_EQ(In("e7e8b"), "e7e8b");
  EXPECT_EQ(In("e7e8", &said), "none");
  EXPECT_EQ(said, "Illegal move: e7e8\n");
  EXPECT_EQ(In("e8=X"), "none");
  EXPECT_EQ(In("e8="), "none");
  EXPECT_EQ(In("e7e8+"), "none");
  EXPECT_EQ(Out("e7e8q"), "e8=Q+");
  EXPECT_EQ(Out("e7e8r"), "e8=R+");
  // From e8 the queen and rook attack h8 along the rank; the knight does not, so it gets no plus.
  EXPECT_EQ(Out("e7e8n"), "e8=N");
}

TEST_F(Notation, ChecksAndAnnotations) {
  Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  std::string said;
  // A plus is held against the position and refused when the move gives no check, while a hash
  // sign or annotation is accepted without such a test.
  EXPECT_EQ(In("Nf3+", &said), "none");
  EXPECT_EQ(said, "Illegal move: Nf3+\n");
  EXPECT_EQ(In("Nf3#"), "g1f3");
  EXPECT_EQ(In("Nf3!?"), "g1f3");
  EXPECT_EQ(In("Ng1f3"), "g1f3");
  EXPECT_EQ(In("e2e4"), "e2e4");
  EXPECT_EQ(In("e2e5", &said), "none");
  EXPECT_EQ(said, "Illegal move: e2e5\n");
  EXPECT_EQ(In("e5", &said, 1), "none");
  EXPECT_EQ(said, "");
  EXPECT_EQ(In("!!"), "none");
  EXPECT_EQ(In(std::string(300, 'N'), &said), "none");
  EXPECT_EQ(said, "Illegal move: " + std::string(300, 'N') + "\n");
  // A writable array, since the annotation is cut off in the caller's own buffer.
  char text[] = "e4?!";
  InputMove(tree, 0, game_wtm, 1, 0, text);
  EXPECT_STREQ(text, "e4");
}

TEST_F(Notation, CheckMarks) {
  Position("k7/8/8/8/8/8/8/1R4K1 w - - 0 1");
  EXPECT_EQ(Out("b1b8"), "Rb8+");
  // On b7 the rook stands diagonally next to the king on a8 and gives no check.
  EXPECT_EQ(Out("b1b7"), "Rb7");
  output_format = 1;
  EXPECT_EQ(Out("b1b8"), "Rb1b8");
  output_format = 0;
  // The knight could block but is pinned: mate.
  Position("4k3/3npp2/8/1B6/8/8/8/R3K3 w - - 0 1");
  EXPECT_EQ(Out("a1a8"), "Ra8#");
  // The king can take back on d7, so this is check and not mate.
  EXPECT_EQ(Out("b5d7"), "Bxd7+");
}

TEST_F(Notation, PawnsBishopsAndCaptures) {
  Position("4k3/8/2p5/8/1P6/8/8/4KB2 w - - 0 1");
  // The pawn on b4 can also reach b5, but that move is written b5; a doubled b means the bishop. A
  // capital B is never read as the b-pawn, so Bxc6 fails below.
  EXPECT_EQ(In("bb5"), "f1b5");
  EXPECT_EQ(In("Bb5"), "f1b5");
  EXPECT_EQ(In("b5"), "b4b5");
  Position("4k3/8/2p5/1P6/8/8/8/4KB2 w - - 0 1");
  EXPECT_EQ(In("bxc6"), "b5c6");
  EXPECT_EQ(In("bc6"), "b5c6");
  EXPECT_EQ(In("Bxc6"), "none");
  Position("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  EXPECT_EQ(Out("e5d6"), "exd6");
  EXPECT_EQ(In("exd6"), "e5d6");
  // The rank may be left out when a single capture fits. The target square d6 is empty here, yet
  // the en passant move still prints with an x.
  EXPECT_EQ(In("exd"), "e5d6");
  output_format = 1;
  EXPECT_EQ(Out("e5d6"), "e5xd6");
  EXPECT_EQ(Out("e1d2"), "Ke1d2");
}

TEST_F(Notation, Castling) {
  Position("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  // After castling the rook on f1 does not attack e8, so a plus on castling is accepted without
  // being checked, unlike the one in Nf3+.
  for (const char* text : {"O-O", "o-o", "0-0", "0-0+", "O-O+", "Kg1"})
    EXPECT_EQ(In(text), "e1g1") << text;
  EXPECT_EQ(In("O-O-O"), "none");
  EXPECT_EQ(Out("e1g1"), "O-O");
  Position("r3k3/8/8/8/8/8/8/4K3 b q - 0 1");
  EXPECT_EQ(In("0-0-0"), "e8c8");
  EXPECT_EQ(Out("e8c8"), "O-O-O");
  output_format = 1;
  EXPECT_EQ(Out("e8c8"), "O-O-O");
  EXPECT_EQ(std::string(OutputMove(tree, 0, game_wtm, 0)), "null");
}

TEST_F(Notation, PonderListIsMatchedWithoutGenerating) {
  Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  ponder_moves[0] = FindMove(tree, 0, game_wtm, "e2e4");
  num_ponder_moves = 1;
  char e4[] = "e4", d4[] = "d4", coordinates[] = "e2e4";
  EXPECT_EQ(InputMove(tree, 0, game_wtm, 1, 1, e4), ponder_moves[0]);
  // d4 is legal here but not in the list, so 0 shows that the list alone was consulted.
  EXPECT_EQ(InputMove(tree, 0, game_wtm, 1, 1, d4), 0);
  EXPECT_EQ(InputMove(tree, 0, game_wtm, 1, 1, coordinates), ponder_moves[0]);
}

}  // namespace
