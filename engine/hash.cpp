#include "engine/hash.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/bitboard.h"
#include "engine/makemove.h"
#include "engine/memory.h"
#include "engine/pawns.h"
#include "engine/reductions.h"
#include "engine/search.h"
#include "engine/searchblock.h"
#include "engine/smp.h"
#include "engine/validate.h"
#include "platform/thread.h"

namespace {

// Single buckets that stand in for a table whose allocation failed.
alignas(HASH_ALIGNMENT) HashEntry fallback_table[HASH_BUCKET];
alignas(HASH_ALIGNMENT) HashPathEntry fallback_path[HASH_PATH_BUCKET];

}  // namespace

HashEntry* hash_table = fallback_table;
uint64 hash_table_size = HASH_BUCKET;
uint64 hash_mask = 0;
HashPathEntry* hash_path = fallback_path;
uint64 hash_path_size = HASH_PATH_BUCKET;
uint64 hash_path_mask = 0;
int transposition_age = 0;

namespace {

constexpr int kValueBias = 65536;
constexpr uint64 kValueMask = 0x1ffff;
constexpr int kDepthShift = 17;
constexpr uint64 kDepthMask = 0x7fff;
constexpr int kMoveShift = 32;
constexpr uint64 kMoveMask = 0x1fffff;
constexpr int kTypeShift = 53;
constexpr uint64 kTypeMask = 3;
constexpr int kAgeShift = 55;
constexpr uint64 kAgeMask = 0x1ff;

// Accepted races: threads read and write entries without locks. Every word moves as one
// relaxed atomic, a transposition entry is checked by its XOR key, and a path entry by its key
// read before and after the copy (the writer clears it while writing); a line that still
// comes out torn is cut at its first move that is not legal on the board.
template <typename T>
inline T Load(T& word, std::memory_order order = std::memory_order_relaxed) {
  return std::atomic_ref<T>(word).load(order);
}
template <typename T>
inline void Store(T& word, T value, std::memory_order order = std::memory_order_relaxed) {
  std::atomic_ref<T>(word).store(value, order);
}

inline int Draft(uint64 word1) { return int((word1 >> kDepthShift) & kDepthMask); }
inline int Age(uint64 word1) { return int((word1 >> kAgeShift) & kAgeMask); }
inline uint64 WithAge(uint64 word1) {
  return (word1 & ~(kAgeMask << kAgeShift)) | uint64(transposition_age) << kAgeShift;
}

inline void Write(HashEntry& entry, uint64 word1, uint64 key) {
  Store(entry.word1, word1);
  Store(entry.word2, word1 ^ key);
}

// A hit renews the age of the entry it read. One that already has the current age is not
// rewritten: the write would put the contents read back over any store that another thread
// has made to the slot since.
inline void RefreshAge(HashEntry& entry, uint64 word1, uint64 key) {
  if (Age(word1) != transposition_age) Write(entry, WithAge(word1), key);
}

// Mate scores are stored as distances from the stored node, read back as distances from the
// root of the probing search.
inline int MateToTable(int value, int ply) {
  if (value > MATE_BOUND) return value + (ply - 1);
  if (value < -MATE_BOUND) return value - (ply - 1);
  return value;
}
inline int MateFromTable(int value, int ply) {
  if (value > MATE_BOUND) return value - (ply - 1);
  if (value < -MATE_BOUND) return value + (ply - 1);
  return value;
}

HashEntry* Bucket(uint64 key) { return hash_table + (key & hash_mask); }

// The entry holding key, or null (its word1 in *word1).
HashEntry* Find(HashEntry* bucket, uint64 key, uint64* word1) {
  for (int i = 0; i < HASH_BUCKET; i++) {
    const uint64 w1 = Load(bucket[i].word1);
    if ((w1 ^ Load(bucket[i].word2)) == key) {
      *word1 = w1;
      return bucket + i;
    }
  }
  return nullptr;
}

// The entry a new key replaces: the shallowest from an older search, else the shallowest.
HashEntry* Victim(HashEntry* bucket) {
  HashEntry* old = nullptr;
  HashEntry* any = bucket;
  int old_draft = 1 << 30, any_draft = Draft(Load(bucket[0].word1));
  for (int i = 0; i < HASH_BUCKET; i++) {
    const uint64 w1 = Load(bucket[i].word1);
    const int draft = Draft(w1);
    if (Age(w1) != transposition_age && draft < old_draft) {
      old = bucket + i;
      old_draft = draft;
    }
    if (draft < any_draft) {
      any = bucket + i;
      any_draft = draft;
    }
  }
  return old ? old : any;
}

// Copies the stored line below key into tree's line at ply; returns its length, or -1 when
// no entry holds key or the entry changed while it was read.
int ReadPathTail(uint64 key, int ply, int32* moves) {
  HashPathEntry* bucket = hash_path + (key & hash_path_mask);
  for (int i = 0; i < HASH_PATH_BUCKET; i++) {
    HashPathEntry& entry = bucket[i];
    if (Load(entry.key, std::memory_order_acquire) != key) continue;
    const int length = std::clamp(Load(entry.length), 0, int(std::size(entry.moves)));
    const int count = std::clamp(length, 0, MAXPLY - 1 - ply);
    for (int m = 0; m < count; m++) moves[ply + m] = Load(entry.moves[m]);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (Load(entry.key) != key) return -1;
    Store(entry.age, int32(transposition_age));
    return length;
  }
  return -1;
}

// Number of moves of line[ply ..] that can be played one after another from this position.
int PlayableMoves(SearchBlock* tree, int ply, int wtm, const int32* line, int count) {
  int made = 0;
  for (; made < count; made++) {
    const int side = made & 1 ? 1 - wtm : wtm;
    if (!VerifyMove(tree, ply + made, side, line[ply + made])) break;
    MakeMove(tree, ply + made, side, line[ply + made]);
  }
  for (int i = made - 1; i >= 0; i--) UnmakeMove(tree, ply + i, i & 1 ? 1 - wtm : wtm, line[ply + i]);
  return made;
}

// Exact hit inside the window: the line ends here, followed by the stored tail when it is
// there and playable.
void AppendPathTail(SearchBlock* tree, int ply, int wtm, uint64 key) {
  EndLineHere(tree, ply, END_HASH);
  SearchPath& line = tree->ply_pv[ply - 1];
  const int length = ReadPathTail(key, ply, line.moves);
  if (length < 0) return;
  const int count = std::min(ply + length, MAXPLY - 1) - ply;
  const int playable = PlayableMoves(tree, ply, wtm, line.moves, count);
  line.pathl = ply + playable;
  if (playable == length && ply + length < MAXPLY - 1) line.end_reason = END_SEARCH;
}

void WritePathTail(SearchBlock* tree, int ply, uint64 key) {
  HashPathEntry* bucket = hash_path + (key & hash_path_mask);
  for (int i = 0; i < HASH_PATH_BUCKET; i++) {
    HashPathEntry& entry = bucket[i];
    if (Load(entry.key) != key && Load(entry.age) == transposition_age) continue;
    const SearchPath& line = tree->ply_pv[ply - 1];
    const int length = std::clamp(line.pathl - ply, 0, int(std::size(entry.moves)));
    Store(entry.key, uint64(0));
    std::atomic_thread_fence(std::memory_order_release);
    for (int m = 0; m < length; m++) Store(entry.moves[m], line.moves[ply + m]);
    Store(entry.length, int32(length));
    Store(entry.age, int32(transposition_age));
    Store(entry.key, key, std::memory_order_release);
    return;
  }
}

// Rounds entries down to a power of two of at least one bucket; 0 when the bytes overflow.
uint64 TableEntries(uint64 entries, uint64 bucket, std::size_t entry_size) {
  const uint64 n = std::max(entries ? uint64(1) << HighestBit(entries) : 0, bucket);
  return n > SIZE_MAX / entry_size ? 0 : n;
}

// Allocates a table of entries, replacing table. When memory is short a table keeps its old
// memory; one that had none is the fallback.
template <typename T>
int Allocate(T*& table, uint64& size, uint64& mask, uint64 entries, uint64 bucket, T* fallback) {
  const uint64 n = TableEntries(entries, bucket, sizeof(T));
  if (n == 0) return 0;
  void* memory = table;
  if (table == fallback)
    AlignedMalloc(&memory, HASH_ALIGNMENT, n * sizeof(T));
  else if (!AlignedRemalloc(&memory, HASH_ALIGNMENT, n * sizeof(T)))
    return 0;  // the old table stays as it is
  table = memory ? static_cast<T*>(memory) : fallback;
  size = memory ? n : bucket;
  mask = (size - 1) & ~(bucket - 1);
  std::memset(static_cast<void*>(table), 0, size * sizeof(T));
  return memory != nullptr;
}

struct Slice {
  char* start;
  std::size_t bytes;
};

void ZeroSlice(void* slice) {
  const Slice& s = *static_cast<Slice*>(slice);
  std::memset(s.start, 0, s.bytes);
}

// Zeroes a table, sliced: one equal slice per configured thread, each from that thread's node
// so that its pages are placed there, then the remainder.
void ClearTable(void* table, std::size_t bytes, bool sliced) {
  char* start = static_cast<char*>(table);
  if (!sliced) {
    std::memset(start, 0, bytes);
    return;
  }
  const int slices = std::max(smp_max_threads, 1);
  const std::size_t share = bytes / static_cast<std::size_t>(slices);
  for (int t = 0; t < slices; t++) {
    Slice slice = {start + share * static_cast<std::size_t>(t), share};
    RunOnThreadNode(t, ZeroSlice, &slice);
  }
  std::memset(start + share * static_cast<std::size_t>(slices), 0,
              bytes - share * static_cast<std::size_t>(slices));
}

}  // namespace

uint64 HashKey(const SearchBlock* tree, int wtm) { return SideKey(tree->position.hash_key, wtm); }

int HashProbe(SearchBlock* tree, int ply, int depth, int wtm, int alpha, int beta, int* value) {
  tree->ply_hash_moves[ply] = 0;
  const uint64 key = HashKey(tree, wtm);
  uint64 word1 = 0;
  HashEntry* entry = Find(Bucket(key), key, &word1);
  if (!entry) return HASH_MISS;
  const int stored = int(word1 & kValueMask) - kValueBias;
  const int draft = Draft(word1);
  const int type = int((word1 >> kTypeShift) & kTypeMask);
  tree->ply_hash_moves[ply] = int((word1 >> kMoveShift) & kMoveMask);
  const int result = (type & HASH_UPPER) && stored < beta && draft >= depth - NullReduction(depth) - 1
                         ? HASH_AVOID_NULL
                         : HASH_MISS;
  if (draft < depth) return result;
  *value = MateFromTable(stored, ply);
  switch (type) {
    case HASH_LOWER:
      if (*value < beta) return result;
      RefreshAge(*entry, word1, key);
      return HASH_CUTOFF;
    case HASH_UPPER:
      if (*value > alpha) return result;
      RefreshAge(*entry, word1, key);
      return HASH_CUTOFF;
    case HASH_EXACT:
      if (*value <= alpha || *value >= beta) return HASH_CUTOFF;
      RefreshAge(*entry, word1, key);
      // A probe of the game position itself (for a move to ponder) has no line above it.
      if (ply > 0) AppendPathTail(tree, ply, wtm, key);
      return HASH_CUTOFF;
    default:
      return result;
  }
}

void HashStore(SearchBlock* tree, int ply, int depth, int wtm, int type, int value, int move) {
  const uint64 key = HashKey(tree, wtm);
  const uint64 word1 = (uint64(MateToTable(value, ply) + kValueBias) & kValueMask) |
                       uint64(std::clamp(depth, 0, int(kDepthMask))) << kDepthShift |
                       (uint64(move) & kMoveMask) << kMoveShift | uint64(type) << kTypeShift |
                       uint64(transposition_age) << kAgeShift;
  HashEntry* bucket = Bucket(key);
  uint64 old = 0;
  HashEntry* entry = Find(bucket, key, &old);
  Write(entry ? *entry : *Victim(bucket), word1, key);
  if (type == HASH_EXACT) WritePathTail(tree, ply, key);
}

void HashStorePV(SearchBlock* tree, int wtm, int ply) {
  const uint64 key = HashKey(tree, wtm);
  const uint64 move = uint64(tree->ply_pv[0].moves[ply]) & kMoveMask;
  HashEntry* bucket = Bucket(key);
  uint64 word1 = 0;
  if (HashEntry* entry = Find(bucket, key, &word1)) {
    Write(*entry, (word1 & ~(kMoveMask << kMoveShift)) | move << kMoveShift, key);
    return;
  }
  word1 = uint64(kValueBias) | move << kMoveShift | uint64(transposition_age) << kAgeShift;
  Write(*Victim(bucket), word1, key);
}

// With full set and smp_numa on, each table is zeroed in per-thread slices, each from its
// thread's node so that the pages are placed there; otherwise in one pass.
void InitializeHashTables(int full) {
  transposition_age = 0;
  const bool sliced = full && smp_numa;
  ClearTable(hash_table, hash_table_size * sizeof(HashEntry), sliced);
  ClearTable(hash_path, hash_path_size * sizeof(HashPathEntry), sliced);
  if (pawn_hash_table) ClearTable(pawn_hash_table, pawn_hash_table_size * sizeof(PawnHashSlot), sliced);
}

int AllocateHashTable(uint64 entries) {
  return Allocate(hash_table, hash_table_size, hash_mask, entries, HASH_BUCKET, fallback_table);
}

int AllocateHashPath(uint64 entries) {
  return Allocate(hash_path, hash_path_size, hash_path_mask, entries, HASH_PATH_BUCKET,
                  fallback_path);
}
