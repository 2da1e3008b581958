// Time control: the clocks, the current search's limits and the stop rules, in centiseconds.
#pragma once

#include "engine/iterate.h"
#include "engine/types.h"

struct SearchBlock;

// The control and the clocks (the clock commands set them).
extern int tc_moves;
extern int tc_time;
extern int tc_secondary_moves;
extern int tc_secondary_time;
extern int tc_moves_remaining[2];
extern int tc_time_remaining[2];
extern int tc_increment;
extern int tc_sudden_death;  // 0 moves per time, 1 sudden death, 2 sudden death after this control
extern int tc_safety_margin;
extern int usage_level;      // percent added to the target
extern int first_nonbook_factor;
extern int first_nonbook_span;
extern int search_time_limit;  // fixed time per move, 0 none
extern int ponder;

// The current search.
extern int time_limit;           // target
extern int absolute_time_limit;  // hard limit
extern int difficulty;           // percent factor on the target, 60..200
extern int burp;                 // elapsed time at which the next progress line may show

// Clock readings. The clock wraps, so only differences of two readings mean anything.
extern uint32 start_time;
extern uint32 end_time;
extern uint32 program_start_time;
extern uint32 program_end_time;

// The centisecond clock; every reading of the program goes through here.
uint32 ReadClock();
// Replaces the wall clock (tests drive a fake one); null restores it.
void SetClockSource(uint32 (*source)());

void TimeSet(SearchType search_type);
// 1 when the search must stop; busy is 1 inside an iteration, 0 between iterations.
int TimeCheck(SearchBlock* tree, int busy);
// direction > 0 after a fail high, < 0 after a fail low, 0 at the end of an iteration.
int ComputeDifficulty(int difficulty, int direction);
void TimeAdjust(int side, int used);
// Thread 0's poll inside the search, run every nodes_between_time_checks nodes once the
// countdown has been reloaded: TimeCheck(tree, 1), then any waiting input. Returns 1 when
// the search must stop (abort_search is then set).
int PollSearch(SearchBlock* tree);
