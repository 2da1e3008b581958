/*
 * Checks the results Iterate returns when the root position settles the matter: stalemate,
 * checkmate or a tablebase win. Each test passes a FEN to Run, which sets up the root block,
 * captures what Iterate prints and returns its value. The tests then compare that value with the
 * printed text and with what is left in the root block and the globals. SetUp resets those globals
 * first, so a test changes its own settings before calling Run.
 */
#include "engine/iterate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/gamestate.h"
#include "engine/output.h"
#include "engine/print.h"
#include "engine/rootmoves.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#include "tablebases/tablebase.h"
#include "tests/missing.h"
#include "tests/support.h"

namespace {

// A clock that stands still makes every elapsed time zero, so the output does not depend on the
// machine.
uint32 FrozenClock() { return 4242; }

// Answers that Iterate gives without searching: no legal move, or the tablebases.
class IterateAnswer : public testing::Test {
 protected:
  // The display classes are the program's own setting: the other tests expect it back.
  const int saved_display_options = display_options;
  ~IterateAnswer() override { display_options = saved_display_options; }
  void SetUp() override {
    SetClockSource(FrozenClock);
    display_options = DISPLAY_PV;
    noise_level = 0;
    EGTBlimit = 0;
    puzzling = analyze_mode = booking = 0;
    abs_draw_score = 0;
  }
  void TearDown() override { SetClockSource(nullptr); }
  int Run(const std::string& fen) {
    SearchBlock* tree = RootBlock();
    SetFen(tree, fen);
    // Copies the status SetFen has just set, so it has to come after that call.
    tree->ply_status[1] = tree->ply_status[0];
    testing::internal::CaptureStdout();
    const int value = Iterate(game_wtm, SEARCH_NORMAL, 0);
    output = testing::internal::GetCapturedStdout();
    return value;
  }
  std::string output;
};

TEST_F(IterateAnswer, StalemateIsADrawNotAMate) {
  // A draw score other than 0 shows that the result is taken from this setting and is not just a
  // plain zero.
  abs_draw_score = 5;
  EXPECT_EQ(Run("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"), 5);
  EXPECT_EQ(output,
            "        depth     time       score   variation\n"
            "                             Stalemate (no moves)\n");
  EXPECT_EQ(last_root_value, 5);
  EXPECT_EQ(block[0]->ply_pv[0].pathl, 0);
}

TEST_F(IterateAnswer, CheckmateAtTheRoot) {
  // The side to move is already mated, so the value is as low as a mate score gets here, one step
  // from -MATE.
  EXPECT_EQ(Run("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"), 1 - MATE);
  EXPECT_EQ(output,
            "        depth     time       score   variation\n"
            "                             Mated   (no moves)\n");
  EXPECT_EQ(block[0]->stats.nodes, 1u);
}

TEST_F(IterateAnswer, TablebaseMoveWithoutSearching) {
  const std::string path = std::string(BRENIK_SHARED_DIR) + "/syzygy";
  if (!std::filesystem::exists(path + "/KRvK.rtbw"))
    PEER_OR_DATA_MISSING() << "no Syzygy tables in " << path;
  const int men = TablebaseInit(path.c_str());
  if (men <= 0) GTEST_SKIP() << "no tablebase prober in this build";
  // SetUp turned the tablebases off with 0. The limit is raised to the number of men reported,
  // which must cover the three on the board.
  EGTBlimit = men;
  EXPECT_EQ(Run("8/8/8/4k3/8/8/8/R3K3 w - - 0 1"), TBWIN);
  EXPECT_EQ(last_root_value, TBWIN);
  EXPECT_EQ(output.find("variation ("), std::string::npos) << output;  // no iteration ran
  EXPECT_NE(output.find("   Won "), std::string::npos) << output;
  EXPECT_EQ(block[0]->ply_pv[0].pathl, 3);
  EXPECT_EQ(search_move, 0);
}

}  // namespace
