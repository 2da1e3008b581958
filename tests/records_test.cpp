// Writing the position as FEN, and replaying take-backs from a set-up position.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine_process.h"

namespace {

// Runs the engine as a separate process in a temporary folder and searches its output, or the file
// it wrote, for the saved position. The saved text is itself a setboard command, so a saved file
// can be fed back as input.
class Savepos : public testing::Test {
 protected:
  // The input must end in a newline, since quit is appended directly. Force stops the engine from
  // answering, so the moves of both sides come from the input.
  EngineRun Run(const std::string& input) {
    EngineOptions options;
    options.directory = folder.path();
    return RunEngine(options, "xboard\nforce\n" + input + "quit\n");
  }
  TemporaryFolder folder;
};

TEST_F(Savepos, WritesTheRootAsFen) {
  const char* const cases[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "r3k2r/8/8/3pP3/8/8/8/R3K3 w Qk d6",
      "4k3/8/8/8/8/8/4P3/4K3 b - -",
  };
  for (const char* fen : cases) {
    const EngineRun run = Run("setboard " + std::string(fen) + "\nsavepos\n");
    EXPECT_NE(run.output.find("setboard " + std::string(fen) + "\nFEN save complete.\n"), std::string::npos)
        << run.output;
  }
  // The double step to e5 leaves no en-passant square, as no white pawn can capture on e6.
  const EngineRun run = Run("e4\ne5\nsavepos\n");
  EXPECT_NE(run.output.find("setboard rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -\n"),
            std::string::npos)
      << run.output;
}

TEST_F(Savepos, FileIsACommandFile) {
  Run("setboard 4k3/8/8/8/8/8/4P3/4K3 w - -\nsavepos pos.txt\n");
  // The closing exit line ends the command file when it is read back.
  EXPECT_EQ(folder.Read("pos.txt"), "setboard 4k3/8/8/8/8/8/4P3/4K3 w - -\nexit\n");
  const EngineRun refused = Run("savepos " + folder.File("missing/pos.txt") + "\n");
  EXPECT_NE(refused.output.find("unable to open " + folder.File("missing/pos.txt") + " for write.\n"),
            std::string::npos);
}

// Take-backs replay the game from its set-up position, not from the standard one.
TEST_F(Savepos, TakeBackReplaysFromTheSetUpPosition) {
  // Remove takes back both moves, so the pawn must be on e2 again with White to move.
  const EngineRun run = Run("setboard 4k3/8/8/8/8/8/4P3/4K3 w - -\ne4\nKd7\nremove\nsavepos\n");
  EXPECT_NE(run.output.find("setboard 4k3/8/8/8/8/8/4P3/4K3 w - -\nFEN save complete.\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("savepos command is not available"), std::string::npos);
}

}  // namespace
