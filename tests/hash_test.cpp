#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/hash.h"
#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/position.h"
#include "engine/searchpath.h"
#include "engine/smp.h"
#include "tests/search_harness.h"
#include "tests/support.h"

#if !defined(_WIN32)
#include <sys/mman.h>

#include <cstdlib>
#endif

#ifdef __SANITIZE_ADDRESS__
// The failed-allocation test asks for more memory than exists: the allocator must say no.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

// A small table of known size, the start position, and a clean line at ply 3.
class HashTest : public testing::Test {
 protected:
  void SetUp() override {
    tree = HarnessSetUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    ASSERT_EQ(AllocateHashTable(1024), 1);
    ASSERT_EQ(AllocateHashPath(256), 1);
    InitializeHashTables(1);
    transposition_age = 7;
    iteration = 9;
  }
  void TearDown() override {
    AllocateHashTable(1 << 18);
    AllocateHashPath(1 << 12);
  }
  HashEntry* Bucket() { return hash_table + (HashKey(tree, white) & hash_mask); }
  int Probe(int ply, int depth, int alpha, int beta, int* value) {
    return HashProbe(tree, ply, depth, white, alpha, beta, value);
  }
  SearchBlock* tree = nullptr;
};

constexpr int kMove = 0x3315c;  // any 21-bit pattern: the table stores it unread

}  // namespace

TEST_F(HashTest, BoundsCutOnlyOnTheirSideAndDepthMustSuffice) {
  HashStore(tree, 2, 8, white, HASH_LOWER, 50, kMove);
  int value = 0;
  EXPECT_EQ(Probe(2, 9, 0, 40, &value), HASH_MISS);  // too shallow
  EXPECT_EQ(tree->ply_hash_moves[2], kMove);          // the move is still offered
  EXPECT_EQ(Probe(2, 8, 0, 40, &value), HASH_CUTOFF);
  EXPECT_EQ(value, 50);
  EXPECT_NE(Probe(2, 8, 0, 60, &value), HASH_CUTOFF);  // a lower bound below beta
  HashStore(tree, 2, 8, white, HASH_UPPER, -20, kMove);
  EXPECT_EQ(Probe(2, 8, -10, 40, &value), HASH_CUTOFF);
  EXPECT_EQ(value, -20);
  EXPECT_NE(Probe(2, 8, -30, 40, &value), HASH_CUTOFF);
  // The other side to move has its own key.
  EXPECT_EQ(HashProbe(tree, 2, 1, black, -30, 40, &value), HASH_MISS);
  EXPECT_EQ(tree->ply_hash_moves[2], 0);
}

TEST_F(HashTest, UpperBoundBelowBetaAdvisesAgainstTheNullMove) {
  HashStore(tree, 2, 3, white, HASH_UPPER, 10, kMove);
  int value = 0;
  // Depth 8: the null move would search 8 - 3 - 1 - 1 = 3 plies, the entry has 3.
  EXPECT_EQ(Probe(2, 8, 20, 21, &value), HASH_AVOID_NULL);
  EXPECT_EQ(Probe(2, 9, 20, 21, &value), HASH_MISS);  // not deep enough for that
  EXPECT_EQ(Probe(2, 8, 0, 5, &value), HASH_MISS);    // not below beta
}

TEST_F(HashTest, MateScoresAreStoredByDistanceFromTheNode) {
  HashStore(tree, 10, 4, white, HASH_EXACT, MATE - 12, kMove);
  int value = 0;
  EXPECT_EQ(Probe(4, 4, -MATE, MATE, &value), HASH_CUTOFF);
  EXPECT_EQ(value, MATE - 6);
  HashStore(tree, 10, 4, white, HASH_EXACT, -(MATE - 11), kMove);
  EXPECT_EQ(Probe(4, 4, -MATE, MATE, &value), HASH_CUTOFF);
  EXPECT_EQ(value, -(MATE - 5));
}

TEST_F(HashTest, ExactOutsideTheWindowCutsWithoutRefreshingItsAge) {
  HashStore(tree, 2, 5, white, HASH_EXACT, 30, kMove);
  HashStore(tree, 2, 5, black, HASH_LOWER, 30, kMove);
  transposition_age = 8;
  int value = 0;
  EXPECT_EQ(Probe(2, 5, 40, 50, &value), HASH_CUTOFF);
  EXPECT_EQ(HashProbe(tree, 2, 5, black, 0, 20, &value), HASH_CUTOFF);
  int exact_age = -1, lower_age = -1;
  for (int i = 0; i < HASH_BUCKET; i++) {
    const HashEntry& e = Bucket()[i];
    if ((e.word1 ^ e.word2) == HashKey(tree, white)) exact_age = int(e.word1 >> 55);
  }
  const HashEntry* black_bucket = hash_table + (HashKey(tree, black) & hash_mask);
  for (int i = 0; i < HASH_BUCKET; i++) {
    const HashEntry& e = black_bucket[i];
    if ((e.word1 ^ e.word2) == HashKey(tree, black)) lower_age = int(e.word1 >> 55);
  }
  EXPECT_EQ(exact_age, 7);
  EXPECT_EQ(lower_age, 8);
}

#if !defined(_WIN32)
// Other threads store into the table while a probe runs, so a hit on an entry that already has
// this search's age must not write it back: that could undo their store. Here the table is a
// read-only copy, where any write ends the program.
TEST_F(HashTest, AHitOnAnEntryOfThisSearchWritesNothing) {
  HashStore(tree, 2, 5, white, HASH_LOWER, 30, kMove);
  HashStore(tree, 2, 5, black, HASH_UPPER, -30, kMove);
  const std::size_t bytes = hash_table_size * sizeof(HashEntry);
  void* copy = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(copy, MAP_FAILED);
  std::memcpy(copy, hash_table, bytes);
  ASSERT_EQ(mprotect(copy, bytes, PROT_READ), 0);
  HashEntry* const table = hash_table;
  hash_table = static_cast<HashEntry*>(copy);
  EXPECT_EXIT(
      {
        int value = 0;
        const bool cut = Probe(2, 5, 0, 20, &value) == HASH_CUTOFF &&
                         HashProbe(tree, 2, 5, black, 0, 20, &value) == HASH_CUTOFF;
        std::_Exit(cut ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  hash_table = table;
  munmap(copy, bytes);
}
#endif

TEST_F(HashTest, ReplacementPrefersOldThenShallowEntries) {
  // Fill one bucket by hand with four foreign keys: depths 9, 3, 6, 2.
  HashEntry* bucket = Bucket();
  const int depths[HASH_BUCKET] = {9, 3, 6, 2};
  const auto fill = [&](int age_of_deepest) {
    for (int i = 0; i < HASH_BUCKET; i++) {
      const uint64 age = uint64(i == 0 ? age_of_deepest : transposition_age);
      bucket[i].word1 = uint64(65536) | uint64(depths[i]) << 17 | age << 55;
      bucket[i].word2 = bucket[i].word1 ^ (0x1234567ull + i);
    }
  };
  const auto slot_of_key = [&] {
    for (int i = 0; i < HASH_BUCKET; i++)
      if ((bucket[i].word1 ^ bucket[i].word2) == HashKey(tree, white)) return i;
    return -1;
  };
  fill(transposition_age);  // all current: the shallowest goes
  HashStore(tree, 2, 1, white, HASH_LOWER, 0, kMove);
  EXPECT_EQ(slot_of_key(), 3);
  fill(transposition_age - 1);  // one from an older search goes first, however deep
  HashStore(tree, 2, 1, white, HASH_LOWER, 0, kMove);
  EXPECT_EQ(slot_of_key(), 0);
  // The same key is overwritten in place.
  HashStore(tree, 2, 7, white, HASH_UPPER, 5, kMove);
  EXPECT_EQ(slot_of_key(), 0);
}

TEST_F(HashTest, StorePVSetsOnlyTheMove) {
  HashStore(tree, 2, 6, white, HASH_LOWER, 77, kMove);
  tree->ply_pv[0].moves[2] = 0x1234;
  HashStorePV(tree, white, 2);
  int value = 0;
  EXPECT_EQ(Probe(2, 6, 0, 70, &value), HASH_CUTOFF);
  EXPECT_EQ(value, 77);
  EXPECT_EQ(tree->ply_hash_moves[2], 0x1234);
  // Without an entry it writes a move-only entry that never cuts.
  HashStorePV(tree, black, 2);
  EXPECT_EQ(HashProbe(tree, 2, 0, black, -10, 10, &value), HASH_MISS);
  EXPECT_EQ(tree->ply_hash_moves[2], 0x1234);
}

namespace {

// Stores an exact entry at ply 2 of the start position whose line is the given moves.
void StoreLine(SearchBlock* tree, const std::vector<const char*>& moves) {
  SearchPath& line = tree->ply_pv[1];
  int side = white, ply = 2;
  std::vector<int> made;
  for (const char* text : moves) {
    const int move = FindMove(tree, ply, side, text);
    line.moves[ply] = move;
    made.push_back(move);
    MakeMove(tree, ply++, side, move);
    side = 1 - side;
  }
  line.pathl = ply;
  for (int i = int(made.size()) - 1; i >= 0; i--) {
    side = 1 - side;
    UnmakeMove(tree, --ply, side, made[i]);
  }
  HashStore(tree, 2, 5, white, HASH_EXACT, 10, line.moves[2]);
}

// With smpnuma the tables are cleared in one slice per thread and the remainder; every byte
// must still come out zero, whatever the thread count.
TEST_F(HashTest, NumaClearingZeroesEverySlice) {
  const int saved_threads = smp_max_threads;
  smp_numa = 1;
  for (int threads : {0, 3, 7}) {
    smp_max_threads = threads;
    std::memset(static_cast<void*>(hash_table), 0xA5, hash_table_size * sizeof(HashEntry));
    std::memset(static_cast<void*>(hash_path), 0xA5, hash_path_size * sizeof(HashPathEntry));
    InitializeHashTables(1);
    const auto* table = reinterpret_cast<const unsigned char*>(hash_table);
    for (std::size_t i = 0; i < hash_table_size * sizeof(HashEntry); i++)
      ASSERT_EQ(table[i], 0) << threads << " threads, byte " << i;
    const auto* path = reinterpret_cast<const unsigned char*>(hash_path);
    for (std::size_t i = 0; i < hash_path_size * sizeof(HashPathEntry); i++)
      ASSERT_EQ(path[i], 0) << threads << " threads, byte " << i;
  }
  smp_numa = 0;
  smp_max_threads = saved_threads;
}

}  // namespace

TEST_F(HashTest, ExactHitInsideTheWindowAppendsTheStoredLine) {
  tree->ply_status[2] = tree->ply_status[0];
  StoreLine(tree, {"e2e4", "e7e5", "g1f3"});
  tree->ply_pv[1] = SearchPath{};
  tree->ply_moves[1] = 0x77;
  int value = 0;
  EXPECT_EQ(Probe(2, 5, 0, 20, &value), HASH_CUTOFF);
  const SearchPath& line = tree->ply_pv[1];
  EXPECT_EQ(line.pathl, 5);
  EXPECT_EQ(line.end_reason, END_SEARCH);
  EXPECT_EQ(line.moves[1], 0x77);
  EXPECT_EQ(MoveText(line.moves[2]), "e2e4");
  EXPECT_EQ(MoveText(line.moves[4]), "g1f3");
  EXPECT_EQ(line.depth, 9);
}

// The move to ponder is looked up at the game position, ply 0: an exact hit there gives its move
// and touches no line (there is none above the root), nor what lies before the lines.
TEST_F(HashTest, AnExactHitAtTheGamePositionGivesItsMoveOnly) {
  HashStore(tree, 1, 5, white, HASH_EXACT, 10, kMove);
  int32* tail = tree->move_buffer + MOVE_BUFFER_SIZE - 200;
  std::fill(tail, tail + 200, 0x5a5a5a5a);
  const SearchPath first = tree->ply_pv[0];
  int value = 0;
  EXPECT_EQ(Probe(0, 0, -999999, 999999, &value), HASH_CUTOFF);
  EXPECT_EQ(value, 10);
  EXPECT_EQ(tree->ply_hash_moves[0], kMove);
  EXPECT_TRUE(std::all_of(tail, tail + 200, [](int32 word) { return word == 0x5a5a5a5a; }));
  EXPECT_EQ(std::memcmp(&first, &tree->ply_pv[0], sizeof first), 0);
}

TEST_F(HashTest, ATornTailIsCutAtItsFirstIllegalMove) {
  tree->ply_status[2] = tree->ply_status[0];
  StoreLine(tree, {"e2e4", "e7e5", "g1f3", "b8c6"});
  // Another writer's move lands in the middle of the stored line.
  HashPathEntry* bucket = hash_path + (HashKey(tree, white) & hash_path_mask);
  for (int i = 0; i < HASH_PATH_BUCKET; i++)
    if (bucket[i].key == HashKey(tree, white)) bucket[i].moves[3] = FindMove(tree, 1, white, "d2d4");
  const Position before = tree->position;
  int value = 0;
  EXPECT_EQ(Probe(2, 5, 0, 20, &value), HASH_CUTOFF);
  const SearchPath& line = tree->ply_pv[1];
  EXPECT_EQ(line.pathl, 5);  // e2e4 e7e5 g1f3 kept, the white pawn move at black's turn cut
  EXPECT_EQ(line.end_reason, END_HASH);
  EXPECT_EQ(std::memcmp(&before, &tree->position, sizeof before), 0);  // board restored
}

TEST_F(HashTest, ATailRunningPastTheLastPlyIsCutThere) {
  tree->ply_status[2] = tree->ply_status[0];
  StoreLine(tree, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"});
  // Probe as if this position stood at ply 125: room for three moves only.
  tree->ply_status[125] = tree->ply_status[2];
  int value = 0;
  EXPECT_EQ(HashProbe(tree, 125, 5, white, 0, 20, &value), HASH_CUTOFF);
  const SearchPath& line = tree->ply_pv[124];
  EXPECT_EQ(line.pathl, MAXPLY - 1);
  EXPECT_EQ(line.end_reason, END_HASH);
}

TEST(HashAllocation, AFailedAllocationLeavesASmallWorkingTable) {
  RootBlock();
  // More bytes than any machine has: the request fails, the table stays usable.
  EXPECT_EQ(AllocateHashTable(uint64(1) << 58), 0);
  EXPECT_NE(hash_table, nullptr);
  EXPECT_EQ(hash_mask & ~uint64(HASH_BUCKET - 1), hash_mask);
  EXPECT_LT(hash_mask, hash_table_size);
  EXPECT_EQ(AllocateHashPath(uint64(1) << 57), 0);
  EXPECT_NE(hash_path, nullptr);
  EXPECT_LT(hash_path_mask, hash_path_size);
  // A size that cannot even be counted in bytes keeps the old table.
  HashEntry* before = hash_table;
  EXPECT_EQ(AllocateHashTable(~uint64(0)), 0);
  EXPECT_EQ(hash_table, before);
  // The search still runs, and later allocations work again.
  HarnessOptions options;
  options.depth = 3;
  EXPECT_EQ(SearchFen("k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", options).value, MATE - 2);
  EXPECT_EQ(AllocateHashTable(1 << 18), 1);
  EXPECT_EQ(hash_table_size, uint64(1) << 18);
  EXPECT_EQ(hash_mask, (uint64(1) << 18) - 4);
  EXPECT_EQ(AllocateHashPath(1 << 12), 1);
  EXPECT_EQ(hash_path_mask, (uint64(1) << 12) - 16);
}
