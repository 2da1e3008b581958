/*
 * Loads the reference rows from the shared data folder and turns them into test parameters and
 * names, dropping rows above the caller's bound and supplying one blank row when none are left.
 */
#include "tests/perft_table.h"

#include <fstream>
#include <sstream>

void PrintTo(const PerftRow& row, std::ostream* out) { *out << row.fen << " depth " << row.depth; }

std::string PerftTablePath() { return std::string(BRENIK_SHARED_DIR) + "/data/perft.tsv"; }

std::vector<PerftRow> PerftRows(std::uint64_t most) {
  std::vector<PerftRow> rows;
  std::ifstream in(PerftTablePath());
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    PerftRow row;
    std::string depth, nodes;
    // A line with fewer than three fields, such as an empty one, is skipped. A number that does
    // not parse is not: std::stoi and std::stoull throw.
    if (!std::getline(fields, row.fen, '\t') || !std::getline(fields, depth, '\t') ||
        !std::getline(fields, nodes, '\t'))
      continue;
    row.depth = std::stoi(depth);
    row.nodes = std::stoull(nodes);
    if (row.nodes <= most) rows.push_back(row);
  }
  return rows;
}

std::vector<PerftRow> PerftParameters(std::uint64_t most) {
  std::vector<PerftRow> rows = PerftRows(most);
  // A bound below the count of each row ends here too, not only a missing table.
  if (rows.empty()) rows.push_back({});
  return rows;
}

std::string PerftRowName(const testing::TestParamInfo<PerftRow>& info) {
  return "row" + std::to_string(info.index) + "_depth" + std::to_string(info.param.depth);
}
