// The interior of the alpha-beta search: one node, its move loop, and one move with its
// re-searches. The root goes through the same move loop, called by iterative deepening.
#pragma once

#include "engine/iterate.h"
#include "engine/searchblock.h"
#include "engine/types.h"

constexpr int MAX_SEARCH_PLY = 127;  // the deepest ply searched
constexpr int SEARCHED_LIST_SIZE = 256;

// SearchMoveList modes.
constexpr int SEARCH_SERIAL = 0;  // a node searched by its owner
constexpr int SEARCH_HELPER = 1;  // a helper at a split point takes its moves from the parent

// Repeat flag passed to the move loop: the fifty-move count ran out while in check, so the
// node is searched only to tell mate from draw.
constexpr int REPEAT_FIFTY_IN_CHECK = 3;

extern int EGTB_depth;  // tablebases are probed only at remaining depth above this

int Search(SearchBlock* tree, int ply, int depth, int wtm, int alpha, int beta, int in_check,
           int do_null);
// searched: [0] counts the legal moves searched at this node, [1..] holds them.
int SearchMoveList(SearchBlock* tree, int ply, int depth, int wtm, int alpha, int beta,
                   int* searched, int in_check, int repeat, int mode);
int SearchMove(SearchBlock* tree, int ply, int depth, int wtm, int alpha, int t_beta, int beta,
               int extension, int reduction, int check);
// The memories of a quiet move that failed high: killers, counter and pair moves, history.
void History(SearchBlock* tree, int ply, int depth, int wtm, int move, const int* searched);

// The line backed up from ply ends here (in ply_pv[ply - 1]).
inline void EndLineHere(SearchBlock* tree, int ply, int reason) {
  SearchPath& line = tree->ply_pv[ply - 1];
  line.moves[ply - 1] = tree->ply_moves[ply - 1];
  line.pathl = ply;
  line.end_reason = reason;
  line.depth = iteration;
}

// The line of the node at ply + 1 becomes the line of the node at ply.
inline void BackUpLine(SearchBlock* tree, int ply) {
  const SearchPath& from = tree->ply_pv[ply];
  SearchPath& to = tree->ply_pv[ply - 1];
  for (int i = ply; i < from.pathl; i++) to.moves[i] = from.moves[i];
  to.moves[ply - 1] = tree->ply_moves[ply - 1];
  to.pathl = from.pathl;
  to.end_reason = from.end_reason;
  to.depth = from.depth;
  to.value = from.value;
}

// A drawn node: its value, and the line ends here unless the draw fails high.
inline int DrawnNode(SearchBlock* tree, int ply, int wtm, int beta, int reason) {
  const int value = draw_score[wtm];
  if (value < beta) EndLineHere(tree, ply, reason);
  return value;
}

inline bool Stopped(const SearchBlock* tree) { return abort_search || tree->stop; }
