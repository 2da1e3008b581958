#include "engine/timecontrol.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/format.h"
#include "engine/gamestate.h"
#include "engine/host.h"
#include "engine/iterate.h"
#include "engine/output.h"
#include "engine/print.h"
#include "engine/rootmoves.h"
#include "engine/searchblock.h"
#include "engine/smp.h"
#include "platform/clock.h"

int tc_moves = 60;
int tc_time = 180000;
int tc_secondary_moves = 30;
int tc_secondary_time = 90000;
int tc_moves_remaining[2] = {60, 60};
int tc_time_remaining[2] = {180000, 180000};
int tc_increment = 0;
int tc_sudden_death = 0;
int tc_safety_margin = 0;
int usage_level = 0;
int first_nonbook_factor = 0;
int first_nonbook_span = 0;
int search_time_limit = 0;
int ponder = 1;

int time_limit = 100;
int absolute_time_limit = 0;
int difficulty = 0;
int burp = 0;

uint32 start_time = 0;
uint32 end_time = 0;
uint32 program_start_time = 0;
uint32 program_end_time = 0;

namespace {

// Sudden death spreads the clock over this many moves (fewer when pondering saves time).
constexpr int SUDDEN_DEATH_MOVES_PONDER = 20;
constexpr int SUDDEN_DEATH_MOVES = 26;
constexpr int HARD_LIMIT_FACTOR = 5;         // the hard limit is at most this many targets
constexpr int BIG_INCREMENT = 200;           // above it the first move out of book gets more
constexpr double FIRST_MOVE_BONUS = 1.2;
constexpr int SMALLEST_TARGET = 5;
constexpr int CONTROL_SHARE_FACTOR = 3;      // a move takes at most three average shares
constexpr int PONDER_SEARCH_DIVISOR = 10;
constexpr int PONDER_SEARCH_HARD_FACTOR = 3;
constexpr int SINGLE_MOVE_TIME = 100;        // a forced move is played after a second
constexpr int FREE_ITERATIONS = 3;           // iterations below this always finish
constexpr int CLOCK_RESERVE = 300;           // never search into the last 3 s of the clock
constexpr int ARRIVAL_RESERVE = 5;           // cs a move needs from the last time check to the GUI
constexpr int ARRIVAL_RESERVE_SHARE = 10;    // short fixed times keep at most a tenth back
constexpr int PROGRESS_INTERVAL = 1500;
constexpr int DIFFICULTY_MIN = 60;
constexpr int DIFFICULTY_MAX = 200;
constexpr int DIFFICULTY_STEP = 20;
constexpr int DIFFICULTY_UNSETTLED = 120;
constexpr int DIFFICULTY_DECAY = 90;

uint32 (*clock_source)() = WallClock;

// A count of zero (from a console setting) must not divide.
int AtLeastOne(int count) { return std::max(count, 1); }

// A fixed time per move is a ceiling for the move's arrival, so the search stops a little before.
int FixedTimeTarget() {
  return search_time_limit - std::min(ARRIVAL_RESERVE, search_time_limit / ARRIVAL_RESERVE_SHARE);
}

const char* TimeText(int cs) { return DisplayTimeKibitz(static_cast<uint32>(std::max(cs, 0))); }

// The base target for a moves-per-time control; the surplus goes to *surplus.
int ControlTarget(int remaining, int margin, int* surplus) {
  const bool secondary = move_number > tc_moves;
  const int share = ((secondary ? tc_secondary_time : tc_time) - margin) /
                    AtLeastOne(secondary ? tc_secondary_moves : tc_moves);
  const int left = AtLeastOne(tc_moves_remaining[root_wtm]);
  const int average = (remaining - margin + tc_increment * left) / left;
  *surplus = std::max(0, remaining - margin - left * share);
  if (*surplus < margin) return std::min(share, average);
  return static_cast<int>(std::min<double>(average, 2.0 * share));
}

int CountRootMoves(int status_bit) {
  int count = 0;
  for (int i = 0; i < n_root_moves; i++)
    if (root_moves[i].status & status_bit) count++;
  return count;
}

void ShowProgress(int elapsed) {
  SearchBlock* root = block[0];
  if (!LockSearchOutput()) return;
  std::printf("         %2i   %s%7s%c  ", iteration, Display2Times(elapsed),
              root->root_progress_label, pondering ? '?' : '*');
  if (display_options & DISPLAY_MOVES) {
    std::printf("%d. %s", move_number, root_wtm ? "" : "... ");
    std::printf("%s(%snps)             \r", root->root_move_label,
                DisplayKMB(nodes_per_second, 0));
  }
  burp = elapsed / PROGRESS_INTERVAL * PROGRESS_INTERVAL + PROGRESS_INTERVAL;
  std::fflush(stdout);
  Unlock(lock_io);
}

}  // namespace

uint32 ReadClock() { return clock_source(); }

void SetClockSource(uint32 (*source)()) { clock_source = source ? source : WallClock; }

void TimeSet(SearchType search_type) {
  const int remaining = tc_time_remaining[root_wtm];
  const int margin = tc_safety_margin;
  int surplus = 0;
  int t;
  if (tc_sudden_death == 1)
    t = (remaining - margin) / (ponder ? SUDDEN_DEATH_MOVES_PONDER : SUDDEN_DEATH_MOVES) +
        tc_increment;
  else
    t = ControlTarget(remaining, margin, &surplus);
  time_limit = t;
  if (tc_increment > BIG_INCREMENT && moves_out_of_book <= 1) t = static_cast<int>(t * FIRST_MOVE_BONUS);
  if (t <= 0) t = SMALLEST_TARGET;
  absolute_time_limit =
      std::min({t + static_cast<int>(static_cast<unsigned>(surplus) / 2) + (remaining - margin) / 4,
                HARD_LIMIT_FACTOR * t, remaining / 2});
  if (usage_level) t = static_cast<int>(t * (usage_level / 100.0 + 1));
  if (first_nonbook_factor && moves_out_of_book < first_nonbook_span)
    t = static_cast<int>(std::min<int64_t>(
        t + int64_t{first_nonbook_span - moves_out_of_book + 1} * first_nonbook_factor * t /
                first_nonbook_span / 100,
        INT32_MAX));
  if (search_time_limit) t = time_limit = absolute_time_limit = FixedTimeTarget();
  if (search_type == SEARCH_PUZZLE || (booking && search_type == SEARCH_NORMAL)) {
    t /= PONDER_SEARCH_DIVISOR;
    absolute_time_limit = PONDER_SEARCH_HARD_FACTOR * t;
  }
  if (!search_time_limit && tc_sudden_death == 0)
    t = std::min(t, tc_time * CONTROL_SHARE_FACTOR / AtLeastOne(tc_moves));
  time_limit = std::min(t, absolute_time_limit);
  if (search_type != SEARCH_PUZZLE) {
    if (tc_sudden_death)
      Print(DISPLAY_INFO, "        ");
    else
      Print(DISPLAY_INFO, "        time surplus %s  ", DisplayTime(surplus));
    Print(DISPLAY_INFO, "time limit %s", TimeText(time_limit));
    Print(DISPLAY_INFO, " (%s)\n", TimeText(absolute_time_limit));
  }
  if (time_limit <= 1) {
    time_limit = 1;
    usage_level = 0;
  }
}

int TimeCheck(SearchBlock* tree, int busy) {
  (void)tree;
  const int elapsed = static_cast<int>(ReadClock() - start_time);
  // 1. Progress line for a person watching.
  if (elapsed >= static_cast<int64_t>(noise_level) && (display_options & DISPLAY_MOVES) &&
      elapsed > burp)
    ShowProgress(elapsed);
  // 2. A single legal move is played quickly.
  if (iteration >= 2 && n_root_moves == 1 && !annotate_mode && !booking && !pondering &&
      (elapsed > SINGLE_MOVE_TIME || elapsed > time_limit))
    return 1;
  // 3. The first iterations always finish.
  if (iteration < FREE_ITERATIONS) return 0;
  // 4. Pondering and analysis have no time limit.
  if (pondering || analyze_mode) return 0;
  // 5. The hard limit.
  if (elapsed > absolute_time_limit) return 1;
  // 6. A fixed time per move decides alone.
  if (search_time_limit) return elapsed >= time_limit;
  // 7. Inside the target scaled by difficulty.
  if (elapsed < int64_t{time_limit} * difficulty / 100) return 0;
  // 8. Between iterations, past the target: no new iteration.
  if (!busy) return 1;
  // 9. Only the first move searched and it has not failed low: the best move is settled.
  if (CountRootMoves(ROOT_SEARCHED) == 1 && !(root_moves[0].status & ROOT_FAILED_LOW)) return 1;
  // 10. Otherwise finish the iteration unless the clock itself runs out.
  return elapsed + CLOCK_RESERVE > tc_time_remaining[root_wtm];
}

int ComputeDifficulty(int d, int direction) {
  const int searched = CountRootMoves(ROOT_SEARCHED);
  if (direction != 0) {
    if (searched > 0)
      d = d < 100 ? DIFFICULTY_UNSETTLED : d + DIFFICULTY_STEP;
    else if (direction > 0)
      return d;
    else
      d = std::max(d, 100);
  } else {
    int new_best = 0;
    for (int i = 0; i < n_root_moves; i++)
      if (root_moves[i].best_age == BEST_AGE_NEW - 1) new_best++;
    if (new_best <= 1) d = d * DIFFICULTY_DECAY / 100;
  }
  return std::clamp(d, DIFFICULTY_MIN, DIFFICULTY_MAX);
}

void TimeAdjust(int side, int used) {
  tc_time_remaining[side] -= std::min(std::max(used, 0), std::max(tc_time_remaining[side], 0));
  tc_moves_remaining[side]--;
  if (tc_moves_remaining[side] <= 0) {
    if (tc_sudden_death == 2) tc_sudden_death = 1;
    tc_moves_remaining[side] = tc_secondary_moves;
    tc_time_remaining[side] += tc_secondary_time;
    Print(DISPLAY_ALWAYS, "time control reached (%s)\n", side ? "white" : "black");
  }
  if (tc_increment) tc_time_remaining[side] += tc_increment;
}

int PollSearch(SearchBlock* tree) {
  if (TimeCheck(tree, 1)) {
    abort_search = ABORT_KEEP;
    return 1;
  }
  if (engine_host.check_input()) engine_host.interrupt();
  return abort_search != ABORT_NONE;
}
