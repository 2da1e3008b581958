// Move ordering: the staged selection of an interior node's moves, and the root moves in the
// order of the root move list.
#pragma once

#include "engine/types.h"

struct SearchBlock;

// Selection stages (MoveSelectState phase); a node starts at SELECT_HASH_MOVE.
enum SelectPhase : int {
  SELECT_HASH_MOVE = 2,
  SELECT_GENERATE_CAPTURES,
  SELECT_CAPTURES,
  SELECT_KILLER_1,
  SELECT_KILLER_2,
  SELECT_OLD_KILLER_1,  // the killers of ply - 2
  SELECT_OLD_KILLER_2,
  SELECT_COUNTER_1,
  SELECT_COUNTER_2,
  SELECT_PAIR_1,
  SELECT_PAIR_2,
  SELECT_GENERATE_QUIET,
  SELECT_HISTORY,
  SELECT_REMAINING,
};

constexpr int SORT_KEY_SHIFT = 21;
constexpr int HISTORY_ORDER_DEPTH = 6;  // quiet moves by history only from this depth on

// Capture order key by captured and moving piece type, shifted into the sort-key bits: the
// most valuable victim first, then the least valuable attacker (a quiet move gets the
// attacker part alone).
constexpr int MVV_VICTIM[8] = {0, 1, 2, 2, 3, 4, 5, 0};
constexpr int MVV_ATTACKER[8] = {0, 5, 4, 4, 3, 2, 1, 0};
constexpr int32 MvvLva(int captured, int mover) {
  return (5 * MVV_VICTIM[captured] + MVV_ATTACKER[mover]) << SORT_KEY_SHIFT;
}

// Index of a move in history[side][...].
inline int HistoryIndex(int move) { return Piece(move) * 64 + To(move); }

// Order number of the move placed in ply_moves[ply] (1 for the first), 0 when none is left.
int NextMove(SearchBlock* tree, int ply, int depth, int wtm, int in_check);
// Number of the root move placed in shared's ply_moves[1], 0 when none is left; tree is the
// calling thread's block (its progress labels are written).
int NextRootMove(SearchBlock* shared, SearchBlock* tree, int wtm);
void NextSort(SearchBlock* tree, int ply);
int Exclude(SearchBlock* tree, int ply, int move);
