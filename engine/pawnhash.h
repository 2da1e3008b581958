// The pawn hash entry; the table and its use belong to the pawn evaluation.
#pragma once

#include "engine/types.h"

struct PawnHashEntry {
  uint64 key;  // in the table: pawn_hash_key ^ word 1 ^ word 2; in a block's copy: the plain key
  int32 score_mg;
  int32 score_eg;
  uint8 pawn_flags[8];  // [2k + colour]: k 0 king side, 1 centre, 2 queen side defects, 3 passed files
};
static_assert(sizeof(PawnHashEntry) == 24);
