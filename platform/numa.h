// Search threads and their memory placed node by node on a NUMA machine (the Windows build).
// The few system calls sit behind a table, so that tests can give the layer any topology.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int NUMA_MAX_NODES = 256;
constexpr unsigned long NUMA_NO_IDEAL = 0xFFFFFFFFul;  // no ideal processor known
constexpr unsigned long NUMA_IDEAL_QUERY = 64;         // asks for the ideal processor only

struct NumaTopology {
  // The highest node number; false when the system has no NUMA support or the query failed.
  bool (*highest_node)(unsigned long* highest);
  // The processors of a node; false when the query failed.
  bool (*node_mask)(unsigned char node, std::uint64_t* mask);
  // Sets the calling thread's ideal processor and returns the previous one.
  unsigned long (*ideal_processor)(unsigned long processor);
  // Binds the calling thread to the processors of mask; returns the old mask, 0 on failure.
  std::uint64_t (*pin_current)(std::uint64_t mask);
  // Starts routine(argument) suspended: a handle, or null when the system refused.
  void* (*start_suspended)(void (*routine)(int), int argument);
  void (*pin_thread)(void* handle, std::uint64_t mask);
  void (*resume_thread)(void* handle);
  void (*close_thread)(void* handle);
  // Committed read-write memory, or null.
  void* (*commit)(std::size_t length);
  // Ends the process after a failed commit, with the system's error code.
  [[noreturn]] void (*fail)();
};

struct NumaState {
  bool numa_detected;     // detection has run
  bool numa_enabled;      // NUMA, and every node has processors
  int highest;            // highest node number, 0..255
  unsigned long ideal;    // the detecting thread's ideal processor
  std::uint64_t masks[NUMA_MAX_NODES];  // entry 0 is the node of the detecting thread
  std::uint64_t main_affinity;          // the starting thread's own, before it was pinned
};

// Installs the system's topology (or a test's), forgets what was detected and returns the
// topology installed before.
NumaTopology InitializeNuma(const NumaTopology& topology);
bool NumaInstalled();
const NumaState& Numa();
// Detects the nodes once and prints what it found.
void NodeDetect();
// Starts helper tid running routine(tid), on node tid mod nodes (so a helper started again
// finds its blocks on its node); false when the system refused. The handle is not kept.
bool NodeThreadStart(void (*routine)(int), int tid);
// Runs work(context) on the node of thread tid, so that the pages it first touches lie there.
void NodeRun(int tid, void (*work)(void*), void* context);
// Zeroed committed memory on the node of thread tid; a failed commit ends the process.
void* NodeLocalAlloc(std::size_t length, int tid);
// Gives the starting thread back its own processors once the search is over.
void NodeRestoreMainThread();
