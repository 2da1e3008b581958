// The help file of the project's root and the help command that reads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "book/probe.h"
#include "shell/option.h"
#include "shell/protocol.h"
#include "tests/command_runner.h"
#include "tests/engine_process.h"
#include "tests/support.h"

namespace {

// The project's root: the shared data lives beside it.
std::string ProjectRoot() {
  // Cuts at the last "/../shared", so "/w/brenik/../shared" gives "/w/brenik". If the path lacks
  // that part, rfind returns npos and the whole path comes back.
  const std::string shared = BRENIK_SHARED_DIR;
  return shared.substr(0, shared.rfind("/../shared"));
}

// The names of every topic header ("<name name ...>") of the help file.
std::set<std::string> TopicNames(const std::string& file) {
  // A file that cannot be opened yields an empty set, which shows up in the caller as a missing
  // topic for each name it looks up.
  std::ifstream in(file);
  std::set<std::string> names;
  for (std::string line; std::getline(in, line);) {
    // The length limit covers every line of the file, topic text as well as headers, so it is
    // checked before the non-headers are skipped.
    EXPECT_LE(line.size(), 127u) << line;
    if (line.empty() || line[0] != '<' || line == "<end>") continue;
    // The count leaves out both brackets: in "<st time>" the '>' is at index 8, so 7 characters
    // from index 1 give "st time", which the stream splits into two names.
    std::istringstream words(line.substr(1, line.find('>') - 1));
    for (std::string name; words >> name;) names.insert(name);
  }
  return names;
}

// The tests move to the project's root so that the help command finds its file there. The working
// directory belongs to the whole process, so the fixture records it first and puts it back after
// each test.
class Help : public testing::Test {
 protected:
  void SetUp() override {
    RootBlock();
    NewGame();
    // A fatal failure here keeps the test body from running, so no test changes directory without
    // a saved path to return to.
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
  }
  // Runs even when an ASSERT ends a test early, so the next test starts in the original directory.
  void TearDown() override { ASSERT_EQ(chdir(saved_), 0); }
  char saved_[4096];
};

// Reads the topic headers with the parser above instead of the help command, so a gap in the file
// is not hidden by the way the command looks topics up. The check goes one way: a topic that
// matches no command is accepted.
TEST_F(Help, EveryCommandOfTheTableHasATopic) {
  const std::set<std::string> names = TopicNames(ProjectRoot() + "/brenik.hlp");
  for (const Command& command : CommandTable())
    if (command.name) {
      // Reached only for entries with a name, since a null one could not be turned into the set's
      // string key.
      EXPECT_TRUE(names.count(command.name)) << "no help topic for " << command.name;
    }
  // These four names are required whether or not the command table holds them.
  for (const char* epd : {"epdapgn", "epdhelp", "epdpfga", "epdtest"}) EXPECT_TRUE(names.count(epd));
}

TEST_F(Help, TopicsFromTheProjectFolder) {
  ASSERT_EQ(chdir(ProjectRoot().c_str()), 0);
  // Without an argument the command prints the index. It must begin with the title, and the marker
  // that closes the topic must not be printed.
  const std::string index = RunCommand("help").text;
  EXPECT_EQ(index.find("Brenik 25.6 help."), 0u) << index;
  EXPECT_NE(index.find("settings:  hash"), std::string::npos);
  EXPECT_EQ(index.find("<end>"), std::string::npos);
  // The topic that names the command, not the first one that holds its letters.
  EXPECT_EQ(RunCommand("help st").text.substr(0, 20), "usage:  st <time>\nFi");
  // "end" is a command as well as the word inside the "<end>" marker, so the lookup has to return
  // the topic and not stop at a marker.
  EXPECT_EQ(RunCommand("help end").text.substr(0, 21), "usage:  end|quit\nEnds");
  // A topic can be reached by a name that its usage line does not show: "mt" leads to the text for
  // cores/smpmt.
  EXPECT_EQ(RunCommand("help mt").text.substr(0, 30), "usage:  cores/smpmt=<threads>\n");
  EXPECT_EQ(RunCommand("help hash").text.find("usage:  hash [bytes]\n"), 0u);
  EXPECT_EQ(RunCommand("help zzz").text, "Sorry, no help available for \"zzz\"\n");
  // Topics say what their commands do.
  const std::string savegame = RunCommand("help savegame").text;
  EXPECT_NE(savegame.find("to the screen without a name"), std::string::npos) << savegame;
  EXPECT_EQ(savegame.find("save.pgn"), std::string::npos) << savegame;
  EXPECT_NE(RunCommand("help force").text.find("The bare form \"force\" is xboard's"),
            std::string::npos);
  const std::string epd = RunCommand("help epd").text;
  EXPECT_NE(epd.find("-DBRENIK_EPD=ON"), std::string::npos) << epd;
  EXPECT_EQ(epd.find("(Windows build)"), std::string::npos) << epd;
}

// The first line of a text that begins with "usage:", "" when there is none.
std::string UsageLine(const std::string& text) {
  // The usage line need not come first, as a command may print something else before it. The
  // result has no newline, because getline removes it.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("usage:", 0) == 0) return line;
  return "";
}

// Keeps the help file and the program in step: the first line of each topic must equal, character
// for character, the usage line the command prints itself. Changing the wording in one place means
// changing it in the other.
TEST_F(Help, EveryUsageLineIsTheCommandsOwn) {
  ASSERT_EQ(chdir(ProjectRoot().c_str()), 0);
  // The table's lines run as real commands on the program's global state, so the book weights are
  // saved here and written back after the loop.
  const double weights[3] = {book_weight_freq, book_weight_eval, book_weight_learn};
  // A topic and a line that makes its command print its usage text.
  const std::pair<const char*, const char*> cases[] = {
      {"adaptive", "adaptive"},       {"alarm", "alarm"},
      {"annotate", "annotate"},       {"autotune", "autotune -1"},
      {"batch", "batch"},             {"book", "book frobnicate"},
      {"depth", "depth"},             {"draw", "draw frobnicate"},
      {"evtest", "evtest"},           {"flag", "flag"},
      {"force", "force"},             {"input", "input"},
      {"kibitz", "kibitz"},           {"learn", "learn"},
      {"level", "level"},             {"linelength", "linelength 1 2"},
      {"list", "list"},               {"lmp", "lmp 1"},
      {"lmr", "lmr 1"},               {"load", "load"},
      {"log", "log"},                 {"memory", "memory"},
      {"mode", "mode frobnicate"},    {"name", "name"},
      {"noise", "noise"},             {"null", "null 1"},
      {"otim", "otim"},               {"output", "output"},
      {"perft", "perft"},             {"personality", "personality"},
      {"pgn", "pgn"},                 {"ponder", "ponder"},
      {"rating", "rating"},           {"reset", "reset"},
      {"screen", "screen"},           {"sd", "sd"},
      {"search", "search"},           {"setboard", "setboard"},
      {"settc", "settc"},             {"show", "show"},
      {"smpaffinity", "smpaffinity"}, {"smpgroup", "smpgroup"},
      {"smpgsd", "smpgsd"},           {"smpgsl", "smpgsl"},
      {"smpmin", "smpmin"},           {"mt", "mt"},
      {"smpnice", "smpnice"},         {"smpnuma", "smpnuma"},
      {"smproot", "smproot"},         {"sn", "sn"},
      {"speech", "speech"},           {"st", "st"},
      {"swindle", "swindle"},         {"tbpath", "tbpath"},
      {"test", "test"},               {"time", "time"},
      {"timebook", "timebook"},       {"trace", "trace"},
      {"scale", "scale"},             {"usage", "usage"},
      {"whisper", "whisper"},         {"wild", "wild"},
  };
  for (const auto& [topic, line] : cases) {
    const std::string usage = UsageLine(RunCommand(line).text);
    // Ends the test when a line prints no usage text, since there would be nothing to compare the
    // topic with.
    ASSERT_NE(usage, "") << line;
    const std::string help = RunCommand(std::string("help ") + topic).text;
    // Only the text before the first newline is compared, so the explanation below it can change
    // freely.
    EXPECT_EQ(help.substr(0, help.find('\n')), usage) << "help " << topic;
  }
  book_weight_freq = weights[0];
  book_weight_eval = weights[1];
  book_weight_learn = weights[2];
}

// Runs the engine as a separate process whose directory is a temporary folder, first without a
// help file and then with a small one written for the test.
TEST(HelpFile, MissingFileAndTheLongTopicPager) {
  TemporaryFolder folder;
  EngineOptions options;
  options.directory = folder.path();
  EXPECT_NE(RunEngine(options, "help\n").output.find(
                "ERROR.  Unable to open \"brenik.hlp\" -- help unavailable\n"),
            std::string::npos);
  // The index has no header: it is the text up to the first "<end>". Named topics follow, each
  // closed by its own "<end>".
  std::string topic = "index\n<end>\n<long>\n";
  // Thirty lines are enough to need one pause and no second: 23 before the prompt and 7 after it.
  for (int i = 1; i <= 30; i++) topic += "line " + std::to_string(i) + "\n";
  folder.Write("brenik.hlp", topic + "<end>\n");
  // The pager's answer is consumed; the line after it is a command again.
  const std::string out = RunEngine(options, "help long\n\nnull\n").output;
  EXPECT_NE(out.find("line 23\n<return> for more...line 24\n"), std::string::npos) << out;
  EXPECT_NE(out.find("line 30\n"), std::string::npos);
  EXPECT_NE(out.find("null move:  R = 3 + depth / 6\n"), std::string::npos) << out;
}

}  // namespace
