#include "engine/split.h"

#include <algorithm>
#include <cstring>

#include "engine/bitboard.h"
#include "engine/iterate.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/rootmoves.h"
#include "engine/search.h"
#include "engine/searchblock.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"

// Data races accepted on purpose (everything else shared between threads is an atomic or is
// touched only under the lock of the split point it belongs to):
// - ThreadTrace prints the node counts of blocks that other threads are still counting; a
//   count may be a few nodes old.
// - TimeCheck and the status request on thread 0 read the root moves' status bits while the
//   helpers of a root split set and clear them under the root block's lock; a reading may be
//   one move behind.
// - A helper printing the "local SMP block" warning reads Print's settings (display_options,
//   the log file), which a command run by thread 0's input handler may change meanwhile.
// - An idle thread scores split points from their depth, ply and searched-move count without
//   the lock (all atomics); the point may change or finish meanwhile, which the join notices
//   under the lock, so a stale score only picks a less useful point.

namespace {

constexpr int kJoinScans = 3;
constexpr uint32 kClockSpins = 64;  // idle spins between clock readings
constexpr int kBlockWarnings = 5;  // "local SMP block" warnings printed per run

std::atomic<int> block_warnings{0};

constexpr uint64 Bit(int k) { return uint64(1) << k; }

SearchBlock* SplitBlock(int tid, int k) { return block[1 + BLOCKS_PER_THREAD * tid + k]; }

// Joinable changes only under the block's lock, together with the count of joinable blocks.
void Offer(SearchBlock* tree) {
  tree->joinable = 1;
  smp_joinable++;
}

void Withdraw(SearchBlock* tree) {
  if (!tree->joinable) return;
  tree->joinable = 0;
  smp_joinable--;
}

// Fills child, a block just attached to point, whose lock the caller holds and which this
// releases. Only what the point's helpers change is copied under the lock, so that the helpers
// taking moves wait as little as possible.
void CopyAndRelease(SearchBlock* point, SearchBlock* child) {
  CopyChangingFromParent(child);
  point->copying.fetch_add(1, std::memory_order_relaxed);
  Unlock(point->lock);
  CopyFromParent(child);
  point->copying.fetch_sub(1, std::memory_order_release);
}

// Index of a thread's own split block in its free mask.
int BlockSlot(const SearchBlock* tree) {
  for (int k = 0; k < BLOCKS_PER_THREAD; k++)
    if (SplitBlock(tree->thread, k) == tree) return k;
  return -1;
}

// True when thread tid already works in a block attached to candidate: joining it again would
// overwrite that block's place among the candidate's children.
bool WorksBelow(int tid, const SearchBlock* candidate) {
  for (uint64 used = ~thread[tid].free_blocks; used; used &= used - 1)
    if (SplitBlock(tid, LowestBit(used))->parent == candidate) return true;
  return false;
}

bool Waiting(int tid, SearchBlock* waiting) {
  const ThreadRecord& me = thread[tid];
  if (me.work) return false;
  return waiting ? waiting->nprocs > 0 : !me.terminate;
}

// ThreadWait step 1: spin until there is work, the own split point is finished, or a helper
// is told to end. Idle time is counted as it passes, so that time spent idle between searches
// is not charged to the next one.
void WaitForWork(int tid, SearchBlock* waiting) {
  uint32 last = ReadClock();
  for (uint32 spins = 1; Waiting(tid, waiting) && !Join(tid); spins++) {
    Pause();
    // The clock is a system call: read it only every so many spins.
    if (spins % kClockSpins) continue;
    const uint32 now = ReadClock();
    if (now == last) continue;
    thread[tid].idle_cs += now - last;
    last = now;
    // Thread 0 waiting at its own split point still answers the clock and the input, so that
    // time limits, "?" and quit work while its helpers finish.
    if (tid == 0 && !abort_search) PollSearch(waiting);
  }
  thread[tid].idle_cs += ReadClock() - last;
}

// Candidate scoring of Join: the most depth left and the fewest moves searched score best.
struct SplitChoice {
  SearchBlock* best = nullptr;
  int score = 0;
};

// A candidate is joinable, not a deep point that already has a full group, and not one that
// thread tid already helps; the first of equal scores stays.
void Consider(SplitChoice& choice, SearchBlock* candidate, int tid) {
  if (!candidate || !candidate->joinable) return;
  const int depth = candidate->depth, ply = candidate->ply;
  if (depth / 2 < ply && candidate->nprocs >= smp_split_group) return;
  const int score = 2 * depth - candidate->searched_count;
  if (choice.best && score <= choice.score) return;
  if (WorksBelow(tid, candidate)) return;
  choice.best = candidate;
  choice.score = score;
}

// Scans the blocks in use of the other threads, in the order of block[]. Only running threads
// own blocks in use; they are numbered without gaps (smp_max_threads may change meanwhile).
SearchBlock* BestSplitPoint(int tid) {
  SplitChoice choice;
  if (tid) Consider(choice, block[0], tid);
  const int threads = std::min(smp_threads + 1, CPUS);
  for (int t = 0; t < threads; t++) {
    if (t == tid) continue;
    for (uint64 used = ~thread[t].free_blocks; used; used &= used - 1)
      Consider(choice, SplitBlock(t, LowestBit(used)), tid);
  }
  return choice.best;
}

void TraceFull(SearchBlock* tree, int id) {
  Print(DISPLAY_ALWAYS, "block[%d]  thread=%d  ply=%d  nprocs=%d  ", id, tree->thread,
        tree->ply.load(), tree->nprocs.load());
  Print(DISPLAY_ALWAYS, "joined=%d  joinable=%d  stop=%d  nodes=%d", tree->joined.load(),
        tree->joinable.load(), tree->stop.load(), static_cast<int>(tree->stats.nodes));
  Print(DISPLAY_ALWAYS, "  parent=%d\n", FindBlockID(tree->parent));
}

void TraceSiblings(SearchBlock* tree, int id, int depth) {
  Print(DISPLAY_ALWAYS, "%*s          parent=%d  sibling threads=", 4 * depth, "", id);
  for (int t = 0; t < CPUS; t++)
    if (tree->child_blocks[t]) Print(DISPLAY_ALWAYS, " %d(%d)", t, FindBlockID(tree->child_blocks[t]));
  Print(DISPLAY_ALWAYS, "\n");
}

void TraceBrief(SearchBlock* tree) {
  Print(DISPLAY_ALWAYS, "(ply %d)", tree->ply.load());
  Print(DISPLAY_ALWAYS, " helping= ");
  for (int t = 0; t < CPUS; t++)
    if (tree->child_blocks[t]) Print(DISPLAY_ALWAYS, t == tree->thread ? "[%d] " : "%d ", t);
  Print(DISPLAY_ALWAYS, "\n");
}

}  // namespace

int ThreadSplit(SearchBlock* tree, int ply, int depth, int alpha, int entry_alpha, int done) {
  if (depth < smp_min_split_depth) return 0;
  if (!smp_split && (done > 1 || depth < smp_gratuitous_depth)) return 0;
  if (ply == 1 && (!smp_split_at_root || alpha == entry_alpha || !NextRootMoveParallel()))
    return 0;
  const int tid = tree->thread;
  int offered = 0;
  for (uint64 used = ~thread[tid].free_blocks; used; used &= used - 1) {
    const SearchBlock* owned = SplitBlock(tid, LowestBit(used));
    if (owned->joinable && !owned->joined) offered++;
  }
  return offered <= smp_gratuitous_limit;
}

SearchBlock* GetBlock(SearchBlock* parent, int tid) {
  ThreadRecord& owner = thread[tid];
  const uint64 free = owner.free_blocks;
  if (!free) {
    if (block_warnings++ < kBlockWarnings) {
      Lock(lock_io);
      Print(DISPLAY_ERROR, "WARNING.  local SMP block cannot be allocated, thread %d\n", tid);
      Unlock(lock_io);
    }
    return nullptr;
  }
  const int k = LowestBit(free);
  owner.free_blocks = free & ~Bit(k);
  owner.used_blocks |= Bit(k);
  SearchBlock* child = SplitBlock(tid, k);
  std::fill(std::begin(child->child_blocks), std::end(child->child_blocks), nullptr);
  child->joinable = 0;
  child->joined = 0;
  child->stop = 0;
  child->nprocs = 0;
  child->parent = parent;
  child->thread = tid;
  parent->nprocs++;
  parent->child_blocks[tid] = child;
  parent->joined = 1;
  return child;
}

int Split(SearchBlock* tree) {
  // 1. Note the clock; the split point starts with no helpers.
  const uint32 start = ReadClock();
  const int tid = tree->thread;
  Lock(tree->lock);
  if (tree->stop) {
    Unlock(tree->lock);
    return 0;
  }
  tree->nprocs = 0;
  std::fill(std::begin(tree->child_blocks), std::end(tree->child_blocks), nullptr);
  // 2. The owner searches the node in a split block of its own, like every helper.
  SearchBlock* child = GetBlock(tree, tid);
  if (!child) {
    Unlock(tree->lock);
    return 0;
  }
  // 3. Offer the node (joinable publishes the split fields to idle threads), then copy it as
  // a joiner does: idle threads need not wait for the owner's copy.
  tree->searched_count = tree->searched_list[0];
  tree->joined = 0;
  Offer(tree);
  CopyAndRelease(tree, child);
  thread[tid].work = child;
  parallel_splits++;
  smp_split = 0;
  thread[tid].idle_cs += ReadClock() - start;
  // 4. Search and wait for the helpers; the node's result is now in the block.
  ThreadWait(tid, tree);
  if (!tree->joined) parallel_splits_wasted++;
  return 1;
}

int ThreadWait(int tid, SearchBlock* waiting) {
  ThreadRecord& me = thread[tid];
  while (true) {
    // 1. Wait for a block to search, the end of the own split point, or the end.
    WaitForWork(tid, waiting);
    // 2. Nothing to search means the own split point is finished (or the helper ends).
    if (!me.work) me.work = waiting;
    SearchBlock* work = me.work;
    // 3. Back to the own split point's node, or out of a helper's top level.
    if (work == waiting) return 0;
    // 4. Search moves of the split point until it runs dry.
    const int value = SearchMoveList(work, work->ply, work->depth, work->wtm, work->alpha,
                                     work->beta, work->searched_list, work->in_check, 0, 1);
    // 5. Merge into the split point; nprocs falls last, as its owner may go on at once.
    const uint32 start = ReadClock();
    SearchBlock* parent = work->parent;
    Lock(parent->lock);
    Withdraw(parent);
    CopyToParent(parent, work, value);
    parent->child_blocks[tid] = nullptr;
    parent->nprocs--;
    Unlock(parent->lock);
    me.work = nullptr;
    me.idle_cs += ReadClock() - start;
  }
}

int Join(int tid) {
  for (int scan = 0; scan < kJoinScans && smp_joinable > 0; scan++) {
    SearchBlock* point = BestSplitPoint(tid);
    if (!point) continue;
    Lock(point->lock);
    if (!point->joinable) {
      Unlock(point->lock);
      break;
    }
    SearchBlock* child = GetBlock(point, tid);
    if (!child) {
      Unlock(point->lock);
      continue;
    }
    CopyAndRelease(point, child);
    thread[tid].work = child;
    parallel_joins++;
    return 1;
  }
  if (!smp_split) smp_split = 1;
  return 0;
}

void CopyChangingFromParent(SearchBlock* child) {
  const SearchBlock* parent = child->parent;
  const int ply = parent->ply;
  child->ply_moves[ply] = parent->ply_moves[ply];
  child->ply_pv[ply] = parent->ply_pv[ply];
  child->value = parent->value;
}

void CopyFromParent(SearchBlock* child) {
  const SearchBlock* parent = child->parent;
  const int ply = parent->ply;
  child->ply = ply;
  child->position = parent->position;
  const int keys = std::min(rep_index + ply + 1, REPETITION_KEYS);
  std::memcpy(child->repetition_keys, parent->repetition_keys, keys * sizeof(uint64));
  std::memcpy(child->killer_moves[ply - 1], parent->killer_moves[ply - 1],
              (MAXPLY - (ply - 1)) * sizeof parent->killer_moves[0]);
  child->ply_moves[ply - 1] = parent->ply_moves[ply - 1];
  child->ply_pv[ply - 1] = parent->ply_pv[ply - 1];
  child->in_check = parent->in_check;
  child->move_list_end[ply] = child->move_buffer;
  child->ply_status[ply] = parent->ply_status[ply];
  child->ply_status[1] = parent->ply_status[1];
  child->saved_hash_keys[ply] = parent->saved_hash_keys[ply];
  child->saved_pawn_hash_keys[ply] = parent->saved_pawn_hash_keys[ply];
  child->stats = SearchStatistics{};
  child->alpha = parent->alpha;
  child->beta = parent->beta;
  child->wtm = parent->wtm;
  child->depth = parent->depth.load();
  child->searched_list = parent->searched_list;
  std::memcpy(child->root_move_label, parent->root_move_label, sizeof child->root_move_label);
  std::memcpy(child->root_progress_label, parent->root_progress_label,
              sizeof child->root_progress_label);
  std::memcpy(child->counter_move_table, parent->counter_move_table,
              sizeof parent->counter_move_table);
  std::memcpy(child->move_pair_table, parent->move_pair_table, sizeof parent->move_pair_table);
}

void CopyToParent(SearchBlock* parent, SearchBlock* child, int value) {
  const int ply = parent->ply;
  // 1. A better result of a helper that ran to its end becomes the split point's; its move
  // tables wait until no joiner is still copying the old ones.
  if (child->stats.nodes && !child->stop && value > parent->value && !abort_search) {
    parent->ply_pv[ply] = child->ply_pv[ply];
    parent->value = value;
    parent->helper_best_move = child->ply_moves[ply];
    while (parent->copying.load(std::memory_order_acquire)) Pause();
    std::memcpy(parent->counter_move_table, child->counter_move_table,
                sizeof child->counter_move_table);
    std::memcpy(parent->move_pair_table, child->move_pair_table, sizeof child->move_pair_table);
  }
  // 2. A root move whose search was stopped counts as not searched in this iteration.
  if (ply == 1 && child->stop) {
    for (int i = 0; i < n_root_moves; i++)
      if (MoveBits(root_moves[i].move) == MoveBits(child->ply_moves[1]))
        root_moves[i].status &= ~ROOT_SEARCHED;
  }
  // 3. The counters travel up.
  SearchStatistics& to = parent->stats;
  const SearchStatistics& from = child->stats;
  to.nodes += from.nodes;
  to.fail_high_count += from.fail_high_count;
  to.fail_high_first_count += from.fail_high_first_count;
  to.evaluation_count += from.evaluation_count;
  to.tb_probe_count += from.tb_probe_count;
  to.tb_hit_count += from.tb_hit_count;
  to.check_extension_count += from.check_extension_count;
  to.quiescence_check_count += from.quiescence_check_count;
  to.futility_pruned_count += from.futility_pruned_count;
  to.move_count_pruned_count += from.move_count_pruned_count;
  for (int i = 1; i < 16; i++) {
    to.lmr_count[i] += from.lmr_count[i];
    to.null_move_count[i] += from.null_move_count[i];
  }
  // 4. The block is free again.
  thread[child->thread].free_blocks |= Bit(BlockSlot(child));
}

void ThreadStop(SearchBlock* tree) {
  Lock(tree->lock);
  tree->stop = 1;
  Withdraw(tree);
  for (SearchBlock* child : tree->child_blocks)
    if (child) ThreadStop(child);
  Unlock(tree->lock);
}

int NextRootMoveParallel() {
  for (int i = 0; i < n_root_moves; i++)
    if (!(root_moves[i].status & ROOT_SEARCHED)) return !(root_moves[i].status & ROOT_SEARCH_ALONE);
  return 0;
}

int FindBlockID(const SearchBlock* tree) {
  if (!tree) return -1;
  const int last = std::min(BLOCKS_PER_THREAD * std::max(smp_max_threads, 1), MAX_BLOCKS - 1);
  for (int id = 0; id <= last; id++)
    if (block[id] == tree) return id;
  return -1;
}

void ThreadTrace(SearchBlock* tree, int depth, int brief) {
  Lock(tree->lock);
  Lock(lock_io);
  const bool shown = !brief || tree->nprocs >= 2;
  if (shown) {
    const int id = FindBlockID(tree);
    Print(DISPLAY_ALWAYS, "%*s", 4 * depth, "");
    if (brief) {
      TraceBrief(tree);
    } else {
      TraceFull(tree, id);
      if (tree->nprocs > 0) TraceSiblings(tree, id, depth);
    }
  }
  Unlock(lock_io);
  if (shown)
    for (SearchBlock* child : tree->child_blocks)
      if (child) ThreadTrace(child, depth + 1, brief);
  Unlock(tree->lock);
}
