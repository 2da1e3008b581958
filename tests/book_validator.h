// An independent reading of book files and of the games they are built from, for the book
// tests: the file is checked byte by byte, and the games are replayed with the engine's own
// notation reader to count what the book must hold.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CheckedRecord {
  std::uint32_t count;
  int status;
  float learn;
  long offset;  // where the record starts in the file
};

struct CheckedBook {
  std::string problem;  // empty when the file is sound
  std::uint32_t version = 0;
  std::size_t size = 0;
  int clusters = 0;
  std::map<std::uint64_t, CheckedRecord> records;
};

// Size, version word, every index entry (empty, or pointing at its cluster, the clusters back
// to back in slot order), keys ascending in each cluster and in their slot.
CheckedBook CheckBook(const std::string& path);

struct ExpectedMove {
  std::uint32_t count = 0;
  int status = 0;
};

// What a book built with maxply holds for these PGN texts: per key the games that played the
// move and the OR of their result bits and annotation marks.
std::map<std::uint64_t, ExpectedMove> CountBookMoves(const std::vector<std::string>& pgn_texts, int maxply);

std::string ReadWholeFile(const std::string& path);

struct PlannedRecord {
  std::uint64_t key;
  std::uint32_t word;  // status << 24 | count
  float learn;
};

// Writes a book file of these records (any order) the way the format lays them out.
void WriteBookFile(const std::string& path, std::vector<PlannedRecord> records);
