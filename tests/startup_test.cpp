// Start-up as the user meets it: the texts, the argument and start-up file passes, the log
// and game file numbering, and how the program ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/engine_folder.h"

namespace {

// Where `text` first occurs in `output`, failing the test when it is missing.
std::size_t Position(const std::string& output, const std::string& text) {
  const std::size_t at = output.find(text);
  EXPECT_NE(at, std::string::npos) << "missing \"" << text << "\" in:\n" << output;
  return at;
}

bool Has(const std::string& output, const std::string& text) {
  return output.find(text) != std::string::npos;
}

using StartUp = EngineFolder;

TEST_F(StartUp, PlainStartShowsBookMessagesBannerAndProcessors) {
  const EngineRun run = Run("");
  EXPECT_EQ(run.status, 0);
#if BRENIK_EPD
  const std::string kit_banner = "EPD Kit revision date: 1996.04.21\n";
#else
  const std::string kit_banner;
#endif
  const std::string expected =
      kit_banner + "unable to open book file [./book.bin].\n"
      "book is disabled\n"
      "unable to open book file [./books.bin].\n"
      "\nBrenik v25.6\n\n"
      "machine has " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " processors\n\n";
  EXPECT_EQ(run.output.substr(0, expected.size()), expected);
  EXPECT_FALSE(Has(run.output, "feature done=0"));
  EXPECT_TRUE(folder.Exists("log.001"));
  EXPECT_TRUE(folder.Exists("game.001"));
  // A thread count set before the banner is named in it; one thread is the plain banner.
  EXPECT_TRUE(Has(Run("", {"mt=2"}).output, "\nBrenik v25.6 (2 threads)\n\nmachine has "));
  EXPECT_TRUE(Has(Run("", {"mt=1"}).output, "\nBrenik v25.6\n\nmachine has "));
}

TEST_F(StartUp, XboardAnnouncedFirst) {
  EXPECT_EQ(Run("", {"xboard"}).output.rfind("feature done=0\n", 0), 0u);
  EngineOptions options = Options();
  options.environment = {{"BRENIK_XBOARD", "1"}};
  EXPECT_EQ(RunEngine(options, "").output.rfind("feature done=0\n", 0), 0u);
  // Only the first argument announces it.
  EXPECT_FALSE(Has(Run("", {"sd=3", "xboard"}).output, "feature done=0"));
}

// A GUI told to wait hears "done=1" only at the end of the feature list, however late its
// protover comes: an earlier one would end its wait before the features arrive.
TEST_F(StartUp, AnAnnouncedGuiHearsDoneOnlyAfterTheFeatures) {
  EXPECT_FALSE(Has(Run("new\nforce\ne4\n", {"xboard"}).output, "feature done=1"));
  const std::string output = Run("new\nprotover 2\nquit\n", {"xboard"}).output;
  const std::size_t done = output.find("feature done=1\n");
  ASSERT_NE(done, std::string::npos) << output;
  EXPECT_LT(output.find("feature variants="), done) << output;
  EXPECT_EQ(output.find("feature done=1", done + 1), std::string::npos) << output;
  // Without the announcement the main loop still tells a GUI that never asks.
  EXPECT_TRUE(Has(Run("xboard\nforce\ne4\n", {}).output, "feature done=1\n"));
}

TEST_F(StartUp, ArgumentPasses) {
  std::filesystem::create_directory(folder.File("logs"));
  const EngineRun run = Run("", {"logpath=logs", "log=5", "c", "frobnicate", std::string(300, 'x')});
  const std::string& out = run.output;
  // logpath and log run before the log is opened; logpath does not run again.
  EXPECT_TRUE(folder.Exists("logs/log.005"));
  EXPECT_TRUE(folder.Exists("logs/game.005"));
  EXPECT_FALSE(folder.Exists("log.001"));
  EXPECT_FALSE(Has(out, "(info) command line option \"logpath=logs\""));
  // log runs in both passes: before the book is opened and after.
  const std::size_t book = Position(out, "unable to open book file");
  EXPECT_GT(Position(out, "(info) command line option \"log=5\"\n"), book);
  EXPECT_FALSE(Has(out, "\"c\""));
  EXPECT_TRUE(Has(out, "ERROR \"frobnicate\" is unknown command-line option\n"));
  EXPECT_TRUE(Has(out, "ERROR ignoring token " + std::string(300, 'x') + ", 255 character max\n"));
  EXPECT_EQ(run.status, 0);
}

TEST_F(StartUp, LogOffArgumentDeletesTheNewPairOnly) {
  folder.Write("log.001", std::string(5000, 'a'));
  folder.Write("game.001", "");
  // Before the pair is open log=off deletes nothing; afterwards it deletes the pair it opened.
  EXPECT_EQ(Run("", {"log=off"}).status, 0);
  EXPECT_EQ(folder.Read("log.001"), std::string(5000, 'a'));
  EXPECT_TRUE(folder.Exists("game.001"));
  EXPECT_FALSE(folder.Exists("log.002"));
  EXPECT_FALSE(folder.Exists("game.002"));
}

TEST_F(StartUp, StartupFilePathLinesFirstAndExitEndsSecondPass) {
  folder.Write(".brenikrc", "hash=64M\nbookpath=books\nfrobnicate\nexit\nmt=4\n");
  const EngineRun run = Run("");
  const std::size_t book = Position(run.output, "unable to open book file [books/book.bin].\n");
  EXPECT_GT(Position(run.output, "hash table memory = 64M bytes (4M entries).\n"), book);
  EXPECT_GT(Position(run.output, "ERROR \"frobnicate\" is unknown rc-file option\n"), book);
  EXPECT_FALSE(Has(run.output, "max threads set to 4"));
  EXPECT_EQ(run.status, 0);
}

TEST_F(StartUp, StartupFileFromHomeWhenNoneHere) {
  std::filesystem::create_directory(folder.File("home"));
  folder.Write("home/.brenikrc", "bookpath=elsewhere\n");
  EngineOptions options = Options();
  options.environment = {{"HOME", folder.File("home")}};
  EXPECT_TRUE(Has(RunEngine(options, "").output, "[elsewhere/book.bin]"));
  // One in the current directory wins.
  folder.Write(".brenikrc", "bookpath=here\n");
  EXPECT_TRUE(Has(RunEngine(options, "").output, "[here/book.bin]"));
}

TEST_F(StartUp, StartupFileWithoutFinalNewline) {
  folder.Write(".brenikrc", "bookpath=last");
  const EngineRun run = Run("perft 1\n");
  EXPECT_TRUE(Has(run.output, "[last/book.bin]"));
  EXPECT_TRUE(Has(run.output, "total moves=20 "));
}

// A command file run from the start-up file hands the reading back to it, and one that runs
// itself is refused rather than keeping the program from starting.
TEST_F(StartUp, StartupFileGoesOnAfterTheCommandFilesItRuns) {
  folder.Write(".brenikrc", "input inner\nnull 4 4\ninput self\nnull 5 5\n");
  folder.Write("inner", "null 3 3\n");
  folder.Write("self", "input self");
  const EngineRun run = Run("perft 1\n");
  EXPECT_EQ(run.status, 0);
  const std::size_t inner = Position(run.output, "null move:  R = 3 + depth / 3\n");
  EXPECT_GT(Position(run.output, "null move:  R = 4 + depth / 4\n"), inner);
  EXPECT_GT(Position(run.output, "ERROR.  self is being read already\n"), inner);
  EXPECT_GT(Position(run.output, "total moves=20"),
            Position(run.output, "null move:  R = 5 + depth / 5\n"));
}

TEST_F(StartUp, DefaultPersonalityIsLoaded) {
  folder.Write("brenik.cpf", "personality 3 4 -> a comment\nexit\nnull 5 5\n");
  const std::string out = Run("null\n").output;
  EXPECT_TRUE(Has(out, "using default personality file \"brenik.cpf\"\n"
                       "Loading personality file brenik.cpf\n")) << out;
  // Its exit ends the personality file, not the input that follows.
  EXPECT_TRUE(Has(out, "null move:  R = 3 + depth / 4\n")) << out;
  EXPECT_FALSE(Has(out, "depth / 5")) << out;
}

struct LogCase {
  const char* name;
  long second_log_size;
  const char* expected;  // the pair the new run writes
};

void PrintTo(const LogCase& c, std::ostream* out) { *out << c.name; }

class LogNumbering : public StartUp, public testing::WithParamInterface<LogCase> {};

TEST_P(LogNumbering, ShortPreviousLogIsReused) {
  folder.Write("log.001", std::string(5000, 'a'));
  folder.Write("log.002", std::string(GetParam().second_log_size, 'b'));
  Run("perft 1\n");
  const std::string id = GetParam().expected;
  EXPECT_TRUE(folder.Exists("game." + id));
  EXPECT_EQ(folder.Read("log.001"), std::string(5000, 'a'));
  // With the default clocks the log receives every line, the banner included.
  const std::string log = folder.Read("log." + id);
  EXPECT_EQ(log.rfind("\nBrenik v25.6\n", 0), 0u) << log;
  const std::string last = "White(1): perft 1\n";
  EXPECT_EQ(log.substr(log.size() - std::min(log.size(), last.size())), last) << log;
  EXPECT_EQ(folder.Exists("log.003"), id == "003");
}

INSTANTIATE_TEST_SUITE_P(Cases, LogNumbering,
                         testing::Values(LogCase{"short", 100, "002"},
                                         LogCase{"just_short", 1999, "002"},
                                         LogCase{"long", 2000, "003"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A finished game is never emptied: a short log whose game file holds a record, and a game file
// left without its log, both keep their pair.
TEST_F(StartUp, PairWithAGameIsNeverReused) {
  for (const bool with_log : {true, false}) {
    TemporaryFolder here;
    if (with_log) here.Write("log.001", std::string(1725, 'a'));
    here.Write("game.001", "       e4\n");
    EngineOptions options;
    options.directory = here.path();
    RunEngine(options, "perft 1\n");
    EXPECT_EQ(here.Read("game.001"), "       e4\n") << with_log;
    EXPECT_TRUE(here.Exists("log.002")) << with_log;
    EXPECT_TRUE(here.Exists("game.002")) << with_log;
  }
}

TEST_F(StartUp, RunningCopyKeepsItsLogPair) {
  EngineProcess first(Options());
  first.Send("perft 1\n");
  ASSERT_TRUE(first.WaitFor("total moves=20"));
  // log.001 is short and would be reused, but the first copy still writes it.
  const EngineRun second = Run("perft 2\n");
  EXPECT_TRUE(Has(second.output, "total moves=400"));
  EXPECT_TRUE(folder.Exists("log.002"));
  EXPECT_TRUE(folder.Exists("game.002"));
  first.Send("sd 1\ne4\n");
  EXPECT_EQ(first.Wait(), 0);
  const std::string first_log = folder.Read("log.001");
  EXPECT_NE(first_log.find("perft 1"), std::string::npos) << first_log;
  EXPECT_NE(first_log.find("e4"), std::string::npos) << first_log;
  EXPECT_EQ(first_log.find("perft 2"), std::string::npos) << first_log;
  EXPECT_EQ(folder.Read("game.001").rfind("       e4\n", 0), 0u);
  // Both have ended: the next copy takes over the short log.002.
  Run("");
  EXPECT_FALSE(folder.Exists("log.003"));
}

TEST_F(StartUp, UnopenableGameFileEnds) {
  EngineOptions options = Options();
  options.environment = {{"BRENIK_LOG_PATH", folder.File("missing")}};
  const EngineRun run = RunEngine(options, "perft 1\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.output, "ERROR, unable to open game history file, exiting\n"));
  EXPECT_FALSE(Has(run.output, "total moves"));
}

TEST_F(StartUp, OverlongPathSettingIsRefused) {
  EngineOptions options = Options();
  options.environment = {{"BRENIK_BOOK_PATH", std::string(200, 'p')}};
  const EngineRun run = RunEngine(options, "");
  EXPECT_TRUE(Has(run.output, "ERROR, BRENIK_BOOK_PATH is longer than 127 characters and is ignored\n"));
  EXPECT_TRUE(Has(run.output, "[./book.bin]"));
}

TEST_F(StartUp, UnreadableStartupFileIsSkipped) {
  std::filesystem::create_directory(folder.File(".brenikrc"));
  const EngineRun run = Run("perft 1\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Has(run.output, "ERROR.  the start-up file is a directory\n")) << run.output;
  EXPECT_TRUE(Has(run.output, "total moves=20")) << run.output;
}

TEST_F(StartUp, EndOfInputAndQuitEndCleanly) {
  for (const char* input : {"", "perft 1", "quit\nperft 1\n", "end\nperft 1\n"}) {
    const EngineRun run = Run(input);
    EXPECT_EQ(run.status, 0) << input;
    EXPECT_EQ(Has(run.output, "total moves=20"), std::string(input) == "perft 1") << input;
  }
}

}  // namespace
