#include "engine/search.h"

#include <algorithm>
#include <atomic>

#include "engine/attacks.h"
#include "engine/bitboard.h"
#include "engine/hash.h"
#include "engine/host.h"
#include "engine/makemove.h"
#include "engine/movepick.h"
#include "engine/pawns.h"
#include "engine/quiesce.h"
#include "engine/random.h"
#include "engine/reductions.h"
#include "engine/repetition.h"
#include "engine/rootmoves.h"
#include "engine/see.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"

int EGTB_depth = 0;

namespace {

constexpr int kIidDepth = 6;              // internal deepening from this depth on a PV node
constexpr int kIidReduction = 2;
constexpr int kNullLightMaterial = 9;     // non-pawn material, pawn units, of a thin side
constexpr int kNullFewRootMoves = 18;
constexpr int kNullThinDepth = 3;         // a thin side tries no null move up to this depth
constexpr int kLmpMateGuard = -(MATE - 301);  // no move-count pruning while being mated
constexpr int kAspirationDelta = 16;
constexpr int kHistoryMax = 2048;
constexpr int kHistoryShift = 5;
constexpr int kRow = 0xfff;               // from and to squares of a move
constexpr int kSixthRank = 5;             // rank index, seen from the mover

inline int Opponent(int side) { return 1 - side; }

inline int MaterialFor(const SearchBlock* tree, int side) {
  return side ? tree->position.material : -tree->position.material;
}

// The mover's material once the move is made.
int MaterialAfter(const SearchBlock* tree, int wtm, int move, bool made) {
  return MaterialFor(tree, wtm) + (made ? 0 : piece_values[white][Captured(move)]);
}

// Neither a king move, a promotion nor an en-passant capture: its tests need not make it.
bool PlainMove(const SearchBlock* tree, int move) {
  return Piece(move) != king && !Promote(move) &&
         !(Piece(move) == pawn && Captured(move) && !tree->position.board[To(move)]);
}

// A push of a passed pawn to its 6th rank or beyond is never pruned or reduced. It reads only
// the squares ahead of the destination, the same before the move is made and after.
bool PassedPawnAdvance(const SearchBlock* tree, int wtm, int move) {
  return Piece(move) == pawn && rankflip[wtm][Rank(To(move))] >= kSixthRank &&
         !(mask_passed[wtm][To(move)] & tree->position.color_bitboards[Opponent(wtm)][pawn]);
}

// Append to a node's searched list. The helpers at a split point share it, so theirs is an
// atomic increment; the owner alone writes it otherwise (a split returns once every helper
// has left). Idle threads read the count from the split point, as the list itself lives in its
// owner's frame.
void AppendSearched(SearchBlock* tree, int* searched, int move, int mode) {
  std::atomic_ref<int> count(searched[0]);
  int n;
  if (mode == SEARCH_HELPER) {
    n = count.fetch_add(1, std::memory_order_relaxed) + 1;
    tree->parent->searched_count.store(n, std::memory_order_relaxed);
  } else {
    n = count.load(std::memory_order_relaxed) + 1;
    count.store(n, std::memory_order_relaxed);
  }
  if (n < SEARCHED_LIST_SIZE) searched[n] = move;
}

// Win/draw/loss from the tables, or 0 when they have no answer (value in *value).
int ProbeTables(SearchBlock* tree, int ply, int wtm, int* value) {
  tree->stats.tb_probe_count++;
  const unsigned wdl = engine_host.tablebase_wdl(tree, ply, wtm);
  if (wdl == TB_NO_ANSWER) return 0;
  tree->stats.tb_hit_count++;
  *value = TablebaseValue(tree, wdl, wtm);
  return 1;
}

bool TablesApply(const SearchBlock* tree, int ply, int depth) {
  const PlyStatus& status = tree->ply_status[ply];
  return depth > EGTB_depth && tree->position.total_pieces <= EGTB_use &&
         status.castle_rights[0] == 0 && status.castle_rights[1] == 0 &&
         status.reversible_plies == 0;
}

// The null move: the opponent moves twice; if that still fails high, so does this node.
int NullMove(SearchBlock* tree, int ply, int depth, int wtm, int beta, int* value) {
  const int reduction = NullReduction(depth);
  tree->stats.null_move_count[std::min(reduction, 15)]++;
  tree->ply_moves[ply] = 0;
  PlyStatus& next = tree->ply_status[ply + 1];
  next = tree->ply_status[ply];
  next.reversible_plies = 0;
  const uint64 saved_key = tree->position.hash_key;
  if (next.ep_square) {
    tree->position.hash_key ^= enpassant_random[next.ep_square];
    next.ep_square = 0;
  }
  const int null_depth_left = depth - reduction - 1;
  *value = null_depth_left > 0
               ? -Search(tree, ply + 1, null_depth_left, Opponent(wtm), -beta, -beta + 1, 0, 0)
               : -Quiesce(tree, ply + 1, Opponent(wtm), -beta, -beta + 1, 1);
  tree->position.hash_key = saved_key;
  return !Stopped(tree) && *value >= beta;
}

bool NullMoveApplies(const SearchBlock* tree, int depth, int wtm, int in_check) {
  const int material = tree->position.piece_counts[wtm][0];
  const int floor =
      depth <= kNullThinDepth && material <= kNullLightMaterial && n_root_moves < kNullFewRootMoves
          ? kNullThinDepth
          : 1;
  return !in_check && material && depth > floor;
}

// The root line after a root move improved alpha: the move goes to the front of the root
// list with its line, then any root move that a helper already searched to at least that
// value in this iteration takes the lead. Returns the new alpha.
int RootImproved(SearchBlock* tree, int value) {
  const auto to_front = [](int i) {
    const RootMove lead = root_moves[i];
    std::copy_backward(root_moves, root_moves + i, root_moves + i + 1);
    root_moves[0] = lead;
  };
  tree->ply_pv[1].value = value;
  tree->ply_pv[0] = tree->ply_pv[1];
  for (int i = 0; i < n_root_moves; i++)
    if (root_moves[i].move == tree->ply_pv[1].moves[1]) {
      root_moves[i].line = tree->ply_pv[1];
      to_front(i);
      break;
    }
  int bar = value;
  for (int i = 1; i < n_root_moves; i++) {
    if (root_moves[i].line.value < bar || root_moves[i].line.depth != iteration) continue;
    to_front(i);
    bar = root_moves[0].line.value;
    tree->ply_pv[0] = tree->ply_pv[1] = root_moves[0].line;
  }
  Output(tree);
  failhi_delta = faillo_delta = kAspirationDelta;
  return bar;
}

// A helper's fail high at a split point stops every other helper there.
void StopSiblings(SearchBlock* tree) {
  SearchBlock* parent = tree->parent;
  Lock(lock_smp);
  Lock(parent->lock);
  if (!tree->stop) {
    parallel_aborts++;
    for (SearchBlock* child : parent->child_blocks)
      if (child && child != tree) ThreadStop(child);
  }
  Unlock(parent->lock);
  Unlock(lock_smp);
}

// The node's value when the move loop has ended without a cutoff.
int EndOfMoves(SearchBlock* tree, int ply, int depth, int wtm, int alpha, int beta,
               int entry_alpha, const int* searched, int in_check, int repeat) {
  if (!searched[0]) {
    const int value = in_check ? ply - MATE : draw_score[wtm];
    if (alpha <= value && value < beta) EndLineHere(tree, ply, END_SEARCH);
    return value;
  }
  if (repeat == REPEAT_FIFTY_IN_CHECK && alpha != ply - (MATE - 1))
    return DrawnNode(tree, ply, wtm, beta, END_FIFTY);
  if (alpha > entry_alpha) {
    BackUpLine(tree, ply);
    HashStore(tree, ply, depth, wtm, HASH_EXACT, alpha, tree->ply_pv[ply - 1].moves[ply]);
  } else {
    HashStore(tree, ply, depth, wtm, HASH_UPPER, alpha, tree->ply_hash_moves[ply]);
  }
  return alpha;
}

}  // namespace

int Search(SearchBlock* tree, int ply, int depth, int wtm, int alpha, int beta, int in_check,
           int do_null) {
  // 1. Thread 0 polls the clock and the input every so many nodes.
  if (tree->thread == 0 && next_time_check.left-- <= 1) {
    next_time_check.left = nodes_between_time_checks;
    if (PollSearch(tree)) return 0;
  }
  // 2. Depth limit of the per-ply arrays.
  if (ply > MAX_SEARCH_PLY) return beta;
  // 3-4. Draws by the fifty-move rule (unless in check: mate still counts) and repetition.
  int repeat = 0;
  const int draw = Repeat(tree, ply);
  if (draw == FIFTY_MOVES && in_check)
    repeat = REPEAT_FIFTY_IN_CHECK;
  else if (draw)
    return DrawnNode(tree, ply, wtm, beta, draw == REPEATED ? END_REPETITION : END_FIFTY);
  // 5. Mate-distance bounds: no line here can beat a mate already found nearer the root.
  alpha = std::max(alpha, ply - (MATE + 1));
  beta = std::min(beta, MATE - ply);
  if (alpha >= beta) return alpha;
  // 6. Transposition table.
  int value = 0;
  const int hash = HashProbe(tree, ply, depth, wtm, alpha, beta, &value);
  if (hash == HASH_CUTOFF) return value;
  if (hash == HASH_AVOID_NULL) do_null = 0;
  // 7. Endgame tablebases, where their answer is exact.
  if (TablesApply(tree, ply, depth) && ProbeTables(tree, ply, wtm, &value)) {
    if (value < beta) EndLineHere(tree, ply, END_TABLEBASE);
    return value;
  }
  // 8. This ply's moves start where the previous ply's end.
  tree->move_list_end[ply] = tree->move_list_end[ply - 1];
  // 9. Null move on null-window nodes.
  if (beta == alpha + 1 && do_null && NullMoveApplies(tree, depth, wtm, in_check)) {
    const int cutoff = NullMove(tree, ply, depth, wtm, beta, &value);
    if (Stopped(tree)) return 0;
    if (cutoff) {
      HashStore(tree, ply, depth, wtm, HASH_LOWER, value, tree->ply_hash_moves[ply]);
      return value;
    }
  }
  // 10. Internal deepening finds a first move for a PV node the table knows nothing about.
  tree->next_status[ply].phase = SELECT_HASH_MOVE;
  if (beta != alpha + 1 && do_null && depth >= kIidDepth && !tree->ply_hash_moves[ply]) {
    tree->ply_moves[ply] = 0;
    value = Search(tree, ply, depth - kIidReduction, wtm, alpha, beta, in_check, 1);
    if (Stopped(tree)) return 0;
    if (value >= beta)
      tree->ply_hash_moves[ply] = tree->ply_moves[ply];
    else if (value > alpha && tree->ply_pv[ply - 1].pathl > ply)
      tree->ply_hash_moves[ply] = tree->ply_pv[ply - 1].moves[ply];
    tree->move_list_end[ply] = tree->move_list_end[ply - 1];
    tree->next_status[ply].phase = SELECT_HASH_MOVE;
  }
  // 11. The move loop.
  int searched[SEARCHED_LIST_SIZE];
  searched[0] = 0;
  return SearchMoveList(tree, ply, depth, wtm, alpha, beta, searched, in_check, repeat,
                        SEARCH_SERIAL);
}

int SearchMoveList(SearchBlock* tree, int ply, int depth, int wtm, int alpha, int beta,
                   int* searched, int in_check, int repeat, int mode) {
  // 1. Moves come from this block, or for a helper from its split point's block.
  tree->next_status[ply].phase = SELECT_HASH_MOVE;
  SearchBlock* selector = mode == SEARCH_HELPER ? tree->parent : tree;
  const int entry_alpha = alpha;
  const bool null_window = beta == alpha + 1;
  const bool root = ply == 1;
  int t_beta = mode == SEARCH_HELPER ? alpha + 1 : beta;
  int moves_done = 0;
  for (;;) {
    // 2. At the root a first move that fails low ends the search (the window widens).
    if (root && mode == SEARCH_SERIAL && moves_done && alpha == entry_alpha) break;
    // 3. Next move, under the split point's lock for a helper.
    if (mode == SEARCH_HELPER) Lock(selector->lock);
    const int order = root ? NextRootMove(selector, tree, wtm)
                           : NextMove(selector, ply, depth, wtm, in_check);
    if (mode == SEARCH_HELPER) {
      tree->ply_moves[ply] = selector->ply_moves[ply];
      Unlock(selector->lock);
    }
    if (!order) {
      if (abort_search) return alpha;
      break;
    }
    const int move = tree->ply_moves[ply];
    // 4. A move that leaves the own king attacked is illegal. A plain move outside check is
    // tested before it is made, so that one pruned below is never made; others are made first.
    // What the child reads first starts loading meanwhile: a full node's transposition bucket,
    // or the pawn entry that quiescence evaluates.
    if (depth > 1)
      HashPrefetch(SideKey(KeyAfter(tree, ply, wtm, move), Opponent(wtm)));
    else if (ChangesPawns(move))
      PawnHashPrefetch(PawnKeyAfter(tree, wtm, move));
    bool made = root || in_check || !PlainMove(tree, move);
    if (made) MakeMove(tree, ply, wtm, move);
    tree->stats.nodes++;
    if (made ? Attacks(tree, Opponent(wtm), tree->position.king_square[wtm])
             : ExposesKing(tree, wtm, move)) {
      if (made) UnmakeMove(tree, ply, wtm, move);
      continue;
    }
    AppendSearched(tree, searched, move, mode);
    // 5. A safe check is extended (the exchange is weighed on the board after the move).
    const int check = made ? Attacks(tree, wtm, tree->position.king_square[Opponent(wtm)])
                           : GivesCheck(tree, wtm, move);
    int extension = 0;
    if (check && !made) {
      MakeMove(tree, ply, wtm, move);
      made = true;
    }
    if (check && SEEO(tree, wtm, move) <= pcval[Captured(move)]) {
      extension = check_depth;
      tree->stats.check_extension_count++;
    }
    moves_done++;
    // 6. Late quiet moves are pruned or reduced.
    int reduction = 0;
    if (!in_check && order >= 2 && (null_window || !extension) &&
        !PassedPawnAdvance(tree, wtm, move)) {
      if (!check && depth < FP_DEPTH && null_window &&
          MaterialAfter(tree, wtm, move, made) + FP_MARGIN[depth] <= alpha) {
        tree->stats.futility_pruned_count++;
        if (made) UnmakeMove(tree, ply, wtm, move);
        continue;
      }
      if (depth < LMP_depth && order > LMP[depth] && !CaptureOrPromote(move) &&
          alpha >= kLmpMateGuard && !check && null_window) {
        tree->stats.move_count_pruned_count++;
        if (made) UnmakeMove(tree, ply, wtm, move);
        continue;
      }
      reduction = LateMoveReduction(depth, order);
      if (reduction && (!null_window || extension)) reduction--;
      tree->stats.lmr_count[reduction]++;
    }
    // 7. Search it.
    if (!made) MakeMove(tree, ply, wtm, move);
    const int value =
        SearchMove(tree, ply, depth, wtm, alpha, t_beta, beta, extension, reduction, check);
    UnmakeMove(tree, ply, wtm, move);
    if (abort_search) return alpha;
    if (tree->stop) break;
    // 8. Fail high, new best move, or nothing better.
    if (value >= beta || (root && mode == SEARCH_HELPER && value > alpha)) {
      if (root) {
        SearchPath& line = tree->ply_pv[1];
        line.moves[1] = move;
        line.pathl = 2;
        line.end_reason = END_SEARCH;
        line.depth = iteration;
        line.value = value;
        tree->ply_pv[0] = line;
      }
      if (mode == SEARCH_HELPER) {
        StopSiblings(tree);
        return beta;
      }
      tree->stats.fail_high_count++;
      if (order == 1) tree->stats.fail_high_first_count++;
      HashStore(tree, ply, depth, wtm, HASH_LOWER, value, move);
      if (!CaptureOrPromote(move)) History(tree, ply, depth, wtm, move, searched);
      return beta;
    }
    if (value > alpha) {
      alpha = root && mode == SEARCH_SERIAL ? RootImproved(tree, value) : value;
    } else if (root) {
      t_beta = alpha + 1;
      continue;
    }
    t_beta = alpha + 1;
    // 9. Offer the rest of the node to idle threads.
    if (mode == SEARCH_SERIAL && smp_threads > 0 &&
        ThreadSplit(tree, ply, depth, alpha, entry_alpha, moves_done)) {
      tree->alpha = alpha;
      tree->beta = beta;
      tree->value = alpha;
      tree->wtm = wtm;
      tree->ply = ply;
      tree->depth = depth;
      tree->in_check = in_check;
      tree->searched_list = searched;
      if (Split(tree)) {
        if (Stopped(tree)) return 0;
        const int split_value = tree->value;
        if (split_value > alpha) {
          if (root) tree->ply_pv[0] = tree->ply_pv[1];
          alpha = split_value;
          if (split_value >= beta) {
            HashStore(tree, ply, depth, wtm, HASH_LOWER, split_value, tree->helper_best_move);
            return split_value;
          }
        }
      }
    }
  }
  // 10. End of moves: mate, stalemate, a fifty-move draw, or the best value found.
  if (mode == SEARCH_HELPER || tree->stop) return alpha;
  return EndOfMoves(tree, ply, depth, wtm, alpha, beta, entry_alpha, searched, in_check, repeat);
}

int SearchMove(SearchBlock* tree, int ply, int depth, int wtm, int alpha, int t_beta, int beta,
               int extension, int reduction, int check) {
  // 1. Extend.
  depth += extension;
  const int opponent = Opponent(wtm);
  // 2. Reduced search, verified unreduced when it beats alpha; quiescence at the horizon.
  int value;
  if (depth - reduction - 1 > 0) {
    value = -Search(tree, ply + 1, depth - reduction - 1, opponent, -t_beta, -alpha, check, 1);
    if (reduction > 0 && value > alpha && !Stopped(tree))
      value = -Search(tree, ply + 1, depth - 1, opponent, -t_beta, -alpha, check, 1);
  } else {
    value = -Quiesce(tree, ply + 1, opponent, -t_beta, -alpha, 1);
  }
  // 3. A stopped search has no value.
  if (Stopped(tree)) return 0;
  // 4. A null-window success is searched again with the full window (the root reports it).
  if (t_beta < beta && alpha < value && value < beta) {
    if (ply == 1) return beta;
    value = depth - 1 > 0 ? -Search(tree, ply + 1, depth - 1, opponent, -beta, -alpha, check, 1)
                          : -Quiesce(tree, ply + 1, opponent, -beta, -alpha, 1);
    if (Stopped(tree)) return 0;
  }
  return value;
}

void History(SearchBlock* tree, int ply, int depth, int wtm, int move, const int* searched) {
  // 1-3. Killers of this ply, counter move of the previous move, pair move of our own last.
  const auto remember = [move](int32 (&slots)[2]) {
    if (slots[0] == move) return;
    slots[1] = slots[0];
    slots[0] = move;
  };
  remember(tree->killer_moves[ply]);
  remember(tree->counter_move_table[tree->ply_moves[ply - 1] & kRow]);
  if (ply >= 3) remember(tree->move_pair_table[tree->ply_moves[ply - 2] & kRow]);
  // 4. History: the move that failed high rises, the others tried before it decay.
  if (depth < HISTORY_ORDER_DEPTH) return;
  std::atomic<int32>* side = history[wtm];
  const int best = HistoryIndex(move);
  const int h = side[best].load(std::memory_order_relaxed);
  side[best].store(h + ((kHistoryMax - h) >> kHistoryShift), std::memory_order_relaxed);
  const int count = std::min(searched[0], SEARCHED_LIST_SIZE - 1);
  for (int i = 1; i <= count; i++) {
    const int index = HistoryIndex(searched[i]);
    if (index == best) continue;
    const int old = side[index].load(std::memory_order_relaxed);
    side[index].store(old - (old >> kHistoryShift), std::memory_order_relaxed);
  }
}
