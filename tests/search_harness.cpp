/*
 * Runs the engine's search to a fixed depth without the main loop, by setting the globals that
 * loop would otherwise provide. A position is set up first; each search then resets statistics,
 * clocks and, unless told otherwise, the hash tables, lists the legal root moves and deepens one
 * iteration at a time. The line of the first root entry is taken as the result of each iteration.
 * Everything works on block[0] and engine globals, so searches must run one after another.
 */
#include "tests/search_harness.h"

#include <algorithm>
#include <mutex>

#include "engine/attacks.h"
#include "engine/gamestate.h"
#include "engine/hash.h"
#include "engine/iterate.h"
#include "engine/position.h"
#include "engine/reductions.h"
#include "engine/rootmoves.h"
#include "engine/search.h"
#include "engine/timecontrol.h"
#include "shell/input.h"
#include "tests/support.h"

namespace {

constexpr uint64 kHarnessHashEntries = 1 << 18;
constexpr uint64 kHarnessPathEntries = 1 << 12;
constexpr int kNoLimit = 1 << 30;

void BuildRootList(SearchBlock* tree, int wtm) {
  n_root_moves = 0;
  for (int move : LegalMoves(tree, 1, wtm)) {
    RootMove& entry = root_moves[n_root_moves++];
    entry = RootMove{};
    entry.move = move;
    entry.line.value = -MATE;
  }
}

// Moves the entry to index 0 and keeps the order of the rest: for i = 3, entries 0 to 2 shift to 1
// to 3. The ranges overlap, hence the backward copy. Clearing ROOT_SEARCHED makes the move
// eligible again in the repeated search.
void MoveToFront(int move) {
  for (int i = 0; i < n_root_moves; i++)
    if (root_moves[i].move == move) {
      const RootMove lead = root_moves[i];
      std::copy_backward(root_moves, root_moves + i, root_moves + i + 1);
      root_moves[0] = lead;
      root_moves[0].status &= ~ROOT_SEARCHED;
      return;
    }
}

int SearchIteration(SearchBlock* tree, int wtm) {
  for (int i = 0; i < n_root_moves; i++) {
    root_moves[i].status = 0;
    // From the second iteration on, the first entry keeps its value from the iteration before; the
    // others start again from -MATE.
    if (i > 0 || iteration == 1) root_moves[i].line.value = -MATE;
  }
  const int in_check = Attacks(tree, 1 - wtm, tree->position.king_square[wtm]);
  for (;;) {
    int searched[SEARCHED_LIST_SIZE] = {0};
    // Lowered for the call alone; the matching increment comes before both the return and the
    // retry, so repeated passes do not shift the repetition history.
    rep_index--;
    const int value = SearchMoveList(tree, 1, iteration, wtm, -MATE, MATE, searched, in_check, 0,
                                     SEARCH_SERIAL);
    rep_index++;
    if (value < MATE) return value;
    MoveToFront(tree->ply_pv[0].moves[1]);
  }
}

}  // namespace

SearchBlock* HarnessSetUp(const std::string& fen) {
  static std::once_flag once;
  SearchBlock* tree = RootBlock();
  // Allocation and table setup happen once per process; later calls replace just the position.
  std::call_once(once, [] {
    AllocateHashTable(kHarnessHashEntries);
    AllocateHashPath(kHarnessPathEntries);
    InitializeLMR();
    InitializeLMP();
  });
  SetFen(tree, fen);
  tree->ply_status[1] = tree->ply_status[0];
  return tree;
}

namespace {

// Fresh statistics and search globals for a fixed-depth search of block[0] with wtm to move.
SearchBlock* PrepareSearch(int wtm, const HarnessOptions& options) {
  SearchBlock* tree = block[0];
  if (!options.warm_hash) {
    InitializeHashTables(0);
    ResetMoveOrdering(tree);
  }
  // The age runs from 0 to 511 and wraps (511 + 1 gives 0). It advances for a warm search too,
  // which sets that search apart from the one that filled the table.
  transposition_age = (transposition_age + 1) & 511;
  tree->stats = SearchStatistics{};
  tree->move_list_end[0] = tree->move_list_end[1] = tree->move_buffer;
  // Copied again although HarnessSetUp did so, because a test may play game moves or change ply 0
  // in between.
  tree->ply_status[1] = tree->ply_status[0];
  tree->ply_pv[0] = SearchPath{};
  abort_search = 0;
  root_wtm = wtm;  // the search output shows the line from this side
  draw_score[0] = draw_score[1] = 0;
  next_time_check.left = nodes_between_time_checks;
  // A fixed-depth search: no clock limit and no input polling stop it.
  batch_mode = 1;
  start_time = ReadClock();
  search_time_limit = 0;
  time_limit = absolute_time_limit = kNoLimit;
  difficulty = 100;  // as a fresh search sets it; 0 would make the target 0 and the clock stop
                     // the search while its first root move is still being searched
  tc_time_remaining[0] = tc_time_remaining[1] = kNoLimit;
  EGTB_use = options.egtb_men;
  return tree;
}

}  // namespace

HarnessResult HarnessSearch(int wtm, const HarnessOptions& options) {
  SearchBlock* tree = PrepareSearch(wtm, options);
  BuildRootList(tree, wtm);
  HarnessResult result;
  // Mate and stalemate both return the default result, with move 0 and value 0.
  if (!n_root_moves) return result;
  for (iteration = 1; iteration <= options.depth; iteration++) {
    result.value = SearchIteration(tree, wtm);
    tree->ply_pv[0] = root_moves[0].line;
  }
  result.line = tree->ply_pv[0];
  // pathl is one past the last move, as moves start at index 1: a pathl of 2 means a single move.
  result.move = result.line.pathl > 1 ? result.line.moves[1] : 0;
  for (int ply = 1; ply < result.line.pathl; ply++) {
    if (ply > 1) result.text += ' ';
    result.text += MoveText(result.line.moves[ply]);
  }
  result.nodes = tree->stats.nodes;
  return result;
}

HarnessResult SearchFen(const std::string& fen, const HarnessOptions& options) {
  HarnessSetUp(fen);
  return HarnessSearch(game_wtm, options);
}

int HarnessNode(int depth, int alpha, int beta, int do_null, int root_moves_count) {
  HarnessOptions options;
  options.depth = depth;
  SearchBlock* tree = PrepareSearch(game_wtm, options);
  iteration = depth;
  n_root_moves = root_moves_count;
  // Ply 2 holds the position as if a root move had led to it; no move came before.
  tree->ply_status[2] = tree->ply_status[1] = tree->ply_status[0];
  tree->ply_moves[0] = tree->ply_moves[1] = 0;
  tree->move_list_end[1] = tree->move_buffer;
  const int in_check = Attacks(tree, 1 - game_wtm, tree->position.king_square[game_wtm]);
  return Search(tree, 2, depth, game_wtm, alpha, beta, in_check, do_null);
}
