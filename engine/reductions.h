// Search settings and the derived late-move tables: null move, futility, late-move pruning and
// reductions. The settings are changed by commands while no search runs; the search only reads.
#pragma once

#include <algorithm>

#include "engine/types.h"

extern int null_depth;    // base null-move reduction
extern int null_divisor;  // the reduction grows by depth / null_divisor
extern int check_depth;   // extension of a safe checking move, in plies

// The ranges the settings work in. More than a ply per check lets a line of checks deepen
// itself without end; a depth setting beyond the deepest ply acts as that ply does.
constexpr int MAX_CHECK_EXTENSION = 1;
constexpr int MAX_DEPTH_SETTING = MAXPLY;

// Futility pruning: only at remaining depth below FP_DEPTH, margins by remaining depth.
constexpr int FP_DEPTH = 7;
constexpr int FP_MARGIN[16] = {0,   100, 150, 200,  250,  300,  400,  500,
                               600, 700, 800, 900, 1000, 1100, 1200, 1300};
static_assert(FP_DEPTH <= 16);

// Late-move pruning: a quiet move is pruned at depth d once its order number passes LMP[d].
constexpr int LMP_TABLE_SIZE = 32;
extern int LMP_depth;  // pruning below this depth, at most LMP_TABLE_SIZE
extern int LMP_base;
extern double LMP_scale;
extern int LMP[LMP_TABLE_SIZE];

// Late-move reductions by [remaining depth][move order number].
constexpr int LMR_DEPTHS = 32;
constexpr int LMR_MOVES = 64;
constexpr int LMR_LIMIT = 15;  // the reduction counters have room for 0 .. 15
extern int LMR_rdepth;
extern int LMR_min;
extern int LMR_max;
extern double LMR_db;
extern double LMR_mb;
extern double LMR_s;
extern uint8 LMR[LMR_DEPTHS][LMR_MOVES];

// Rebuild the tables from the settings, first bringing the settings inside the tables' range.
void InitializeLMR();
void InitializeLMP();

inline int LateMoveReduction(int depth, int order) {
  return LMR[std::min(depth, LMR_DEPTHS - 1)][std::min(order, LMR_MOVES - 1)];
}

// R of the null move; a divisor below 1 or a negative base (settings) counts as 1 and 0.
inline int NullReduction(int depth) {
  return std::max(null_depth, 0) + depth / std::max(null_divisor, 1);
}
