// Games at the console, typed on standard input: the engine's replies, its results and the game
// file it keeps.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/engine_process.h"
#include "tests/game_support.h"

namespace {

// The engine's move line at the console: "White(3): Qb7#".
constexpr const char* ENGINE_MOVE = R"((?:White|Black)\(\d+\): (\S+)\n)";

class ConsoleGame : public testing::Test {
 protected:
  void SetUp() override {
    EngineOptions options;
    options.directory = folder.path();
    engine = std::make_unique<EngineProcess>(options);
    engine->Send("easy\nsd 3\n");
  }
  // Sends the opponent's move and returns the engine's reply (empty when none came) once the
  // engine prompts for the next move, when the reply is in the game file too.
  std::string Reply(const std::string& move) {
    engine->Send(move + "\n");
    const std::string reply = AwaitMatch(*engine, ENGINE_MOVE, &seen);
    engine->WaitFor("): ", 20000, seen);
    return reply;
  }
  std::string GameFile() { return folder.Read("game.001"); }

  TemporaryFolder folder;
  std::unique_ptr<EngineProcess> engine;
  std::size_t seen = 0;
};

TEST_F(ConsoleGame, MovesTakeBacksAndSetUpKeepTheGameFile) {
  Board board;
  ASSERT_TRUE(board.Play("e4"));
  const std::string reply = Reply("e4");
  ASSERT_TRUE(board.Play(reply)) << reply;
  EXPECT_EQ(GameFile(), board.GameFile());

  // One full move back: the records stay until new moves overwrite them.
  const std::string before = GameFile();
  engine->Send("remove\n");
  ASSERT_TRUE(engine->WaitFor("White(1): ", 20000, seen));
  EXPECT_EQ(GameFile(), before);
  Board again;
  ASSERT_TRUE(again.Play("d4"));
  const std::string second = Reply("d4");
  ASSERT_TRUE(again.Play(second)) << second;
  EXPECT_EQ(GameFile(), again.GameFile());

  // A set-up with black to move starts the file anew with a skipped white move.
  const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 b - -";
  engine->Send("setboard " + fen + "\n");
  Board setup(fen);
  ASSERT_TRUE(setup.Play("Kd7"));
  const std::string third = Reply("Kd7");
  ASSERT_TRUE(setup.Play(third)) << third;
  EXPECT_EQ(GameFile(), setup.GameFile("pass"));
  EXPECT_EQ(engine->Wait(), 0);
}

TEST_F(ConsoleGame, PlaysToMate) {
  const std::string fen = "7k/8/8/8/8/8/2Q5/R5K1 w - -";
  engine->Send("setboard " + std::string(fen) + "\ngo\n");
  Board board(fen);
  std::string move = AwaitMatch(*engine, ENGINE_MOVE, &seen);
  for (int moves = 0; moves < 20 && !move.empty(); moves++) {
    ASSERT_TRUE(board.Play(move)) << move;
    const std::string reply = board.FirstLegalMove();
    if (reply.empty()) break;
    ASSERT_TRUE(board.Play(reply));
    move = Reply(reply);
  }
  ASSERT_TRUE(engine->WaitFor("1-0 {White mates}\n", 20000, seen)) << engine->output();
  EXPECT_TRUE(board.FirstLegalMove().empty());
  EXPECT_EQ(engine->Wait(), 0);
  EXPECT_EQ(GameFile(), board.GameFile());
}

TEST_F(ConsoleGame, MatedAndStalematedEngine) {
  struct Case {
    const char* fen;
    const char* move;
    const char* result;
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/3R2K1 w - -", "Rd8#", "1-0 {White mates}\n"},
      {"7k/8/6Q1/8/8/8/8/K7 w - -", "Kb1", "stalemate\n1/2-1/2 {stalemate}\n"},
  };
  for (const Case& c : cases) {
    engine->Send("setboard " + std::string(c.fen) + "\n" + c.move + "\n");
    EXPECT_TRUE(engine->WaitFor(c.result, 20000, seen)) << c.fen << "\n" << engine->output();
    seen = engine->output().size();
  }
  EXPECT_EQ(engine->Wait(), 0);
}

// The texts that tell the user of mates ahead and of the draws the engine claims.
TEST_F(ConsoleGame, AnnouncesMatesAheadAndClaimsDraws) {
  struct Case {
    const char* lines;
    const char* said;
  };
  // A fresh engine's last search value is 0: the insufficient-material claims need a value that
  // is no mate score.
  const Case cases[] = {
      {"setboard 4k3/8/8/8/8/8/3p4/4K3 w - -\nKxd2\n",
       "I claim a draw due to insufficient material.\n"},
      {"", "I claim a draw due to insufficient material after my move.\n"},
      {"setboard 7k/8/8/8/8/8/R7/1R4K1 w - -\nsd 5\ngo\n", "\nmate in 2 moves.\n\n"},
  };
  for (const Case& c : cases) {
    engine->Send(c.lines);
    EXPECT_TRUE(engine->WaitFor(c.said, 20000, seen)) << c.lines << "\n" << engine->output();
    seen = engine->output().find(c.said, seen) + 1;
  }
  EXPECT_EQ(engine->Wait(), 0);
}

}  // namespace
