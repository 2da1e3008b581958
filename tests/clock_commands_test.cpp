// The clock and time-control commands: the GUI's level, time and otim, the console controls and
// the fixed search limits; bad values change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/learn.h"
#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/output.h"
#include "engine/position.h"
#include "engine/timecontrol.h"
#include "shell/clock.h"
#include "shell/mainloop.h"
#include "shell/option.h"
#include "shell/protocol.h"
#include "tests/command_runner.h"

namespace {

// A snapshot of the time-control globals, in hundredths of a second: 30000 is five minutes. The
// defaulted operator== compares member by member, arrays included, so a change to a single clock
// makes two snapshots differ.
struct Control {
  int moves, time, secondary_moves, secondary_time, increment, sudden_death, margin;
  int clock[2], to_go[2];
  bool operator==(const Control&) const = default;
};

// The braces fill Control by position, so the order here must follow its declaration; the members
// are all ints, and a swapped pair would still compile.
Control Current() {
  return {tc_moves,          tc_time,          tc_secondary_moves,
          tc_secondary_time, tc_increment,     tc_sudden_death,
          tc_safety_margin,  {tc_time_remaining[0], tc_time_remaining[1]},
          {tc_moves_remaining[0], tc_moves_remaining[1]}};
}

void SetDefaults() {
  tc_moves = 60;
  tc_time = 180000;
  tc_secondary_moves = 30;
  tc_secondary_time = 90000;
  tc_increment = 0;
  tc_sudden_death = 0;
  tc_safety_margin = 0;
  tc_time_remaining[0] = tc_time_remaining[1] = 180000;
  tc_moves_remaining[0] = tc_moves_remaining[1] = 60;
  search_time_limit = 0;
  search_depth = 0;
  search_nodes = 0;
  usage_level = 0;
  call_flag = 0;
  ponder = 1;
}

// The commands write globals that outlive a test, so the fixture resets them before it, to start
// from known values, and after it, so that later tests in the same process do not inherit a
// changed clock.
class ClockCommands : public testing::Test {
 protected:
  void SetUp() override {
    NewGame();
    SetDefaults();
  }
  void TearDown() override {
    SetDefaults();
    NewGame();
  }
};

TEST_F(ClockCommands, LevelSetsTheGuiControl) {
  struct Case {
    const char* line;
    Control control;
    const char* text;
  };
  // Five minutes become 5 * 60 * 100 = 30000, and the secondary control repeats the primary. A
  // move count of 0 means the whole game and is stored as 1000 moves with sudden_death 1.
  // Increments are scaled too, 12 seconds to 1200 and 0.1 to 10. A null text leaves the output
  // unchecked.
  const Case cases[] = {
      {"level 40 5 0", {40, 30000, 40, 30000, 0, 0, 0, {30000, 30000}, {40, 40}},
       "40 moves/300 seconds primary time control\n40 moves/300 seconds secondary time control\n"},
      {"level 0 2:30 12", {1000, 15000, 1000, 15000, 1200, 1, 0, {15000, 15000}, {1000, 1000}},
       " game/150 seconds primary time control\nincrement 12 seconds.\n"},
      // The GUI sends fractional increments.
      {"level 0 0:03 0.1", {1000, 300, 1000, 300, 10, 1, 0, {300, 300}, {1000, 1000}}, nullptr},
  };
  for (const Case& c : cases) {
    SetDefaults();
    const CommandOutput out = RunCommand(c.line);
    EXPECT_EQ(Current(), c.control) << c.line;
    if (c.text) {
      EXPECT_EQ(out.text, c.text) << c.line;
    }
  }
}

TEST_F(ClockCommands, ConsoleTimeSetsAWholeControl) {
  // At the console, time takes minutes: 120 * 60 * 100 = 720000. The increment is in seconds, 5
  // becoming 500. The expected margin is a sixth of the primary time: 120000 here, 30000 in the
  // next case.
  const CommandOutput out = RunCommand("time 40 120 20 60 5");
  EXPECT_EQ(Current(), (Control{40, 720000, 20, 360000, 500, 0, 120000, {720000, 720000}, {40, 40}}));
  EXPECT_EQ(out.text,
            "40 moves/120 minutes primary time control\n20 moves/60 minutes secondary time control\n"
            "increment 5 seconds.\n");

  // Run with no reset in between, so the expected increment of 0 shows that the old 500 was
  // cleared.
  RunCommand("time sd 30");
  EXPECT_EQ(Current(), (Control{1000, 180000, 1000, 180000, 0, 1, 30000, {180000, 180000}, {1000, 1000}}));

  EXPECT_EQ(RunCommand("time 40 30 sd 10").text,
            "40 moves/30 minutes primary time control\ngame/10 minutes secondary time control\n");
  EXPECT_EQ(tc_sudden_death, 2);
  EXPECT_EQ(tc_secondary_moves, 1000);
}

// Every bad value is refused with a message, and no setting changes: no control can later
// divide by a zero move count or run on a negative clock.
TEST_F(ClockCommands, BadValuesChangeNothing) {
  // Zero, negative, non-numeric and oversized values in different argument positions. The
  // oversized times would not fit a 32-bit int once scaled: 99999999 minutes * 6000 is about 6 *
  // 10^11.
  const char* lines[] = {"time 0 30",        "time -5 10",        "time 40 -1",
                         "time 40 0",        "time x 30",         "time 40 30 0 10",
                         "time 40 30 20 10 -2", "time 99999999 1", "time 40 99999999",
                         "level -1 5 0",     "level 40 -5 0",     "level 40 5 -1",
                         "level 40 999999999 0", "settc 0 10 40 10", "settc 40 10 -3 10",
                         "settc 40 9999999 40 10", "safety -5",   "st -1",
                         "sn -5",            "sd -2"};
  RunCommand("time 40 30");
  const Control before = Current();
  // Comparing after each line catches a command that stores its good arguments before it meets the
  // bad one: settc 40 10 -3 10 would leave white with 60000 instead of 180000.
  for (const char* line : lines) {
    const CommandOutput out = RunCommand(line);
    EXPECT_EQ(Current(), before) << line;
    EXPECT_NE(out.text.find("ERROR"), std::string::npos) << line << ": " << out.text;
  }
  // Control does not hold the search limits, so st -1, sn -5 and sd -2 are checked against the
  // zeros from SetDefaults.
  EXPECT_EQ(search_time_limit, 0);
  EXPECT_EQ(search_nodes, 0u);
  EXPECT_EQ(search_depth, 0);
  EXPECT_NE(RunCommand("time").text.find("usage:  time"), std::string::npos);
  EXPECT_NE(RunCommand("time sd").text.find("usage:  time"), std::string::npos);
  EXPECT_EQ(Current(), before);
}

TEST_F(ClockCommands, GuiClocksGoToTheSidesAndGoExchangesThem) {
  xboard = 1;
  game_wtm = 1;  // the opponent (white) is to move
  // Under xboard the single value is the engine's own clock in hundredths of a second, not
  // minutes: 6000 is one minute. The engine has black here, so time goes to black and otim to
  // white.
  RunCommand("time 6000");
  RunCommand("otim 5000");
  EXPECT_EQ(tc_time_remaining[black], 6000);
  EXPECT_EQ(tc_time_remaining[white], 5000);
  // The engine takes over the side to move, white, so its 6000 must move from black to white with
  // it.
  RunCommand("go");
  EXPECT_EQ(tc_time_remaining[white], 6000);
  EXPECT_EQ(tc_time_remaining[black], 5000);
  // A clock the GUI sends below zero after a flag fall reads as empty.
  RunCommand("time -250");
  EXPECT_EQ(tc_time_remaining[black], 0);
}

TEST_F(ClockCommands, FlagClaimsTheWinWhenTheOpponentsClockIsEmpty) {
  xboard = 1;
  RunCommand("flag on");
  EXPECT_EQ(call_flag, 1);
  // The engine is white and black is to move, so an empty opponent's clock is a win for white. The
  // claim also needs call_flag, as the last otim 0 shows.
  brenik_is_white = 1;
  game_wtm = 0;
  EXPECT_EQ(RunCommand("otim 0").text, "1-0 {Black ran out of time}\n");
  EXPECT_EQ(RunCommand("otim 100").text, "");
  RunCommand("flag off");
  EXPECT_EQ(RunCommand("otim 0").text, "");
  EXPECT_NE(RunCommand("otim").text.find("usage:  otime"), std::string::npos);
}

TEST_F(ClockCommands, SearchLimitsAndTuning) {
  EXPECT_EQ(RunCommand("st 2.5").text, "search time set to 2.50.\n");
  EXPECT_EQ(search_time_limit, 250);
  EXPECT_EQ(RunCommand("sd 7").text, "search depth set to 7.\n");
  EXPECT_EQ(RunCommand("depth 9").text, "search depth set to 9.\n");
  EXPECT_EQ(search_depth, 9);
  EXPECT_EQ(RunCommand("depth").text, "usage:  depth <n>\n");
  EXPECT_EQ(RunCommand("sd").text, "usage:  sd <depth>\n");
  EXPECT_EQ(RunCommand("sn 5000").text, "search nodes set to 5000.\n");
  EXPECT_EQ(search_nodes, 5000u);
  // SetDefaults left ponder at 1, so one of the commands above has switched it off.
  EXPECT_EQ(ponder, 0);
  RunCommand("usage 80");
  EXPECT_EQ(usage_level, 50);
  // The factor of 600 is over its limit, while the span of 10 would be accepted by itself.
  const CommandOutput timebook = RunCommand("timebook 600 10");
  EXPECT_NE(timebook.text.find("ERROR, factor must be >= 0 and <= 500"), std::string::npos);
  // A refused value changes nothing, the other one included.
  EXPECT_EQ(first_nonbook_factor, 0);
  EXPECT_EQ(first_nonbook_span, 0);
  EXPECT_EQ(RunCommand("safety 30").text, "safety margin set to  30.00.\n");
  EXPECT_EQ(tc_safety_margin, 3000);
  EXPECT_EQ(RunCommand("safety").text, "safety margin set to  30.00.\n");
  first_nonbook_span = 0;
}

TEST_F(ClockCommands, SettcAndClockShowBothSides) {
  // Moves and minutes for white, then for black: 45 * 6000 = 270000, which clock prints as
  // 0:45:00.
  RunCommand("settc 30 60 29 45");
  EXPECT_EQ(tc_time_remaining[white], 360000);
  EXPECT_EQ(tc_time_remaining[black], 270000);
  EXPECT_EQ(tc_moves_remaining[white], 30);
  EXPECT_EQ(tc_moves_remaining[black], 29);
  EXPECT_EQ(RunCommand("clock").text,
            "time remaining (white):   1:00:00  (30 more moves)\n"
            "time remaining (black):   0:45:00  (29 more moves)\n\n");
}

// The texts a person sees for a missing argument, byte for byte; nothing changes.
TEST_F(ClockCommands, UsageTexts) {
  struct Case {
    const char* line;
    const char* text;
  };
  const Control before = Current();
  for (const Case& c : {Case{"level 40 5", "usage:  level <nmoves> <stime> <inc>\n"},
                        Case{"otim", "usage:  otime <time(unit=.01 secs))>\n"},
                        Case{"settc 40 60", "usage:  settc <wmoves> <wtime> <bmoves> <btime>\n"},
                        Case{"st", "usage:  st <time>\n"},
                        Case{"sd", "usage:  sd <depth>\n"},
                        Case{"depth", "usage:  depth <n>\n"},
                        Case{"sn", "usage:  sn <nodes>\n"},
                        Case{"usage", "usage:  usage <percentage>\n"},
                        Case{"timebook 10", "usage:  timebook <percentage> <move span>\n"},
                        Case{"flag", "usage:  flag on|off\n"},
                        Case{"flag maybe", "ignore time forfeits\n"}})
    EXPECT_EQ(RunCommand(c.line).text, c.text) << c.line;
  EXPECT_EQ(Current(), before);
}

// Numbers out of range, from the fuzzer's finds: refused where they are read, nothing changed.
TEST_F(ClockCommands, NumbersOutOfRangeChangeNothing) {
  struct Case {
    const char* line;
    const char* text;
  };
  NewGame();
  // These globals lie outside Control and need a snapshot of their own. It holds nothing for
  // bench, which is checked by its message alone.
  const auto settings = [] {
    return std::vector<int>{move_number, brenik_rating, opponent_rating, line_length,
                            first_nonbook_factor, first_nonbook_span};
  };
  const std::vector<int> before = settings();
  // Some values look harmless if cut to 32 bits: 4294967376 is 2^32 + 80 and 4294967396 is 2^32 +
  // 100, which would pass as a line length of 80 and a factor of 100. The twenty-digit ones do not
  // fit 64 bits either.
  for (const Case& c :
       {Case{"reset 1073741824", "ERROR.  move number must not be above 100000\n"},
        Case{"reset 99999999999999999999", "ERROR.  move number must not be above 100000\n"},
        Case{"rating 2000 -2147483648", "ERROR.  ratings must be from 0 to 5000\n"},
        Case{"rating 99999999999 2000", "ERROR.  ratings must be from 0 to 5000\n"},
        Case{"linelength -2147483648", "usage:  linelength <n>\n"},
        Case{"linelength -5", "usage:  linelength <n>\n"},
        Case{"linelength 4294967376", "usage:  linelength <n>\n"},
        Case{"timebook 255 1000000000", "ERROR, span must be >= 0 and <= 30\n"},
        Case{"timebook 4294967396 10", "ERROR, factor must be >= 0 and <= 500\n"},
        Case{"bench 2147483647", "ERROR.  depth change must be from -124 to 124\n"},
        Case{"bench -99999999999999999999", "ERROR.  depth change must be from -124 to 124\n"}})
    EXPECT_EQ(RunCommand(c.line).text, c.text) << c.line;
  EXPECT_EQ(settings(), before);
}

}  // namespace
