#include "platform/thread.h"

#include "platform/numa.h"
#include "platform/windows/topology.h"

namespace {

// Installed at start-up; tests may run a piece of the engine without it.
void UseSystemTopology() {
  if (!NumaInstalled()) InitializeNuma(WindowsTopology());
}

}  // namespace

void InitializeThreadStart() { InitializeNuma(WindowsTopology()); }

bool StartDetachedThread(void (*routine)(int), int argument) {
  UseSystemTopology();
  return NodeThreadStart(routine, argument);
}

void RunOnThreadNode(int tid, void (*work)(void*), void* context) {
  UseSystemTopology();
  NodeRun(tid, work, context);
}

void RestoreMainThreadAffinity() {
  UseSystemTopology();
  NodeRestoreMainThread();
}
