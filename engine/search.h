// The search.
#pragma once

#include <atomic>

// 0 the search runs; 1 stop and play the best move so far; 2 stop and discard the result.
extern std::atomic<int> abort_search;
