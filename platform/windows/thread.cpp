#include "platform/thread.h"

#include "platform/numa.h"
#include "platform/windows/topology.h"

void InitializeThreadStart() { InitializeNuma(WindowsTopology()); }

bool StartDetachedThread(void (*routine)(int), int argument) {
  return NodeThreadStart(routine, argument);
}

void RestoreMainThreadAffinity() { NodeRestoreMainThread(); }
