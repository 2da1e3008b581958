// The Windows build run as a Linux GUI runs it under wine: standard input and output are Unix
// pipes. The build-win tests run these with BRENIK_TEST_ENGINE naming brenik.exe.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/engine_process.h"

namespace {

constexpr int REPLY_MS = 30000;
constexpr int SEARCH_REPEATS = 20;
// A search limited to a minute: only the move-now request ends it in time.
constexpr const char* LONG_SEARCH = "st 60\n";
constexpr const char* MIDDLEGAME =
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

class WindowsEngine : public testing::Test {
 protected:
  void SetUp() override {
    const char* engine = std::getenv("BRENIK_TEST_ENGINE");
    if (!engine || !*engine) GTEST_SKIP() << "no Windows engine named (the build-win tests run this)";
    options_.directory = folder_.path();
  }

  // Starts the engine in xboard mode and waits for its feature list.
  void StartXboard(EngineProcess& engine) {
    engine.Send("xboard\nprotover 2\n");
    ASSERT_TRUE(engine.WaitFor("feature done=1\n", REPLY_MS)) << engine.output();
  }

  TemporaryFolder folder_;
  EngineOptions options_;
};

TEST_F(WindowsEngine, StartUpDetectsTheNodes) {
  const EngineRun run = RunEngine(options_, "quit\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("\nInitializing multiple threads.\n"), std::string::npos) << run.output;
  const bool smp = run.output.find("System is SMP, not NUMA.\n") != std::string::npos;
  const bool numa = run.output.find(" nodes reported by Windows\n") != std::string::npos;
  EXPECT_TRUE(smp || numa) << run.output;
  EXPECT_EQ(run.output.find('\r'), std::string::npos) << "standard output translates newlines";
}

TEST_F(WindowsEngine, FourThreadSearchesNeverHang) {
  EngineProcess engine(options_);
  StartXboard(engine);
  engine.Send("mt 4\nsd 9\n");
  for (int i = 0; i < SEARCH_REPEATS; i++) {
    const std::size_t from = engine.output().size();
    engine.Send(std::string("new\nforce\nsetboard ") + MIDDLEGAME + "\ngo\n");
    ASSERT_TRUE(engine.WaitFor("move ", REPLY_MS, from))
        << "search " << i << " gave no move:\n" << engine.output().substr(from);
  }
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0) << engine.errors();
}

TEST_F(WindowsEngine, InputDuringASearchIsAnswered) {
  EngineProcess engine(options_);
  StartXboard(engine);
  engine.Send(std::string("post\n") + LONG_SEARCH + "setboard " + MIDDLEGAME + "\n");
  const std::size_t from = engine.output().size();
  engine.Send("go\n");
  // The first post line shows that the search runs.
  ASSERT_TRUE(engine.WaitFor("\n", REPLY_MS, from)) << engine.output().substr(from);
  engine.Send("ping 7\n?\n");
  ASSERT_TRUE(engine.WaitFor("move ", REPLY_MS, from)) << engine.output().substr(from);
  const std::size_t move = engine.output().find("move ", from);
  ASSERT_TRUE(engine.WaitFor("pong 7\n", REPLY_MS, move)) << engine.output().substr(from);
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0) << engine.errors();
}

// The same file is told by its file id: a command file that runs itself, or the log being
// written, is refused.
TEST_F(WindowsEngine, FilesThatWouldFeedThemselvesAreRefused) {
  folder_.Write("c2", "input c2");
  folder_.Write(
      "t.tst",
      "title self\nsd 1\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - -\nsolution Ra8\ntest t.tst\n");
  const EngineRun run =
      RunEngine(options_, "input c2\ninput log.001\ntest t.tst\nnull 5 5\nquit\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  for (const char* message :
       {"ERROR.  c2 is being read already\n", "ERROR.  log.001 is being written by this program\n",
        "ERROR.  t.tst is being read already\n", "null move:  R = 5 + depth / 5\n"})
    EXPECT_NE(run.output.find(message), std::string::npos) << message << run.output;
}

}  // namespace
