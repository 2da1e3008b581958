// Speech at the console: the engine starts ./speak with the word as its one argument and goes
// on playing without waiting for it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/engine_process.h"
#include "tests/game_support.h"

namespace {

constexpr const char* ENGINE_MOVE = R"(Black\(1\): (\S+)\n)";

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
  // A speaker that takes its time must not hold up the game.
  Speaker("echo \"$#:$1\" >> spoken\nsleep 3\n");
  const std::string reply = PlayOneMove();
  ASSERT_FALSE(reply.empty()) << engine->output();
  EXPECT_TRUE(engine->WaitFor("White(2): ", 2000, seen));
  EXPECT_EQ(engine->Wait(), 0);
  for (int i = 0; i < 100 && folder.Read("spoken").empty(); i++) usleep(20000);
  EXPECT_EQ(folder.Read("spoken"), "1:" + reply + "\n");
}

TEST_F(Speech, AMissingSpeakerIsReportedAndPlayGoesOn) {
  ASSERT_FALSE(PlayOneMove().empty()) << engine->output();
  EXPECT_EQ(engine->Wait(), 0);
  EXPECT_NE(engine->errors().find("main() system() error: "), std::string::npos)
      << engine->errors();
}

TEST_F(Speech, AFailingSpeakerIsReported) {
  Speaker("echo done >> spoken\nexit 3\n");
  ASSERT_FALSE(PlayOneMove().empty()) << engine->output();
  // The failure shows once the next word is spoken, if the speaker has ended by then.
  for (int i = 0; i < 100 && folder.Read("spoken").empty(); i++) usleep(20000);
  usleep(200000);
  engine->Send("d4\n");
  engine->WaitFor("Black(2): ", 20000, seen);
  EXPECT_EQ(engine->Wait(), 0);
  EXPECT_NE(engine->errors().find("main() system() error: ./speak failed"), std::string::npos)
      << engine->errors();
}

}  // namespace
