/*
 * Checks how the root move list is built and ordered, and how a root position is answered without
 * a search when there is no legal move or the tablebases know the result. SetRoot places a
 * position, RootMoveList fills the shared root_moves and n_root_moves for one side, and the
 * answering functions run after it and leave their line in ply_pv[0]. The tablebase tests reuse
 * the plain fixture and then raise EGTBlimit, which it holds at 0. Expected scores and results
 * come from making a move at ply 1, asking about the opponent at ply 2, and taking the move back.
 */
#include "engine/rootmoves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/print.h"
#include "engine/quiesce.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#include "tablebases/tablebase.h"
#include "tests/missing.h"
#include "tests/support.h"

namespace {

// A game position set up as the main loop hands it to a search: ply 1 is the root ply.
void SetRoot(SearchBlock* tree, const std::string& fen) {
  SetFen(tree, fen);
  // The position is set up at ply 0 but moves are found and made at ply 1, so ply 1 needs the same
  // status. Without the copy it would keep what an earlier position left there.
  tree->ply_status[1] = tree->ply_status[0];
}

// Puts the globals these tests depend on into a known state before each test. Only display_options
// is restored afterwards; the others are set afresh here.
class RootList : public testing::Test {
 protected:
  // The display classes are the program's own setting: the other tests expect it back.
  const int saved_display_options = display_options;
  ~RootList() override { display_options = saved_display_options; }
  void SetUp() override {
    tree = RootBlock();
    display_options = 0;
    // No tablebase answers in the plain tests. RootTablebase raises the limit after calling this
    // SetUp.
    EGTBlimit = 0;
    swindle_mode = 1;
    puzzling = 0;
    // A line left by an earlier test would otherwise put its first move at the head of the list.
    last_pv = SearchPath{};
    draw_score[0] = draw_score[1] = 0;
    tree->stats = SearchStatistics{};
  }
  // The quiescence score of a root move, as the list scores it.
  int QuiescenceScore(int wtm, int move) {
    MakeMove(tree, 1, wtm, move);
    // Quiesce scores for the side to move, here the opponent, so the sign is turned to give the
    // mover's view. The window is the full one, so no bound cuts the score short.
    const int v = Quiesce(tree, 2, !wtm, -MATE, MATE, 0);
    UnmakeMove(tree, 1, wtm, move);
    return -v;
  }
  // Place of move in the current root list, or -1 when it is not listed.
  int Index(int move) {
    for (int i = 0; i < n_root_moves; i++)
      if (root_moves[i].move == move) return i;
    return -1;
  }
  SearchBlock* tree = nullptr;
};

TEST_F(RootList, PreviousBestFirstWithItsOwnScore) {
  SetRoot(tree, "7k/8/8/8/8/8/6PP/7K w - - 0 1");  // Kg1, g3, g4, h3, h4
  const int h3 = FindMove(tree, 1, 1, "h2h3");
  last_pv.moves[1] = h3;
  // Moves start at index 1 and pathl is one past the last, so a line of one move has pathl 2.
  last_pv.pathl = 2;
  RootMoveList(1);
  ASSERT_EQ(n_root_moves, 5);
  EXPECT_EQ(root_moves[0].move, h3);
  EXPECT_EQ(root_moves[0].line.value, QuiescenceScore(1, h3));
  EXPECT_EQ(root_moves[0].line.moves[1], h3);
  // Only the move from the previous line keeps its score; the rest are marked as not yet searched.
  for (int i = 1; i < n_root_moves; i++) EXPECT_EQ(root_moves[i].line.value, NOT_SEARCHED);
  EXPECT_EQ(abort_search, ABORT_NONE);
}

TEST_F(RootList, PinnedPieceMovesAreDropped) {
  // The knight on e2 is pinned by the rook on e8: none of its eight moves is legal.
  SetRoot(tree, "4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1");
  // The reference is four king moves: d1, d2, f1 and f2.
  const auto legal = LegalMoves(tree, 1, 1);
  RootMoveList(1);
  EXPECT_EQ(n_root_moves, static_cast<int>(legal.size()));
  for (int i = 0; i < n_root_moves; i++) EXPECT_NE(Piece(root_moves[i].move), knight);
}

TEST_F(RootList, UnderpromotionsRankBelowTheQueen) {
  SetRoot(tree, "8/P6k/8/8/8/8/8/7K w - - 0 1");
  display_options = DISPLAY_MOVELIST;  // the scores are printed before the others are cleared
  testing::internal::CaptureStdout();
  RootMoveList(1);
  const std::string shown = testing::internal::GetCapturedStdout();
  ASSERT_GE(n_root_moves, 4);
  // The queen promotion's place; the three other promotions must come after it, at higher indexes.
  const int q = Index(FindMove(tree, 1, 1, "a7a8q"));
  EXPECT_NE(shown.find(std::to_string(n_root_moves) + " moves at root\n"), std::string::npos);
  for (const char* under : {"a7a8r", "a7a8b", "a7a8n"}) {
    const int move = FindMove(tree, 1, 1, under);
    EXPECT_GT(Index(move), q) << under;
    // Compares the scores behind that order, with 50 taken off the underpromotion.
    EXPECT_EQ(QuiescenceScore(1, move) - 50 <= QuiescenceScore(1, root_moves[q].move), true);
  }
}

TEST_F(RootList, NoLegalMoveStalemateIsNotMate) {
  SetRoot(tree, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  RootMoveList(0);
  EXPECT_EQ(n_root_moves, 0);
  display_options = DISPLAY_PV;
  // A draw score other than 0 shows that stalemate returns the entry of the side to move, black
  // being index 0, and not a constant.
  draw_score[0] = 7;
  testing::internal::CaptureStdout();
  EXPECT_EQ(AnswerNoLegalMove(0), 7);
  const std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_EQ(shown.find("Mated"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Stalemate"), std::string::npos) << shown;
  // The same kings with the queen on g7, guarded by its king: the list is empty again, but now
  // Black is in check.
  SetRoot(tree, "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
  RootMoveList(0);
  EXPECT_EQ(n_root_moves, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(AnswerNoLegalMove(0), 1 - MATE);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Mated   (no moves)"), std::string::npos);
  EXPECT_EQ(tree->ply_pv[0].pathl, 0);
  EXPECT_EQ(last_root_value, 1 - MATE);
}

// The root answers from the tables in /work/shared/syzygy.
class RootTablebase : public RootList {
 protected:
  // The tables are loaded once for the whole suite; the result is kept in a static because every
  // test gets a new fixture object.
  static void SetUpTestSuite() {
    const std::string path = std::string(BRENIK_SHARED_DIR) + "/syzygy";
    largest = TablebaseInit(path.c_str());
  }
  void SetUp() override {
    if (!std::filesystem::exists(BRENIK_SHARED_DIR "/syzygy/KRvK.rtbw"))
      PEER_OR_DATA_MISSING() << "no Syzygy tables in " BRENIK_SHARED_DIR "/syzygy";
    if (largest <= 0) GTEST_SKIP() << "no tablebase prober in this build";
    // The base SetUp has to come before the limit is raised, as it sets EGTBlimit to 0.
    RootList::SetUp();
    EGTBlimit = largest;
    // Equal clocks make the elapsed time zero, whatever earlier tests left in these globals.
    start_time = end_time = ReadClock();
  }
  // The win/draw/loss of the side to move after move.
  unsigned ResultAfter(int wtm, int move) {
    MakeMove(tree, 1, wtm, move);
    // The probe is made for the opponent at ply 2: a winning move therefore gives TB_WDL_LOSS and
    // a losing one TB_WDL_WIN.
    const unsigned result = TablebaseProbeRoot(tree, 2, !wtm);
    UnmakeMove(tree, 1, wtm, move);
    return TablebaseWDL(result);
  }
  static int largest;
};
int RootTablebase::largest = 0;

TEST_F(RootTablebase, WonEndingAnswersWithAWinningMoveAndTheReply) {
  SetRoot(tree, "8/8/8/4k3/8/8/8/R3K3 w - - 0 1");
  RootMoveList(1);
  display_options = DISPLAY_PV;
  testing::internal::CaptureStdout();
  ASSERT_EQ(RootMoveEGTB(1), 1);
  const std::string shown = testing::internal::GetCapturedStdout();
  const SearchPath& pv = tree->ply_pv[0];
  EXPECT_EQ(pv.value, TBWIN);
  EXPECT_EQ(pv.end_reason, 4);
  EXPECT_EQ(pv.depth, 0);
  // The winning move at index 1 and the reply at index 2.
  ASSERT_EQ(pv.pathl, 3);
  const auto legal = LegalMoves(tree, 1, 1);
  EXPECT_NE(std::find(legal.begin(), legal.end(), pv.moves[1]), legal.end());
  EXPECT_EQ(ResultAfter(1, pv.moves[1]), TB_WDL_LOSS);
  EXPECT_NE(shown.find("   Won "), std::string::npos) << shown;
  EXPECT_NE(shown.find("<EGTB>"), std::string::npos) << shown;
  EXPECT_EQ(tree->stats.tb_hit_count, 2u);
}

// The first position has only three men but keeps a castling right, which Syzygy tables do not
// cover; the second has six men.
TEST_F(RootTablebase, CastlingRightsOrTooManyPiecesSkipTheProbe) {
  for (const char* fen : {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",
                          "4k3/8/8/8/8/8/PPP5/R3K3 w - - 0 1"}) {
    SetRoot(tree, fen);
    RootMoveList(1);
    // Cleared after the list is built, so that the count covers RootMoveEGTB alone.
    tree->stats.tb_probe_count = 0;
    EXPECT_EQ(RootMoveEGTB(1), 0) << fen;
    EXPECT_EQ(tree->stats.tb_probe_count, 0u) << fen;
    EXPECT_EQ(EGTB_use, EGTBlimit);
  }
}

TEST_F(RootTablebase, DrawThatLooksWonIsPlayedForASwindle) {
  // The knight holds b1 against the pawn; leaving it loses, so those moves are removed.
  SetRoot(tree, "7K/8/8/8/8/k7/1p1N4/8 w - - 0 1");
  const auto legal = LegalMoves(tree, 1, 1);
  display_options = DISPLAY_INFO;
  RootMoveList(1);
  EXPECT_EQ(EGTB_draw, 1);
  EXPECT_LT(n_root_moves, static_cast<int>(legal.size()));
  // A win for the opponent is a loss for White, so no losing move may be left in the list.
  for (int i = 0; i < n_root_moves; i++)
    EXPECT_NE(ResultAfter(1, root_moves[i].move), TB_WDL_WIN) << MoveText(root_moves[i].move);
  testing::internal::CaptureStdout();
  EXPECT_EQ(RootMoveEGTB(1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Drawn at root, trying for swindle.\n");
  // In contrast to a skipped probe, where EGTB_use stays equal to EGTBlimit.
  EXPECT_EQ(EGTB_use, 0);
  // Without swindling the tables answer: a draw, one better for the side ahead in material.
  swindle_mode = 0;
  // The list is built again because the first one had moves removed; with swindling off all legal
  // moves stay.
  RootMoveList(1);
  EXPECT_EQ(n_root_moves, static_cast<int>(legal.size()));
  EXPECT_EQ(RootMoveEGTB(1), 1);
  EXPECT_EQ(tree->ply_pv[0].value, 1);
}

}  // namespace
