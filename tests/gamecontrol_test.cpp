// Setting up positions, counting their move trees and playing moves through standard input.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine_folder.h"
#include "tests/missing.h"
#include "tests/perft_table.h"

namespace {

// Rows with more leaves than this are left out of the run.
constexpr unsigned long long kMaxNodes = 10000000;

struct PerftPosition {
  std::string fen;
  std::vector<std::pair<int, unsigned long long>> counts;  // depth, leaves
};

// GoogleTest finds this by argument-dependent lookup and names a failing parameter by its FEN.
void PrintTo(const PerftPosition& position, std::ostream* out) { *out << position.fen; }

// The table's rows up to kMaxNodes, grouped by position, in the table's order.
std::vector<PerftPosition> LoadPositions() {
  std::vector<PerftPosition> positions;
  for (const PerftRow& row : PerftRows(kMaxNodes)) {
    if (positions.empty() || positions.back().fen != row.fen) positions.push_back({row.fen, {}});
    positions.back().counts.emplace_back(row.depth, row.nodes);
  }
  // One placeholder keeps the suite alive so that it can report the missing table.
  if (positions.empty()) positions.push_back({"", {}});
  return positions;
}

std::vector<unsigned long long> Counts(const std::string& output) {
  std::vector<unsigned long long> counts;
  // The pattern covers the whole result line, with its two spaces and two decimals, so a change in
  // that format shows up as missing counts.
  const std::regex total("total moves=(\\d+)  time=\\d+\\.\\d\\d\n");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), total);
       it != std::sregex_iterator(); ++it)
    counts.push_back(std::stoull((*it)[1]));
  return counts;
}

bool Has(const std::string& output, const std::string& text) {
  return output.find(text) != std::string::npos;
}

using Engine = EngineFolder;

// Takes the engine folder from the fixture and adds one table position as the parameter.
class PerftThroughInput : public Engine, public testing::WithParamInterface<PerftPosition> {};

TEST_P(PerftThroughInput, CountsMatchTheTable) {
  const PerftPosition& position = GetParam();
  if (position.fen.empty()) PEER_OR_DATA_MISSING() << "no perft table at " << PerftTablePath();
  std::string input;
  std::vector<unsigned long long> expected;
  for (const auto& [depth, nodes] : position.counts) {
    input += "setboard " + position.fen + "\nperft " + std::to_string(depth) + "\n";
    expected.push_back(nodes);
  }
  const EngineRun run = Run(input);
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(Has(run.output, "Illegal position")) << position.fen;
  EXPECT_EQ(Counts(run.output), expected) << position.fen;
}

INSTANTIATE_TEST_SUITE_P(Table, PerftThroughInput, testing::ValuesIn(LoadPositions()),
                         [](const testing::TestParamInfo<PerftPosition>& info) {
                           // Test names may hold only letters, digits and underscores, which a FEN
                           // breaks, so the index is used.
                           return "position" + std::to_string(info.index);
                         });

TEST_F(Engine, PerftUsage) {
  const EngineRun run = Run("perft\nperft 0\nperft -2\nperft 11\nperft 1\n");
  EXPECT_TRUE(Has(run.output, "usage:  perft <depth>\n"));
  // Depths 0 and -2 each give this usage text; the prompt between the two shows that they were
  // answered one after the other.
  EXPECT_TRUE(Has(run.output, "usage:  perft <maxply>\nWhite(1): usage:  perft <maxply>\n"));
  EXPECT_TRUE(Has(run.output, "ERROR, perft depth is limited to 10\n"));
  // Only the last command counts anything: the 20 first moves of the start position.
  EXPECT_EQ(Counts(run.output), std::vector<unsigned long long>{20});
}

// White is mated by the queen on h4, so there is no move at depth 1, and depth 3 finds no leaves
// either.
TEST_F(Engine, CheckmatedSideHasNoLeaves) {
  const EngineRun run = Run(
      "setboard rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3\nperft 1\nperft 3\n");
  EXPECT_EQ(Counts(run.output), (std::vector<unsigned long long>{0, 0}));
}

TEST_F(Engine, BlackToMoveStartsWithAPass) {
  const EngineRun run =
      Run("setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\nperft 2\n");
  // Black has 20 replies to e4, and white's answers to them add up to 600, an average of 30.
  EXPECT_EQ(Counts(run.output), std::vector<unsigned long long>{600});
  EXPECT_TRUE(Has(run.output, "Black(1): "));
  // The pass fills white's half of move one, so black's first move becomes the second record.
  EXPECT_EQ(folder.Read("game.001"), "     pass\n");
}

// A line that is itself a FEN sets up the position without the setboard command.
TEST_F(Engine, FenShortcut) {
  const EngineRun run = Run("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -\nperft 3\n");
  EXPECT_EQ(Counts(run.output), std::vector<unsigned long long>{2812});
}

// The side to move could have taken the king: the side change is refused and the search that
// follows, on the position as it was, ends within its time.
TEST_F(Engine, SearchNeverRunsWhereTheKingCanBeTaken) {
  const EngineRun run = Run("setboard 4k3/8/8/8/8/8/8/4RK2 b - - 0 1\nwhite\nst 0.1\ngo\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Has(run.output, "ERROR side not on move is in check!\n")) << run.output;
  // The prompt still shows black at move one. The rook on e1 holds the e-file, so the king's only
  // legal moves are to d7, d8, f7 and f8.
  EXPECT_TRUE(std::regex_search(run.output, std::regex(R"(Black\(1\): K[df][78])"))) << run.output;
}

TEST_F(Engine, SetboardErrors) {
  // The first FEN lacks the side to move and gets the usage text; the second is complete but has
  // no kings.
  const EngineRun run = Run("setboard 8/8/8/8/8/8/8/8\nsetboard 8/8/8/8/8/8/8/8 w - -\nperft 1\n");
  EXPECT_TRUE(Has(run.output, "usage:  setboard <fen>\n"));
  // A refused FEN says why and leaves the start position.
  EXPECT_TRUE(Has(run.output, "illegal position, no white king\n"));
  EXPECT_TRUE(Has(run.output, "Illegal position, using normal initial chess position\n"));
  EXPECT_EQ(Counts(run.output), std::vector<unsigned long long>{20});
}

// In force mode every move is recorded and made, whichever side it is for.
TEST_F(Engine, MovesAreRecordedAndPlayed) {
  // The second Nf3 is black's turn and no black knight reaches f3, so it is reported and not
  // recorded. The 29 leaves are black's replies after the three accepted moves.
  const EngineRun run = Run("xboard\nforce\ne4\ne5\nNf3\nNf3\nperft 1\n");
  EXPECT_TRUE(Has(run.output, "Illegal move: Nf3\n"));
  EXPECT_EQ(folder.Read("game.001"), "       e4\n       e5\n      Nf3\n");
  EXPECT_EQ(Counts(run.output), std::vector<unsigned long long>{29});
  const std::string log = folder.Read("log.001");
  EXPECT_TRUE(Has(log, "e4\n")) << log;
}

}  // namespace
