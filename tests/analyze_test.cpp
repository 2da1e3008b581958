// Analysis mode at the console and under the xboard protocol: moves added to the game, commands,
// steps back, lines the analysis ignores, and the ways out.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "tests/engine_folder.h"
#include "tests/game_support.h"

namespace {

constexpr const char* OPENING =
    "e4\ne5\nNf3\nNc6\nBc4\nBc5\nc3\nNf6\nd4\nexd4\ncxd4\nBb4+\nNc3\nNxe4\nO-O\nBxc3\nbxc3\nd5\n";

// An xboard thinking line (depth, score, time, nodes); the group is its text.
constexpr const char* THINKING = R"( *\d+ +-?\d+ +\d+ +\d+ +(\S.*))";

// Waits for the next thinking line after *seen; returns its text.
std::string NextThinkingLine(EngineProcess& engine, std::size_t* seen) {
  return AwaitMatch(engine, std::string("\n") + THINKING + "\n", seen, 60000);
}

using Analysis = EngineFolder;

TEST_F(Analysis, ConsoleSessionAddsMovesStepsBackAndLeaves) {
  const EngineRun run = Run(std::string("sd 2\nanalyze\nanalyze\n") + OPENING +
                            "back 3\ntimeleft 500\nxx\nsd 1\nexit\nhistory\n");
  const std::string& out = run.output;
  EXPECT_NE(out.find("Analyze Mode: type \"exit\" to terminate.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Black(1): e5\n"), std::string::npos) << out;
  EXPECT_NE(out.find("analyze.White(10): back 3\n"), std::string::npos) << out;
  // A step of three half-moves from white's tenth move leaves black to move at move 8; the
  // timeleft line is no input, so the prompt comes again.
  EXPECT_NE(out.find("analyze.Black(8): timeleft 500\nanalyze.Black(8): xx\nillegal move: xx\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("analyze.Black(8): sd 1\nsearch depth set to 1.\n"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "analyze complete.\n"), 1) << "a second analyze must not nest";
  EXPECT_NE(out.find("  7  Nc3         Nxe4      \n  8  O-O         ...\n"), std::string::npos) << out;
  EXPECT_EQ(run.status, 0);
}

TEST_F(Analysis, EndOfInputLeavesTheAnalysis) {
  const EngineRun run = Run("sd 2\nanalyze\ne4\n");
  EXPECT_NE(run.output.find("analyze complete.\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.status, 0);
}

// Piped input is read during the search as typed input is: the next line ends it, and so does the
// end of the input, at the console and under the protocol.
struct PipedCase {
  const char* name;
  const char* input;
  const char* game;  // the game file afterwards
};

class PipedAnalysis : public EngineFolder, public testing::WithParamInterface<PipedCase> {};

TEST_P(PipedAnalysis, EndsAtItsInput) {
  EngineProcess engine(Options());
  engine.Send(GetParam().input);
  EXPECT_EQ(engine.Wait(60000), 0) << "the analysis never ended\n" << engine.output();
  EXPECT_EQ(Count(engine.output(), "analyze complete.\n"), 1) << engine.output();
  EXPECT_EQ(folder.Read("game.001"), GetParam().game);
}

INSTANTIATE_TEST_SUITE_P(
    Analysis, PipedAnalysis,
    testing::Values(PipedCase{"MoveThenExit", "analyze\ne4\nexit\n", "       e4\n"},
                    PipedCase{"EndOfInput", "analyze\ne4\n", "       e4\n"},
                    PipedCase{"UnterminatedExit", "analyze\nexit", ""},
                    PipedCase{"EndOfInputUnderTheProtocol", "xboard\nanalyze\ne2e4\n", "       e4\n"}),
    [](const testing::TestParamInfo<PipedCase>& info) { return std::string(info.param.name); });

// Once the engine has taken a move, every thinking line it sends is about the new position:
// with black to move after 1. e4 each line starts "1. ...". The pings order the output: the
// first is answered just before the move is taken, the second by the search after it.
TEST_F(Analysis, NoThinkingLineOfTheOldPositionFollowsTheMove) {
  EngineProcess engine(Options());
  engine.Send("xboard\nprotover 2\npost\n");
  ASSERT_TRUE(engine.WaitFor("feature done=1\n"));
  std::size_t seen = engine.output().size();
  engine.Send("analyze\nping 1\ne2e4\nping 2\n");
  ASSERT_FALSE(AwaitMatch(engine, "pong 1\n", &seen, 60000).empty()) << engine.output();
  const std::size_t taken = seen;
  ASSERT_FALSE(AwaitMatch(engine, "pong 2\n", &seen, 60000).empty()) << engine.output();
  ASSERT_FALSE(NextThinkingLine(engine, &seen).empty()) << engine.output();
  engine.Send("exit\nquit\n");
  EXPECT_EQ(engine.Wait(), 0) << engine.errors();
  std::istringstream after(engine.output().substr(taken));
  const std::regex thinking(THINKING);
  std::smatch match;
  for (std::string line; std::getline(after, line);) {
    if (!std::regex_match(line, match, thinking)) continue;
    EXPECT_EQ(match[1].str().rfind("1. ... ", 0), 0u) << "a line of the old position: " << line;
  }
}

// The lines a GUI sends in its Analysis mode, over the protocol: moves in coordinates, the
// status request, take-backs, and exit. Every search shows its thinking lines.
TEST_F(Analysis, GuiSessionOverTheProtocol) {
  EngineProcess engine(Options());
  engine.Send("xboard\nprotover 2\npost\n");
  ASSERT_TRUE(engine.WaitFor("feature done=1\n"));
  std::size_t seen = engine.output().size();
  // Each step waits for the analysis of the new position to show before the next line goes.
  // A timeleft line passes; "b" steps back even during the search, where it could read as batch.
  for (const char* line : {"analyze\n", "e2e4\n", "c7c5\n", "undo\n", "e7e5\n", "timeleft 100\nb\n"}) {
    engine.Send(line);
    ASSERT_FALSE(NextThinkingLine(engine, &seen).empty()) << "no thinking line after " << line << engine.output();
  }
  engine.Send(".\n");
  ASSERT_FALSE(AwaitMatch(engine, R"((stat01: \d+ \d+ \d+ \d+ \d+)\n)", &seen, 20000).empty()) << engine.output();
  engine.Send("exit\n");
  ASSERT_TRUE(engine.WaitFor("analyze complete.\n", 20000, seen)) << engine.output();
  engine.Send("force\nsavepos\nquit\n");
  EXPECT_EQ(engine.Wait(), 0) << engine.errors();
  EXPECT_NE(engine.output().find("setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -\n", seen),
            std::string::npos)
      << engine.output();
  EXPECT_EQ(engine.output().find("llegal"), std::string::npos) << engine.output();
  EXPECT_EQ(engine.output().find("rror"), std::string::npos) << engine.output();
  EXPECT_EQ(engine.output().find("usage:"), std::string::npos) << engine.output();
  EXPECT_EQ(folder.Read("game.001"), "       e4\n       e5\n");
}

}  // namespace
