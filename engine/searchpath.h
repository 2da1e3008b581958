// Principal variations and the root move list entries.
#pragma once

#include "engine/types.h"

struct SearchPath {
  int32 moves[MAXPLY];  // moves[1] is the first move of the line
  int32 end_reason;     // 0 search, 1 hash hit, 2 repetition, 3 fifty-move rule, 4 tablebase
  int32 pathl;          // the line holds moves[1] .. moves[pathl - 1]
  int32 depth;          // iteration that produced the line
  int32 value;          // from the view of the side making moves[1]
};

struct RootMove {
  int32 move;
  int32 status;    // 1 failed low, 2 failed high, 4 search alone, 8 searched this iteration
  int32 best_age;
  SearchPath line;
};

// How a line ends (SearchPath end_reason).
constexpr int END_SEARCH = 0;
constexpr int END_HASH = 1;
constexpr int END_REPETITION = 2;
constexpr int END_FIFTY = 3;
constexpr int END_TABLEBASE = 4;
