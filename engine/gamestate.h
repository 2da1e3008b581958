// Game-level state that survives from one search to the next.
#pragma once

#include "engine/searchpath.h"

extern SearchPath last_pv;      // the last search's line, shifted after each game move
extern int last_mate_score;
extern int moves_out_of_book;
extern int root_wtm;
