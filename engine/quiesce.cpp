#include "engine/quiesce.h"

#include "engine/attacks.h"
#include "engine/bitboard.h"
#include "engine/evaluate.h"
#include "engine/makemove.h"
#include "engine/movegen.h"
#include "engine/movepick.h"
#include "engine/pawns.h"
#include "engine/repetition.h"
#include "engine/search.h"
#include "engine/see.h"

namespace {

// A capture is searched unless it gives up more than it takes: a cheaper or equal attacker,
// the opponent's last piece material, or a winning or even exchange.
bool WorthSearching(SearchBlock* tree, int wtm, int move) {
  const int victim = Captured(move);
  return pcval[Piece(move)] <= pcval[victim] ||
         tree->position.piece_counts[1 - wtm][0] <= p_vals[victim] || SEE(tree, wtm, move) >= 0;
}

inline bool InCheck(SearchBlock* tree, int side) {
  return Attacks(tree, 1 - side, tree->position.king_square[side]);
}

int DrawTest(SearchBlock* tree, int ply, int wtm, int beta, int* value) {
  const int draw = Repeat(tree, ply);
  if (!draw) return 0;
  *value = DrawnNode(tree, ply, wtm, beta, draw == REPEATED ? END_REPETITION : END_FIFTY);
  return 1;
}

}  // namespace

int Quiesce(SearchBlock* tree, int ply, int wtm, int alpha, int beta, int checks) {
  // 1. Depth limit; quiescence nodes count toward thread 0's next poll.
  if (ply > MAX_SEARCH_PLY) return beta;
  if (tree->thread == 0) next_time_check.left--;
  // 2. First ply: repetition and the fifty-move rule.
  int value = 0;
  if (checks && DrawTest(tree, ply, wtm, beta, &value)) return value;
  // 3. Stand pat on the static evaluation.
  const int entry_alpha = alpha;
  const int stand_pat = Evaluate(tree, ply, wtm, alpha, beta);
  if (stand_pat > alpha) {
    if (stand_pat >= beta) return stand_pat;
    alpha = stand_pat;
    SearchPath& line = tree->ply_pv[ply];
    line.pathl = ply;
    line.end_reason = END_SEARCH;
    line.depth = iteration;
  }
  // 4. Captures with their order keys; a king capture refutes the previous move.
  int32* start = tree->move_list_end[ply - 1];
  int32* end = GenerateCaptures(tree, ply, wtm, start);
  tree->move_list_end[ply] = end;
  for (int32* p = start; p < end; p++) {
    if (Captured(*p) == king) return beta;
    *p += MvvLva(Captured(*p), Piece(*p));
  }
  // 5. Nothing to capture deeper down: the static value, even below alpha.
  if (start == end && !checks) {
    if (alpha > entry_alpha) BackUpLine(tree, ply);
    return stand_pat;
  }
  // 6-7. Captures in order, skipping those that lose material.
  NextSort(tree, ply);
  const int opponent = 1 - wtm;
  for (int32* p = start; p < end; p++) {
    const int move = MoveBits(*p);
    tree->ply_moves[ply] = move;
    if (!WorthSearching(tree, wtm, move)) continue;
    if (ChangesPawns(move)) PawnHashPrefetch(PawnKeyAfter(tree, wtm, move));
    MakeMove(tree, ply, wtm, move);
    tree->stats.nodes++;
    if (checks && InCheck(tree, wtm)) {
      UnmakeMove(tree, ply, wtm, move);
      continue;
    }
    if (checks && InCheck(tree, opponent)) {
      tree->stats.quiescence_check_count++;
      value = -QuiesceEvasions(tree, ply + 1, opponent, -beta, -alpha);
    } else {
      value = -Quiesce(tree, ply + 1, opponent, -beta, -alpha, 0);
    }
    UnmakeMove(tree, ply, wtm, move);
    if (Stopped(tree)) return 0;
    if (value > alpha) {
      if (value >= beta) return value;
      alpha = value;
    }
  }
  // 8. First ply: quiet checks that do not lose the checking man, answered by every evasion.
  if (checks) {
    end = GenerateChecks(tree, wtm, start);
    tree->move_list_end[ply] = end;
    for (int32* p = start; p < end; p++) {
      const int move = MoveBits(*p);
      if (SEE(tree, wtm, move) < 0) continue;
      tree->ply_moves[ply] = move;
      MakeMove(tree, ply, wtm, move);
      tree->stats.nodes++;
      const bool legal = !InCheck(tree, wtm);
      if (legal) {
        tree->stats.quiescence_check_count++;
        value = -QuiesceEvasions(tree, ply + 1, opponent, -beta, -alpha);
      }
      UnmakeMove(tree, ply, wtm, move);
      if (Stopped(tree)) return 0;
      if (legal && value > alpha) {
        if (value >= beta) return value;
        alpha = value;
      }
    }
  }
  // 9. Back up the line when a move improved on standing pat.
  if (alpha > entry_alpha) BackUpLine(tree, ply);
  return alpha;
}

int QuiesceEvasions(SearchBlock* tree, int ply, int wtm, int alpha, int beta) {
  // 1. Depth limit.
  if (ply > MAX_SEARCH_PLY) return beta;
  // 2. Repetition and the fifty-move rule.
  int value = 0;
  if (DrawTest(tree, ply, wtm, beta, &value)) return value;
  // 3-5. Every evasion, in capture order; none is mate.
  const int entry_alpha = alpha;
  tree->ply_hash_moves[ply] = 0;
  tree->next_status[ply].phase = SELECT_HASH_MOVE;
  int moves = 0;
  while (NextMove(tree, ply, 0, wtm, 1)) {
    const int move = tree->ply_moves[ply];
    moves++;
    if (ChangesPawns(move)) PawnHashPrefetch(PawnKeyAfter(tree, wtm, move));
    MakeMove(tree, ply, wtm, move);
    tree->stats.nodes++;
    value = -Quiesce(tree, ply + 1, 1 - wtm, -beta, -alpha, 0);
    UnmakeMove(tree, ply, wtm, move);
    if (Stopped(tree)) return 0;
    if (value > alpha) {
      if (value >= beta) return value;
      alpha = value;
    }
  }
  if (!moves) {
    value = ply - MATE;
    if (alpha <= value && value < beta) EndLineHere(tree, ply, END_SEARCH);
    return value;
  }
  // 6. Back up the line of the best evasion.
  if (alpha > entry_alpha) BackUpLine(tree, ply);
  return alpha;
}
