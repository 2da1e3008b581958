// Iterative deepening and the state of the running search that every search thread reads.
#pragma once

#include <atomic>

#include "engine/types.h"

struct SearchBlock;

extern int iteration;                  // nominal depth of the current root search
extern std::atomic<int> abort_search;  // 0 run, 1 stop and keep the result, 2 stop and discard
extern int draw_score[2];              // per side to move
extern int next_time_check;            // thread 0's node countdown to the next poll
extern int nodes_between_time_checks;
extern int failhi_delta;
extern int faillo_delta;
extern int noise_level;                // lines and progress show only after this many cs
extern uint64 nodes_per_second;

// A root move became best during the iteration: show and record its line.
void Output(SearchBlock* tree);
