#include "engine/timecontrol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/output.h"
#include "engine/print.h"
#include "engine/rootmoves.h"
#include "engine/searchblock.h"

namespace {

uint32 fake_now = 0;
uint32 FakeClock() { return fake_now; }

// The default control (60 moves in 30 minutes) at move 1, White to move, nothing fixed.
class TimeControl : public testing::Test {
 protected:
  // The display classes are the program's own setting: the other tests expect it back.
  const int saved_display_options = display_options;
  ~TimeControl() override { display_options = saved_display_options; }
  void SetUp() override {
    if (!block[0]) block[0] = AllocateSearchBlock();
    tc_moves = 60;
    tc_time = 180000;
    tc_secondary_moves = 30;
    tc_secondary_time = 90000;
    tc_moves_remaining[0] = tc_moves_remaining[1] = 60;
    tc_time_remaining[0] = tc_time_remaining[1] = 180000;
    tc_increment = tc_sudden_death = tc_safety_margin = 0;
    usage_level = first_nonbook_factor = first_nonbook_span = search_time_limit = 0;
    ponder = 1;
    move_number = 1;
    moves_out_of_book = 0;
    root_wtm = 1;
    pondering = analyze_mode = annotate_mode = booking = 0;
    display_options = 2107;
    SetClockSource(FakeClock);
  }
  void TearDown() override { SetClockSource(nullptr); }

  // The xboard "level" settings: moves (0 sudden death), time and increment in cs.
  static void Level(int moves, int time, int increment) {
    tc_moves = tc_secondary_moves = moves ? moves : 1000;
    tc_moves_remaining[0] = tc_moves_remaining[1] = tc_moves;
    tc_sudden_death = moves ? 0 : 1;
    tc_time = tc_secondary_time = tc_time_remaining[0] = tc_time_remaining[1] = time;
    tc_increment = increment;
  }

  static std::string TimeSetOutput(SearchType search_type = SEARCH_NORMAL) {
    testing::internal::CaptureStdout();
    TimeSet(search_type);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(TimeControl, DefaultClockAtMoveOne) {
  EXPECT_EQ(TimeSetOutput(), "        time surplus   0.00  time limit 30.00 (2:30)\n");
  EXPECT_EQ(time_limit, 3000);
  EXPECT_EQ(absolute_time_limit, 15000);
}

TEST_F(TimeControl, FortyMovesInFiveMinutes) {
  Level(40, 30000, 0);
  EXPECT_EQ(TimeSetOutput(), "        time surplus   0.00  time limit 7.50 (37.50)\n");
  EXPECT_EQ(time_limit, 750);
  EXPECT_EQ(absolute_time_limit, 3750);
}

TEST_F(TimeControl, SuddenDeathWithIncrementOnTheFirstMoveOutOfBook) {
  Level(0, 15000, 1200);
  moves_out_of_book = 1;
  EXPECT_EQ(TimeSetOutput(), "        time limit 23.40 (1:00)\n");
  EXPECT_EQ(time_limit, 2340);
  EXPECT_EQ(absolute_time_limit, 6090);
  // Later moves do not get the 20% extra.
  moves_out_of_book = 2;
  EXPECT_EQ(TimeSetOutput(), "        time limit 19.50 (57.00)\n");
}

TEST_F(TimeControl, SuddenDeathPonderingOn) {
  Level(0, 60000, 0);
  EXPECT_EQ(TimeSetOutput(), "        time limit 30.00 (2:30)\n");
  ponder = 0;  // more moves to spread the clock over
  TimeSetOutput();
  EXPECT_EQ(time_limit, 60000 / 26);
}

TEST_F(TimeControl, SurplusAndLimits) {
  struct {
    int remaining, margin, increment, out_of_book, usage, fixed;
    int limit, hard;
  } const cases[] = {
      {180000, 0, 300, 1, 0, 0, 3960, 19800},   // increment: 1.2 x on leaving the book
      {180000, 0, 300, 5, 0, 0, 3300, 16500},
      {240000, 0, 0, 5, 0, 0, 4000, 20000},     // a surplus of 60000: the average, 4000
      {240000, 0, 0, 5, 50, 0, 6000, 20000},    // usage adds half after the hard limit
      {180000, 9000, 0, 5, 0, 0, 2850, 14250},  // safety margin below the surplus: the share
      {180000, 0, 0, 5, 0, 500, 495, 495},      // fixed time per move, less the move's way out
      {180000, 0, 0, 5, 0, 10, 9, 9},           // a short one keeps a tenth back
      {40, 0, 0, 5, 0, 0, 5, 15},               // nearly no time: the smallest target
  };
  for (const auto& c : cases) {
    SetUp();
    tc_time_remaining[1] = c.remaining;
    tc_safety_margin = c.margin;
    tc_increment = c.increment;
    moves_out_of_book = c.out_of_book;
    usage_level = c.usage;
    search_time_limit = c.fixed;
    TimeSetOutput();
    EXPECT_EQ(time_limit, c.limit) << c.remaining << " " << c.increment << " " << c.usage;
    EXPECT_EQ(absolute_time_limit, c.hard) << c.remaining << " " << c.increment;
  }
}

// The largest clock the commands accept with the largest first-move bonus once overflowed.
TEST_F(TimeControl, LargestClockWithFirstMoveBonusStaysPositive) {
  Level(1, 36000000, 100);
  first_nonbook_factor = 500;
  first_nonbook_span = 1;
  TimeSetOutput();
  EXPECT_GT(time_limit, 0);
  EXPECT_LE(time_limit, absolute_time_limit);
}

TEST_F(TimeControl, PonderMoveSearchIsShortAndSilent) {
  EXPECT_EQ(TimeSetOutput(SEARCH_PUZZLE), "");
  EXPECT_EQ(time_limit, 300);
  EXPECT_EQ(absolute_time_limit, 900);
}

TEST_F(TimeControl, NoTimeOrNoMovesLeftNeverDivideByZero) {
  tc_moves_remaining[1] = 0;  // settc 0 ...
  TimeSetOutput();
  EXPECT_GE(time_limit, 1);
  tc_moves = tc_secondary_moves = 0;  // console time 0 ...
  TimeSetOutput();
  EXPECT_GE(time_limit, 1);
  SetUp();
  tc_time_remaining[1] = 0;
  usage_level = 20;
  TimeSetOutput();
  EXPECT_EQ(time_limit, 1);
  EXPECT_EQ(usage_level, 0);
  Level(0, 0, 0);
  TimeSetOutput();
  EXPECT_EQ(time_limit, 1);
}

class StopRules : public TimeControl {
 protected:
  void SetUp() override {
    TimeControl::SetUp();
    start_time = 0xffffff00u;  // the clock wraps during the search
    iteration = 5;
    time_limit = 1000;
    absolute_time_limit = 5000;
    difficulty = 100;
    display_options = 0;
    n_root_moves = 3;
    for (int i = 0; i < 3; i++) root_moves[i].status = 0;
  }
  static int Check(int elapsed, int busy) {
    fake_now = start_time + static_cast<uint32>(elapsed);
    return TimeCheck(block[0], busy);
  }
};

TEST_F(StopRules, InTheirOrder) {
  EXPECT_EQ(Check(999, 0), 0);   // inside the target
  EXPECT_EQ(Check(1000, 0), 1);  // past it between iterations
  root_moves[0].status = ROOT_SEARCHED;
  EXPECT_EQ(Check(1000, 1), 1);  // only the first move searched and not failed low
  root_moves[0].status |= ROOT_FAILED_LOW;
  EXPECT_EQ(Check(1000, 1), 0);  // the first move failed low: finish the iteration
  root_moves[0].status = root_moves[1].status = ROOT_SEARCHED;
  EXPECT_EQ(Check(4000, 1), 0);
  tc_time_remaining[1] = 4200;
  EXPECT_EQ(Check(4000, 1), 1);  // the clock itself would run out
  tc_time_remaining[1] = 180000;
  EXPECT_EQ(Check(5000, 1), 0);
  EXPECT_EQ(Check(5001, 1), 1);  // the hard limit
}

TEST_F(StopRules, DifficultyScalesTheTarget) {
  difficulty = 150;
  EXPECT_EQ(Check(1499, 0), 0);
  EXPECT_EQ(Check(1500, 0), 1);
  difficulty = 60;
  EXPECT_EQ(Check(600, 0), 1);
}

TEST_F(StopRules, NoLimitWhilePonderingOrAnalysing) {
  pondering = 1;
  EXPECT_EQ(Check(100000, 0), 0);
  pondering = 0;
  analyze_mode = 1;
  EXPECT_EQ(Check(100000, 0), 0);
}

TEST_F(StopRules, FirstTwoIterationsAlwaysFinish) {
  for (iteration = 1; iteration <= 2; iteration++) {
    EXPECT_EQ(Check(100000, 1), 0);
    EXPECT_EQ(Check(100000, 0), 0);
  }
  iteration = 3;
  EXPECT_EQ(Check(100000, 1), 1);
}

TEST_F(StopRules, FixedTimeDecidesAlone) {
  search_time_limit = time_limit = absolute_time_limit = 1000;
  difficulty = 60;
  EXPECT_EQ(Check(999, 0), 0);
  EXPECT_EQ(Check(1000, 1), 1);
}

TEST_F(StopRules, SingleLegalMoveStopsAtIterationTwo) {
  n_root_moves = 1;
  iteration = 1;
  EXPECT_EQ(Check(5000, 0), 0);
  iteration = 2;
  EXPECT_EQ(Check(100, 0), 0);
  EXPECT_EQ(Check(101, 0), 1);   // a second is enough
  time_limit = 50;
  EXPECT_EQ(Check(51, 0), 1);    // or less when the target is shorter
  annotate_mode = 1;
  EXPECT_EQ(Check(5000, 0), 0);  // annotation searches every move fully
}

TEST_F(StopRules, ProgressLine) {
  display_options = DISPLAY_MOVES;
  burp = 1500;
  std::snprintf(block[0]->root_progress_label, 16, "3/20");
  std::snprintf(block[0]->root_move_label, 16, "Nf3     ");
  nodes_per_second = 1500000;
  testing::internal::CaptureStdout();
  Check(1400, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  testing::internal::CaptureStdout();
  Check(1600, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "          5    16.00/10.00    3/20*  1. Nf3     (1.5Mnps)             \r");
  EXPECT_EQ(burp, 3000);
}

TEST_F(TimeControl, Difficulty) {
  n_root_moves = 3;
  for (int i = 0; i < 3; i++) root_moves[i] = RootMove{};
  // No move searched yet: a fail high leaves it, a fail low makes it at least normal.
  EXPECT_EQ(ComputeDifficulty(70, 1), 70);
  EXPECT_EQ(ComputeDifficulty(70, -1), 100);
  EXPECT_EQ(ComputeDifficulty(150, -1), 150);
  root_moves[0].status = ROOT_SEARCHED;
  EXPECT_EQ(ComputeDifficulty(70, 1), 120);
  EXPECT_EQ(ComputeDifficulty(100, -1), 120);
  EXPECT_EQ(ComputeDifficulty(190, 1), 200);
  // At the end of an iteration a settled root decays toward 60.
  root_moves[0].best_age = 3;
  EXPECT_EQ(ComputeDifficulty(100, 0), 90);
  EXPECT_EQ(ComputeDifficulty(62, 0), 60);
  root_moves[1].best_age = 3;  // two moves became best in this iteration
  EXPECT_EQ(ComputeDifficulty(100, 0), 100);
}

TEST_F(TimeControl, AdjustChargesTheClock) {
  TimeAdjust(1, 500);
  EXPECT_EQ(tc_time_remaining[1], 179500);
  EXPECT_EQ(tc_moves_remaining[1], 59);
  tc_increment = 100;
  TimeAdjust(0, 999999);  // more than the clock: it stops at zero, then the increment
  EXPECT_EQ(tc_time_remaining[0], 100);
}

TEST_F(TimeControl, AdjustReachesTheControl) {
  tc_sudden_death = 2;
  tc_moves_remaining[0] = 1;
  testing::internal::CaptureStdout();
  TimeAdjust(0, 1000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "time control reached (black)\n");
  EXPECT_EQ(tc_sudden_death, 1);
  EXPECT_EQ(tc_moves_remaining[0], 30);
  EXPECT_EQ(tc_time_remaining[0], 179000 + 90000);
  tc_moves_remaining[1] = 0;  // set to zero by a clock command: still a control, never negative
  testing::internal::CaptureStdout();
  TimeAdjust(1, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(tc_moves_remaining[1], 30);
}

}  // namespace
