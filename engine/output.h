// What the search shows: principal variations, fail highs and lows, kibitz and post lines.
#pragma once

#include "engine/types.h"

extern uint64 noise_level;  // lines show only once the search has run this long (cs)
extern int line_length;     // principal variations wrap at this width
