// Making and unmaking moves with incremental keys and material.
#pragma once

#include "engine/types.h"

struct SearchBlock;

// Game keys MakeMoveRoot keeps at the start of repetition_keys (the oldest are dropped), so
// that the keys of a search path of up to PLY_STATUS_SIZE plies always fit behind them.
constexpr int GAME_KEYS_KEPT = REPETITION_KEYS - PLY_STATUS_SIZE;

void MakeMove(SearchBlock* tree, int ply, int wtm, int move);
void UnmakeMove(SearchBlock* tree, int ply, int wtm, int move);
void MakeMoveRoot(SearchBlock* tree, int wtm, int move);
// The key move leads to, for a prefetch before it is made: what it does to castling rights and
// a new en-passant target is left out, so a king or rook move or a double step may miss.
uint64 KeyAfter(const SearchBlock* tree, int ply, int wtm, int move);
// The pawn key move leads to, for a prefetch; an en-passant capture may miss.
uint64 PawnKeyAfter(const SearchBlock* tree, int wtm, int move);
