/*
 * Builds the engine state once per process, then runs searches from a cleared state so that
 * results can be compared between runs. SetThreads and SearchTo both go through SmpEngine first,
 * so tests may call them in either order. The thread count set by one test stays in force for
 * later searches until it is set again.
 */
#include "tests/smp_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "engine/gamestate.h"
#include "engine/hash.h"
#include "engine/iterate.h"
#include "engine/kingsafety.h"
#include "engine/pawns.h"
#include "engine/print.h"
#include "engine/reductions.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"
#include "shell/input.h"
#include "tests/command_runner.h"
#include "tests/support.h"

namespace {

constexpr uint64 kHashEntries = 1 << 18;
constexpr uint64 kPathEntries = 1 << 12;
constexpr uint64 kPawnEntries = 1 << 14;
constexpr int kMostThreads = 8;  // the tests use at most this many
constexpr int kNoTimeLimit = 1000000;

}  // namespace

SearchBlock* SmpEngine() {
  static std::once_flag once;
  SearchBlock* tree = RootBlock();
  std::call_once(once, [tree] {
    InitializeInput();
    AllocateHashTable(kHashEntries);
    AllocateHashPath(kPathEntries);
    InitializePawnHash(kPawnEntries);
    InitializeKingSafety();
    InitializeLMR();
    InitializeLMP();
    tree->ply = 1;
    tree->move_list_end[0] = tree->move_list_end[1] = tree->move_buffer;
    InitializeSMP();
    // Before any helper runs, as at start-up (where the Windows build allocates only thread 0's,
    // each helper its own when it starts).
#if defined(_WIN32)
    ThreadBlocksAlloc(0);
#else
    // Ids run from 1 through BLOCKS_PER_THREAD * kMostThreads inclusive, so a test with more
    // threads needs a larger kMostThreads.
    for (int id = 1; id <= BLOCKS_PER_THREAD * kMostThreads; id++)
      block[id] = AllocateSearchBlock();
#endif
  });
  return tree;
}

void SetThreads(int threads) {
  SmpEngine();
  EXPECT_EQ(RunCommand("mt " + std::to_string(threads)).result, 1);
}

SearchOutcome SearchTo(const std::string& fen, int depth) {
  SearchBlock* tree = SmpEngine();
  // A rejected position is reported, but the search below still runs.
  EXPECT_EQ(SetFen(tree, fen), 1) << fen;
  InitializeHashTables(0);
  ResetMoveOrdering(tree);
  std::memset(tree->counter_move_table, 0, sizeof tree->counter_move_table);
  std::memset(tree->move_pair_table, 0, sizeof tree->move_pair_table);
  tree->ply_status[1] = tree->ply_status[0];
  // A line or value left from the previous search could steer this one and change its node count.
  last_pv = SearchPath{};
  last_value = 0;
  search_depth = depth;
  search_time_limit = kNoTimeLimit;
  display_options = 0;
  SearchOutcome outcome;
  outcome.value = Iterate(game_wtm, SEARCH_NORMAL, 0);
  outcome.line = tree->ply_pv[0];
  // pathl is one past the last move: 3 means moves[1] and moves[2], while 1 is an empty line and
  // gives move 0.
  outcome.move = outcome.line.pathl > 1 ? outcome.line.moves[1] : 0;
  outcome.nodes = tree->stats.nodes;
  return outcome;
}
