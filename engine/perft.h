// Counting the leaves of the legal move tree.
#pragma once

#include "engine/types.h"

struct SearchBlock;

extern uint64 total_moves;

// The lists of every level of the walk lie together in the block's move buffer.
constexpr int PERFT_MAX_DEPTH = MOVE_BUFFER_SIZE / MAX_POSITION_MOVES;

// Adds the leaves of the legal move tree below `ply` to total_moves; needs depth 1 ..
// PERFT_MAX_DEPTH and move_list_end[ply - 1] pointing into the move buffer.
void OptionPerft(SearchBlock* tree, int ply, int depth, int wtm);
