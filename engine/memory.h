// Aligned allocations, remembered so that they can be reallocated.
#pragma once

#include <cstddef>

struct MemorySegment {
  void* raw;
  void* aligned;
};

constexpr int MAX_SEGMENTS = 800;

extern MemorySegment segments[MAX_SEGMENTS];
extern int nsegments;

// The caller's pointer receives null when memory (or the segment table) is exhausted.
void AlignedMalloc(void** pointer, std::size_t alignment, std::size_t size);
// The new block is obtained before the old one is freed: on failure the caller keeps its old
// block (contents and all) and the call returns false.
bool AlignedRemalloc(void** pointer, std::size_t alignment, std::size_t size);
// Whether blocks of both sizes can be had at the same time, besides the memory held now.
bool MemoryAvailable(std::size_t first, std::size_t second);
