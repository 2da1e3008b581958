#include "platform/thread.h"

#include <pthread.h>

#include <cstddef>
#include <new>

namespace {

// The search recurses up to 128 plies with quiescence below; the default stack of an unlimited
// stack rlimit can be small, so the size is set explicitly.
constexpr std::size_t kThreadStackBytes = std::size_t(8) << 20;

pthread_attr_t attributes;

struct StartRecord {
  void (*routine)(int);
  int argument;
};

void* RunThread(void* start) {
  const StartRecord record = *static_cast<StartRecord*>(start);
  delete static_cast<StartRecord*>(start);
  record.routine(record.argument);
  return nullptr;
}

}  // namespace

void InitializeThreadStart() {
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, kThreadStackBytes);
}

void RunOnThreadNode(int, void (*work)(void*), void* context) { work(context); }

void RestoreMainThreadAffinity() {}

bool StartDetachedThread(void (*routine)(int), int argument) {
  StartRecord* start = new (std::nothrow) StartRecord{routine, argument};
  if (!start) return false;
  pthread_t id;
  if (pthread_create(&id, &attributes, RunThread, start) == 0) return true;
  delete start;
  return false;
}
