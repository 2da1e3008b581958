// Aligned segments and search blocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "engine/memory.h"
#include "engine/searchblock.h"
#include "tests/support.h"

namespace {

// Pointers become integers here so that remainders and distances can be computed.
std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(AlignedMalloc, RoundsUpAndRecordsTheSegment) {
  // The segment table is shared by the whole process, so the tests count from its current size
  // instead of from zero.
  const int before = nsegments;
  void* p = nullptr;
  AlignedMalloc(&p, 2048, 1000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Address(p) % 2048, 0u);
  ASSERT_EQ(nsegments, before + 1);
  const MemorySegment& s = segments[before];
  EXPECT_EQ(s.aligned, p);
  // The padding before the aligned address is less than one alignment step; otherwise an earlier
  // aligned address would have fitted.
  EXPECT_LT(Address(p) - Address(s.raw), 2048u);
  // Memory the allocator already aligns is handed out as it is.
  void* q = nullptr;
  AlignedMalloc(&q, alignof(std::max_align_t), 100);
  EXPECT_EQ(q, segments[before + 1].raw);
}

TEST(AlignedMalloc, ImpossibleSizeGivesNull) {
  // Starting with a non-null pointer shows that the failed call really wrote null. Adding 2048 to
  // SIZE_MAX - 100 would wrap round to a small number, 1947, whose allocation could succeed.
  void* p = &p;
  AlignedMalloc(&p, 2048, SIZE_MAX - 100);
  EXPECT_EQ(p, nullptr);
  AlignedRemalloc(&p, 64, SIZE_MAX);
  EXPECT_EQ(p, nullptr);
}

TEST(AlignedRemalloc, ReusesTheSegment) {
  void* p = nullptr;
  AlignedMalloc(&p, 64, 1 << 16);
  ASSERT_NE(p, nullptr);
  const int count = nsegments;
  // Growing and then shrinking must update the existing table entry; a second entry would raise
  // nsegments.
  AlignedRemalloc(&p, 64, 1 << 20);
  AlignedRemalloc(&p, 64, 1 << 18);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Address(p) % 64, 0u);
  EXPECT_EQ(nsegments, count);
  EXPECT_EQ(segments[count - 1].aligned, p);
}

TEST(AlignedRemallocDeathTest, InvalidPointerEndsTheProgram) {
  int not_allocated = 0;
  void* p = &not_allocated;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        AlignedRemalloc(&p, 64, 100);
      },
      testing::ExitedWithCode(1), "ERROR  AlignedRemalloc\\(\\) given an invalid pointer");
}

TEST(AlignedMalloc, FullTableRefusesWithAMessage) {
  const int before = nsegments;
  void* p = nullptr;
  // Small allocations fill the table to its limit. The next one must return null and leave
  // nsegments alone, since one more entry would lie outside the table.
  while (nsegments < MAX_SEGMENTS) {
    AlignedMalloc(&p, 16, 16);
    ASSERT_NE(p, nullptr);
  }
  testing::internal::CaptureStdout();
  AlignedMalloc(&p, 16, 16);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(nsegments, MAX_SEGMENTS);
  EXPECT_NE(output.find("ERROR  AlignedMalloc() refused"), std::string::npos) << output;
  // Give the table back for the other tests of this process.
  for (int i = before; i < MAX_SEGMENTS; i++) std::free(segments[i].raw);
  // The count is reset after the loop has freed the raw pointers; the entries from before on are
  // then free for reuse.
  nsegments = before;
}

TEST(SearchBlock, FreshBlockIsAlignedAndClear) {
  SearchBlock* tree = AllocateSearchBlock();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Address(tree) % BLOCK_ALIGNMENT, 0u);
  EXPECT_EQ(tree->stats.nodes, 0u);
  EXPECT_EQ(tree->stats.lmr_count[15], 0u);
  EXPECT_EQ(tree->lock.load(), 0);
  EXPECT_EQ(tree->nprocs.load(), 0);
  EXPECT_EQ(tree->parent, nullptr);
  for (SearchBlock* child : tree->child_blocks) EXPECT_EQ(child, nullptr);
}

TEST(SearchBlock, InitializeKillers) {
  SearchBlock* tree = RootBlock();
  // Values are planted at distant places in both tables, so clearing just the first entries would
  // fail. Killers return to 0, while history returns to 1024.
  tree->killer_moves[0][1] = 99;
  tree->killer_moves[128][0] = 98;
  history[0][0] = 3;
  history[1][511] = 4;
  InitializeKillers();
  EXPECT_EQ(tree->killer_moves[0][1], 0);
  EXPECT_EQ(tree->killer_moves[128][0], 0);
  EXPECT_EQ(history[0][0], 1024);
  EXPECT_EQ(history[1][511], 1024);
}

}  // namespace
