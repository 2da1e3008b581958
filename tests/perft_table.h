// The shared table of reference leaf counts: a header line, then fen, depth and leaves a row,
// separated by tabs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

struct PerftRow {
  std::string fen;
  int depth = 0;
  std::uint64_t nodes = 0;
};

void PrintTo(const PerftRow& row, std::ostream* out);

std::string PerftTablePath();

// The table's rows of at most `most` leaves, in its order; empty when the table is missing.
std::vector<PerftRow> PerftRows(std::uint64_t most = std::numeric_limits<std::uint64_t>::max());

// The same, or one row with an empty fen when the table is missing, so that a suite of one test
// a row still runs and reports the missing table.
std::vector<PerftRow> PerftParameters(std::uint64_t most = std::numeric_limits<std::uint64_t>::max());

// A test's name for a row: "row<index>_depth<depth>".
std::string PerftRowName(const testing::TestParamInfo<PerftRow>& info);
