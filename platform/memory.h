// Hints to the system about how the program uses its memory.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

constexpr std::size_t LARGE_PAGE = std::size_t(2) << 20;

// Asks for large pages under the large tables (transposition and pawn tables, probed at random
// all over): one page-table entry then covers what would take 512, so a probe rarely waits for
// an address translation. Only the whole large pages inside the range are advised.
inline void AdviseLargePages(void* memory, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t first = (start + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
  const std::uintptr_t last = (start + size) & ~(LARGE_PAGE - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)memory;
  (void)size;
#endif
}
