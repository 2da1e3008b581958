// The hash table size commands: hash, phash, hashp, xboard's memory, and the adaptive sizing
// that the level command runs.
#pragma once

#include <cstdint>

struct SearchBlock;

extern std::int64_t adaptive_hash;  // estimated nodes per second, 0: adaptive sizing off
extern std::int64_t adaptive_hash_min;
extern std::int64_t adaptive_hash_max;
extern std::int64_t adaptive_hashp_min;
extern std::int64_t adaptive_hashp_max;

int OptionHash(SearchBlock* tree);
int OptionPhash(SearchBlock* tree);
int OptionHashp(SearchBlock* tree);
int OptionMemory(SearchBlock* tree);
int OptionAdaptive(SearchBlock* tree);
// Sizes the transposition and pawn tables for the time control just set.
void AdaptiveHashSizing(SearchBlock* tree);
