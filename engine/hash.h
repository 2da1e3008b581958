// The transposition table and the table of principal-variation tails, shared by all threads
// without locks.
#pragma once

#include "engine/types.h"

struct SearchBlock;

// One transposition entry, two words:
//   word1  bits  0-16  value + 65536
//          bits 17-31  stored (remaining) depth
//          bits 32-52  move, without sort key
//          bits 53-54  type: 0 move only, 1 upper bound, 2 lower bound, 3 exact
//          bits 55-63  age
//   word2  word1 ^ key
// An entry matches a key when word1 ^ word2 equals it, so a torn entry reads as a miss.
struct HashEntry {
  uint64 word1;
  uint64 word2;
};
constexpr int HASH_BUCKET = 4;  // entries probed per key
static_assert(sizeof(HashEntry) * HASH_BUCKET == 64, "a bucket fills one 64-byte line");

// The line below an exact entry, from its position on.
struct HashPathEntry {
  uint64 key;
  int32 length;  // moves stored
  int32 age;
  int32 moves[130];
};
constexpr int HASH_PATH_BUCKET = 16;
static_assert(sizeof(HashPathEntry) == 536);

constexpr int HASH_UPPER = 1;
constexpr int HASH_LOWER = 2;
constexpr int HASH_EXACT = 3;

// HashProbe results.
constexpr int HASH_MISS = 0;
constexpr int HASH_CUTOFF = 1;
constexpr int HASH_AVOID_NULL = 2;  // no cutoff, and a null move would fail

constexpr std::size_t HASH_ALIGNMENT = 64;
constexpr uint64 HASH_TABLE_DEFAULT = 1048576;
constexpr uint64 HASH_PATH_DEFAULT = 65536;

extern HashEntry* hash_table;
extern uint64 hash_table_size;  // entries, a power of two
extern uint64 hash_mask;        // index of a bucket's first entry
extern HashPathEntry* hash_path;
extern uint64 hash_path_size;
extern uint64 hash_path_mask;
extern int transposition_age;   // 9 bits, advanced by every search

// The table's key of a position with Zobrist key `key` (which leaves out the side to move).
inline uint64 SideKey(uint64 key, int wtm) { return wtm ? key : ~key; }
// The table's key of the current position.
uint64 HashKey(const SearchBlock* tree, int wtm);

// Starts loading the bucket of key, so that the probe a few steps later finds it in cache.
inline void HashPrefetch(uint64 key) { __builtin_prefetch(hash_table + (key & hash_mask)); }

int HashProbe(SearchBlock* tree, int ply, int depth, int wtm, int alpha, int beta, int* value);
void HashStore(SearchBlock* tree, int ply, int depth, int wtm, int type, int value, int move);
void HashStorePV(SearchBlock* tree, int wtm, int ply);
void InitializeHashTables(int full);

// (Re)allocate a table with at least one bucket: entries is rounded down to a power of two.
// Returns 1 with the new table cleared, or 0 when memory was short: a table that had memory
// keeps it with its size and contents, one that had none is a built-in single bucket (the
// search always has a table that matches its mask). The caller reports the failure.
int AllocateHashTable(uint64 entries);
int AllocateHashPath(uint64 entries);
