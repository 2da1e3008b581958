/*
 * Holds the thread settings and counters and runs the life cycle of the helpers.
 * StartHelperThreads counts each helper in smp_threads before starting it in ThreadInit, which
 * marks its split blocks free and spins on initialized_threads until every counted thread has
 * arrived. The helper then stays in ThreadWait until its terminate flag is set, and lowers
 * smp_threads on its way out, which is what EndHelperThreads waits for.
 */
#include "engine/smp.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "engine/print.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#if defined(_WIN32)
#include "platform/numa.h"
#endif

ThreadRecord thread[CPUS];
SpinLock lock_io{0};
LineAtomic<int32> lock_smp{0};

int smp_max_threads = 0;
std::atomic<int> smp_min_split_depth{5};
std::atomic<int> smp_split_group{8};
std::atomic<int> smp_gratuitous_depth{10};
std::atomic<int> smp_gratuitous_limit{7};
std::atomic<int> smp_split_at_root{1};
int smp_nice = 1;
int smp_numa = 0;
int smp_affinity = -1;

LineAtomic<int> smp_split{0};
LineAtomic<int> smp_joinable{0};
std::atomic<int> smp_threads{0};
std::atomic<int> initialized_threads{0};
LineAtomic<uint64> parallel_splits{0};
LineAtomic<uint64> parallel_splits_wasted{0};
LineAtomic<uint64> parallel_joins{0};
LineAtomic<uint64> parallel_aborts{0};

namespace {

constexpr uint64 kAllBlocksFree = ~uint64(0);

// The threads that should be running: thread 0 and the helpers that did start.
int ThreadsStarted() { return smp_threads + 1; }

}  // namespace

void InitializeSMP() {
  Unlock(lock_smp);
  Unlock(lock_io);
  if (block[0]) Unlock(block[0]->lock);
  InitializeThreadStart();
  thread[0].free_blocks = kAllBlocksFree;
  initialized_threads = 1;
}

#if defined(_WIN32)
void ThreadBlocksAlloc(int tid) {
  constexpr std::uintptr_t ALIGNMENT = 128;
  for (int k = 0; k < BLOCKS_PER_THREAD; k++) {
    // block[0] belongs to no thread's range, hence the 1: thread 1 owns slots 65 to 128.
    SearchBlock*& slot = block[BLOCKS_PER_THREAD * tid + 1 + k];
    if (!slot) {
      const auto raw = reinterpret_cast<std::uintptr_t>(
          NodeLocalAlloc(sizeof(SearchBlock) + ALIGNMENT - 1, tid));
      // Rounds up to a multiple of 128, using the spare bytes requested above: raw 1000 gives 1127
      // & ~127 = 1024.
      slot = new (reinterpret_cast<void*>((raw + ALIGNMENT - 1) & ~(ALIGNMENT - 1))) SearchBlock();
    }
    slot->parent = nullptr;
    Unlock(slot->lock);
  }
}
#endif

void ThreadInit(int tid) {
#if defined(_WIN32)
  ThreadBlocksAlloc(tid);
#endif
  thread[tid].free_blocks = kAllBlocksFree;
  initialized_threads++;
  while (initialized_threads < ThreadsStarted()) Pause();
  // With no split point of its own to wait for, the helper returns from here only once it is idle
  // and told to terminate.
  ThreadWait(tid, nullptr);
  smp_threads--;
}

void WaitForAllThreadsInitialized() {
  while (initialized_threads < ThreadsStarted()) Pause();
}

void ResetThreadRecords() {
  for (int t = 0; t < std::max(smp_max_threads, 1); t++) {
    thread[t].work = nullptr;
    thread[t].used_blocks = 0;
    thread[t].idle_cs = 0;
    thread[t].terminate = 0;
  }
  thread[0].work = block[0];
}

void StartHelperThreads() {
  if (smp_max_threads <= ThreadsStarted()) return;
  // The count does not fall when a helper ends, so it restarts from the threads now running; a
  // stale higher count would open the barrier early.
  initialized_threads = ThreadsStarted();
  Print(DISPLAY_INFO, "starting thread");
  int t = ThreadsStarted();
  for (; t < smp_max_threads; t++) {
    // Counted first, so that the new thread's start barrier includes itself.
    smp_threads++;
    if (!StartDetachedThread(ThreadInit, t)) {
      // Takes the failed thread out of the count, or the others would wait at the barrier for one
      // that never arrives.
      smp_threads--;
      break;
    }
    Print(DISPLAY_INFO, " %d", t);
  }
  Print(DISPLAY_INFO, " <done>\n");
  // Helpers are numbered without gaps, so the next search tries again from this one.
  if (t < smp_max_threads)
    Print(DISPLAY_ERROR, "ERROR - thread %d could not be started, searching with %d threads.\n",
          t, t);
  WaitForAllThreadsInitialized();
}

void EndHelperThreads(int first) {
  // Thread 0 is never ended this way. With first = 3, helpers 1 and 2 stay and the wait ends once
  // smp_threads is 2.
  first = std::max(first, 1);
  for (int t = first; t < CPUS; t++) thread[t].terminate = 1;
  while (smp_threads > first - 1) Pause();
}

void EndHelperThreadsAfterSearch() {
  RestoreMainThreadAffinity();
  if (!smp_nice || ponder || smp_threads <= 0) return;
  Print(DISPLAY_PLY1, "terminating SMP processes.\n");
  EndHelperThreads(1);
  smp_split = 0;
}
