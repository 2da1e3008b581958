// Iterative deepening: the one entry point of the search.
#pragma once

#include <atomic>

extern int draw_score[2];              // per side, from the view of that side
// 0 search on, 1 stop and play the best move, 2 stop and discard; read by every search thread
extern std::atomic<int> abort_search;
