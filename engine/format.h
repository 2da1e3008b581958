// Fixed-width texts for scores, times and counts. Each returns a static buffer that the next
// call of the same formatter overwrites.
#pragma once

#include "engine/types.h"

// Scores are from the side to move (wtm); the texts show them from White's point of view.
const char* DisplayEvaluation(int value, int wtm);

// Counts (exact 0: 1.5K, 2.3M ...) and sizes (exact 1: 64M, 1G, or the plain number).
const char* DisplayKMB(uint64 n, int exact);
