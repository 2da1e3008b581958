// Command files, position files, the log pair and the directory commands, as the user meets
// them: through the program, or through the interpreter where a setting is checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/print.h"
#include "shell/init.h"
#include "tests/command_runner.h"
#include "tests/engine_process.h"
#include "tests/support.h"

namespace {

class CommandFiles : public testing::Test {
 protected:
  EngineRun Run(const std::string& input) {
    EngineOptions options;
    options.directory = folder.path();
    const EngineRun run = RunEngine(options, input);
    EXPECT_EQ(run.status, 0) << run.output;
    return run;
  }
  static bool Has(const std::string& output, const std::string& text) {
    return output.find(text) != std::string::npos;
  }
  TemporaryFolder folder;
};

TEST_F(CommandFiles, InputFilesNestAndExitReturnsToTheCaller) {
  folder.Write("outer", "null 1 1\ninput inner\nnull\n");
  folder.Write("inner", "null 2 2\nexit\nnull 9 9\n");
  const std::string out = Run("input outer\nnull 4 4\ninput missing\ninput\n").output;
  const std::size_t first = out.find("R = 1 + depth / 1\n");
  const std::size_t inner = out.find("R = 2 + depth / 2\n");
  // After the inner file's exit the outer file goes on, then the keyboard.
  const std::size_t after = out.find("R = 2 + depth / 2\n", inner + 1);
  const std::size_t typed = out.find("R = 4 + depth / 4\n");
  EXPECT_LT(first, inner) << out;
  EXPECT_LT(inner, after) << out;
  EXPECT_LT(after, typed) << out;
  EXPECT_NE(typed, std::string::npos) << out;
  EXPECT_FALSE(Has(out, "depth / 9")) << out;
  EXPECT_TRUE(Has(out, "file does not exist.\n"));
  EXPECT_TRUE(Has(out, "usage:  input <filename>\n"));
}

TEST_F(CommandFiles, LoadRunsTheSetboardOfTheTitledEntry) {
  folder.Write("positions.epd",
               "title first\nsetboard 8/8/8/4k3/8/8/8/R3K3 w - -\n"
               "title wanted one\r\n; comment\nsetboard 4k3/8/8/8/8/8/8/4K2R w K -\n");
  const std::string out =
      Run("load positions.epd wanted\nsavepos now.fen\nload positions.epd\nload nofile x\n"
          "load positions.epd absent\n")
          .output;
  EXPECT_EQ(folder.Read("now.fen").rfind("setboard 4k3/8/8/8/8/8/8/4K2R w K -\n", 0), 0u) << out;
  EXPECT_TRUE(Has(out, "usage:  input <filename> title\n"));
  EXPECT_TRUE(Has(out, "file does not exist.\n"));
  EXPECT_TRUE(Has(out, "ERROR.  no position titled \"absent\" in positions.epd\n")) << out;
}

TEST_F(CommandFiles, LogOffDeletesTheOpenPairOnlyAndLogOnStartsANewOne) {
  folder.Write("log.007", "another run's log\n");
  // log 7 numbers the next pair; off still deletes the pair that is open, 001.
  Run("log 7\nlog off\nlog off\n");
  EXPECT_FALSE(folder.Exists("log.001"));
  EXPECT_FALSE(folder.Exists("game.001"));
  EXPECT_EQ(folder.Read("log.007"), "another run's log\n");
  // log on: the old pair is kept and closed, the game so far goes on in the new one.
  Run("sd 1\ne4\nlog on\nd4\n");
  const std::string before = folder.Read("game.001");
  EXPECT_EQ(before.size(), 20u) << before;
  EXPECT_EQ(before.substr(0, 10), "       e4\n");
  const std::string after = folder.Read("game.002");
  EXPECT_EQ(after.substr(0, 30), before + "       d4\n") << after;
  EXPECT_TRUE(Has(folder.Read("log.002"), "d4"));
  EXPECT_TRUE(Has(Run("log\n").output, "usage:  log on|off|n [filename]\n"));
}

TEST_F(CommandFiles, EchoAndTitleDoNothing) {
  RootBlock();
  NewGame();
  for (const char* line : {"echo hello there", "title WAC.001"}) {
    const CommandOutput out = RunCommand(line);
    EXPECT_EQ(out.result, 1) << line;
    EXPECT_EQ(out.text, "") << line;
  }
}

TEST_F(CommandFiles, LogAndBookPathsOnceTheLogIsOpenWarnAndCountForLaterFiles) {
  RootBlock();
  NewGame();
  char saved[PATH_SIZE];
  std::strcpy(saved, log_path);
  FILE* open_log = std::tmpfile();
  log_file = open_log;
  EXPECT_EQ(RunCommand("logpath=/later").text,
            "ERROR -- this must be used on command line only\n");
  EXPECT_STREQ(log_path, "/later");
  // The tablebase path has no such rule.
  RunCommand("tbpath=/tb/x");
  EXPECT_STREQ(tb_path, "/tb/x");
  log_file = nullptr;
  std::fclose(open_log);
  RunCommand("logpath=/elsewhere");
  EXPECT_STREQ(log_path, "/elsewhere");
  std::strcpy(log_path, saved);
}

// A command that reads files or runs searches of its own hands the reading back to the command
// file that named it: the file's next line runs before the keyboard's.
struct FileCommand {
  const char* name;
  const char* file;  // written as `contents`
  const char* contents;
  const char* line;
  const char* ran;  // shown when the command has done its work
};

constexpr FileCommand file_commands[] = {
    {"test", "suite.epd", "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8; id \"mate\";\n",
     "test suite.epd", "solution correct (1/1)"},
    {"screen", "suite.epd", "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8; id \"mate\";\n",
     "screen suite.epd 100", "records excluded"},
    {"annotate", "g.pgn",
     "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n",
     "annotate g.pgn w 1 0 0.02", "White(4): Qxf7#\n"},
    {"bench", "unused", "", "bench -30", "Total elapsed time"},
};

TEST_F(CommandFiles, FileCommandsGoOnReadingTheCommandFile) {
  for (const FileCommand& command : file_commands) {
    SCOPED_TRACE(command.name);
    folder.Write(command.file, command.contents);
    folder.Write("commands", std::string("sd 2\n") + command.line + "\nnull 3 3\n");
    const std::string out = Run("input commands\nnull 5 5\n").output;
    const std::size_t from_file = out.find("R = 3 + depth / 3\n");
    EXPECT_LT(out.find(command.ran), from_file) << out;
    EXPECT_LT(from_file, out.find("R = 5 + depth / 5\n")) << out;
  }
}

// Files that would feed themselves: each is refused with a message, the command ends and the
// program reads on (the typed null line shows it).
struct Refused {
  const char* name;
  const char* file;  // written as `contents` unless empty; "dir/" makes a directory
  const char* contents;
  const char* line;
  const char* message;
  int times;  // the message is printed exactly this often
};

constexpr Refused refused[] = {
    {"input itself, no final newline", "c2", "input c2", "input c2",
     "ERROR.  c2 is being read already\n", 1},
    {"input itself three times", "c0", "input c0\ninput c0\ninput c0\n", "input c0",
     "ERROR.  c0 is being read already\n", 3},
    {"test itself", "t.tst",
     "title self\nsd 1\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - -\nsolution Ra8\ntest t.tst\n",
     "test t.tst", "ERROR.  t.tst is being read already\n", 1},
    {"screen itself", "c1", "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8; sd 1;\nscreen c1 50\n",
     "screen c1 50", "ERROR.  c1 is being read already\n", 1},
    {"load from the file being read", "p",
     "title x\nsetboard 8/8/8/4k3/8/8/8/R3K3 w - -\nload p x\n", "input p",
     "ERROR.  p is being read already\n", 1},
    {"input the log", "", "", "input log.001", "ERROR.  log.001 is being written by this program\n",
     1},
    {"test the log", "", "", "test log.001", "ERROR.  log.001 is being written by this program\n",
     1},
    {"load the game file", "", "", "load game.001 x",
     "ERROR.  game.001 is being written by this program\n", 1},
    {"input a directory", "", "", "input .", "ERROR.  . is a directory\n", 1},
    {"test a directory", "", "", "test .", "ERROR.  . is a directory\n", 1},
    {"screen a directory", "", "", "screen . 50", "ERROR.  . is a directory\n", 1},
    {"load a directory", "", "", "load . x", "ERROR.  . is a directory\n", 1},
    {"test a directory, keeping the old failed file", "failed.txt", "kept problem\n",
     "test . 1 failed.txt", "ERROR.  . is a directory\n", 1},
    {"personality directory", "d.cpf/", "", "personality load d", "ERROR.  d.cpf is a directory\n",
     1},
};

TEST_F(CommandFiles, FilesThatWouldFeedThemselvesAreRefused) {
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.name);
    TemporaryFolder here;
    const std::string file = c.file;
    if (!file.empty() && file.back() == '/')
      std::filesystem::create_directory(here.File(file));
    else if (!file.empty())
      here.Write(file, c.contents);
    EngineOptions options;
    options.directory = here.path();
    const EngineRun run = RunEngine(options, std::string(c.line) + "\nnull 5 5\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, c.message), c.times) << run.output;
    EXPECT_TRUE(Has(run.output, "null move:  R = 5 + depth / 5\n")) << run.output;
    if (!file.empty() && file.back() != '/') {
      EXPECT_EQ(here.Read(file), c.contents);
    }
  }
}

// Command files nest up to 16 deep, whatever their kind: here a chain of files of which each
// runs the next, input files first and then personality files.
TEST_F(CommandFiles, NestingCountsEveryOpenCommandFile) {
  constexpr int kChain = 20, kInputs = 12;
  auto name = [](int i) { return std::string("f").append(std::to_string(i)).append(".cpf"); };
  for (int i = 1; i <= kChain; i++) {
    std::string text = std::string("sn ").append(std::to_string(1000 + i)).append("\n");
    if (i < kChain)
      text.append(i < kInputs ? "input " : "personality load ").append(name(i + 1)).append("\n");
    folder.Write(name(i), text);
  }
  const std::string out = Run(std::string("input ").append(name(1)).append("\nnull 5 5\n")).output;
  EXPECT_TRUE(Has(out, "ERROR.  f17.cpf not read: too many command files open inside each other\n"))
      << out;
  EXPECT_TRUE(Has(out, "search nodes set to 1016.")) << out;
  EXPECT_FALSE(Has(out, "set to 1017")) << out;
  EXPECT_TRUE(Has(out, "null move:  R = 5 + depth / 5\n")) << out;
}

}  // namespace
