// Pawn structure through the pawn hash, passed pawns and pawn races.
#pragma once

#include <cstddef>

#include "engine/pawnhash.h"
#include "engine/types.h"

struct SearchBlock;

// One table entry as three words (key ^ word 1 ^ word 2, scores, flags). Threads load and
// store each word with relaxed atomics; a torn entry fails the XOR check and is recomputed.
struct PawnHashSlot {
  uint64 word[3];
};
static_assert(sizeof(PawnHashSlot) == sizeof(PawnHashEntry));

constexpr uint64 PAWN_HASH_DEFAULT_ENTRIES = 262144;
constexpr std::size_t PAWN_HASH_ALIGNMENT = 64;

extern PawnHashSlot* pawn_hash_table;  // null when absent: evaluation then works without it
extern uint64 pawn_hash_table_size;    // entries, a power of two (0 when absent)
extern uint64 pawn_hash_mask;

// (Re)allocates the table with the given number of entries (a power of two) and clears it.
// Returns 1, or 0 when memory was short: a table that existed keeps its size and contents,
// else the table is absent.
int InitializePawnHash(uint64 entries);
void ClearPawnHash();

// A move that changes the pawn structure: the next evaluation reads another pawn entry.
constexpr bool ChangesPawns(int move) { return Piece(move) == pawn || Captured(move) == pawn; }

// Starts loading the entry of key (it may straddle two lines), so that the evaluation a few
// steps later finds it in cache.
inline void PawnHashPrefetch(uint64 key) {
  if (!pawn_hash_table) return;
  const PawnHashSlot* slot = pawn_hash_table + (key & pawn_hash_mask);
  __builtin_prefetch(slot);
  __builtin_prefetch(reinterpret_cast<const char*>(slot + 1) - 1);
}

void EvaluatePawnStructure(SearchBlock* tree);
void EvaluatePawns(SearchBlock* tree, int side);
int EvaluateKingsFile(SearchBlock* tree, int side, int first_file, int last_file);
void EvaluatePassedPawns(SearchBlock* tree, int side);
void EvaluatePassedPawnRaces(SearchBlock* tree, int wtm);
int EvaluateHasOpposition(int on_move, int king, int enemy_king);
