// The kit's own move generation, execution, legality flags, leaf counts and validity test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/epd_kit_support.h"
#include "tests/missing.h"
#include "tests/perft_table.h"

namespace {

// Loads small positions, generates the current move list and checks moves, flags, execution,
// retraction, validity and leaf counts. List, position and ply are globals (epd_generation,
// epd_position, epd_ply), so a test loads first, generates next and then looks moves up; after an
// execution the list is generated again before the next lookup. EPDGeneratePL gives pseudo-legal
// moves and EPDGenerateLegal legal ones, while check, mate and stalemate marks are read after
// EPDListMoves. The last tests run the kit into its fixed limits and compare leaf counts with a
// reference table.
struct Step {
  int from, to;
};

// The moves of the current pseudo-legal or legal list from `from`, as (to, special) pairs.
std::vector<std::pair<int, int>> MovesFrom(int from) {
  // The pairs keep the order of generation, so comparing them with an expected vector checks the
  // order too.
  std::vector<std::pair<int, int>> moves;
  for (int i = 0; i < epd_generation.count; i++)
    if (epd_generation.base[i].from == from)
      moves.push_back({epd_generation.base[i].to, epd_generation.base[i].special});
  return moves;
}

// Returns the entry inside the list, not a copy, so it can be passed straight to EPDExecute. The
// first match wins: promotions share from and to, and only the first of them is found. Null when
// no entry matches.
EPDMove* FindMove(int from, int to) {
  for (int i = 0; i < epd_generation.count; i++)
    if (epd_generation.base[i].from == from && epd_generation.base[i].to == to)
      return &epd_generation.base[i];
  return nullptr;
}

// The -1 for a missing move keeps it apart from 0, a move that needs no disambiguation. Other
// flags, such as check, are masked out.
int FlagsOf(int from, int to) {
  const EPDMove* move = FindMove(from, to);
  return move == nullptr ? -1 : move->flags & (EPD_FLAG_SHOW_FILE | EPD_FLAG_SHOW_RANK);
}

// A square is 8 * rank + file, both counted from zero: d5 is 8 * 4 + 3 = 35. Bare numbers in the
// tests below follow the same rule.
constexpr int A1 = 0, B1 = 1, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7, A2 = 8, B2 = 9,
              D2 = 11, E2 = 12, F2 = 13, A3 = 16, D5 = 35, E5 = 36, D6 = 43, B7 = 49, A8 = 56,
              B8 = 57, G8 = 62;

TEST_F(EPDKit, KingMovesInDirectionOrderThenSafeCastlingBetweenTheRooks) {
  // The black pawn on g2 attacks f1. The king step to f1 is still listed, since the list is
  // pseudo-legal, but castling over f1 is already left out here; only the queen side one to c1
  // (special 3) remains.
  ASSERT_TRUE(LoadFields("r3k2r/8/8/8/8/8/6p1/R3K2R w KQkq -"));
  EPDGeneratePL();
  const std::vector<std::pair<int, int>> king = {{F1, 0}, {E2, 0}, {D1, 0},
                                                 {F2, 0}, {D2, 0}, {C1, 3}};
  EXPECT_EQ(MovesFrom(E1), king);
  // Notes a from square whenever it changes, so a piece whose moves were split into two runs would
  // appear twice.
  std::vector<int> order;
  for (int i = 0; i < epd_generation.count; i++)
    if (order.empty() || order.back() != epd_generation.base[i].from)
      order.push_back(epd_generation.base[i].from);
  EXPECT_EQ(order, (std::vector<int>{A1, E1, H1}));
}

TEST_F(EPDKit, PromotionsPushFirstThenCaptureKnightToQueen) {
  ASSERT_TRUE(LoadFields("r3k3/1P6/8/8/8/8/8/4K3 w - -"));
  EPDGeneratePL();
  const std::vector<std::pair<int, int>> expected = {{B8, 4}, {B8, 5}, {B8, 6}, {B8, 7},
                                                     {A8, 4}, {A8, 5}, {A8, 6}, {A8, 7}};
  EXPECT_EQ(MovesFrom(B7), expected);
}

TEST_F(EPDKit, EnPassantCaptureEmptiesThePassedPawnsSquare) {
  ASSERT_TRUE(LoadFields("4k3/8/8/3pP3/8/8/8/4K3 w - d6"));
  // The clock is set away from zero so that both its reset by the pawn move and its return to 7 on
  // retraction can be seen.
  epd_position.hmvc = 7;
  EPDGenerateLegal();
  EPDMove* move = FindMove(E5, D6);
  ASSERT_NE(move, nullptr);
  // The target d6 is empty, so captured stays vacant; the removal of the pawn on d5 hangs on
  // special alone.
  EXPECT_EQ(move->captured, EPD_VACANT);
  EXPECT_EQ(move->special, EPD_SPECIAL_EN_PASSANT);
  EPDExecute(move);
  EXPECT_EQ(EPDBoardAt(D5), EPD_VACANT);
  EXPECT_EQ(EPDBoardAt(D6), EPD_WHITE_PAWN);
  EXPECT_EQ(EPDGetHalfMoveClock(), 0);
  EPDUndoLast();
  EXPECT_EQ(EPDBoardAt(D5), EPD_BLACK_PAWN);
  EXPECT_EQ(EPDBoardAt(E5), EPD_WHITE_PAWN);
  EXPECT_EQ(EPDGetHalfMoveClock(), 7);
  EXPECT_EQ(epd_ply, 0);
}

TEST_F(EPDKit, StrayEnPassantSquareGivesNoCapture) {
  ASSERT_TRUE(LoadFields("4k3/8/7N/6P1/8/8/8/4K3 w - h6"));
  EPDGeneratePL();
  EXPECT_EQ(FindMove(38, 47), nullptr);  // g5 to h6 holds the own knight
  ASSERT_TRUE(LoadFields("4k3/8/8/6P1/8/8/8/4K3 w - h6"));
  EPDGeneratePL();
  EXPECT_EQ(FindMove(38, 47), nullptr);  // no pawn passed h6
}

TEST_F(EPDKit, DisambiguationFlagsFollowFileAndRankSharing) {
  // Both knights reach d2 from different files, so the file is enough to tell them apart.
  ASSERT_TRUE(LoadFields("4k3/8/8/8/8/8/8/1N2KN2 w - -"));
  EPDGenerateLegal();
  EXPECT_EQ(FlagsOf(B1, D2), EPD_FLAG_SHOW_FILE);
  EXPECT_EQ(FlagsOf(F1, D2), EPD_FLAG_SHOW_FILE);
  // These rooks share the a file, so only the rank separates them on a2.
  ASSERT_TRUE(LoadFields("4k3/8/8/8/8/R7/8/R3K3 w - -"));
  EPDGenerateLegal();
  EXPECT_EQ(FlagsOf(A1, A2), EPD_FLAG_SHOW_RANK);
  EXPECT_EQ(FlagsOf(A3, A2), EPD_FLAG_SHOW_RANK);
  // Three queens reach b2. The one on a1 shares its file with a3 and its rank with c1, so it needs
  // both; c1 is alone on its file, and a3 shares its file but not its rank.
  ASSERT_TRUE(LoadFields("4k3/8/8/8/8/Q7/8/Q1Q1K3 w - -"));
  EPDGenerateLegal();
  EXPECT_EQ(FlagsOf(A1, B2), EPD_FLAG_SHOW_FILE | EPD_FLAG_SHOW_RANK);
  EXPECT_EQ(FlagsOf(C1, B2), EPD_FLAG_SHOW_FILE);
  EXPECT_EQ(FlagsOf(A3, B2), EPD_FLAG_SHOW_RANK);
  EXPECT_EQ(FlagsOf(E1, D2), 0);  // kings never
}

TEST_F(EPDKit, LegalListDropsMovesIntoCheckAndMarksMateAndStalemate) {
  ASSERT_TRUE(LoadFields("6k1/5ppp/8/8/8/8/8/R3K3 w - -"));
  EPDListMoves();
  const EPDMove* mate = FindMove(A1, A8);
  ASSERT_NE(mate, nullptr);
  EXPECT_EQ(mate->flags & (EPD_FLAG_MATE | EPD_FLAG_CHECK), EPD_FLAG_MATE | EPD_FLAG_CHECK);
  ASSERT_TRUE(LoadFields("k7/8/1Q6/8/8/8/8/4K3 b - -"));
  EPDListMoves();
  EXPECT_EQ(EPDMoveCount(), 0);  // stalemated: a7, b7 and b8 are covered
  // The same corner one move earlier: the queen step to b6 must carry the stalemate mark without
  // the check mark.
  ASSERT_TRUE(LoadFields("k7/8/8/1Q6/8/8/8/4K3 w - -"));
  EPDListMoves();
  const EPDMove* stalemate = FindMove(33, 41);  // Qb5-b6
  ASSERT_NE(stalemate, nullptr);
  EXPECT_TRUE(stalemate->flags & EPD_FLAG_STALEMATE);
  EXPECT_FALSE(stalemate->flags & EPD_FLAG_CHECK);
}

TEST_F(EPDKit, StartupLeavesTheInitialLegalListAndCountsLeaves) {
  EXPECT_EQ(EPDMoveCount(), 20);
  EXPECT_EQ(EPDCountLeaves(1), 20u);
  EXPECT_EQ(EPDCountLeaves(2), 400u);
  EXPECT_EQ(epd_ply, 0);
  EXPECT_EQ(EPDMoveCount(), 20);  // the walk leaves the current list as it found it
  EXPECT_EQ(EPDGetActiveColor(), EPD_WHITE);
  EXPECT_EQ(EPDGetCastling(), EPD_CAST_ALL);
  EXPECT_EQ(EPDGetEnPassant(), EPD_NO_SQUARE);
  EXPECT_EQ(EPDGetFullMoveNumber(), 1);
  EXPECT_EQ(EPDBoardSnapshot()[E1], EPD_WHITE_KING);
  EXPECT_EQ(EPDBoardSnapshot()[G8], EPD_BLACK_KNIGHT);
}

TEST_F(EPDKit, ExecutionKeepsStateAndRetractionRestoresIt) {
  EPDListMoves();
  EPDMove* e4 = EPDSANFind("e4", 1);
  ASSERT_NE(e4, nullptr);
  EPDExecute(e4);
  // Square 20 is e3. It is recorded after the double step even though no black pawn stands ready
  // to capture there.
  EXPECT_EQ(EPDGetEnPassant(), 20);
  EXPECT_EQ(EPDGetActiveColor(), EPD_BLACK);
  EPDListMoves();
  EPDMove* nf6 = EPDSANFind("Nf6", 1);
  ASSERT_NE(nf6, nullptr);
  EPDExecute(nf6);
  // The move number rises after Black's move; the half-move clock is 1 because e4 reset it and Nf6
  // counted once.
  EXPECT_EQ(EPDGetFullMoveNumber(), 2);
  EXPECT_EQ(EPDGetHalfMoveClock(), 1);
  EXPECT_EQ(epd_ply, 2);
  EPDUndoAll();
  EXPECT_EQ(epd_ply, 0);
  EXPECT_EQ(EPDMoveCount(), 20);
  // Retraction brings back the list of ply 0 together with its pointer to the move played from it,
  // so e4 still points at a live entry.
  EXPECT_EQ(epd_generation.current, e4);
  EXPECT_EQ(EPDBoardAt(12), EPD_WHITE_PAWN);
  EXPECT_EQ(EPDGetFullMoveNumber(), 1);
}

TEST_F(EPDKit, CastlingMovesTheRookAndClearsRights) {
  ASSERT_TRUE(LoadFields("r3k2r/8/8/8/8/8/8/R3K2R b KQkq -"));
  EPDListMoves();
  EPDMove* castle = EPDSANFind("O-O-O", 1);
  ASSERT_NE(castle, nullptr);
  EPDExecute(castle);
  // Black's king goes from 60 to 58 and the rook from 56 to 59. Black loses both rights at once,
  // White keeps both.
  EXPECT_EQ(EPDBoardAt(58), EPD_BLACK_KING);
  EXPECT_EQ(EPDBoardAt(59), EPD_BLACK_ROOK);
  EXPECT_EQ(EPDBoardAt(56), EPD_VACANT);
  EXPECT_EQ(EPDGetCastling(), EPD_CAST_WK | EPD_CAST_WQ);
  // The king's square is also stored apart from the board and has to follow it when castling.
  EXPECT_EQ(epd_position.black_king, 58);
  EPDListMoves();
  EPDMove* capture = EPDSANFind("Rxh8", 1);
  ASSERT_NE(capture, nullptr);
  EPDExecute(capture);
  EXPECT_EQ(EPDGetCastling(), EPD_CAST_WQ);  // the h1 rook left and took on h8
  EPDUndoAll();
  EXPECT_EQ(EPDGetCastling(), EPD_CAST_ALL);
  EXPECT_EQ(EPDBoardAt(56), EPD_BLACK_ROOK);
  EXPECT_EQ(EPDBoardAt(60), EPD_BLACK_KING);
  EXPECT_EQ(EPDBoardAt(59), EPD_VACANT);
}

TEST_F(EPDKit, ValidityRules) {
  // Several rows come in pairs that differ in one feature, such as the K right with and without a
  // rook on h1, or nine and ten queens, so a failing row points to its rule.
  const struct {
    const char* fields;
    int valid;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 1},
      {"4k3/8/8/8/8/8/8/K3K3 w - -", 0},   // two white kings
      {"4k3/8/8/8/8/8/8/8 w - -", 0},      // no white king
      {"1P2k3/8/8/8/8/8/8/4K3 w - -", 0},  // pawn on rank 8
      {"4k3/8/8/8/8/8/8/4K3 w K -", 0},    // castling bit without its rook
      {"4k3/8/8/8/8/8/8/4K2R w K -", 1},
      {"4k3/8/8/8/8/8/8/4R1K1 w - -", 0},  // side not to move in check
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", 1},
      {"4k3/8/8/4P3/8/8/8/4K3 w - d6", 0},       // no pawn passed d6
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d3", 0},      // wrong rank for white to move
      {"QQQQQQQQ/QQ6/8/8/8/8/8/K6k b - -", 0},   // ten queens: nine promoted
      {"QQQQQQQQ/Q7/8/8/8/8/8/K6k b - -", 1},    // nine queens: eight promoted
      {"4k3/pppppppp/p7/8/8/8/8/4K3 w - -", 0},  // nine pawns
  };
  for (const auto& c : cases) {
    // The position must load even when it is invalid; otherwise a rejected line could pass for a
    // failed validity test.
    ASSERT_TRUE(LoadFields(c.fields)) << c.fields;
    EXPECT_EQ(EPDPositionIsValid(), c.valid) << c.fields;
  }
}

TEST_F(EPDKit, ListHelpersCopyMovesAndFlags) {
  EPDListMoves();
  const EPDMove copy = *EPDMoveAt(0);
  // With the flags cleared in the copy, EPDMoveFlags can give the right answer only by finding the
  // move in the current list.
  EPDMove bare = copy;
  bare.flags = 0;
  EXPECT_EQ(EPDMoveFlags(&bare), copy.flags);
  ASSERT_TRUE(LoadFields("4k3/8/8/8/8/8/8/R3K3 w - -"));
  EPDListMoves();
  // Repeats the lookup with a flag known to be set, so an answer that is always zero would fail.
  EPDMove check = *EPDSANFind("Ra8+", 1);
  check.flags = 0;
  EXPECT_EQ(EPDMoveFlags(&check), EPD_FLAG_CHECK);
  EPDExecute(EPDSANFind("Ra8+", 1));
  // Unlike EPDUndoAll, this goes back to ply 0 without taking the moves back: the rook stays on
  // a8.
  EPDDropPlyStacks();
  EXPECT_EQ(epd_ply, 0);
  EXPECT_EQ(EPDBoardAt(A8), EPD_WHITE_ROOK);  // the new base position
  EPDResetToStart();
  EXPECT_EQ(EPDBoardAt(A1), EPD_WHITE_ROOK);
  EXPECT_EQ(EPDBoardAt(A8), EPD_BLACK_ROOK);
}

TEST(EPDKitMemory, GrabOfZeroGivesAByteAndReleaseIgnoresNone) {
  unsigned char* block = static_cast<unsigned char*>(EPDMemoryGrab(0));
  ASSERT_NE(block, nullptr);
  block[0] = 1;
  EPDMemoryRelease(block);
  EPDMemoryRelease(nullptr);
}

// Plays `steps` in turn, forever, from the current position; the kit must end the program.
void Shuffle(const std::vector<Step>& steps) {
  // Has no end of its own. If a step is not in the list the function returns, and the death test
  // then fails because the program did not exit.
  for (int i = 0;; i++) {
    EPDGeneratePL();
    EPDMove* move = FindMove(steps[i % steps.size()].from, steps[i % steps.size()].to);
    if (move == nullptr) return;
    EPDExecute(move);
  }
}

TEST_F(EPDKit, FatalLimitsEndTheProgram) {
  // In this style the child process runs the test again from its start up to the death statement,
  // so the positions loaded before it are set up there too.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // Bare kings have few moves per ply, so the history limit is reached before the move tree fills
  // up. The four queens below reverse this.
  ASSERT_TRUE(LoadFields("k7/8/8/8/8/8/8/7K w - -"));
  EXPECT_EXIT(Shuffle({{H1, G1}, {A8, B8}, {G1, H1}, {B8, A8}}), testing::ExitedWithCode(1),
              "^EPD Fatal error: EPDExecute: played move history overflow\\.\n$");
  ASSERT_TRUE(LoadFields("q1q1k3/8/8/8/8/8/8/Q1Q1K3 w - -"));
  EXPECT_EXIT(Shuffle({{A1, A2}, {A8, 48}, {A2, A1}, {48, A8}}), testing::ExitedWithCode(1),
              "^EPD Fatal error: EPDGeneratePL: move tree size safety limit exceeded\\.\n$");
  EPDListMoves();
  EPDMove absent = *EPDMoveAt(0);
  // No move ends where it began, so this one cannot be in the list.
  absent.to = absent.from;
  EXPECT_EXIT(EPDExecuteUpdate(&absent), testing::ExitedWithCode(1),
              "^EPD Fatal error: EPDExecuteUpdate: can't find move\\.\n$");
  EXPECT_EXIT(EPDSwitchFaultReport("EPDEncode"), testing::ExitedWithCode(1),
              "^Switch fault detected\\.\nEPD Fatal error: EPDEncode\\.\n$");
}

TEST_F(EPDKit, TreeRoomEndsBeforeTheLimits) {
  ASSERT_TRUE(LoadFields("k7/8/8/8/8/8/8/7K w - -"));
  const std::vector<Step> steps = {{H1, G1}, {A8, B8}, {G1, H1}, {B8, A8}};
  int played = 0;
  // The list is generated before the first test for room and again after each move, because
  // FindMove and EPDTreeHasRoom both work on the current state.
  for (EPDListMoves(); EPDTreeHasRoom(); played++) {
    EPDExecute(FindMove(steps[played % 4].from, steps[played % 4].to));
    EPDListMoves();
  }
  // Room runs out two plies before EPD_MAX_PLY, so a caller that asks first never meets the fatal
  // exits above in this shuffle.
  EXPECT_EQ(played, EPD_MAX_PLY - 2);
  EPDUndoAll();
  EXPECT_EQ(EPDBoardAt(H1), EPD_WHITE_KING);
}

// The reference leaf counts, up to ten million leaves a row.
constexpr std::uint64_t kMaxLeaves = 10000000;

// Each table row is a test with its own startup and shutdown, so a failed row leaves no plies
// behind for the next.
class EPDKitPerft : public testing::TestWithParam<PerftRow> {
 protected:
  void SetUp() override { EPDKitStartup(); }
  void TearDown() override { EPDKitShutdown(); }
};

TEST_P(EPDKitPerft, MatchesReferenceCount) {
  const PerftRow& row = GetParam();
  // A row with an empty fen stands for a table that was not found; the message names the path
  // looked at.
  if (row.fen.empty()) PEER_OR_DATA_MISSING() << "no perft table at " << PerftTablePath();
  ASSERT_TRUE(LoadFields(row.fen)) << row.fen;
  // An invalid position would make a wrong count say nothing about the move generator, so validity
  // is settled first.
  ASSERT_EQ(EPDPositionIsValid(), 1) << row.fen;
  EXPECT_EQ(EPDCountLeaves(row.depth), row.nodes);
  EXPECT_EQ(epd_ply, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, EPDKitPerft, testing::ValuesIn(PerftParameters(kMaxLeaves)),
                         PerftRowName);

}  // namespace
