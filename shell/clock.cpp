/*
 * Reads the commands that set time controls, clocks and search limits, and stores them in the
 * engine's globals. Users and GUIs give minutes, seconds or centiseconds, but stored times are in
 * centiseconds. Most handlers read a number as a long or a double, check it with InRange and only
 * then convert and store it, so a refused command leaves the old settings whole. The tc_ control
 * values describe the rules of the game, while tc_time_remaining and tc_moves_remaining, indexed
 * by side, are the running clocks.
 */
#include "shell/clock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/format.h"
#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/timecontrol.h"
#include "shell/hashsize.h"
#include "shell/input.h"
#include "shell/mainloop.h"
#include "shell/option.h"
#include "shell/protocol.h"

// When 1, OptionOtim claims the game once the opponent's clock reaches zero; off until the flag
// command turns it on.
int call_flag = 0;

namespace {

constexpr int CS_PER_SECOND = 100;
constexpr int CS_PER_MINUTE = 6000;
constexpr int SECONDS_PER_MINUTE = 60;
constexpr int SAFETY_CS_PER_MINUTE = 1000;  // the console control holds back 10 s a minute
constexpr int SUDDEN_DEATH_MOVES = MAX_CONTROL_MOVES;
constexpr int MAX_USAGE = 50;
constexpr int MAX_TIMEBOOK_FACTOR = 500;
constexpr int MAX_TIMEBOOK_SPAN = 30;
constexpr int SHOW_TIME_LOG_LIMIT = 99;  // the clocks go to the log only when time is not short

// Derived by rounding down, so that an accepted number of minutes, times 6000, never exceeds
// MAX_CLOCK_CS. The limit in seconds works the same way.
constexpr int MAX_MINUTES = MAX_CLOCK_CS / CS_PER_MINUTE;
constexpr int MAX_SECONDS = MAX_CLOCK_CS / CS_PER_SECOND;
constexpr int MAX_INCREMENT_SECONDS = 3600;

// The whole number at the front of text, as the standard conversion reads it (0 when there is
// none), kept within the long range.
long LeadingNumber(const char* text) {
  // Cleared first because strtol sets errno on overflow but does not reset it. "40x" reads as 40
  // and "abc" as 0, so a word in place of a move count is refused only where the range starts at
  // 1.
  errno = 0;
  const long value = std::strtol(text, nullptr, 10);
  return errno == ERANGE ? (value < 0 ? LONG_MIN : LONG_MAX) : value;
}

// A bad value leaves every setting as it was.
bool InRange(long value, long low, long high, const char* what) {
  // Both ends are allowed. The check works on the long, before the caller narrows it to int.
  if (value >= low && value <= high) return true;
  Print(DISPLAY_ALWAYS, "ERROR.  %s must be from %ld to %ld\n", what, low, high);
  return false;
}

// Real numbers (seconds) the same way; a text that is no number reads as 0.
bool InRange(double value, long high, const char* what) {
  // Written as a test for good values, so a NaN, which atof can return, fails both comparisons and
  // is refused.
  if (value >= 0 && value <= static_cast<double>(high)) return true;
  Print(DISPLAY_ALWAYS, "ERROR.  %s must be from 0 to %ld\n", what, high);
  return false;
}

// A clock sent by the GUI: it may run below zero once a flag has fallen.
int ProtocolClock(const char* text) {
  // Clamped instead of refused: -250 becomes 0, which OptionOtim then takes as a fallen flag.
  return static_cast<int>(std::clamp<long>(LeadingNumber(text), 0, MAX_CLOCK_CS));
}

void LogClock(int cs, const char* owner) {
  if (!log_file || time_limit <= SHOW_TIME_LOG_LIMIT) return;
  std::fprintf(log_file, "time remaining: %s (%s).\n", DisplayTime(static_cast<uint32>(cs)), owner);
  std::fflush(log_file);
}

void SetBothClocks(int moves, int cs) {
  tc_moves_remaining[black] = tc_moves_remaining[white] = moves;
  tc_time_remaining[black] = tc_time_remaining[white] = cs;
}

// The console control: time moves|sd minutes [moves2|sd minutes2 [increment]].
struct ConsoleControl {
  // Values as typed, before conversion: minutes for both times and seconds for the increment. They
  // stay long until ReadConsoleControl has checked them.
  bool sudden_death;
  long moves, minutes;
  bool secondary_sudden_death;
  long moves2, minutes2;
  long increment;
};

// "sd" stores the largest permitted count, so it passes the same range check as a number. The flag
// alone tells sudden death from a typed count of that size.
bool ReadControlMoves(const char* text, bool* sudden_death, long* moves) {
  *sudden_death = !std::strcmp(text, "sd");
  *moves = *sudden_death ? SUDDEN_DEATH_MOVES : LeadingNumber(text);
  return InRange(*moves, 1, MAX_CONTROL_MOVES, "moves");
}

bool ReadConsoleControl(ConsoleControl* c) {
  if (!ReadControlMoves(args[1], &c->sudden_death, &c->moves)) return false;
  c->minutes = LeadingNumber(args[2]);
  if (!InRange(c->minutes, 1, MAX_MINUTES, "minutes")) return false;
  // The second control starts as a copy of the first, so "time 40 5" repeats 40 moves in 5
  // minutes.
  c->secondary_sudden_death = c->sudden_death;
  c->moves2 = c->moves;
  c->minutes2 = c->minutes;
  // After a sudden-death first control there is no second one, so words 3 and 4 are skipped. The
  // increment is still word 5, as in "time sd 5 sd 5 2".
  if (nargs >= 5 && !c->sudden_death) {
    if (!ReadControlMoves(args[3], &c->secondary_sudden_death, &c->moves2)) return false;
    c->minutes2 = LeadingNumber(args[4]);
    if (!InRange(c->minutes2, 1, MAX_MINUTES, "minutes")) return false;
  }
  c->increment = nargs >= 6 ? LeadingNumber(args[5]) : 0;
  return InRange(c->increment, 0, MAX_INCREMENT_SECONDS, "increment");
}

// Call it after the tc_ globals are set: the kind of control and the move counts come from them,
// the minutes and increment from c.
void ShowConsoleControl(const ConsoleControl& c) {
  if (tc_sudden_death == 2) {
    Print(DISPLAY_INFO, "%d moves/%ld minutes primary time control\n", tc_moves, c.minutes);
    Print(DISPLAY_INFO, "game/%ld minutes secondary time control\n", c.minutes2);
  } else if (tc_sudden_death == 1) {
    Print(DISPLAY_INFO, " game/%ld minutes primary time control\n", c.minutes);
  } else {
    Print(DISPLAY_INFO, "%d moves/%ld minutes primary time control\n", tc_moves, c.minutes);
    Print(DISPLAY_INFO, "%d moves/%ld minutes secondary time control\n", tc_secondary_moves,
          c.minutes2);
  }
  if (tc_increment) Print(DISPLAY_INFO, "increment %ld seconds.\n", c.increment);
}

int ConsoleTime() {
  if (nargs < 3) {
    std::printf("usage:  time <moves|sd> <minutes> [<moves|sd> <minutes> [<increment>]]\n");
    return 1;
  }
  ConsoleControl c;
  if (!ReadConsoleControl(&c)) return 1;
  // 1 means the whole game in the given time, 2 a first control by moves followed by sudden death,
  // 0 controls by moves throughout. "time 40 5 sd 10 3" gives 2, with tc_time 30000,
  // tc_secondary_time 60000 and tc_increment 300.
  tc_sudden_death = c.sudden_death ? 1 : c.secondary_sudden_death ? 2 : 0;
  tc_moves = static_cast<int>(c.moves);
  tc_time = static_cast<int>(c.minutes * CS_PER_MINUTE);
  tc_secondary_moves = static_cast<int>(c.moves2);
  tc_secondary_time = static_cast<int>(c.minutes2 * CS_PER_MINUTE);
  tc_increment = static_cast<int>(c.increment * CS_PER_SECOND);
  // Grows with the first control only: 5 minutes reserve 5000 centiseconds, or 50 seconds.
  tc_safety_margin = static_cast<int>(c.minutes * SAFETY_CS_PER_MINUTE);
  SetBothClocks(tc_moves, tc_time);
  ShowConsoleControl(c);
  return 1;
}

// The level command's time: minutes, or minutes:seconds.
long LevelSeconds(const char* text) {
  // The conversion stops at the colon, so "5:30" gives 5 and then 30, together 330 seconds; "5"
  // gives 300.
  const long minutes = LeadingNumber(text);
  const char* colon = std::strchr(text, ':');
  const long seconds = colon ? LeadingNumber(colon + 1) : 0;
  // Limits both parts before the multiplication, which could otherwise overflow. The -1 lies below
  // the caller's range, so InRange there prints the error; it also catches a sum that is too
  // large.
  if (minutes < 0 || seconds < 0 || minutes > MAX_MINUTES || seconds > MAX_SECONDS) return -1;
  return minutes * SECONDS_PER_MINUTE + seconds;
}

// Shared by depth and sd, which differ only in the usage text.
int FixedDepth(const char* usage) {
  if (nargs < 2) {
    std::printf("%s\n", usage);
    return 1;
  }
  const long depth = LeadingNumber(args[1]);
  if (!InRange(depth, 0, MAX_ITERATION, "depth")) return 1;
  search_depth = static_cast<int>(depth);
  Print(DISPLAY_INFO, "search depth set to %d.\n", search_depth);
  return 1;
}

}  // namespace

int OptionClock(SearchBlock*) {
  // Relies on white being 1 and black 0, which also makes game_wtm an index into the clocks and
  // game_wtm ^ 1 the other side.
  for (int side = white; side >= black; side--) {
    // A negative clock is shown as zero, since the cast to unsigned would turn it into a huge
    // time.
    Print(DISPLAY_INFO, "time remaining (%s): %s", side ? "white" : "black",
          DisplayHHMMSS(static_cast<uint32>(std::max(tc_time_remaining[side], 0))));
    // In sudden death the move count is only the SUDDEN_DEATH_MOVES filler, so it is not shown.
    if (tc_sudden_death != 1) Print(DISPLAY_INFO, "  (%d more moves)", tc_moves_remaining[side]);
    Print(DISPLAY_INFO, "\n");
  }
  Print(DISPLAY_INFO, "\n");
  if (tc_sudden_death == 1) Print(DISPLAY_INFO, "Sudden-death time control in effect\n");
  return 1;
}

int OptionDepth(SearchBlock*) { return FixedDepth("usage:  depth <n>"); }

int OptionSearchDepth(SearchBlock*) { return FixedDepth("usage:  sd <depth>"); }

int OptionFlag(SearchBlock*) {
  if (nargs < 2) {
    std::printf("usage:  flag on|off\n");
    return 1;
  }
  if (!std::strcmp(args[1], "on"))
    call_flag = 1;
  else if (!std::strcmp(args[1], "off"))
    call_flag = 0;
  // Any other word leaves the flag alone and just reports its present state.
  Print(DISPLAY_INFO, call_flag ? "end game on time forfeits\n" : "ignore time forfeits\n");
  return 1;
}

int OptionLevel(SearchBlock* tree) {
  if (nargs < 4) {
    std::printf("usage:  level <nmoves> <stime> <inc>\n");
    return 1;
  }
  const long moves = LeadingNumber(args[1]);
  const long seconds = LevelSeconds(args[2]);
  // The GUI sends fractional increments (0.5): they are kept to the centisecond.
  const double increment = std::atof(args[3]);
  if (!InRange(moves, 0, MAX_CONTROL_MOVES, "moves") || !InRange(seconds, 0, MAX_SECONDS, "time") ||
      !InRange(increment, MAX_INCREMENT_SECONDS, "increment"))
    return 1;
  // "level 40 5:30 0.5" stores 40 moves, 33000 and an increment of 50. Unlike the console's time
  // command, this leaves tc_safety_margin as it was.
  tc_moves = static_cast<int>(moves);
  tc_time = static_cast<int>(seconds * CS_PER_SECOND);
  // Rounded, because 0.29 * 100 comes out just below 29 in binary floating point and a plain cast
  // would store 28.
  tc_increment = static_cast<int>(std::lround(increment * CS_PER_SECOND));
  tc_secondary_time = tc_time;
  // Zero moves is the protocol's way to ask for the whole game in one time.
  if (moves == 0) {
    tc_sudden_death = 1;
    tc_moves = tc_secondary_moves = SUDDEN_DEATH_MOVES;
    SetBothClocks(SUDDEN_DEATH_MOVES, tc_time);
    Print(DISPLAY_INFO, " game/%ld seconds primary time control\n", seconds);
  } else {
    tc_sudden_death = 0;
    tc_secondary_moves = tc_moves;
    SetBothClocks(tc_moves, tc_time);
    Print(DISPLAY_INFO, "%d moves/%ld seconds primary time control\n", tc_moves, seconds);
    Print(DISPLAY_INFO, "%d moves/%ld seconds secondary time control\n", tc_secondary_moves, seconds);
  }
  if (tc_increment) Print(DISPLAY_INFO, "increment %d seconds.\n", tc_increment / CS_PER_SECOND);
  if (adaptive_hash) AdaptiveHashSizing(tree);
  return 1;
}

int OptionOtim(SearchBlock*) {
  if (nargs < 2) {
    std::printf("usage:  otime <time(unit=.01 secs))>\n");
    return 1;
  }
  // The side to move is taken to be the opponent here, and OptionTime uses the other side for the
  // engine. Both depend on the GUI sending the clocks before the opponent's move is played on the
  // board.
  tc_time_remaining[game_wtm] = ProtocolClock(args[1]);
  LogClock(tc_time_remaining[game_wtm], "opponent");
  // A claim that the GUI must see, so it is a protocol line.
  if (call_flag && xboard && tc_time_remaining[game_wtm] < 1)
    Print(DISPLAY_PROTOCOL,
          brenik_is_white ? "1-0 {Black ran out of time}\n" : "0-1 {White ran out of time}\n");
  return 1;
}

int OptionSafety(SearchBlock*) {
  // Without a value the command only shows the margin; "safety 5" stores 500.
  if (nargs == 2) {
    const long seconds = LeadingNumber(args[1]);
    if (!InRange(seconds, 0, MAX_SECONDS, "safety margin")) return 1;
    tc_safety_margin = static_cast<int>(seconds * CS_PER_SECOND);
  }
  Print(DISPLAY_INFO, "safety margin set to %s.\n", DisplayTime(static_cast<uint32>(tc_safety_margin)));
  return 1;
}

int OptionSettc(SearchBlock*) {
  if (nargs < 4) {
    std::printf("usage:  settc <wmoves> <wtime> <bmoves> <btime>\n");
    return 1;
  }
  const long white_moves = LeadingNumber(args[1]);
  const long black_moves = LeadingNumber(args[3]);
  const long white_minutes = ParseTime(args[2]);
  const long black_minutes = ParseTime(args[4]);
  // All four values are checked before one is stored, so the two sides are never left half
  // updated. The chain stops at the first bad value, which gives a single error message.
  if (!InRange(white_moves, 1, MAX_CONTROL_MOVES, "moves") ||
      !InRange(black_moves, 1, MAX_CONTROL_MOVES, "moves") ||
      !InRange(white_minutes, 0, MAX_MINUTES, "minutes") ||
      !InRange(black_minutes, 0, MAX_MINUTES, "minutes"))
    return 1;
  // Only the running clocks change; the control itself, tc_moves and tc_time, stays.
  tc_moves_remaining[white] = static_cast<int>(white_moves);
  tc_moves_remaining[black] = static_cast<int>(black_moves);
  tc_time_remaining[white] = static_cast<int>(white_minutes * CS_PER_MINUTE);
  tc_time_remaining[black] = static_cast<int>(black_minutes * CS_PER_MINUTE);
  Print(DISPLAY_INFO, "time remaining: %s (white).\n", DisplayTime(static_cast<uint32>(tc_time_remaining[white])));
  Print(DISPLAY_INFO, "time remaining: %s (black).\n", DisplayTime(static_cast<uint32>(tc_time_remaining[black])));
  if (tc_sudden_death == 1) {
    Print(DISPLAY_INFO, "Sudden-death time control in effect\n");
  } else {
    Print(DISPLAY_INFO, "%d moves to next time control (white)\n", tc_moves_remaining[white]);
    Print(DISPLAY_INFO, "%d moves to next time control (black)\n", tc_moves_remaining[black]);
  }
  // Comes last, so that it works with the clocks just stored.
  TimeSet(SEARCH_SHOW_LIMITS);
  return 1;
}

int OptionSearchNodes(SearchBlock*) {
  if (nargs < 2) {
    std::printf("usage:  sn <nodes>\n");
    return 1;
  }
  const long nodes = LeadingNumber(args[1]);
  if (!InRange(nodes, 0, INT_MAX, "nodes")) return 1;
  search_nodes = static_cast<uint64>(nodes);
  Print(DISPLAY_INFO, "search nodes set to %llu.\n", static_cast<unsigned long long>(search_nodes));
  // Setting a node limit also turns pondering off, and nothing in this command turns it on again.
  ponder = 0;
  return 1;
}

int OptionSearchTime(SearchBlock*) {
  if (nargs < 2) {
    std::printf("usage:  st <time>\n");
    return 1;
  }
  const double seconds = std::atof(args[1]);
  if (!InRange(seconds, MAX_SECONDS, "search time")) return 1;
  search_time_limit = static_cast<int>(seconds * CS_PER_SECOND);
  // Prints the stored value and not the typed one, so the user sees what is in force: "st 2.5"
  // stores 250 and shows 2.50.
  Print(DISPLAY_INFO, "search time set to %.2f.\n", search_time_limit / static_cast<double>(CS_PER_SECOND));
  return 1;
}

// In xboard mode the engine's own clock; at the console a whole time control.
int OptionTime(SearchBlock*) {
  // The console form replaces the whole control and both clocks, so it is refused during a search.
  // The xboard form only updates the engine's clock and is taken at any moment.
  if (!xboard) return thinking || pondering ? OPTION_BUSY : ConsoleTime();
  tc_time_remaining[game_wtm ^ 1] = ProtocolClock(args[1]);
  LogClock(tc_time_remaining[game_wtm ^ 1], "Brenik");
  return 1;
}

int OptionTimebook(SearchBlock*) {
  if (nargs < 3) {
    std::printf("usage:  timebook <percentage> <move span>\n");
    return 1;
  }
  const long factor = LeadingNumber(args[1]);
  const long span = LeadingNumber(args[2]);
  if (factor < 0 || factor > MAX_TIMEBOOK_FACTOR) {
    Print(DISPLAY_ALWAYS, "ERROR, factor must be >= 0 and <= %d\n", MAX_TIMEBOOK_FACTOR);
    return 1;
  }
  if (span < 0 || span > MAX_TIMEBOOK_SPAN) {
    Print(DISPLAY_ALWAYS, "ERROR, span must be >= 0 and <= %d\n", MAX_TIMEBOOK_SPAN);
    return 1;
  }
  // Stored together once both have passed, so a bad span does not leave a new factor behind.
  first_nonbook_factor = static_cast<int>(factor);
  first_nonbook_span = static_cast<int>(span);
  return 1;
}

int OptionUsage(SearchBlock*) {
  if (nargs < 2) {
    std::printf("usage:  usage <percentage>\n");
    return 1;
  }
  // Out-of-range values are pulled in, not refused: 80 becomes 50 and -70 becomes -50. The message
  // shows the level actually stored.
  usage_level = static_cast<int>(std::clamp<long>(LeadingNumber(args[1]), -MAX_USAGE, MAX_USAGE));
  Print(DISPLAY_INFO, "time usage up front set to %d percent increase/(-)decrease.\n", usage_level);
  return 1;
}
