/*
 * Sorts one record per book move into runs on disk, merges the runs and writes one book file whose
 * clusters follow key order. Control goes from BookBuildStart through one BookBuildAdd per move to
 * BookBuildFinish or BookBuildAbandon, and BookBuild carries runs, filters, counters and the
 * failed flag between them. Once that flag is set, additions are ignored and Finish only cleans
 * up. The merge needs all runs sorted by the same unsigned key order, as equal keys must arrive
 * together to be folded.
 */
#include "book/bookbuild.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/print.h"
#include "platform/wholefile.h"

int book_sort_records = BOOK_SORT_RUN_RECORDS;

namespace {

constexpr int MERGE_DOT = 100000;           // merged records per progress dot
constexpr int MERGE_LINE = 6000000;         // and per progress line
constexpr uint32 COUNT_LIMIT = BOOK_COUNT_MASK;
constexpr int MAX_PERCENT = 100;

// Closes the runs and removes any run file that could not be unlinked while open.
void RemoveRuns(BookBuild* build) {
  // Runs count from 1. A run whose write failed has a null handle but may still have a name to
  // remove, so the two are tested apart.
  for (int run = 1; run <= build->runs; run++) {
    if (build->run_files[run]) std::fclose(build->run_files[run]);
    build->run_files[run] = nullptr;
    if (!build->run_names[run].empty()) std::remove(build->run_names[run].c_str());
    build->run_names[run].clear();
  }
  build->runs = 0;
}

void RefillRun(BookMerge* merge, int run) {
  merge->data_read[run] = static_cast<int>(
      std::fread(merge->buffer[run], BOOK_SORT_RECORD_BYTES, BOOK_MERGE_RECORDS, merge->input_file[run]));
  // At the end of the file fread returns 0, which leaves next equal to data_read: the mark of an
  // exhausted run.
  merge->next[run] = 0;
}

// The group of equal keys that the merge hands out next, folded into one record.
struct Group {
  uint64 key;
  int count;
  int status;
  int percent;
  int wins;
  int losses;
};

// Takes in all records with the key of *record and leaves *record at the first one of the next
// key, or at key 0 at the end. Status bits are OR-ed and the highest percentage is kept, so the
// order within a group does not matter.
Group NextGroup(BookMerge* merge, BookSortRecord* record, int* merged) {
  Group group = {record->key, 0, 0, 0, 0, 0};
  while (record->key == group.key) {
    const bool white_moved = record->mover_percent & BOOK_WHITE_MOVED;
    const int mover_won = white_moved ? BOOK_WHITE_WON : BOOK_BLACK_WON;
    const int mover_lost = white_moved ? BOOK_BLACK_WON : BOOK_WHITE_WON;
    group.count++;
    group.status |= record->status;
    group.percent = std::max(group.percent, record->mover_percent & BOOK_PERCENT_MASK);
    // An unknown result has both colours' bits set and adds one win and one loss; a draw adds
    // neither.
    if (record->status & mover_won) group.wins++;
    if (record->status & mover_lost) group.losses++;
    if (++*merged % MERGE_DOT == 0) {
      std::printf(".");
      if (*merged % MERGE_LINE == 0) std::printf(" (%dk)\n", *merged / 1000);
      std::fflush(stdout);
    }
    *record = BookupNextPosition(merge);
  }
  return group;
}

struct BookWriter {
  FILE* file;
  int64_t position;  // where the next cluster starts (past 2 GB on every host)
  bool write_failed;
  bool too_large;
  std::vector<BookRecord> cluster;
};

void Write(BookWriter* out, const void* bytes, std::size_t size) {
  if (std::fwrite(bytes, 1, size, out->file) != size) out->write_failed = true;
}

// The cluster's count and records, back to back at the writer's position.
void WriteCluster(BookWriter* out) {
  unsigned char count[4];
  BookOut32(count, static_cast<uint32>(out->cluster.size()));
  Write(out, count, sizeof count);
  if (!out->cluster.empty() &&
      !BookClusterOut(out->file, static_cast<int>(out->cluster.size()), out->cluster.data()))
    out->write_failed = true;
  // Three records add 4 + 3 * 16 = 52 bytes.
  out->position += 4 + static_cast<int64_t>(out->cluster.size()) * BOOK_RECORD_BYTES;
  out->cluster.clear();
}

uint32 RecordWord(BookBuild* build, const Group& group) {
  // The cast comes before the shift because 0x80 << 24 does not fit a signed int. Status 0x88 with
  // 5 games gives 0x88000005.
  uint32 word = static_cast<uint32>(group.status) << BOOK_STATUS_SHIFT;
  if (!build->main_book) return word | static_cast<uint32>(std::min(group.percent, MAX_PERCENT));
  uint32 count = static_cast<uint32>(group.count);
  // A larger count would spill into the status byte, so it stops at 16777215.
  if (count > COUNT_LIMIT) {
    count = COUNT_LIMIT;
    build->saturated_counts++;
  }
  return word | count;
}

// Merges the runs into the book: clusters from 0x20000 on, then the index and the version word.
void WriteBook(BookBuild* build, BookMerge* merge, BookWriter* out, uint32 version) {
  std::vector<uint32> index(BOOK_INDEX_SLOTS, BOOK_NO_CLUSTER);
  std::vector<unsigned char> index_bytes(BOOK_INDEX_BYTES, 0xFF);
  // The offsets are known only after the clusters are written, so 0xFF bytes hold the index's
  // place until then.
  Write(out, index_bytes.data(), index_bytes.size());
  out->position = BOOK_INDEX_BYTES;
  int merged = 0;
  BookSortRecord record = BookupNextPosition(merge);
  int slot = BookSlot(record.key);
  // The slot gets its offset before the filters run; if they drop all its moves, it points to a
  // cluster with count 0.
  index[slot] = static_cast<uint32>(out->position);
  while (record.key) {
    const Group group = NextGroup(merge, &record, &merged);
    // The ratio test multiplies, so a move without losses needs no division by zero. At ratio 0.5,
    // 3 wins pass against 6 losses (3 >= 3) and fail against 7 (3 < 3.5).
    if (group.count < build->minplay) {
      build->ignored_minplay++;
    } else if (group.wins >= group.losses * build->win_lose_ratio) {
      out->cluster.push_back({group.key, RecordWord(build, group), 0.0f});
      build->unique_positions++;
      build->longest_cluster = std::max(build->longest_cluster, static_cast<int>(out->cluster.size()));
    } else {
      build->ignored_win_lose++;
    }
    // NextGroup has already moved record on, so this looks at the next group's slot. Sorted keys
    // keep a slot's groups adjacent, and its cluster is complete once the slot changes or the
    // input ends.
    if (record.key && BookSlot(record.key) == slot) continue;
    WriteCluster(out);
    if (!record.key) break;
    slot = BookSlot(record.key);
    // Tested before the offset enters the index, where an entry with bit 31 set would read as
    // empty.
    if (out->position >= static_cast<int64_t>(BOOK_OFFSET_LIMIT)) {
      out->too_large = true;
      return;
    }
    index[slot] = static_cast<uint32>(out->position);
  }
  unsigned char word[4];
  BookOut32(word, version);
  Write(out, word, sizeof word);
  for (int i = 0; i < BOOK_INDEX_SLOTS; i++) BookOut32(&index_bytes[4 * i], index[i]);
  if (std::fseek(out->file, 0, SEEK_SET) != 0) out->write_failed = true;
  Write(out, index_bytes.data(), index_bytes.size());
  // A full disk may show only when buffered bytes are flushed, so this has to come before Install.
  if (std::fflush(out->file) != 0) out->write_failed = true;
}

// Puts the finished file in place of the output; the handle on the old file is closed first,
// as a file held open cannot be replaced everywhere.
bool Install(BookBuild* build, WholeFile* file) {
  if (build->open_output && *build->open_output) {
    std::fclose(*build->open_output);
    *build->open_output = nullptr;
  }
  if (CommitWholeFile(file)) return true;
  Print(DISPLAY_ALWAYS, "%s", WholeFileError(file));
  return false;
}

void WriteRun(BookBuild* build) {
  if (build->runs == BOOK_MAX_RUNS) {
    Print(DISPLAY_ALWAYS, "ERROR!  more than %d sort runs are needed; the book is not built\n",
          BOOK_MAX_RUNS);
    build->failed = true;
    return;
  }
  const int run = build->runs + 1;
  build->run_files[run] = BookSort(&build->records, run, &build->run_names[run]);
  // The run counts even when BookSort failed, so that RemoveRuns still reaches a name it left
  // behind.
  build->runs = run;
  if (!build->run_files[run]) build->failed = true;
}

}  // namespace

// Resets the whole build, so open_output has to be set after this call. Only the output pointer is
// kept: the string must outlive the build.
void BookBuildStart(BookBuild* build, const char* output, int minplay, double win_lose_ratio) {
  *build = BookBuild{};
  build->output = output;
  build->main_book = std::strstr(output, "book.bin") != nullptr;
  build->minplay = minplay;
  build->win_lose_ratio = win_lose_ratio;
}

void BookBuildAdd(BookBuild* build, uint64 key, int status, int mover_percent) {
  if (build->failed) return;
  build->records.push_back({key, static_cast<uint8>(status), static_cast<uint8>(mover_percent)});
  build->moves_parsed++;
  if (static_cast<int>(build->records.size()) >= book_sort_records) WriteRun(build);
}

void BookBuildAbandon(BookBuild* build) {
  RemoveRuns(build);
  build->records.clear();
}

bool BookBuildFinish(BookBuild* build, uint32 version) {
  if (!build->failed && !build->records.empty()) WriteRun(build);
  build->records.clear();
  // clear() alone keeps the capacity, so this asks for the sort buffer's memory back before the
  // merge buffers are allocated.
  build->records.shrink_to_fit();
  if (build->failed || build->runs == 0) {
    BookBuildAbandon(build);
    return false;
  }
  Print(DISPLAY_ALWAYS, "merging sorted files (%d) (100k/dot)\n", build->runs);
  auto merge = std::make_unique<BookMerge>();
  BookupOpenRuns(merge.get(), build);
  WholeFile file;
  bool built = false;
  if (!OpenWholeFile(&file, build->output)) {
    Print(DISPLAY_ALWAYS, "ERROR!  unable to create %s\n", build->output);
  } else {
    BookWriter out{file.stream, 0, false, false, {}};
    WriteBook(build, merge.get(), &out, version);
    if (out.write_failed) Print(DISPLAY_ALWAYS, "ERROR!  write failed, disk probably full.\n");
    if (out.too_large)
      Print(DISPLAY_ALWAYS, "ERROR!  the book would pass 2 GB, more than its index can address\n");
    built = !out.write_failed && !out.too_large && Install(build, &file);
  }
  BookBuildAbandon(build);
  if (build->saturated_counts)
    Print(DISPLAY_ALWAYS, "WARNING: %d moves were played more than %u times; their counts were capped\n",
          build->saturated_counts, COUNT_LIMIT);
  return built;
}

int BookupCompare(const BookSortRecord& a, const BookSortRecord& b) {
  // Compared, not subtracted: a 64-bit difference cut to int could lose its sign.
  return a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
}

FILE* BookSort(std::vector<BookSortRecord>* records, int run, std::string* name) {
  std::sort(records->begin(), records->end(),
            [](const BookSortRecord& a, const BookSortRecord& b) { return BookupCompare(a, b) < 0; });
  FILE* file = CreateUniqueFile("sort." + std::to_string(run), name);
  if (!file) {
    std::printf("ERROR.  unable to open sort output file\n");
    records->clear();
    return nullptr;
  }
  // Where an open file can be unlinked the name goes now, and clearing it tells RemoveRuns that
  // nothing is left to remove.
  if (std::remove(name->c_str()) == 0) name->clear();
  std::vector<unsigned char> bytes(records->size() * BOOK_SORT_RECORD_BYTES);
  for (std::size_t i = 0; i < records->size(); i++)
    BookSortRecordOut(&bytes[i * BOOK_SORT_RECORD_BYTES], (*records)[i]);
  records->clear();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0 ||
      std::fseek(file, 0, SEEK_SET) != 0) {
    Print(DISPLAY_ALWAYS, "ERROR!  write failed, disk probably full.\n");
    std::fclose(file);
    return nullptr;
  }
  return file;
}

void BookupOpenRuns(BookMerge* merge, BookBuild* build) {
  merge->runs = build->runs;
  for (int run = 1; run <= build->runs; run++) {
    merge->input_file[run] = build->run_files[run];
    RefillRun(merge, run);
  }
}

BookSortRecord BookupNextPosition(BookMerge* merge) {
  int best = 0;
  BookSortRecord candidate = {0, 0, 0};
  for (int run = 1; run <= merge->runs; run++) {
    if (merge->next[run] >= merge->data_read[run]) continue;
    const BookSortRecord record =
        BookSortRecordIn(merge->buffer[run] + merge->next[run] * BOOK_SORT_RECORD_BYTES);
    // The strict comparison keeps the lower run on equal keys; best 0 means that no run has
    // offered a record yet.
    if (!best || record.key < candidate.key) {
      best = run;
      candidate = record;
    }
  }
  if (!best) return {0, 0, 0};
  // candidate is a copy, so the refill may overwrite the buffer it came from.
  if (++merge->next[best] >= merge->data_read[best]) RefillRun(merge, best);
  return candidate;
}
