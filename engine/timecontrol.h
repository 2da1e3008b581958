// Time control: the clocks and the current search's limits, in centiseconds.
#pragma once

struct SearchBlock;

extern int time_limit;
extern int tc_time_remaining[2];

// 1 when the search must stop; busy is 1 inside an iteration, 0 between iterations.
int TimeCheck(SearchBlock* tree, int busy);
