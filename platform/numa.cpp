/*
 * Detects the machine's nodes through the installed table of system calls, then uses the node
 * masks to place threads and memory. NodeThreadStart and NodeRun trigger detection on first use,
 * and NodeLocalAlloc gets it through NodeRun. All of them share one state, in which a thread's
 * node is its number modulo the node count. While NUMA is not enabled, nothing is pinned and the
 * work runs wherever the system puts it.
 */
#include "platform/numa.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr int MASK_BITS = 64;

NumaTopology topology;
NumaState state;
std::atomic<bool> detecting{false};

// Detection runs once, whichever thread gets there first; the others wait for its result.
class DetectionLock {
 public:
  DetectionLock() {
    // Acquire here pairs with the release in the destructor, so a waiting thread sees the finished
    // state once it gets in.
    while (detecting.exchange(true, std::memory_order_acquire)) {
    }
  }
  ~DetectionLock() { detecting.store(false, std::memory_order_release); }
  DetectionLock(const DetectionLock&) = delete;
  DetectionLock& operator=(const DetectionLock&) = delete;
};

int NodeCount() { return state.highest + 1; }

void PrintNodeMask(int node) {
  std::printf("Node %d CPUs: ", node);
  for (int cpu = 0; cpu < MASK_BITS; cpu++)
    if (state.masks[node] >> cpu & 1) std::printf("%d ", cpu);
  std::printf("\n");
}

// Steps 4-6: the node masks, and node 0 made the node of the detecting thread.
void ReadNodes() {
  for (int node = 0; node <= state.highest; node++) {
    if (!topology.node_mask(static_cast<unsigned char>(node), &state.masks[node]))
      state.masks[node] = 0;
    PrintNodeMask(node);
    // One node without processors turns pinning off for the whole machine, though the remaining
    // masks are still read and printed.
    if (!state.masks[node]) state.numa_enabled = false;
  }
  state.ideal = topology.ideal_processor(NUMA_IDEAL_QUERY);
  std::printf("Current ideal CPU is %lu\n", state.ideal);
  topology.ideal_processor(state.ideal);
  // A shift of a 64-bit mask by 64 or more is undefined, so such a processor number ends the step
  // before any test.
  if (state.ideal == NUMA_NO_IDEAL || state.ideal >= MASK_BITS) return;
  if (state.masks[0] >> state.ideal & 1) return;
  for (int node = 1; node <= state.highest; node++) {
    if (!(state.masks[node] >> state.ideal & 1)) continue;
    std::printf("Exchanging nodes 0 and %d\n", node);
    // With ideal 10 and masks 0x00FF and 0xFF00, bit 10 is in the second, so they trade places and
    // index 0 holds 0xFF00.
    std::swap(state.masks[0], state.masks[node]);
    return;
  }
}

}  // namespace

NumaTopology InitializeNuma(const NumaTopology& system) {
  const NumaTopology old = topology;
  topology = system;
  state = NumaState{};
  return old;
}

bool NumaInstalled() { return topology.commit != nullptr; }

const NumaState& Numa() { return state; }

void NodeDetect() {
  DetectionLock lock;
  if (state.numa_detected) return;
  std::puts("\nInitializing multiple threads.");
  state.numa_detected = true;
  unsigned long highest = 0;
  if (!topology.highest_node(&highest) || highest == 0) {
    std::puts("System is SMP, not NUMA.");
    return;
  }
  state.numa_enabled = true;
  // The cap keeps each node number within masks and within an unsigned char: a highest of 300
  // becomes 255.
  state.highest = highest >= NUMA_MAX_NODES ? NUMA_MAX_NODES - 1 : static_cast<int>(highest);
  std::printf("System is NUMA. %d nodes reported by Windows\n", NodeCount());
  ReadNodes();
}

bool NodeThreadStart(void (*routine)(int), int tid) {
  if (!state.numa_detected) NodeDetect();
  if (!state.numa_enabled) {
    void* handle = topology.start_suspended(routine, tid);
    if (!handle) return false;
    topology.resume_thread(handle);
    topology.close_thread(handle);
    return true;
  }
  const int node = tid % NodeCount();
  const std::uint64_t mask = state.masks[node];
  std::printf("Starting thread on node %d CPU mask %ld\n", node, static_cast<long>(mask & 0xFFFFFFFF));
  // Created from the node, so that what the system gives the thread starts out there too.
  const std::uint64_t old = topology.pin_current(mask);
  // Only the first start saves the mask; later ones get back node 0's, set at the end of this
  // function.
  if (!state.main_affinity) state.main_affinity = old;
  void* handle = topology.start_suspended(routine, tid);
  if (handle) {
    topology.pin_thread(handle, mask);
    topology.resume_thread(handle);
    topology.close_thread(handle);
  }
  topology.pin_current(state.masks[0]);
  return handle != nullptr;
}

void NodeRun(int tid, void (*work)(void*), void* context) {
  if (!state.numa_detected) NodeDetect();
  const std::uint64_t old =
      state.numa_enabled ? topology.pin_current(state.masks[tid % NodeCount()]) : 0;
  work(context);
  // Zero means nothing was pinned, so there is nothing to put back.
  if (old) topology.pin_current(old);
}

void* NodeLocalAlloc(std::size_t length, int tid) {
  struct Request {
    std::size_t length;
    void* memory;
  } request = {length, nullptr};
  NodeRun(tid, [](void* context) {
    Request& r = *static_cast<Request*>(context);
    r.memory = topology.commit(r.length);
    // Clearing must stay inside the callback, while the thread is still pinned to the node.
    if (r.memory) std::memset(r.memory, 0, r.length);
  }, &request);
  void* memory = request.memory;
  if (!memory) {
    std::fprintf(stderr, "ERROR, unable to commit %zu bytes of memory for thread %d, exiting\n",
                 length, tid);
    topology.fail();
  }
  return memory;
}

void NodeRestoreMainThread() {
  if (!state.main_affinity) return;
  topology.pin_current(state.main_affinity);
  // Zero lets the next start save the mask afresh.
  state.main_affinity = 0;
}
