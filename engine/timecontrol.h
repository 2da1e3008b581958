// Time control: the clocks and the current search's limits, in centiseconds.
#pragma once

#include "engine/types.h"

struct SearchBlock;

extern int time_limit;
extern int tc_time_remaining[2];

extern uint32 start_time;  // clock reading at the start of the search
extern uint32 end_time;

// The centisecond clock; it wraps, so only differences of readings mean anything.
uint32 ReadClock();
// Thread 0's poll during a search, called every nodes_between_time_checks nodes once the
// countdown has been reloaded: checks the clock and handles waiting input. Returns 1 when the
// search must stop (abort_search is then set).
int PollSearch(SearchBlock* tree);
