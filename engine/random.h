// The program's one pseudo-random generator and the Zobrist numbers.
#pragma once

#include "engine/types.h"

extern const uint64 randoms[2][7][64];
extern const uint64 enpassant_random[65];
extern const uint64 castle_random[2][2];  // [0 king side, 1 queen side][colour]
extern const uint64 random32_seeds[55];

uint32 Random32();
uint64 Random64();
