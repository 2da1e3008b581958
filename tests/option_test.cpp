// The command interpreter: the table, prefix matching, tokenising, the busy rule, comments and
// the shell escape.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/evaluate.h"
#include "engine/gamestate.h"
#include "shell/history.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/option.h"
#include "tests/engine_process.h"
#include "tests/support.h"

namespace {

// One expected row. Rows are compared with the engine's table by position, so their order in
// kTable is part of what is tested.
struct Row {
  const char* name;  // null: the FEN shortcut
  BusyRule busy;
};

// The command table in test order, with what each command does while the engine is busy.
constexpr Row kTable[] = {
    {".", BUSY_ANY},          {"accepted", BUSY_ANY},    {"adaptive", BUSY_ANY},
    {"alarm", BUSY_ANY},      {"analyze", BUSY_IDLE},    {"annotate", BUSY_IDLE},
    {"annotateh", BUSY_IDLE}, {"annotatet", BUSY_IDLE},  {"autotune", BUSY_IDLE},
    {"batch", BUSY_ANY},      {"beep", BUSY_ANY},        {"bench", BUSY_IDLE},
    {"bk", BUSY_ANY},         {"white", BUSY_IDLE},      {"black", BUSY_IDLE},
    {"bogus", BUSY_ANY},      {"book", BUSY_OWN},        {"bookw", BUSY_ANY},
    {"clock", BUSY_ANY},      {"computer", BUSY_ANY},    {"display", BUSY_ANY},
    {"debug", BUSY_ANY},      {"depth", BUSY_ANY},       {"draw", BUSY_ANY},
    {"easy", BUSY_IDLE},      {"echo", BUSY_ANY},        {"title", BUSY_ANY},
    {"edit", BUSY_IDLE},      {"egtb", BUSY_ANY},        {"egtbd", BUSY_ANY},
    {"end", BUSY_OWN},        {"quit", BUSY_OWN},        {"elo", BUSY_ANY},
    {"evtest", BUSY_IDLE},    {"exit", BUSY_ANY},        {"flag", BUSY_ANY},
    {"flip", BUSY_IDLE},      {"flop", BUSY_IDLE},       {"force", BUSY_STOP},
    {"go", BUSY_IDLE},        {"move", BUSY_IDLE},       {"history", BUSY_ANY},
    {"hard", BUSY_ANY},       {"hash", BUSY_IDLE},       {"phash", BUSY_IDLE},
    {"hashp", BUSY_IDLE},     {"help", BUSY_ANY},        {"hint", BUSY_ANY},
    {"input", BUSY_IDLE},     {"info", BUSY_ANY},        {"kibitz", BUSY_ANY},
    {"learn", BUSY_ANY},      {"level", BUSY_ANY},       {"linelength", BUSY_ANY},
    {"list", BUSY_ANY},       {"lmp", BUSY_ANY},         {"lmr", BUSY_ANY},
    {"load", BUSY_IDLE},      {"log", BUSY_ANY},         {"memory", BUSY_ANY},
    {"mode", BUSY_ANY},       {"name", BUSY_ANY},        {"new", BUSY_ANY},
    {"noise", BUSY_ANY},      {"null", BUSY_ANY},        {"otim", BUSY_ANY},
    {"output", BUSY_ANY},     {"personality", BUSY_ANY}, {"logpath", BUSY_ANY},
    {"bookpath", BUSY_ANY},   {"tbpath", BUSY_ANY},      {"perf", BUSY_IDLE},
    {"perft", BUSY_IDLE},     {"pgn", BUSY_ANY},         {"ping", BUSY_ANY},
    {"playother", BUSY_ANY},  {"ponder", BUSY_IDLE},     {"post", BUSY_ANY},
    {"nopost", BUSY_ANY},     {"protover", BUSY_ANY},    {"random", BUSY_ANY},
    {"rating", BUSY_ANY},     {"remove", BUSY_IDLE},     {"read", BUSY_IDLE},
    {"reada", BUSY_IDLE},     {"rejected", BUSY_ANY},    {"reset", BUSY_IDLE_GAME},
    {"resign", BUSY_ANY},     {"result", BUSY_ANY},      {"safety", BUSY_ANY},
    {"savegame", BUSY_ANY},   {"savepos", BUSY_ANY},     {"scale", BUSY_ANY},
    {"score", BUSY_IDLE},     {"screen", BUSY_IDLE},     {"sd", BUSY_ANY},
    {"search", BUSY_IDLE},    {"setboard", BUSY_IDLE},   {nullptr, BUSY_IDLE},
    {"settc", BUSY_IDLE},     {"show", BUSY_ANY},        {"smpaffinity", BUSY_ANY},
    {"smpmin", BUSY_ANY},     {"smpgroup", BUSY_ANY},    {"smpmt", BUSY_OWN},
    {"mt", BUSY_OWN},         {"cores", BUSY_OWN},       {"smpnice", BUSY_ANY},
    {"smpnuma", BUSY_ANY},    {"smproot", BUSY_ANY},     {"smpgsl", BUSY_ANY},
    {"smpgsd", BUSY_ANY},     {"sn", BUSY_ANY},          {"speech", BUSY_ANY},
    {"st", BUSY_ANY},         {"swindle", BUSY_ANY},     {"tags", BUSY_ANY},
    {"test", BUSY_IDLE},      {"time", BUSY_OWN},        {"timebook", BUSY_ANY},
    {"trace", BUSY_ANY},      {"undo", BUSY_IDLE},       {"usage", BUSY_ANY},
    {"variant", BUSY_IDLE},   {"whisper", BUSY_ANY},     {"wild", BUSY_ANY},
    {"xboard", BUSY_ANY},     {"winboard", BUSY_ANY},    {"?", BUSY_ANY},
};

// Only the board field of the starting position, with its seven slashes. A test that needs a whole
// FEN adds the side to move and the castling rights itself.
constexpr const char* kFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

// Runs lines through Option on a fresh root block. The interpreter works on globals (buffer, args,
// nargs and the busy flags), so each test starts from a new set-up and clears its flags at the
// end.
class Interpreter : public testing::Test {
 protected:
  void SetUp() override {
    tree = RootBlock();
    InitializeInput();
  }
  // Done here and not in the tests, so that a failed ASSERT, which leaves the test body early,
  // cannot leave the engine marked as busy for the next test.
  void TearDown() override { pondering = thinking = xboard = 0; }

  // Puts the line straight into the global buffer and interprets it without going through Read, so
  // it does not count as typed at a terminal. The copy is unchecked: the line and its closing null
  // must fit the buffer.
  int Run(const std::string& line) {
    std::strcpy(buffer, line.c_str());
    return Option(tree);
  }

  SearchBlock* tree = nullptr;
};

// Compares the engine's table row by row with kTable, then looks each name up again through
// OptionFind, which would show a full name hidden behind an earlier row that also matches it.
TEST(CommandTable, HoldsEveryCommandInOrder) {
  // A build without the skill setting has no elo command.
  std::vector<Row> expected;
  // The null test has to come before strcmp, because the FEN row has no name to compare.
  for (const Row& row : kTable)
    if (SKILL_SETTING || !row.name || std::strcmp(row.name, "elo")) expected.push_back(row);
  const auto table = CommandTable();
  // Fatal on purpose: the loop below runs over the engine's table and uses the same index in
  // expected, which would be read past its end if it were shorter.
  ASSERT_EQ(table.size(), expected.size());
  int names = 0;
  for (std::size_t i = 0; i < table.size(); i++) {
    const char* want = expected[i].name;
    EXPECT_STREQ(table[i].name ? table[i].name : "(FEN)", want ? want : "(FEN)") << "row " << i;
    EXPECT_EQ(table[i].busy, expected[i].busy) << (want ? want : "(FEN)");
    if (!want) continue;
    names++;
    // A full name reaches its own row.
    const Command* found = OptionFind(want, "");
    ASSERT_NE(found, nullptr) << want;
    EXPECT_STREQ(found->name, want);
  }
  // The FEN row is not counted. kTable has 129 rows, which leaves 128 names, or 127 when elo is
  // absent.
  EXPECT_EQ(names, SKILL_SETTING ? 128 : 127);
}

// An abbreviation goes to the first row that accepts it, so the order of the table decides: "e" is
// easy because that row stands before echo and edit. One name has to be typed in full: "sc" gives
// score although scale stands earlier, and "sca" gives nothing. The second word can matter as
// well: "books" alone is no command, but followed by "create" it finds book. A word with three
// slashes is not taken for a FEN, one with four is.
TEST(CommandTable, PrefixesResolveToTheEarliestName) {
  const struct {
    const char* first;
    const char* second;
    const char* row;  // null: no command; "(FEN)": the FEN shortcut
  } cases[] = {
      {"a", "", "accepted"},    {"an", "", "analyze"},      {"b", "", "batch"},
      {"bo", "", "bogus"},      {"c", "", "clock"},         {"d", "", "display"},
      {"de", "", "debug"},      {"e", "", "easy"},          {"f", "", "flag"},
      {"g", "", "go"},          {"h", "", "history"},       {"hi", "", "history"},
      {"i", "", "input"},       {"l", "", "learn"},         {"m", "", "move"},
      {"mo", "", "move"},       {"n", "", "name"},          {"o", "", "otim"},
      {"p", "", "phash"},       {"pe", "", "personality"},  {"po", "", "ponder"},
      {"q", "", "quit"},        {"r", "", "random"},        {"re", "", "remove"},
      {"res", "", "reset"},     {"s", "", "safety"},        {"sc", "", "score"},
      {"sca", "", nullptr},     {"scal", "", nullptr},      {"scale", "", "scale"},
      {"t", "", "title"},       {"ti", "", "title"},        {"ta", "", "tags"},
      {"u", "", "undo"},        {"v", "", "variant"},       {"w", "", "white"},
      {"whi", "", "white"},     {"x", "", "xboard"},        {"bookw", "", "bookw"},
      {"bookwx", "", nullptr},  {"books", "", nullptr},     {"books", "create", "book"},
      {"bk", "create", "bk"},   {"perfts", "", nullptr},    {"Perft", "", nullptr},
      {"", "", nullptr},        {kFen, "", "(FEN)"},        {"a/b/c/d", "", nullptr},
      {"a/b/c/d/e", "", "(FEN)"},
  };
  for (const auto& c : cases) {
    const Command* found = OptionFind(c.first, c.second);
    // Three outcomes have to stay apart: no command (null), the FEN row, which is found but has no
    // name, and a named row. EXPECT_STREQ counts two null pointers as equal, so the null cases
    // need no branch of their own.
    const char* name = !found ? nullptr : found->name ? found->name : "(FEN)";
    EXPECT_STREQ(name, c.row) << c.first << " " << c.second;
  }
}

// The table's name comes first and the typed word second. The typed word may be shorter than the
// name but not longer, and case counts.
TEST(CommandTable, MatchIsPrefixOfTheName) {
  EXPECT_TRUE(OptionMatch("book", "book"));
  EXPECT_TRUE(OptionMatch("book", "bo"));
  EXPECT_FALSE(OptionMatch("book", "bookw"));
  EXPECT_FALSE(OptionMatch("book", "Book"));
  EXPECT_FALSE(OptionMatch("book", ""));
}

TEST_F(Interpreter, TokensSplitAtEqualsAndSlashesUnlessFen) {
  EXPECT_EQ(Run("sd=10"), 1);
  EXPECT_EQ(nargs, 2);
  EXPECT_STREQ(args[0], "sd");
  EXPECT_STREQ(args[1], "10");
  // The slash splits here, giving bogusword, a, b and c. The first word need not be a command, as
  // the tokens are left in args either way.
  Run("bogusword a/b c");
  EXPECT_EQ(nargs, 4);
  EXPECT_STREQ(args[2], "b");
  // Seven slashes: a FEN keeps its board in one token.
  EXPECT_EQ(Run("nocommand " + std::string(kFen)), 0);
  // The unknown first word makes Option return 0, yet the split is still there to inspect: two
  // tokens, where cutting at the slashes would have given nine.
  EXPECT_EQ(nargs, 2);
  EXPECT_STREQ(args[1], kFen);
}

// A result of 1 means the line was dealt with, which holds for empty lines and comments too, and
// these print nothing. A result of 0 means that the line is no command, as with e4 or the refused
// abbreviation "sca".
TEST_F(Interpreter, CommentsEmptyLinesAndUnknownWords) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run(""), 1);
  EXPECT_EQ(Run("   \t ;"), 1);
  EXPECT_EQ(Run("# perft 3"), 1);
  EXPECT_EQ(Run("#"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Run("e4"), 0);
  EXPECT_EQ(Run("sca"), 0);
}

TEST_F(Interpreter, BusyCommandsWaitForAnIdleEngine) {
  // Pondering and thinking must give the same answers, so the whole table is run once under each
  // flag.
  for (int* flag : {&pondering, &thinking}) {
    *flag = 1;
    for (const Row& row : kTable) {
      if (!row.name) continue;
      const std::string line = std::string(row.name) + " 1";
      // Zero stands for "not checked here". Only the rows that wait for an idle engine and the one
      // that stops the search have an answer fixed by the table alone.
      const int expected = row.busy == BUSY_IDLE ? OPTION_BUSY
                           : row.busy == BUSY_STOP ? OPTION_STOP_SEARCH
                                                   : 0;
      // The other rows are left out because running them could carry the command out: quit, for
      // one, has the rule BUSY_OWN.
      if (expected) {
        EXPECT_EQ(Run(line), expected) << line;
      }
    }
    // The FEN row has no name and was passed over in the loop, so a bare FEN line stands in for
    // it.
    EXPECT_EQ(Run(std::string(kFen) + " w KQkq -"), OPTION_BUSY);
    *flag = 0;
  }
}

// The BUSY_IDLE_GAME rule depends on history_file: while pondering, reset runs when there is none
// and is put off when one is open.
TEST_F(Interpreter, ResetIsBusyOnlyWithAGameFile) {
  pondering = 1;
  FILE* saved = history_file;
  history_file = nullptr;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run("reset 1"), OPTION_DONE);
  testing::internal::GetCapturedStdout();
  // A real open stream that disappears by itself when closed. The engine's own pointer is put back
  // afterwards, since it is a global that later tests use.
  history_file = std::tmpfile();
  EXPECT_EQ(Run("reset 1"), OPTION_BUSY);
  std::fclose(history_file);
  history_file = saved;
}

// Standard input replaced by a pseudo-terminal, so that lines count as typed at the keyboard.
class TerminalInput {
 public:
  // Opens the master side, then the terminal side, and puts the latter on descriptor 0. grantpt
  // and unlockpt must come before the terminal side is opened. A failure returns early with saved_
  // still -1, which ready() reports. O_NOCTTY keeps the new terminal from becoming the controlling
  // terminal of the test process.
  TerminalInput() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) || unlockpt(master_)) return;
    const int terminal = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (terminal < 0) return;
    // The copy has to be made before dup2 replaces descriptor 0, or the original input could not
    // be put back. After dup2 the descriptor named terminal is a spare and can be closed.
    saved_ = dup(0);
    dup2(terminal, 0);
    close(terminal);
  }
  // Puts the original input back before closing the master. A negative saved_ means that
  // descriptor 0 was never touched.
  ~TerminalInput() {
    if (saved_ >= 0) {
      dup2(saved_, 0);
      close(saved_);
    }
    if (master_ >= 0) close(master_);
  }
  bool ready() const { return saved_ >= 0 && isatty(0); }
  // The newline is needed because a terminal in its usual line mode hands text to the reader only
  // once the line is complete. The expected count is therefore one more than the length of the
  // line.
  void Type(const std::string& line) {
    ASSERT_EQ(write(master_, (line + "\n").data(), line.size() + 1), ssize_t(line.size() + 1));
  }

 private:
  int master_ = -1;
  // The copy of the original descriptor 0, and at the same time the sign that the replacement
  // worked.
  int saved_ = -1;
};

// Follows one kind of line, "!touch" and a file name, along each route into the interpreter. The
// file shows whether the program ran, since the return value is 1 for a refused escape as well.
TEST_F(Interpreter, ShellEscapeOnlyWhenTypedAtATerminal) {
  TemporaryFolder folder;
  TerminalInput terminal;
  if (!terminal.ready()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  ReadClear();
  // Sends the line through the terminal and Read, where Run fills the buffer directly. Only a line
  // that took this route may start a program.
  const auto typed = [&](const std::string& line) {
    terminal.Type(line);
    EXPECT_EQ(Read(1, buffer), 1);
    return Option(tree);
  };
  EXPECT_EQ(typed("!touch " + folder.File("console")), 1);
  EXPECT_TRUE(folder.Exists("console"));
  // With xboard set even a typed line is not run, although Option still reports it as dealt with.
  xboard = 1;
  EXPECT_EQ(typed("!touch " + folder.File("gui")), 1);
  EXPECT_FALSE(folder.Exists("gui"));
  xboard = 0;
  // Only a line that begins with '!' escapes.
  EXPECT_EQ(typed(" !touch " + folder.File("late")), 0);
  EXPECT_FALSE(folder.Exists("late"));
  // A command file's lines never run programs, its last line without a newline included; nor
  // does a line a command composes.
  folder.Write("commands", "!touch " + folder.File("file") + "\n!touch " + folder.File("tail"));
  testing::internal::CaptureStdout();
  // The input command itself does not come through Read. It only switches the source, so the next
  // two Read calls return the two lines of the file.
  std::strcpy(buffer, ("input " + folder.File("commands")).c_str());
  EXPECT_EQ(Option(tree), 1);
  for (int line = 0; line < 2; line++) {
    ASSERT_EQ(Read(1, buffer), 1);
    EXPECT_EQ(Option(tree), 1);
  }
  // The third warning comes from this line: the file's two lines gave one each, and a line placed
  // in the buffer by code is treated the same way.
  EXPECT_EQ(Run("!touch " + folder.File("composed")), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARNING - shell commands run only when typed at a terminal\n"
            "WARNING - shell commands run only when typed at a terminal\n"
            "WARNING - shell commands run only when typed at a terminal\n");
  EXPECT_FALSE(folder.Exists("file"));
  EXPECT_FALSE(folder.Exists("tail"));
  EXPECT_FALSE(folder.Exists("composed"));
  // The file is left at the read after its last line.
  EXPECT_EQ(Read(1, buffer), -1);
  // Read answers -1 for the end of the file and goes back to standard input, so the next line
  // would again come from the terminal.
  EXPECT_EQ(input_stream, stdin);
}

TEST_F(Interpreter, PathCommands) {
  // tb_path is a global; this copy is put back at the end so that other tests see the path they
  // expect.
  char saved[PATH_SIZE];
  std::strcpy(saved, tb_path);
  // The parentheses are dropped, and the path stays whole although slashes split the words of
  // other commands.
  EXPECT_EQ(Run("tbpath=(/tb/a:/tb/b)"), 1);
  EXPECT_STREQ(tb_path, "/tb/a:/tb/b");
  Run("tbpath /tb/c");
  EXPECT_STREQ(tb_path, "/tb/c");
  testing::internal::CaptureStdout();
  // Four lines but only three messages: a missing closing parenthesis, no path at all, and a path
  // too long. The abbreviated "tbpat" prints nothing.
  Run("tbpath=(/tb/d");
  Run("tbpath");
  Run("tbpat /tb/e");  // an abbreviation sets nothing
  // PATH_SIZE characters leave no room for the closing null, so this is the shortest path that
  // must be refused.
  Run("tbpath " + std::string(PATH_SIZE, 'x'));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR multiple paths must be enclosed in ( and )\n"
            "usage:  bookpath|perspath|logpath|tbpath <path>\n"
            "ERROR, a path holds at most 127 characters\n");
  // None of the four lines may touch the path, so the last accepted one is still there.
  EXPECT_STREQ(tb_path, "/tb/c");
  std::strcpy(tb_path, saved);
}

}  // namespace
