// Time control: the clocks and the current search's limits, in centiseconds.
#pragma once

extern int time_limit;
extern int tc_time_remaining[2];
