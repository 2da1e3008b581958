// Setting positions up from FEN, the start position, and the plausibility checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/bitboard.h"
#include "engine/gamestate.h"
#include "engine/position.h"
#include "tests/support.h"

namespace {

// Feeds FEN strings to SetFen and stored texts to InitializeChessBoard, then compares the root
// block and the engine's globals with what each should leave. Rejected strings share one
// table-driven test; accepted ones have tests of their own, which check printed output as well as
// the board. RootBlock(), game_wtm, history and initial_position outlive a test, so each test
// first sets the values its result depends on, often to something visibly different from the
// outcome it expects.
constexpr char kStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr char kFallback[] = "Illegal position, using normal initial chess position\n";

// The message needs to be only a part of the output, so a row may leave out the newline or list
// just one of several reasons.
struct RejectedFen {
  const char* fen;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RejectedFen. Without it a failing row would be shown as raw bytes instead of its FEN.
void PrintTo(const RejectedFen& row, std::ostream* out) { *out << row.fen; }

class Rejected : public testing::TestWithParam<RejectedFen> {};

// Every rejection prints its reason, names the string, and leaves the start position.
TEST_P(Rejected, PrintsItsReasonAndSetsTheStartPosition) {
  SearchBlock* tree = RootBlock();
  std::string output;
  ASSERT_EQ(SetFen(tree, kStart), 1);
  const Position start = tree->position;
  // Moves away from the start position, with Black to move. Otherwise the checks below would also
  // pass if a rejected FEN left the board and game_wtm untouched.
  SetFen(tree, "4k3/8/8/8/8/8/8/4K3 b - -");
  EXPECT_EQ(SetFen(tree, GetParam().fen, &output), 0);
  EXPECT_NE(output.find(GetParam().message), std::string::npos) << output;
  EXPECT_NE(output.find(kFallback), std::string::npos) << output;
  // Compares raw bytes, so a field added to Position is covered without a change here.
  EXPECT_EQ(std::memcmp(&tree->position, &start, sizeof start), 0);
  EXPECT_EQ(game_wtm, white);
}

// The last rank is already full (4 + 1 + 2 + 1 = 8) and 70 stars follow, so the length message
// must appear although the rank overflows too. The string has static lifetime because its row
// keeps only the c_str() pointer.
const std::string kLongPlacement = "8/8/8/8/8/8/8/4K2k" + std::string(70, '*');

// The first two rows share a FEN because one string can give several reasons. The d6 rows fail in
// turn on an occupied target square, no black pawn on d5, and a white pawn there. Piece limits
// count promotions: three knights with eight pawns make 11, above 10. The row of four knights,
// bishops, rooks and queens has no pawns, so each kind passes its own limit, but with the king the
// total is 17, above 16. In the last row the rook on e1 attacks the king on e8 with White to move.
INSTANTIATE_TEST_SUITE_P(
    Fen, Rejected,
    testing::Values(
        RejectedFen{"8/8/8/8/8/8/8/8 w - -", "illegal position, no white king\n"},
        RejectedFen{"8/8/8/8/8/8/8/8 w - -", "illegal position, no black king\n"},
        RejectedFen{"4k3/8/8/8/8/8/8/44P w - -", "more than 8 squares on one rank\n"},
        RejectedFen{"4k3/8/8/8/8/8/8/PPPPPPPPP w - -", "more than 8 squares on one rank\n"},
        RejectedFen{kLongPlacement.c_str(), "piece placement is too long"},
        RejectedFen{"4k3/8/8/8/8/8/8/4K3 x - -", "side to move is bad\n"},
        RejectedFen{"4k3/8/8/8/8/8/8/4K3", "side to move is bad\n"},
        RejectedFen{"r3k3/8/8/8/8/8/8/4K3 w qx -", "castling status is bad.\n"},
        RejectedFen{"4k3/8/8/8/8/8/8/4K3 w - e9", "enpassant status is bad.\n"},
        RejectedFen{"4k3/8/8/8/4P3/8/8/4K3 w - e3", "enpassant status is bad.\n"},
        RejectedFen{"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6", "enpassant status is bad.\n"},
        RejectedFen{"4k3/8/8/4P3/8/8/8/4K3 w - d6", "enpassant status is bad.\n"},
        RejectedFen{"4k3/8/8/3PP3/8/8/8/4K3 w - d6", "enpassant status is bad.\n"},
        RejectedFen{"4k3/8/8/8/8/8/8/4K3 w K -",
                    "ERROR-- castling status does not match board position\n"},
        RejectedFen{"4k3/8/8/8/8/8/8/5K1R w K -",
                    "ERROR-- castling status does not match board position\n"},
        RejectedFen{"r4k2/8/8/8/8/8/8/4K3 w q -",
                    "ERROR-- castling status does not match board position\n"},
        RejectedFen{"4k3/8/8/8/8/8/8/4K2R w KKx -", "castling status is bad.\n"},
        RejectedFen{"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - -", "illegal position, too many white pawns\n"},
        RejectedFen{"4k3/8/8/8/8/NNN5/PPPPPPPP/4K3 w - -", "illegal position, too many white knights\n"},
        RejectedFen{"4k3/8/8/8/8/BBB5/PPPPPPPP/4K3 w - -", "illegal position, too many white bishops\n"},
        RejectedFen{"4k3/8/8/8/8/RRR5/PPPPPPPP/4K3 w - -", "illegal position, too many white rooks\n"},
        RejectedFen{"4k3/8/8/8/8/QQQ5/PPPPPPPP/4K3 w - -", "illegal position, too many white queens\n"},
        RejectedFen{"4k3/8/8/8/8/8/8/K3K3 w - -", "illegal position, multiple white kings\n"},
        RejectedFen{"4k3/8/8/8/NNNNBBBB/RRRRQQQQ/8/4K3 w - -",
                    "illegal position, too many white pieces\n"},
        RejectedFen{"4k3/8/8/8/8/8/8/P3K3 w - -",
                    "illegal position, white pawns on first/eighth rank(s)\n"},
        RejectedFen{"4k3/pppppppp/p7/8/8/8/8/4K3 w - -", "illegal position, too many black pawns\n"},
        RejectedFen{"4k2p/8/8/8/8/8/8/4K3 w - -",
                    "illegal position, black pawns on first/eighth rank(s)\n"},
        RejectedFen{"4k3/8/8/8/8/8/8/4R1K1 w - -", "ERROR side not on move is in check!\n"}));

TEST(SetBoard, RejectsWithTheOffendingPlacementNamed) {
  SearchBlock* tree = RootBlock();
  std::string output;
  EXPECT_EQ(SetFen(tree, "4k3/8/8/8/8/8/8/4K3 w - e3", &output), 0);
  // Compares the whole output, so nothing else may be printed. Only the placement field is quoted
  // here, whereas a bad stored position is quoted with all its fields.
  EXPECT_EQ(output, "enpassant status is bad.\nbad string = \"4k3/8/8/8/8/8/8/4K3\"\n" +
                        std::string(kFallback));
}

// Repeated castling letters grant their right once instead of adding up to another right.
TEST(SetBoard, RepeatedCastlingLettersCombine) {
  SearchBlock* tree = RootBlock();
  std::string output;
  ASSERT_EQ(SetFen(tree, "r3k3/8/8/8/8/8/8/4K2R w KKqq -", &output), 1) << output;
  EXPECT_EQ(output, "");
  // King side is 1 and queen side is 2, so both together are 3. Adding the letters up would turn
  // KK into 1 + 1 = 2, the queen-side right.
  EXPECT_EQ(tree->ply_status[0].castle_rights[white], 1);
  EXPECT_EQ(tree->ply_status[0].castle_rights[black], 2);
}

TEST(SetBoard, AcceptedFenStartsAFreshGame) {
  SearchBlock* tree = RootBlock();
  // Leaves traces of an earlier game in the search tables and game counters. Each value differs
  // from its reset value, so a reset that is skipped shows up below.
  tree->killer_moves[5][0] = 1234;
  history[1][7] = 5;
  last_pv.pathl = 9;
  last_pv.depth = 4;
  tree->ply_pv[0].pathl = 3;
  moves_out_of_book = 6;
  last_mate_score = 77;
  rep_index = 40;
  std::string output;
  ASSERT_EQ(SetFen(tree, "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 45 80", &output), 1);
  EXPECT_EQ(output, "");
  const PlyStatus& status = tree->ply_status[0];
  // The FEN's counters 45 and 80 are accepted but not taken over; the fifty-move count starts
  // again at 0.
  EXPECT_EQ(status.reversible_plies, 0);
  // The en-passant square is kept because a black pawn stands on d5 and a white one on e5 can
  // capture it.
  EXPECT_EQ(status.ep_square, D6);
  EXPECT_EQ(status.castle_rights[white], 3);
  EXPECT_EQ(status.castle_rights[black], 3);
  EXPECT_EQ(game_wtm, white);
  EXPECT_EQ(rep_index, 0);
  // The new position is itself the first entry of the repetition list, so a later return to it can
  // be recognised.
  EXPECT_EQ(tree->repetition_keys[0], tree->position.hash_key);
  EXPECT_EQ(tree->killer_moves[5][0], 0);
  // History counters start at 1024, not at 0 like the other fields reset here.
  EXPECT_EQ(history[1][7], 1024);
  EXPECT_EQ(last_pv.pathl, 0);
  EXPECT_EQ(last_pv.depth, 0);
  EXPECT_EQ(tree->ply_pv[0].pathl, 0);
  EXPECT_EQ(moves_out_of_book, 0);
  EXPECT_EQ(last_mate_score, 0);
}

TEST(SetBoard, PlacementEdgeCases) {
  SearchBlock* tree = RootBlock();
  std::string output;
  // The digit 9 ends the placement field silently; what was placed stays.
  ASSERT_EQ(SetFen(tree, "4k3/8/8/8/8/8/8/4K39RRR b - -", &output), 1);
  EXPECT_EQ(output, "");
  // 4K3 already fills the rank, and the 9 stops reading before the rooks, so only the two kings
  // are on the board. The side to move is still read from the next field.
  EXPECT_EQ(tree->position.board[H1], 0);
  EXPECT_EQ(tree->position.total_pieces, 2);
  EXPECT_EQ(game_wtm, black);
  // '*' is an explicitly empty square; the castling and en-passant fields may be absent.
  ASSERT_EQ(SetFen(tree, "****k***/8/8/8/8/8/8/4K3 w", &output), 1);
  // Four stars advance four files, which puts the king on the fifth, e8.
  EXPECT_EQ(tree->position.king_square[black], E8);
  // Eight pawns and two queens pass the queen rule (8 + 2 = 10).
  EXPECT_EQ(SetFen(tree, "4k3/8/8/8/8/QQ6/PPPPPPPP/4K3 w - -", &output), 1) << output;
}

TEST(InitializeChessBoard, StandardPosition) {
  SearchBlock* tree = RootBlock();
  // An empty stored text selects the standard position.
  initial_position[0] = 0;
  InitializeChessBoard(tree);
  const Position& pos = tree->position;
  EXPECT_EQ(pos.board[E1], king);
  // Board entries are signed: positive for White, negative for Black.
  EXPECT_EQ(pos.board[D8], -queen);
  EXPECT_EQ(pos.color_bitboards[white][pawn], rank_mask[1]);
  // Index 0 of a side's bitboards is the union of its pieces, here the seventh and eighth ranks.
  EXPECT_EQ(pos.color_bitboards[black][0], rank_mask[6] | rank_mask[7]);
  EXPECT_EQ(pos.material, 0);
  EXPECT_EQ(pos.total_pieces, 32);
  // Slot 0 is a weighted sum, not a number of pieces: 6 + 6 + 10 + 9 = 31, with pawns and king
  // left out.
  EXPECT_EQ(pos.piece_counts[white][0], 2 * 3 + 2 * 3 + 2 * 5 + 9);
  EXPECT_EQ(pos.king_square[black], E8);
  EXPECT_EQ(tree->ply_status[0].castle_rights[white], 3);
  EXPECT_EQ(game_wtm, white);
  const uint64 key = pos.hash_key;
  ASSERT_EQ(SetFen(tree, kStart), 1);
  // The built-in setup and the FEN path must give the same hash key, or equal positions would not
  // be recognised as equal.
  EXPECT_EQ(tree->position.hash_key, key);
}

TEST(InitializeChessBoard, StoredStartPosition) {
  SearchBlock* tree = RootBlock();
  std::snprintf(initial_position, sizeof initial_position, "4k3/8/8/8/8/8/8/R3K3 b Q -");
  InitializeChessBoard(tree);
  EXPECT_EQ(tree->position.total_pieces, 3);
  EXPECT_EQ(game_wtm, black);
  // A rejected FEN sets what its message says, the normal start position, not the stored one.
  std::string output;
  // initial_position still holds the three-piece position, so 32 pieces show that it was not used.
  EXPECT_EQ(SetFen(tree, "8/8/8/8/8/8/8/8 w - -", &output), 0);
  EXPECT_EQ(tree->position.total_pieces, 32);
  // A stored position that is itself bad falls back to the standard one, once.
  std::snprintf(initial_position, sizeof initial_position, "4k3/8/8/8/8/8/8/4K3 w - e3");
  // InitializeChessBoard has no output parameter, so its messages are captured from standard
  // output.
  testing::internal::CaptureStdout();
  InitializeChessBoard(tree);
  output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("bad string = \"4k3/8/8/8/8/8/8/4K3 w - e3\"\n"), std::string::npos);
  EXPECT_EQ(tree->position.total_pieces, 32);
  // An unterminated stored text is read no further than its buffer.
  std::memset(initial_position, '8', sizeof initial_position);
  testing::internal::CaptureStdout();
  InitializeChessBoard(tree);
  output = testing::internal::GetCapturedStdout();
  // The first 8 fills the rank and the second would make 16 squares.
  EXPECT_NE(output.find("more than 8 squares on one rank"), std::string::npos);
  EXPECT_EQ(tree->position.total_pieces, 32);
  // The buffer is global and would otherwise pass its unterminated text to the next
  // InitializeChessBoard call.
  initial_position[0] = 0;
}

}  // namespace
