// Test-only stand-ins for the parts of the engine that live on other branches (iterative
// deepening, search output, time control, threads, notation, evaluation). Each definition
// goes as soon as the real one reaches this branch.
#include <atomic>

#include "engine/format.h"
#include "engine/iterate.h"
#include "engine/output.h"
#include "engine/pawnhash.h"
#include "engine/position.h"
#include "engine/rootmoves.h"
#include "engine/searchblock.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"

int iteration = 0;
int draw_score[2] = {0, 0};
int failhi_delta = 16;
int faillo_delta = 16;
int nodes_between_time_checks = 1000000;
int next_time_check = 1000000;
uint64 nodes_per_second = 1000000;
uint64 noise_level = 100;
void Output(SearchBlock*) {}

uint32 start_time = 0;
uint32 end_time = 0;
uint32 ReadClock() { return 0; }
int PollSearch(SearchBlock*) { return 0; }

RootMove root_moves[MAX_ROOT_MOVES];
int n_root_moves = 0;
int EGTB_use = 0;

ThreadRecord thread[CPUS];
std::atomic<int32> lock_smp{0};
std::atomic<int32> lock_io{0};
int smp_max_threads = 0;
int smp_threads = 0;
int parallel_aborts = 0;
void Lock(std::atomic<int32>& lock) {
  while (lock.exchange(1, std::memory_order_acquire)) {
  }
}
void Unlock(std::atomic<int32>& lock) { lock.store(0, std::memory_order_release); }
int ThreadSplit(SearchBlock*, int, int, int, int, int) { return 0; }
int Split(SearchBlock*) { return 0; }
void ThreadStop(SearchBlock* tree) { tree->stop = 1; }

const char* Display2Times(uint32) { return ""; }
const char* DisplayKMB(uint64, int) { return ""; }

void ClearPawnHash() {}

// Material only, from the side to move (engine/evaluate.h is on its own branch).
int Evaluate(SearchBlock* tree, int ply, int wtm, int alpha, int beta);
int Evaluate(SearchBlock* tree, int, int wtm, int, int) {
  return wtm ? tree->position.material : -tree->position.material;
}
