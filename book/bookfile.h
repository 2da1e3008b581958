// The book files: index, clusters, records and version word, all little-endian on every host;
// the key of a book move and the builder's sort record.
#pragma once

#include <cstdio>

#include "engine/types.h"

// File layout: BOOK_INDEX_SLOTS u32 cluster offsets, the clusters (a u32 count, then that many
// 16-byte records), and a u32 version word at the end.
constexpr int BOOK_INDEX_SLOTS = 32768;
constexpr long BOOK_INDEX_BYTES = BOOK_INDEX_SLOTS * 4L;
constexpr int BOOK_SLOT_SHIFT = 49;               // a key's slot is its top 15 bits
constexpr int BOOK_RECORD_BYTES = 16;
constexpr int BOOK_SORT_RECORD_BYTES = 10;
constexpr int BOOK_CLUSTER_MAX = 8000;            // records a reader's buffer holds
constexpr uint32 BOOK_NO_CLUSTER = 0xFFFFFFFF;  // index entry of an unused slot
constexpr uint32 BOOK_OFFSET_LIMIT = 0x80000000;  // offsets with bit 31 read as empty
constexpr uint32 BOOK_COUNT_MASK = 0xFFFFFF;
constexpr int BOOK_STATUS_SHIFT = 24;
constexpr uint32 BOOK_OLDEST_VERSION = 0x170000;  // the layout of 23.0

// Status byte: annotation marks, then the results of the games that played the move.
constexpr int BOOK_MARK_BLUNDER = 0x01;    // ??
constexpr int BOOK_MARK_MISTAKE = 0x02;    // ?
constexpr int BOOK_MARK_EVEN = 0x04;       // =
constexpr int BOOK_MARK_GOOD = 0x08;       // !
constexpr int BOOK_MARK_BRILLIANT = 0x10;  // !!
constexpr int BOOK_MARKS = 0x1F;
constexpr int BOOK_BLACK_WON = 0x20;
constexpr int BOOK_DRAWN = 0x40;
constexpr int BOOK_WHITE_WON = 0x80;
constexpr int BOOK_UNKNOWN_RESULT = BOOK_WHITE_WON | BOOK_BLACK_WON;

// Sort record's second byte: who moved, and the percentage a game text suggests.
constexpr int BOOK_WHITE_MOVED = 0x80;
constexpr int BOOK_PERCENT_MASK = 0x7F;

//   key            u64 BookKey
//   status_played  bits 24-31 status byte, bits 0-23 count (games, or a selection book's %)
//   learn_score    float, the learned value
struct BookRecord {
  uint64 key;
  uint32 status_played;
  float learn_score;
};
static_assert(sizeof(BookRecord) == BOOK_RECORD_BYTES);

inline int BookCount(const BookRecord& record) {
  return static_cast<int>(record.status_played & BOOK_COUNT_MASK);
}
inline int BookStatus(const BookRecord& record) {
  return static_cast<int>(record.status_played >> BOOK_STATUS_SHIFT);
}

// The builder's temporary record, stored as 10 bytes (key, status, mover_percent) in host order.
struct BookSortRecord {
  uint64 key;
  uint8 status;         // marks and result bits of this occurrence
  uint8 mover_percent;  // BOOK_WHITE_MOVED when white moved, OR the suggested percentage
};

// The cluster being read or rewritten: shared by the probe, learning and clearing.
extern BookRecord book_buffer[BOOK_CLUSTER_MAX];

// Top 16 bits of the key before the move, low 48 of the key after it (inverted for black).
uint64 BookKey(uint64 hash_before, uint64 hash_after, int wtm);
inline int BookSlot(uint64 key) { return static_cast<int>(key >> BOOK_SLOT_SHIFT); }
// (major << 16) | minor of a version text such as "25.6".
uint32 BookVersionWord(const char* version_text);

uint64 BookIn64(const unsigned char* bytes);
uint32 BookIn32(const unsigned char* bytes);
float BookIn32f(const unsigned char* bytes);
void BookOut64(unsigned char* bytes, uint64 value);
void BookOut32(unsigned char* bytes, uint32 value);
void BookOut32f(unsigned char* bytes, float value);

void BookSortRecordOut(unsigned char* bytes, const BookSortRecord& record);
BookSortRecord BookSortRecordIn(const unsigned char* bytes);

// Prints prefix and the system's text for the last failed read or write.
void BookFileError(const char* prefix);
// Reads a u32 at offset; false (after the message with prefix) when it cannot be read.
bool BookReadWord(FILE* file, long offset, uint32* word, const char* prefix);
// Writes a u32 at the file's position; false when the write failed.
bool BookWriteWord(FILE* file, uint32 word);
// Reads count records at the file's position into records; returns how many arrived.
int BookClusterIn(FILE* file, int count, BookRecord* records);
// Writes count records at the file's position; false when the write failed.
bool BookClusterOut(FILE* file, int count, const BookRecord* records);
// The file offset of a slot's cluster, 0 when the slot has none.
long BookClusterOffset(FILE* file, int slot, const char* prefix);
// Reads the cluster at offset into records: its record count, 0 for none. A cluster longer
// than BOOK_CLUSTER_MAX is refused with a message (0).
int BookReadCluster(FILE* file, long offset, BookRecord* records, const char* prefix);
// Rewrites the records of the cluster at offset in place and flushes; false when it failed.
bool BookRewriteCluster(FILE* file, long offset, int count, const BookRecord* records);
