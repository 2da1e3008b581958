#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/host.h"
#include "engine/position.h"
#include "engine/rootmoves.h"
#include "engine/searchpath.h"
#include "tablebases/tablebase.h"
#include "tests/command_runner.h"
#include "tests/missing.h"
#include "tests/search_harness.h"
#include "tests/support.h"

namespace {

// The tables of up to five men from the shared data, set up once.
class Tablebase : public testing::Test {
 protected:
  void SetUp() override {
    const std::string path = std::string(BRENIK_SHARED_DIR) + "/syzygy";
    if (!std::filesystem::exists(path + "/KRvK.rtbw"))
      PEER_OR_DATA_MISSING() << "no Syzygy tables in " << path;
    static const int men = TablebaseInit(path.c_str());
    if (men <= 0) GTEST_SKIP() << "no tablebase prober in this build";
    ASSERT_GE(men, 5);
  }
  // WDL of the FEN's position (no castling, reversible count 0).
  static unsigned WDL(const char* fen) {
    SearchBlock* tree = HarnessSetUp(fen);
    return TablebaseProbeWDL(tree, 1, game_wtm);
  }
};

}  // namespace

TEST_F(Tablebase, AnswersWinDrawAndLoss) {
  EXPECT_EQ(WDL("8/8/8/4k3/8/8/8/R3K3 w - - 0 1"), TB_WDL_WIN);
  EXPECT_EQ(WDL("8/8/8/4k3/8/8/8/R3K3 b - - 0 1"), TB_WDL_LOSS);
  EXPECT_EQ(WDL("8/8/8/4k3/8/8/8/1NN1K3 w - - 0 1"), TB_WDL_DRAW);
  // Six men are beyond the tables.
  EXPECT_EQ(WDL("8/8/8/4k3/8/8/8/RRRRK3 w - - 0 1"), TB_NO_ANSWER);
}

// Set up, the prober answers the engine's own probes: the interior one and the root one with its move.
TEST_F(Tablebase, EngineProbesReachTheProber) {
  SearchBlock* tree = HarnessSetUp("8/8/8/4k3/8/8/8/R3K3 w - - 0 1");
  EXPECT_EQ(engine_host.tablebase_wdl(tree, 1, white), TB_WDL_WIN);
  int move = 0;
  EXPECT_EQ(engine_host.tablebase_root(tree, 1, white, &move), TB_WDL_WIN);
  EXPECT_EQ(move, TablebaseMove(tree, TablebaseProbeRoot(tree, 1, white)));
  EXPECT_NE(move, 0);
  EXPECT_EQ(engine_host.tablebase_wdl(HarnessSetUp("8/8/8/4k3/8/8/8/RRRRK3 w - - 0 1"), 1, white),
            TB_NO_ANSWER);
}

TEST_F(Tablebase, TheFiftyMoveRuleSavesTheDefenderOfALongWin) {
  // Rook and king against king, mate still many moves away, one reversible ply left.
  SearchBlock* tree = HarnessSetUp("8/8/8/3k4/8/8/8/K6R w - - 0 1");
  tree->ply_status[1].reversible_plies = 0;
  EXPECT_EQ(TablebaseWDL(TablebaseProbeRoot(tree, 1, white)), TB_WDL_WIN);
  tree->ply_status[1].reversible_plies = 99;
  const unsigned cursed = TablebaseProbeRoot(tree, 1, white);
  EXPECT_EQ(TablebaseWDL(cursed), TB_WDL_CURSED_WIN);
  // A cursed win is no win score: a small edge, for the side ahead in material.
  EXPECT_EQ(TablebaseValue(tree, TB_WDL_CURSED_WIN, white), 4);
  EXPECT_EQ(TablebaseValue(tree, TB_WDL_BLESSED_LOSS, black), -4);
  EXPECT_EQ(TablebaseValue(tree, TB_WDL_WIN, white), TBWIN);
  EXPECT_EQ(TablebaseValue(tree, TB_WDL_LOSS, black), -TBWIN);
  EXPECT_EQ(TablebaseValue(HarnessSetUp("8/8/8/3k4/8/8/8/K7 w - - 0 1"), TB_WDL_CURSED_WIN,
                           white),
            3);
}

TEST_F(Tablebase, RootAnswerDecodesToAMove) {
  SearchBlock* tree = HarnessSetUp("8/8/8/4k3/8/8/8/R3K3 w - - 0 1");
  const unsigned result = TablebaseProbeRoot(tree, 1, white);
  ASSERT_NE(result, TB_NO_ANSWER);
  const int move = TablebaseMove(tree, result);
  bool legal = false;
  for (int m : LegalMoves(tree, 1, white)) legal |= m == move;
  EXPECT_TRUE(legal) << MoveText(move);
  // A promotion with a capture: the pawn takes the rook and becomes a queen.
  tree = HarnessSetUp("1r6/P7/8/8/8/8/8/k1K5 w - - 0 1");
  const int promotion = TablebaseMove(tree, TablebaseProbeRoot(tree, 1, white));
  EXPECT_EQ(MoveText(promotion), "a7b8q");
  EXPECT_EQ(Captured(promotion), rook);
}

TEST_F(Tablebase, TheSearchScoresACaptureIntoAWonEnding) {
  // Taking the rook leaves queen against king: the tables call it won at once.
  HarnessOptions options;
  options.depth = 3;
  options.egtb_men = 5;
  const HarnessResult r = SearchFen("8/8/4k3/r7/8/8/8/Q3K3 w - - 0 1", options);
  EXPECT_EQ(MoveText(r.move), "a1a5") << r.text;
  EXPECT_EQ(r.value, TBWIN) << r.text;
  EXPECT_EQ(r.line.end_reason, END_TABLEBASE) << r.text;
  EXPECT_GT(block[0]->stats.tb_hit_count, 0u);
}

// A build without the prober says so once and nothing else: no search of the path, no switch.
TEST(TablebaseCommand, ABuildWithoutTheProberGivesOneMessage) {
#ifndef _WIN32
  GTEST_SKIP() << "the native build has the prober";
#endif
  NewGame();
  for (int i = 0; i < 2; i++)
    EXPECT_EQ(RunCommand("egtb").text, "ERROR, endgame tablebases are not available in this build.\n");
  EXPECT_EQ(EGTBlimit, 0);
}
