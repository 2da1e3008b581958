// The benchmark in-process (its texts, the passes, what it restores) and auto-tuning as the
// user runs it, with the start-up command file it appends to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"
#include "shell/bench.h"
#include "tests/engine_folder.h"
#include "tests/smp_support.h"
#include "tests/support.h"

namespace {

constexpr int kQuickDepthChange = -12;  // depth 4: the whole run takes a fraction of a second

std::string RunBench(int depth_change, int silent) {
  testing::internal::CaptureStdout();
  Bench(depth_change, silent);
  return testing::internal::GetCapturedStdout();
}

TEST(Bench, OneThreadRunsTheSerialPassThenTwoThreadsOnTwoPositions) {
  SearchBlock* tree = SmpEngine();
  SetThreads(0);
  SetFen(tree, "8/8/3P3k/8/1p6/8/1P6/1K3n2 b - -");
  display_options = 2107;
  search_depth = 7;
  search_time_limit = 300;
  const std::string text = RunBench(kQuickDepthChange, 0);
  const size_t serial = text.find("Running serial benchmark (modifying depth by -12 plies). . .\n");
  const size_t smp = text.find("Running SMP benchmark (2 threads)...\npos: ");
  ASSERT_NE(serial, std::string::npos) << text;
  ASSERT_NE(smp, std::string::npos) << text;
  EXPECT_EQ(Count(text.substr(serial, smp - serial), "pos: "), 10);
  EXPECT_NE(text.find("pos:  1("), std::string::npos);
  EXPECT_NE(text.find("\npos: 64("), std::string::npos);
  EXPECT_EQ(Count(text, "\n\n\nTotal nodes: "), 2);
  EXPECT_EQ(Count(text, "Raw nodes per second: "), 2);
  EXPECT_EQ(Count(text, "Total elapsed time: "), 2);
  // Everything it changed is back; the game position is replaced by the start position.
  EXPECT_EQ(smp_max_threads, 0);
  EXPECT_EQ(smp_threads, 0);
  EXPECT_EQ(display_options, 2107);
  EXPECT_EQ(search_depth, 7);
  EXPECT_EQ(search_time_limit, 300);
  EXPECT_EQ(early_exit, 99);
  EXPECT_EQ(game_wtm, 1);
  EXPECT_EQ(tree->position.board[E1], king);
  EXPECT_EQ(tree->position.board[D8], -queen);
}

TEST(Bench, SilentRunWithSeveralThreadsPrintsOnlyThePositions) {
  SmpEngine();
  SetThreads(2);
  display_options = 2107;
  const std::string text = RunBench(kQuickDepthChange, 1);
  EXPECT_EQ(text.find("Running"), std::string::npos) << text;
  EXPECT_EQ(text.find("Total"), std::string::npos) << text;
  EXPECT_EQ(Count(text, "pos: "), 10);
  EXPECT_EQ(smp_max_threads, 2);
  SetThreads(0);
}

TEST(Bench, DepthChangeToZeroStillSetsADepthLimit) {
  SmpEngine();
  SetThreads(0);
  const std::string text = RunBench(-16, 1);
  EXPECT_EQ(Count(text, "pos: "), 11);  // a silent run keeps the two-thread pass
}

class AutoTune : public EngineFolder {
 protected:
  void SetUp() override {
    if (sysconf(_SC_NPROCESSORS_ONLN) < 2) GTEST_SKIP() << "tuning needs two processors";
  }
};

TEST_F(AutoTune, NeedsTwoThreads) {
  const EngineRun run = Run("autotune 0 0\nquit\n");
  EXPECT_NE(run.output.find("ERROR: smpmt must be set to > 1 for tuning to work\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(folder.Read(".brenikrc"), "");
}

// With no runs per measurement every time is zero: stage I keeps the largest depth change and
// stage II the first candidate; with two threads the group size is not measured.
TEST_F(AutoTune, AppendsOneLinePerSettingEachTime) {
  const EngineRun run = Run("mt 2\nautotune 0 0\nautotune 0 0\nquit\n");
  const std::string lines = "smpgroup=2\nsmpmin=4\nsmpgsd=10\nsmpgsl=1\n";
  EXPECT_EQ(folder.Read(".brenikrc"), lines + lines);
  for (const char* text :
       {"AutoTune()  time=  0:00:00  accuracy=0\n", "Optimal setting is bench 9\n",
        "auto-tuning max thread group (4 ~ 12 by 4)\nadding smpgroup=2 to .brenikrc file.\n",
        "auto-tuning min split depth (4 ~ 8 by 1)\nTesting 4:  ->  0:00:00\n",
        "adding smpgsl=1 to .brenikrc file.\nRuntime for StageII: "})
    EXPECT_NE(run.output.find(text), std::string::npos) << text << "\nin:\n" << run.output;
}

TEST_F(AutoTune, RefusesNegativeArguments) {
  const EngineRun run = Run("mt 2\nautotune -5\nquit\n");
  EXPECT_NE(run.output.find("usage:  autotune [time] [accuracy]\n"), std::string::npos);
  EXPECT_FALSE(folder.Exists(".brenikrc"));
}

// The helpers start with the first search that needs them, and the search reports its splits.
TEST(ThreadsInTheProgram, FourThreadsStartWithTheSearch) {
  if (sysconf(_SC_NPROCESSORS_ONLN) < 4) GTEST_SKIP() << "four threads need four processors";
  TemporaryFolder folder;
  EngineOptions options;
  options.directory = folder.path();
  const EngineRun run = RunEngine(
      options, "mt 4\nsd 11\nsetboard r1bq1rk1/pp2ppbp/2np2p1/2n5/P3PP2/N1P2N2/1PB3PP/R1B1QRK1 w\n"
               "go\nquit\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("max threads set to 4.\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("starting thread 1 2 3 <done>\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("        splits="), std::string::npos) << run.output;
}

}  // namespace
