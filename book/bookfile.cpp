/*
 * Converts between the book's structures and their bytes on disk, and reads or rewrites single
 * clusters. A reader turns a slot into an offset with BookClusterOffset, fetches the records with
 * BookReadCluster and may put changed ones back with BookRewriteCluster. The cluster helpers share
 * one static scratch area, so they must not run at the same time in two threads.
 */
#include "book/bookfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/print.h"

BookRecord book_buffer[BOOK_CLUSTER_MAX];

namespace {

constexpr uint64 BOOK_BEFORE_BITS = 0xFFFF000000000000ULL;
constexpr uint64 BOOK_AFTER_BITS = 0x0000FFFFFFFFFFFFULL;

// Byte-order scratch for the cluster helpers.
unsigned char cluster_bytes[BOOK_CLUSTER_MAX * BOOK_RECORD_BYTES];

}  // namespace

// Moves from one position share the top 16 bits and therefore one slot, so a single cluster holds
// them together. If those bits are 0x1234, the slot is 0x1234 >> 1 = 2330. The inversion for black
// touches just the low 48 bits and leaves the slot alone.
uint64 BookKey(uint64 hash_before, uint64 hash_after, int wtm) {
  const uint64 mover = wtm ? 0 : ~0ULL;
  return (hash_before & BOOK_BEFORE_BITS) | ((hash_after ^ mover) & BOOK_AFTER_BITS);
}

uint32 BookVersionWord(const char* version_text) {
  char* rest = nullptr;
  const unsigned long major = std::strtoul(version_text, &rest, 10);
  // The minor part is a whole number, not a decimal fraction: "25.6" gives 0x190006 and "25.10"
  // the larger 0x19000A. Without a dot it is 0.
  const unsigned long minor = *rest == '.' ? std::strtoul(rest + 1, nullptr, 10) : 0;
  return static_cast<uint32>((major << 16) | minor);
}

uint64 BookIn64(const unsigned char* bytes) {
  uint64 value = 0;
  // Starting from the last byte makes the first one the least significant: 01 02 followed by zeros
  // reads as 0x0201.
  for (int i = 7; i >= 0; i--) value = (value << 8) | bytes[i];
  return value;
}

uint32 BookIn32(const unsigned char* bytes) {
  uint32 value = 0;
  for (int i = 3; i >= 0; i--) value = (value << 8) | bytes[i];
  return value;
}

float BookIn32f(const unsigned char* bytes) {
  const uint32 bits = BookIn32(bytes);
  float value;
  // Copying the bits keeps the float's exact pattern, where a cast would convert the number.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void BookOut64(unsigned char* bytes, uint64 value) {
  for (int i = 0; i < 8; i++, value >>= 8) bytes[i] = static_cast<unsigned char>(value);
}

void BookOut32(unsigned char* bytes, uint32 value) {
  for (int i = 0; i < 4; i++, value >>= 8) bytes[i] = static_cast<unsigned char>(value);
}

void BookOut32f(unsigned char* bytes, float value) {
  uint32 bits;
  std::memcpy(&bits, &value, sizeof bits);
  BookOut32(bytes, bits);
}

void BookSortRecordOut(unsigned char* bytes, const BookSortRecord& record) {
  // Host order is enough here, as the run files are read back by the build that wrote them. Field
  // by field, the record takes 10 bytes without the structure's padding.
  std::memcpy(bytes, &record.key, sizeof record.key);
  bytes[8] = record.status;
  bytes[9] = record.mover_percent;
}

BookSortRecord BookSortRecordIn(const unsigned char* bytes) {
  BookSortRecord record;
  std::memcpy(&record.key, bytes, sizeof record.key);
  record.status = bytes[8];
  record.mover_percent = bytes[9];
  return record;
}

void BookFileError(const char* prefix) {
  std::fprintf(stderr, "%s%s\n", prefix, errno ? std::strerror(errno) : "unexpected end of file");
}

bool BookReadWord(FILE* file, long offset, uint32* word, const char* prefix) {
  unsigned char bytes[4];
  // Reaching the end of a file does not set errno, so a stale value would make BookFileError
  // report the wrong cause.
  errno = 0;
  if (std::fseek(file, offset, SEEK_SET) != 0 || std::fread(bytes, sizeof bytes, 1, file) != 1) {
    BookFileError(prefix);
    return false;
  }
  *word = BookIn32(bytes);
  return true;
}

bool BookWriteWord(FILE* file, uint32 word) {
  unsigned char bytes[4];
  BookOut32(bytes, word);
  return std::fwrite(bytes, sizeof bytes, 1, file) == 1;
}

int BookClusterIn(FILE* file, int count, BookRecord* records) {
  errno = 0;
  // The count must not exceed BOOK_CLUSTER_MAX, the size of the scratch area. A partial read gives
  // no message, so callers must go by the returned number.
  const std::size_t got = std::fread(cluster_bytes, BOOK_RECORD_BYTES, count, file);
  if (got == 0 && count > 0) BookFileError("BookClusterIn fread error: ");
  for (std::size_t i = 0; i < got; i++) {
    const unsigned char* bytes = cluster_bytes + i * BOOK_RECORD_BYTES;
    records[i].key = BookIn64(bytes);
    records[i].status_played = BookIn32(bytes + 8);
    records[i].learn_score = BookIn32f(bytes + 12);
  }
  return static_cast<int>(got);
}

bool BookClusterOut(FILE* file, int count, const BookRecord* records) {
  // The builder writes clusters of any length, a scratch area's worth at a time.
  for (int done = 0; done < count;) {
    // A cluster of 20000 records goes out as 8000, 8000 and 4000.
    const int part = std::min(count - done, BOOK_CLUSTER_MAX);
    for (int i = 0; i < part; i++) {
      unsigned char* bytes = cluster_bytes + i * BOOK_RECORD_BYTES;
      BookOut64(bytes, records[done + i].key);
      BookOut32(bytes + 8, records[done + i].status_played);
      BookOut32f(bytes + 12, records[done + i].learn_score);
    }
    if (std::fwrite(cluster_bytes, BOOK_RECORD_BYTES, part, file) != static_cast<std::size_t>(part))
      return false;
    done += part;
  }
  return true;
}

long BookClusterOffset(FILE* file, int slot, const char* prefix) {
  uint32 entry = 0;
  if (!BookReadWord(file, 4L * slot, &entry, prefix)) return 0;
  // Offset 0 lies inside the index and can mean "none"; BOOK_NO_CLUSTER has bit 31 set and falls
  // under the limit test.
  return entry == 0 || entry >= BOOK_OFFSET_LIMIT ? 0 : static_cast<long>(entry);
}

int BookReadCluster(FILE* file, long offset, BookRecord* records, const char* prefix) {
  uint32 count = 0;
  if (!BookReadWord(file, offset, &count, prefix) || count == 0) return 0;
  // This check keeps a long or damaged count from overrunning the scratch area and the caller's
  // array.
  if (count > static_cast<uint32>(BOOK_CLUSTER_MAX)) {
    Print(DISPLAY_ERROR, "ERROR!  book cluster at %ld holds %u moves, more than %d; skipped\n",
          offset, count, BOOK_CLUSTER_MAX);
    return 0;
  }
  return BookClusterIn(file, static_cast<int>(count), records);
}

bool BookRewriteCluster(FILE* file, long offset, int count, const BookRecord* records) {
  // Skips the stored count, which stays as it is. The count passed must not be larger than that
  // one, or the records would run into the next cluster.
  return std::fseek(file, offset + 4, SEEK_SET) == 0 && BookClusterOut(file, count, records) &&
         std::fflush(file) == 0;
}
