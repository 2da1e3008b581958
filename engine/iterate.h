// Iterative deepening: the one entry point of the search.
#pragma once

#include <atomic>

extern int draw_score[2];              // per side, from the view of that side
extern std::atomic<int> abort_search;  // read by every search thread
