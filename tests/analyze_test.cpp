// Analysis mode at the console and under the xboard protocol: moves added to the game, commands,
// steps back, lines the analysis ignores, and the ways out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "tests/engine_process.h"
#include "tests/game_support.h"

namespace {

constexpr const char* OPENING =
    "e4\ne5\nNf3\nNc6\nBc4\nBc5\nc3\nNf6\nd4\nexd4\ncxd4\nBb4+\nNc3\nNxe4\nO-O\nBxc3\nbxc3\nd5\n";

class Analysis : public testing::Test {
 protected:
  EngineRun Run(const std::string& input) {
    EngineOptions options;
    options.directory = folder.path();
    return RunEngine(options, input);
  }
  TemporaryFolder folder;
};

TEST_F(Analysis, ConsoleSessionAddsMovesStepsBackAndLeaves) {
  const EngineRun run = Run(std::string("sd 2\nanalyze\n") + OPENING +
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
  EXPECT_NE(out.find("analyze complete.\n"), std::string::npos);
  EXPECT_NE(out.find("  7  Nc3         Nxe4      \n  8  O-O         ...\n"), std::string::npos) << out;
  EXPECT_EQ(run.status, 0);
}

TEST_F(Analysis, EndOfInputLeavesTheAnalysis) {
  const EngineRun run = Run("sd 2\nanalyze\ne4\n");
  EXPECT_NE(run.output.find("analyze complete.\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.status, 0);
}

// The lines a GUI sends in its Analysis mode, over the protocol: moves in coordinates, the
// status request, take-backs, and exit. Every search shows its thinking lines.
TEST_F(Analysis, GuiSessionOverTheProtocol) {
  EngineOptions options;
  options.directory = folder.path();
  EngineProcess engine(options);
  engine.Send("xboard\nprotover 2\npost\n");
  ASSERT_TRUE(engine.WaitFor("feature done=1\n"));
  std::size_t seen = engine.output().size();
  // Each step waits for the analysis of the new position to show before the next line goes.
  // A timeleft line passes; "b" steps back even during the search, where it could read as batch.
  for (const char* line : {"analyze\n", "e2e4\n", "c7c5\n", "undo\n", "e7e5\n", "timeleft 100\nb\n"}) {
    engine.Send(line);
    const std::string after = AwaitMatch(engine, R"(\n( *\d+ +-?\d+ +\d+ +\d+ +\S.*)\n)", &seen, 20000);
    ASSERT_FALSE(after.empty()) << "no thinking line after " << line << engine.output();
  }
  engine.Send(".\n");
  ASSERT_FALSE(AwaitMatch(engine, R"((stat01: \d+ \d+ \d+ \d+ \d+)\n)", &seen, 20000).empty()) << engine.output();
  engine.Send("exit\n");
  ASSERT_TRUE(engine.WaitFor("analyze complete.\n", 20000, seen)) << engine.output();
  engine.Send("force\nsavepos\nquit\n");
  EXPECT_EQ(engine.Wait(), 0);
  EXPECT_NE(engine.output().find("setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -\n", seen),
            std::string::npos)
      << engine.output();
  EXPECT_EQ(engine.output().find("llegal"), std::string::npos) << engine.output();
  EXPECT_EQ(engine.output().find("rror"), std::string::npos) << engine.output();
  EXPECT_EQ(engine.output().find("usage:"), std::string::npos) << engine.output();
  EXPECT_EQ(folder.Read("game.001"), "       e4\n       e5\n");
}

// The real GUI in its Analyze File mode, headless: it loads a game, enters Analysis mode, sends
// the game's moves one by one while the engine analyses, and leaves with exit at the end. Its
// debug log must show the engine's analysis of the positions and no protocol complaint.
TEST(AnalysisUnderXboard, AnalyzesTheMovesOfALoadedGame) {
  const std::string xvfb = FindProgram("xvfb-run"), xboard = FindProgram("xboard");
  if (xvfb.empty() || xboard.empty()) GTEST_SKIP() << "xboard and xvfb-run are needed for the GUI session";
  TemporaryFolder folder;
  folder.Write("game.pgn",
               "[Event \"?\"]\n[Site \"?\"]\n[Date \"2024.01.01\"]\n[Round \"?\"]\n[White \"a\"]\n"
               "[Black \"b\"]\n[Result \"*\"]\n\n1. e4 c5 2. Nf3 d6 *\n");
  const std::string dir = folder.path();
  // The GUI stays in its idle mode after the game: it is stopped once the engine has left.
  const std::string gui = xboard + " -fcp '" BRENIK_BINARY " xboard' -fd " + dir + " -lgf " + dir +
                          "/game.pgn -initialMode AnalyzeFile -td 1 -noGUI -debug -nameOfDebugFile " + dir +
                          "/xboard.debug";
  folder.Write("session.sh", gui + " & gui=$!\ni=0\nwhile [ $i -lt 200 ] && ! grep -qa 'analyze complete' " + dir +
                                "/xboard.debug 2>/dev/null; do sleep 0.1; i=$((i+1)); done\nkill $gui\nwait $gui\n");
  const std::string command = "cd " + dir + " && HOME=" + dir + " timeout 60 " + xvfb + " -a sh " + dir +
                              "/session.sh > " + dir + "/xboard.out 2>&1";
  std::system(command.c_str());
  const std::string log = folder.Read("xboard.debug");
  ASSERT_NE(log.find(">first : analyze\n"), std::string::npos) << log << folder.Read("xboard.out");
  const std::size_t analyze = log.find(">first : analyze\n");
  for (const char* move : {">first : c5\n", ">first : Nf3\n", ">first : d6\n"})
    EXPECT_NE(log.find(move, analyze), std::string::npos) << move << "\n" << log;
  EXPECT_NE(log.find(">first : exit\n", analyze), std::string::npos) << log;
  EXPECT_NE(log.find("<first : analyze complete.\n", analyze), std::string::npos) << log;
  // The engine's thinking lines, for the positions of the game.
  const std::regex thinking(R"(<first : +\d+ +-?\d+ +\d+ +\d+ +\S)");
  std::istringstream lines(log.substr(analyze));
  int analysis_lines = 0;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, thinking)) analysis_lines++;
    if (line.find("<first : ") == std::string::npos) continue;
    EXPECT_EQ(line.find("llegal"), std::string::npos) << line;
    EXPECT_EQ(line.find("rror"), std::string::npos) << line;
  }
  EXPECT_GE(analysis_lines, 4) << log;
}

}  // namespace
