/*
 * Serves aligned blocks cut from larger malloc blocks, recording each raw and aligned pair in a
 * table so that reallocation can find the pointer free needs.
 */
#include "engine/memory.h"

#include <cstdint>
#include <cstdlib>

#include "engine/print.h"
#include "platform/memory.h"

MemorySegment segments[MAX_SEGMENTS];
int nsegments = 0;

namespace {

// Over-allocates and rounds up; a failed allocation, or a size so large that the extra bytes
// would wrap around, gives the null pair.
MemorySegment AllocateAligned(std::size_t alignment, std::size_t size) {
  if (size > SIZE_MAX - alignment) return {nullptr, nullptr};
  void* raw = std::malloc(size + alignment - 1);
  // The mask works only for powers of two: with alignment 64, raw 0x1010 becomes 0x104F, then
  // 0x1040. A null raw stays null.
  const std::uintptr_t mask = alignment - 1;
  void* aligned = reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(raw) + mask) & ~mask);
  if (raw && size >= LARGE_PAGE) AdviseLargePages(aligned, size);
  return {raw, aligned};
}

}  // namespace

void AlignedMalloc(void** pointer, std::size_t alignment, std::size_t size) {
  if (nsegments >= MAX_SEGMENTS) {
    Print(DISPLAY_ALWAYS, "ERROR  AlignedMalloc() refused, all %d memory segments are in use\n",
          MAX_SEGMENTS);
    *pointer = nullptr;
    return;
  }
  // A failed allocation also takes an entry, so its null pointer still finds a match in
  // AlignedRemalloc.
  segments[nsegments] = AllocateAligned(alignment, size);
  *pointer = segments[nsegments].aligned;
  nsegments++;
}

bool AlignedRemalloc(void** pointer, std::size_t alignment, std::size_t size) {
  for (int i = 0; i < nsegments; i++) {
    if (segments[i].aligned != *pointer) continue;
    const MemorySegment fresh = AllocateAligned(alignment, size);
    if (!fresh.raw) return false;
    // Nothing is copied across: the old contents are lost and the new block is uninitialised.
    std::free(segments[i].raw);
    segments[i] = fresh;
    *pointer = fresh.aligned;
    return true;
  }
  Print(DISPLAY_ALWAYS, "ERROR  AlignedRemalloc() given an invalid pointer\n");
  std::exit(1);
}

bool MemoryAvailable(std::size_t first, std::size_t second) {
  void* a = std::malloc(first);
  // A zero second size is skipped because malloc(0) may return null even on success.
  void* b = a && second ? std::malloc(second) : nullptr;
  std::free(a);
  std::free(b);
  return a && (b || !second);
}
