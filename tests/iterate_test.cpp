// Iterative deepening on the real search, driven through the search's test harness; the
// tests build once the harness is part of the tree.
#if __has_include("tests/search_harness.h")
#include "engine/iterate.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/gamestate.h"
#include "engine/hash.h"
#include "engine/host.h"
#include "engine/output.h"
#include "engine/print.h"
#include "engine/rootmoves.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"
#include "tests/search_harness.h"
#include "tests/support.h"

namespace {

uint32 fake_now = 0;
uint32 clock_step = 0;  // each reading advances the fake clock by this much
uint32 FakeClock() { return fake_now += clock_step; }

// Iterate on a position set up by the search harness, with a fake clock and every line shown.
class IterateSearch : public testing::Test {
 protected:
  // The display classes are the program's own setting: the other tests expect it back.
  const int saved_display_options = display_options;
  ~IterateSearch() override { display_options = saved_display_options; }
  void SetUp() override {
    SetClockSource(FakeClock);
    clock_step = 0;
    display_options = DISPLAY_PV | DISPLAY_FAIL;
    noise_level = 0;
    search_depth = 0;
    search_nodes = 0;
    search_time_limit = 0;
    last_pv = SearchPath{};
    last_value = 0;
    last_mate_score = 0;
    pondering = puzzling = analyze_mode = annotate_mode = booking = 0;
    EGTBlimit = 0;
    smp_max_threads = 0;
    tc_sudden_death = 0;
    tc_moves_remaining[0] = tc_moves_remaining[1] = 60;
    tc_time_remaining[0] = tc_time_remaining[1] = 180000;
    move_number = 1;
    ponder = 0;
  }
  void TearDown() override { SetClockSource(nullptr); }

  // Sets the position as the main loop hands it over (a new game: no previous line or mate).
  static void SetPosition(const std::string& fen) {
    SearchBlock* tree = HarnessSetUp(fen);
    tree->ply_status[1] = tree->ply_status[0];
    InitializeHashTables(0);
  }
  // Sets the position and searches it; the output is kept.
  int Run(const std::string& fen) {
    SetPosition(fen);
    return Search();
  }
  // Searches the position set up before.
  int Search() {
    testing::internal::CaptureStdout();
    const int value = Iterate(game_wtm, SEARCH_NORMAL, 0);
    output = testing::internal::GetCapturedStdout();
    return value;
  }
  // The iterations whose end-of-iteration line was printed.
  std::vector<int> Iterations() const {
    std::vector<int> depths;
    static const std::regex end_line(R"(\n {9}([ \d]\d)-> )");
    for (std::sregex_iterator i(output.begin(), output.end(), end_line), e; i != e; ++i)
      depths.push_back(std::stoi((*i)[1]));
    return depths;
  }
  std::string output;
};

const std::string kMiddlegame =
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

TEST_F(IterateSearch, FixedDepthRunsExactlyThatManyIterations) {
  for (int depth : {1, 3, 5}) {
    search_depth = depth;
    const int value = Run(kMiddlegame);
    std::vector<int> expected;
    for (int i = 1; i <= depth; i++) expected.push_back(i);
    EXPECT_EQ(Iterations(), expected) << output;
    EXPECT_EQ(iteration, depth);
    EXPECT_EQ(value, last_root_value);
    EXPECT_GE(block[0]->ply_pv[0].pathl, 2);
    EXPECT_NE(output.find("        depth     time       score   variation (1)\n"), std::string::npos);
  }
}

TEST_F(IterateSearch, MateInNStopsAtIteration2NPlus3) {
  struct {
    const char* fen;
    int moves;
  } const cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R6K w - - 0 1", 1},
      {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2},
  };
  for (const auto& c : cases) {
    const int value = Run(c.fen);
    EXPECT_EQ(value, MATE - 2 * c.moves) << c.fen;
    EXPECT_EQ(iteration, 2 * c.moves + 3) << c.fen;
    // A mate no better than the one already announced goes on to the depth limit.
    SetPosition(c.fen);
    last_mate_score = MATE - 2 * c.moves;
    search_depth = 2 * c.moves + 5;
    Search();
    EXPECT_EQ(iteration, 2 * c.moves + 5) << c.fen;
    search_depth = 0;
    last_mate_score = 0;
  }
}

TEST_F(IterateSearch, ResumesAfterThePreviousLine) {
  search_depth = 2;
  Run(kMiddlegame);
  const SearchPath line = block[0]->ply_pv[0];
  const int value = last_root_value;
  ASSERT_EQ(line.depth, 2);
  SetPosition(kMiddlegame);
  last_pv = line;
  last_value = value;
  search_depth = 4;
  Search();
  EXPECT_NE(output.find("        depth     time       score   variation (3)\n"), std::string::npos)
      << output;
  EXPECT_EQ(Iterations(), (std::vector<int>{3, 4})) << output;
}

TEST_F(IterateSearch, AspirationWindowWidens) {
  // White is a queen up; the previous search claimed 0.11, so the first window is (-5, 27).
  const std::string fen = "4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1";
  search_depth = 2;
  Run(fen);
  const SearchPath line = block[0]->ply_pv[0];
  SetPosition(fen);
  last_pv = line;
  last_value = 11;
  search_depth = 3;
  const int value = Search();
  EXPECT_GT(value, 523);
  std::vector<std::string> bounds;
  static const std::regex fail_high(R"(\+\+   1\. \S+! \(>([-+\d.]+)\))");
  for (std::sregex_iterator i(output.begin(), output.end(), fail_high), e; i != e; ++i)
    bounds.push_back((*i)[1]);
  EXPECT_EQ(bounds, (std::vector<std::string>{"+0.27", "+0.43", "+0.75", "+1.39", "+2.67", "+5.23"}))
      << output;
}

TEST_F(IterateSearch, TheFirstTwoIterationsAlwaysFinish) {
  clock_step = 10000;  // every reading is 100 s later: all limits are long past
  const int value = Run(kMiddlegame);
  EXPECT_EQ(Iterations(), (std::vector<int>{1, 2})) << output;
  EXPECT_EQ(iteration, 3);
  // The third iteration was stopped at once: the value is the second's, not the aborted 0.
  EXPECT_EQ(value, block[0]->ply_pv[0].value);
  EXPECT_EQ(block[0]->ply_pv[0].depth, 2);
}

TEST_F(IterateSearch, SingleLegalMoveStopsAtIterationTwo) {
  clock_step = 60;
  Run("k7/8/8/8/8/8/6r1/7K w - - 0 1");  // Kxg2 is the only move
  EXPECT_EQ(n_root_moves, 1);
  EXPECT_EQ(iteration, 2);
}

// The fixed-depth harness polls the clock like a real search; with no limits set, a poll
// during the first root move of an iteration must not end the search (it once returned -32768).
TEST(SearchHarness, ClockPollsDoNotStopAFixedDepthSearch) {
  const int saved_interval = nodes_between_time_checks;
  nodes_between_time_checks = 1000;
  difficulty = 0;  // what the program starts with, before any search has run
  HarnessOptions options;
  options.depth = 8;
  const HarnessResult r = SearchFen("8/R7/2q5/8/6k1/8/1P5p/K6R w - - 0 1", options);
  nodes_between_time_checks = saved_interval;
  EXPECT_EQ(abort_search, 0);
  EXPECT_GT(r.value, 0) << r.text;
  EXPECT_LT(r.value, MATE_BOUND) << r.text;
}

// The search polls the host for input and hands it the waiting line, here one that stops the
// search and keeps the best move found so far.
int interrupts = 0;
int LineWaits() { return 1; }
void StopOnInput() {
  interrupts++;
  abort_search = ABORT_KEEP;
}

TEST_F(IterateSearch, InputDuringTheSearchGoesThroughTheHost) {
  const EngineHost saved = engine_host;
  engine_host.check_input = LineWaits;
  engine_host.interrupt = StopOnInput;
  interrupts = 0;
  search_depth = MAX_ITERATION;
  Run(kMiddlegame);
  engine_host = saved;
  EXPECT_EQ(interrupts, 1) << output;
  EXPECT_LT(iteration, MAX_ITERATION);
  EXPECT_NE(block[0]->ply_pv[0].moves[1], 0);
}

}  // namespace

#endif
