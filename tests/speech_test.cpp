// Speech at the console: the engine starts ./speak with the word as its one argument and goes
// on playing without waiting for it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/engine_process.h"
#include "tests/game_support.h"

namespace {

constexpr const char* ENGINE_MOVE = R"(Black\(\d+\): (\S+)\n)";

class Speech : public testing::Test {
 protected:
  void Speaker(const std::string& script) {
    folder.Write("speak", "#!/bin/sh\n" + script);
    chmod(folder.File("speak").c_str(), 0755);
  }
  // Plays 1. e4 with speech on; returns the engine's reply.
  std::string PlayOneMove() {
    EngineOptions options;
    options.directory = folder.path();
    engine = std::make_unique<EngineProcess>(options);
    engine->Send("easy\nsd 2\nspeech on\ne4\n");
    return AwaitMatch(*engine, ENGINE_MOVE, &seen);
  }
  TemporaryFolder folder;
  std::unique_ptr<EngineProcess> engine;
  std::size_t seen = 0;
};

TEST_F(Speech, SpeaksTheMoveAsOneArgumentWithoutWaiting) {
  // The speaker holds on until the test lets it go (or a minute has passed): the game must go
  // on meanwhile.
  Speaker("echo \"$#:$1\" >> spoken\ni=0\nwhile [ ! -e done ] && [ $i -lt 1200 ]; do sleep 0.05; "
          "i=$((i+1)); done\n");
  const std::string reply = PlayOneMove();
  ASSERT_FALSE(reply.empty()) << engine->output();
  EXPECT_TRUE(engine->WaitFor("White(2): ", 30000, seen)) << engine->output();
  EXPECT_TRUE(folder.AwaitText("spoken", "\n"));
  folder.Write("done", "");
  EXPECT_EQ(engine->Wait(), 0);
  EXPECT_EQ(folder.Read("spoken"), "1:" + reply + "\n");
}

TEST_F(Speech, AMissingSpeakerIsReportedAndPlayGoesOn) {
  ASSERT_FALSE(PlayOneMove().empty()) << engine->output();
  EXPECT_EQ(engine->Wait(), 0);
  EXPECT_NE(engine->errors().find("main() system() error: "), std::string::npos)
      << engine->errors();
}

TEST_F(Speech, AFailingSpeakerIsReported) {
  Speaker("exit 3\n");
  const std::string reply = PlayOneMove();
  ASSERT_FALSE(reply.empty()) << engine->output();
  // The failure shows once a later word is spoken after the speaker has ended: the game goes on
  // until it does.
  constexpr const char* REPORT = "main() system() error: ./speak failed";
  Board board;
  ASSERT_TRUE(board.Play("e4") && board.Play(reply));
  for (int move = 2; move <= 10 && engine->errors().find(REPORT) == std::string::npos; move++) {
    const std::string next = board.FirstLegalMove();
    ASSERT_TRUE(board.Play(next));
    engine->Send(next + "\n");
    const std::string answer = AwaitMatch(*engine, ENGINE_MOVE, &seen);
    if (answer.empty() || !board.Play(answer)) break;
  }
  EXPECT_EQ(engine->Wait(), 0);
  EXPECT_NE(engine->errors().find(REPORT), std::string::npos) << engine->errors();
}

}  // namespace
