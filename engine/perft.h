// Counting the leaves of the legal move tree.
#pragma once

#include "engine/types.h"

struct SearchBlock;

extern uint64 total_moves;

void OptionPerft(SearchBlock* tree, int ply, int depth, int wtm);
