// Fixed-width texts for scores, times and counts. Each returns a static buffer that the next
// call of the same formatter overwrites.
#pragma once

#include "engine/types.h"

// Scores are from the side to move (wtm); the texts show them from White's point of view.
const char* DisplayEvaluation(int value, int wtm);
const char* DisplayEvaluationKibitz(int value, int wtm);

// Times in centiseconds.
const char* DisplayTime(uint32 cs);
const char* DisplayTimeKibitz(uint32 cs);
const char* DisplayHHMMSS(uint32 cs);
const char* DisplayHHMM(uint32 cs);
// Elapsed time and the current search's target, 13 characters.
const char* Display2Times(uint32 cs);

// Counts (exact 0: 1.5K, 2.3M ...) and sizes (exact 1: 64M, 1G, or the plain number).
const char* DisplayKMB(uint64 n, int exact);
