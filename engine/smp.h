// The threads of the parallel search: their records, the spin locks, the settings and counters,
// and the life cycle of the helper threads. The split points themselves are in engine/split.h.
#pragma once

#include <atomic>

#include "engine/split.h"
#include "engine/types.h"
#include "platform/thread.h"

struct SearchBlock;

// A test-and-test-and-set spin lock: 0 free, 1 held. Locks nest in this order only:
// lock_smp, then a parent block's lock, then its child blocks' locks (depth first), then lock_io.
using SpinLock = std::atomic<int32>;

inline void Lock(SpinLock& lock) {
  while (lock.exchange(1, std::memory_order_acquire))
    while (lock.load(std::memory_order_relaxed)) Pause();
}

inline void Unlock(SpinLock& lock) { lock.store(0, std::memory_order_release); }

// An atomic word on a cache line of its own: any thread writes it at splits and joins, while
// busy threads read the words that would otherwise share its line at every node.
template <typename T>
struct alignas(CACHE_LINE) LineAtomic : std::atomic<T> {
  using std::atomic<T>::atomic;
  using std::atomic<T>::operator=;
};

// One per possible thread. Each field is written by its own thread, except that Iterate clears
// the records of idle helpers before a search and anyone may set terminate.
struct alignas(64) ThreadRecord {
  std::atomic<SearchBlock*> work;  // the block to search next or being searched; null when idle
  std::atomic<uint64> free_blocks;  // bit k: split block 1 + 64 * thread + k is free
  std::atomic<uint64> used_blocks;  // blocks taken during this search
  std::atomic<int32> idle_cs;       // time spent idle or in split overhead during this search
  std::atomic<int32> terminate;     // 1: leave the wait loop and end
};
static_assert(sizeof(ThreadRecord) == 64, "one record per cache line: helpers spin on their own");

extern ThreadRecord thread[CPUS];
extern SpinLock lock_io;   // one output line at a time
extern LineAtomic<int32> lock_smp;  // thread counters and the stopping of siblings

// Settings (the smp commands). The split tunables are atomic because a command may change them
// while helper threads read them; the others are read by thread 0 only, or change only while
// the engine is idle.
extern int smp_max_threads;  // configured threads, thread 0 included (0 and 1 mean one)
extern std::atomic<int> smp_min_split_depth;
extern std::atomic<int> smp_split_group;
extern std::atomic<int> smp_gratuitous_depth;
extern std::atomic<int> smp_gratuitous_limit;
extern std::atomic<int> smp_split_at_root;
extern int smp_nice;      // helpers end after each search when not pondering
extern int smp_numa;      // hash tables are cleared in per-thread slices
extern int smp_affinity;  // stored only: this build binds no thread to a processor

// Counters.
extern LineAtomic<int> smp_split;             // an idle thread asks busy threads to split
// Split blocks whose joinable is set, changed with joinable under the block's lock: idle
// threads scan the blocks only while it is positive.
extern LineAtomic<int> smp_joinable;
extern std::atomic<int> smp_threads;          // helper threads alive
extern std::atomic<int> initialized_threads;  // threads past their start barrier
extern LineAtomic<uint64> parallel_splits;
extern LineAtomic<uint64> parallel_splits_wasted;  // split points nobody joined
extern LineAtomic<uint64> parallel_joins;
extern LineAtomic<uint64> parallel_aborts;  // helper fail highs that stopped their siblings

// Clears the locks and prepares thread creation; thread 0 gets its split blocks.
void InitializeSMP();
#if defined(_WIN32)
// Makes sure the 64 split blocks of thread tid exist, allocated on its node: new ones zeroed,
// existing ones unlinked and unlocked.
void ThreadBlocksAlloc(int tid);
#endif
// Start routine of helper tid.
void ThreadInit(int tid);
void WaitForAllThreadsInitialized();
// Before a search: clears the records of the configured threads; thread 0 works on block[0].
void ResetThreadRecords();
// Starts the helpers that are missing for smp_max_threads and waits until they run. A helper
// that cannot be started is reported and the search goes on with those that did start.
void StartHelperThreads();
// Tells helpers first .. CPUS-1 to end and waits until they have (call only while idle).
void EndHelperThreads(int first);
// After a search: ends every helper when smp_nice is set and the engine does not ponder.
void EndHelperThreadsAfterSearch();
