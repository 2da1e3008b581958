// Turning book moves into a book file: the sort buffer and its runs ("sort.N." and an ending
// of this program's own), the k-way merge that folds equal keys, the filters, and the index,
// clusters and version word of the output.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "book/bookfile.h"

constexpr int BOOK_SORT_RUN_RECORDS = 4000000;  // records held in memory before a run is written
constexpr int BOOK_MAX_RUNS = 99;
constexpr int BOOK_MERGE_RECORDS = 1000;        // records buffered per run while merging

// Records per run; tests lower it to make a build need several runs.
extern int book_sort_records;

struct BookBuild {
  const char* output;     // file to write, in the current directory
  FILE** open_output;     // a handle that may hold the output open, closed before the new
                          // file takes its place (null none)
  bool main_book;         // play counts (book.bin) or percentages (a selection book)
  int minplay;
  double win_lose_ratio;  // wins / losses a move needs, 0 none
  std::vector<BookSortRecord> records;
  int runs;
  FILE* run_files[BOOK_MAX_RUNS + 1];  // open, and already unlinked where the system allows
  std::string run_names[BOOK_MAX_RUNS + 1];  // those still to be removed at the end
  bool failed;            // a run could not be written: the build ends with no book
  // Counters of the closing statistics.
  int moves_parsed;
  int ignored_minplay;
  int ignored_win_lose;
  int unique_positions;
  int longest_cluster;
  int saturated_counts;
};

void BookBuildStart(BookBuild* build, const char* output, int minplay, double win_lose_ratio);
// One move of a game: its key, its marks and result bits, and BOOK_WHITE_MOVED | percent.
void BookBuildAdd(BookBuild* build, uint64 key, int status, int mover_percent);
// Writes the last run, merges the runs into a temporary file beside the output and renames it
// over the output. Returns false, leaving any old output untouched, when nothing was built.
// Every run file is removed in any case.
bool BookBuildFinish(BookBuild* build, uint32 version);
// Removes the run files without building (an interrupted build).
void BookBuildAbandon(BookBuild* build);

// -1, 0 or 1 by the unsigned keys.
int BookupCompare(const BookSortRecord& a, const BookSortRecord& b);
// Sorts the records and writes them to a new run file "sort.<run>." and an ending no other
// program shares, unlinked at once where the system allows so that no run outlives the build
// (*name keeps the name otherwise); the open file, rewound, or null when that failed.
FILE* BookSort(std::vector<BookSortRecord>* records, int run, std::string* name);

// The runs, merged: each call hands out the record with the smallest key, equal keys from the
// lowest run first.
struct BookMerge {
  int runs;
  FILE* input_file[BOOK_MAX_RUNS + 1];
  unsigned char buffer[BOOK_MAX_RUNS + 1][BOOK_MERGE_RECORDS * BOOK_SORT_RECORD_BYTES];
  int data_read[BOOK_MAX_RUNS + 1];
  int next[BOOK_MAX_RUNS + 1];
};
// Starts the merge of the build's runs.
void BookupOpenRuns(BookMerge* merge, BookBuild* build);
// The next record; key 0 once every run is exhausted.
BookSortRecord BookupNextPosition(BookMerge* merge);
