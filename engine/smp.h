// The parallel search: threads, split points, joining and stopping.
#pragma once

#include <atomic>

#include "engine/types.h"

struct SearchBlock;

struct ThreadRecord {
  SearchBlock* work;
  uint64 free_blocks;
  uint64 used_blocks;
  int32 idle_cs;
  int32 terminate;
};

extern ThreadRecord thread[CPUS];
extern std::atomic<int32> lock_smp;
extern std::atomic<int32> lock_io;
extern int smp_max_threads;
extern int smp_threads;  // helper threads alive
extern int parallel_aborts;

void Lock(std::atomic<int32>& lock);
void Unlock(std::atomic<int32>& lock);

int ThreadSplit(SearchBlock* tree, int ply, int depth, int alpha, int entry_alpha, int done);
int Split(SearchBlock* tree);
void ThreadStop(SearchBlock* tree);
