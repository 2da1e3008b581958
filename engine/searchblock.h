// One thread's whole search state, which doubles as a split point of the parallel search.
#pragma once

#include <atomic>
#include <cstddef>

#include "engine/pawnhash.h"
#include "engine/position.h"
#include "engine/searchpath.h"
#include "engine/types.h"

struct MoveSelectState {
  int32 phase;            // selection stage
  int32 moves_returned;   // moves handed out so far at this ply
  int32 remaining_count;  // moves left in the current stage
  int32* next_move_ptr;
  int32 tried_moves[10];  // moves handed out by the early stages
  int32* tried_end;
};

// Cleared for every split copy and summed into the parent when a helper finishes.
struct SearchStatistics {
  uint64 nodes;
  uint64 fail_high_count;
  uint64 fail_high_first_count;
  uint64 evaluation_count;
  uint64 tb_probe_count;
  uint64 tb_hit_count;
  uint64 check_extension_count;
  uint64 quiescence_check_count;
  uint64 futility_pruned_count;
  uint64 move_count_pruned_count;
  uint64 lmr_count[16];
  uint64 null_move_count[16];
};
static_assert(sizeof(SearchStatistics) == 42 * sizeof(uint64));

struct SearchBlock {
  PlyStatus ply_status[PLY_STATUS_SIZE];
  MoveSelectState next_status[MAXPLY];
  int32 killer_moves[MAXPLY][2];
  int32 counter_move_table[4096][2];
  int32 move_pair_table[4096][2];
  Position position;
  uint64 saved_hash_keys[PLY_STATUS_SIZE];
  uint64 saved_pawn_hash_keys[PLY_STATUS_SIZE];
  uint64 repetition_keys[REPETITION_KEYS];
  int32 ply_moves[MAXPLY];
  int32 ply_hash_moves[MAXPLY];
  int32* move_list_end[MAXPLY];
  int32 move_buffer[MOVE_BUFFER_SIZE];
  SearchPath ply_pv[MAXPLY];
  // evaluation scratch
  PawnHashEntry pawn_entry_copy;
  int32 tropism[2];
  int32 dangerous[2];
  uint64 all_pawns;
  int32 score_mg;
  int32 score_eg;
  // Counted at every node by the block's own thread.
  alignas(CACHE_LINE) SearchStatistics stats;
  // Split-point control. Idle threads read the first line of it over and over while they look
  // for work; it changes only when a split point opens, is joined, left or stopped.
  alignas(CACHE_LINE) std::atomic<int32> joinable;
  int32 thread;
  std::atomic<int32> joined;
  std::atomic<int32> stop;
  std::atomic<int32> nprocs;
  std::atomic<int32> depth, ply;  // read by idle threads that score split points
  int32* searched_list;
  SearchBlock* parent;
  // Written by the helpers at every move they take from the split point.
  alignas(CACHE_LINE) std::atomic<int32> lock;
  std::atomic<int32> searched_count;  // the split node's searched-move count, for idle threads
  std::atomic<int32> copying;         // joiners still copying the move tables, unlocked
  int32 alpha, beta, value, wtm;
  int32 in_check;
  int32 helper_best_move;
  SearchBlock* child_blocks[CPUS];
  char root_move_label[16];
  char root_progress_label[16];
};
static_assert(offsetof(SearchBlock, parent) + sizeof(SearchBlock*) - offsetof(SearchBlock, joinable) <=
                  CACHE_LINE,
              "the split fields that idle threads read fit one line");

constexpr int BLOCKS_PER_THREAD = 64;
constexpr int MAX_BLOCKS = 1 + BLOCKS_PER_THREAD * CPUS;
constexpr int BLOCK_ALIGNMENT = 2048;

extern SearchBlock* block[MAX_BLOCKS];
extern std::atomic<int32> history[2][512];  // shared by all threads, unlocked

void InitializeKillers();
// Clears the block's killer moves and sets every history entry to its starting value.
void ResetMoveOrdering(SearchBlock* tree);
// Allocates and zero-fills one aligned block (null when memory is short).
SearchBlock* AllocateSearchBlock();
