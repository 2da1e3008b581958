// Iterative deepening at the root.
#pragma once

#include "engine/types.h"

extern int32 draw_score[2];  // the draw value per colour, set for each search
