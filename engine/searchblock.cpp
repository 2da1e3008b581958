/*
 * Defines the global block and history tables, resets the move-ordering memories and creates
 * search blocks on a 2048-byte boundary.
 */
#include "engine/searchblock.h"

#include <cstring>
#include <new>

#include "engine/memory.h"

SearchBlock* block[MAX_BLOCKS];
std::atomic<int32> history[2][512];

namespace {

constexpr int32 kHistoryStart = 1024;

}  // namespace

void ResetMoveOrdering(SearchBlock* tree) {
  std::memset(tree->killer_moves, 0, sizeof tree->killer_moves);
  for (auto& side : history)
    for (auto& entry : side) entry.store(kHistoryStart, std::memory_order_relaxed);
}

void InitializeKillers() { ResetMoveOrdering(block[0]); }

SearchBlock* AllocateSearchBlock() {
  void* memory = nullptr;
  AlignedMalloc(&memory, BLOCK_ALIGNMENT, sizeof(SearchBlock));
  // Value-initialization zeroes the new block; when the allocation fails, nothing is constructed.
  return memory ? new (memory) SearchBlock() : nullptr;
}
