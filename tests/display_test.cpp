/*
 * Runs the display, score, info, settings and evtest handlers inside the test process and compares
 * what they print, mostly byte for byte. A command line is split into the interpreter's global
 * argument array, the handler is called on a fresh search block, and its standard output is
 * captured. Handlers read and write program-wide settings, so tests that need particular values
 * set them first, and several put the old ones back. A position must be in the block before score
 * is run, while evtest reads its positions from a file written for the test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/evaluate.h"
#include "engine/format.h"
#include "engine/hash.h"
#include "engine/notation.h"
#include "engine/output.h"
#include "engine/pawns.h"
#include "engine/print.h"
#include "engine/timecontrol.h"
#include "engine/smp.h"
#include "shell/display.h"
#include "shell/evtest.h"
#include "shell/init.h"
#include "shell/input.h"
#include "tests/evalsupport.h"

namespace {

constexpr char kStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Runs a handler on a command line as the interpreter would hand it over.
class CommandTest : public ::testing::Test {
 protected:
  // Starting from a fixed option set lets the tests state the expected result as 2107 with named
  // bits cleared, whatever the program's default is.
  void SetUp() override {
    tree = NewBlock();
    saved_options = display_options;
    display_options = 2107;
  }
  void TearDown() override { display_options = saved_options; }
  // args receives pointers into the strings of tokens, not copies. That is why tokens is a member
  // and is filled completely before the addresses are taken: growing the vector afterwards could
  // move the strings. Words are split at white space, so a file name with a blank would arrive as
  // two arguments.
  std::string Run(int (*handler)(SearchBlock*), const std::string& line) {
    tokens.clear();
    std::istringstream in(line);
    for (std::string t; in >> t;) tokens.push_back(t);
    nargs = int(tokens.size());
    for (int i = 0; i < nargs; i++) args[i] = tokens[i].data();
    // Capture starts just before the call and ends when the text is fetched, so the text holds the
    // handler's output alone.
    testing::internal::CaptureStdout();
    EXPECT_EQ(handler(tree.get()), 1) << line;
    return testing::internal::GetCapturedStdout();
  }
  BlockPtr tree;
  std::vector<std::string> tokens;
  int saved_options = 0;
};

TEST_F(CommandTest, BoardLayout) {
  ASSERT_TRUE(SetRootFen(tree.get(), kStart));
  display = tree->position;
  // Black's pieces stand in angle brackets and White's between dashes. An empty dark square shows
  // a dot and an empty light one stays blank: a6 is light, b6 dark.
  const std::string border = "       +---+---+---+---+---+---+---+---+\n";
  const std::string expected = "\n" + border + "    8  |<R>|<N>|<B>|<Q>|<K>|<B>|<N>|<R>|\n" + border +
                               "    7  |<P>|<P>|<P>|<P>|<P>|<P>|<P>|<P>|\n" + border +
                               "    6  |   | . |   | . |   | . |   | . |\n" + border +
                               "    5  | . |   | . |   | . |   | . |   |\n" + border +
                               "    4  |   | . |   | . |   | . |   | . |\n" + border +
                               "    3  | . |   | . |   | . |   | . |   |\n" + border +
                               "    2  |-P-|-P-|-P-|-P-|-P-|-P-|-P-|-P-|\n" + border +
                               "    1  |-R-|-N-|-B-|-Q-|-K-|-B-|-N-|-R-|\n" + border +
                               "         a   b   c   d   e   f   g   h\n\n";
  EXPECT_EQ(Run(OptionDisplay, "display"), expected);
}

TEST_F(CommandTest, DisplayOptions) {
  // A line is printed when the setting changes: nopv and then pv both report, while the second pv
  // finds the bit set and prints nothing.
  EXPECT_EQ(Run(OptionDisplay, "display nopv"), "display nopv (principal variation)\n");
  EXPECT_EQ(display_options, 2107 & ~DISPLAY_PV);
  EXPECT_EQ(Run(OptionDisplay, "display pv"), "display pv (principal variation)\n");
  EXPECT_EQ(Run(OptionDisplay, "display pv"), "");
  EXPECT_EQ(display_options, 2107);
  // moveinfo is looked for first: nomoveinfo clears bit 1 only, nomoves bit 16 only
  Run(OptionDisplay, "display nomoveinfo");
  EXPECT_EQ(display_options, 2107 & ~DISPLAY_MOVEINFO);
  Run(OptionDisplay, "display nomoves");
  EXPECT_EQ(display_options, 2107 & ~DISPLAY_MOVEINFO & ~DISPLAY_MOVES);
  EXPECT_EQ(Run(OptionDisplay, "display nonsense"), "");
  display_options = 2107;
  // all lists the options without changing them. Those that are off appear with a no prefix, such
  // as nofail.
  const std::string all = Run(OptionDisplay, "display all");
  EXPECT_EQ(display_options, 2107);
  EXPECT_EQ(all,
            "display moveinfo (display move time/results/etc)\n"
            "display pv (principal variation)\n"
            "display nofail (fail highs/lows)\n"
            "display stats (search statistics)\n"
            "display moves (root moves as they are searched)\n"
            "display info (general information)\n"
            "display noply1 (ply1 move list after each iteration)\n"
            "display nomovelist (root move list and scores prior to search)\n");
}

// The term lines of the breakdown: label, total | White comp mg eg | Black comp mg eg |.
std::vector<std::vector<double>> TermColumns(const std::string& text) {
  // Gives one row per evaluation term, seven numbers when the line is complete: the total, three
  // for White and three for Black. The material, total and pawn races lines are skipped because
  // they lack the side columns.
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("..") == std::string::npos || line.rfind("material", 0) == 0 || line.rfind("total", 0) == 0 ||
        line.rfind("pawn races", 0) == 0)
      continue;
    // The bars become blanks so that the numbers can be read one after another; dots stay, since
    // 0.05 needs its decimal point.
    for (char& c : line)
      if (c == '|' || c == '.') c = c == '.' ? '.' : ' ';
    // The label is padded with dots to 15 characters, as in "total..........", and must be cut
    // off, or reading would stop at its first letter.
    std::istringstream fields(line.substr(15));
    std::vector<double> values;
    for (double v; fields >> v;) values.push_back(v);
    rows.push_back(values);
  }
  return rows;
}

TEST_F(CommandTest, ScoreBreakdown) {
  ASSERT_TRUE(SetRootFen(tree.get(), kStart));
  const std::string text = Run(OptionScore, "score");
  // rfind with start position 0 can match at the very beginning only, so this is a prefix test.
  EXPECT_EQ(text.rfind("note: scores are for the white side\n"
                       "                        +-----------white----------+-----------black----------+\n"
                       "material.......   0.05  |    comp     mg      eg   |    comp     mg      eg   |\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("pawn races.....   0.00  +--------------------------+--------------------------+\n"),
            std::string::npos);
  EXPECT_NE(text.find("total..........   0.05\n"), std::string::npos);
  const auto rows = TermColumns(text);
  ASSERT_EQ(rows.size(), 7u) << text;
  // The start position is the same for both sides, so a term's total is 0 and White's comp, mg and
  // eg in r[1] to r[3] are the negatives of Black's in r[4] to r[6]. A 0.0 against a -0.0 still
  // compares equal.
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 7u) << text;
    EXPECT_EQ(r[0], 0.0);
    for (int i = 1; i <= 3; i++) EXPECT_EQ(r[i], -r[i + 3]) << text;
  }
  EXPECT_NE(rows[0][2], 0.0);  // the pawn term is not empty
  // the total is the evaluation, from White's point of view
  ASSERT_TRUE(SetRootFen(tree.get(), "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R b KQ -"));
  // Black is to move, and the evaluation is from the mover's side, so the sign is turned to get
  // White's view. Dividing by 100 below gives pawns, the unit of the printed total.
  const int value = -EvaluateOpen(tree.get(), 1, 0);
  char total[64];
  std::snprintf(total, sizeof total, "total..........%7.2f\n", value / 100.0);
  const std::string second = Run(OptionScore, "score");
  EXPECT_NE(second.find(total), std::string::npos) << total << second;
  // the block's cached pawn entry survives the breakdown: the next evaluation uses it as is
  EXPECT_EQ(tree->pawn_entry_copy.key, tree->position.pawn_hash_key);
  // The bounds are set far outside normal scores so that they do not affect the result, which must
  // match the value computed before the breakdown.
  EXPECT_EQ(-Evaluate(tree.get(), 1, 0, -99999, 99999), value);
}

TEST_F(CommandTest, Settings) {
  EXPECT_EQ(Run(OptionLinelength, "linelength 100"), "line length set to 100.\n");
  EXPECT_EQ(line_length, 100);
  EXPECT_EQ(Run(OptionLinelength, "linelength 1 2"), "usage:  linelength <n>\n");
  EXPECT_EQ(line_length, 100);
  EXPECT_EQ(Run(OptionOutput, "output long"), "output moves in long algebraic format\n");
  EXPECT_EQ(output_format, 1);
  // An unknown word brings the usage text and then the format in force, which is still long from
  // the command before.
  EXPECT_EQ(Run(OptionOutput, "output wide"), "usage:  output long|short\noutput moves in long algebraic format\n");
  EXPECT_EQ(Run(OptionOutput, "output short"), "output moves in short algebraic format\n");
  EXPECT_EQ(output_format, 0);
  EXPECT_EQ(Run(OptionOutput, "output"), "usage:  output long|short\n");
  EXPECT_EQ(Run(OptionNoise, "noise 1.5"), "noise level set to 1.50 seconds.\n");
  // The level is kept in hundredths of a second: 1.5 * 100 = 150.
  EXPECT_EQ(noise_level, 150u);
  EXPECT_EQ(Run(OptionNoise, "noise"), "usage:  noise <n>\n");
}

TEST_F(CommandTest, Info) {
  const uint64 size = pawn_hash_table_size, tt_size = hash_table_size;
  const int threads = smp_max_threads;
  pawn_hash_table_size = PAWN_HASH_DEFAULT_ENTRIES;
  hash_table_size = uint64(1) << 20;
  smp_max_threads = 4;
  const std::string text = Run(OptionInfo, "info");
  // The real sizes go back as soon as the text is captured, because later code in this process may
  // use the tables they describe.
  pawn_hash_table_size = size;
  hash_table_size = tt_size;
  smp_max_threads = threads;
  // 2^20 entries are expected to take 16M, that is 16 bytes an entry.
  const std::string bytes = DisplayKMB(uint64(16) << 20, 1);
  const std::string entries = DisplayKMB(uint64(1) << 20, 0);
  EXPECT_EQ(text.rfind("Brenik version 25.6\n"
                       "number of threads =          4\n"
                       "hash table memory = " + bytes + " bytes (" + entries + " entries).\n"
                       "pawn hash table memory =    6M\n",
                       0),
            0u)
      << text;
}

TEST_F(CommandTest, InfoTimeControlForms) {
  struct Case {
    int sudden_death, moves, time, secondary_moves, secondary_time, increment;
    const char* lines;
  };
  // Times are in hundredths of a second: 15000 is 150 seconds, printed as 2 minutes 30 seconds.
  // sudden_death 0 has a move count in both controls, 1 is the whole game in one time with no
  // secondary line, and 2 is a move count followed by the rest of the game. Seconds are printed in
  // the first form only.
  const Case cases[] = {
      {0, 40, 30000, 20, 15000, 0,
       "40 moves/5 minutes 0 seconds primary time control\n20 moves/2 minutes 30 seconds secondary time control\n"},
      {1, 0, 18000, 0, 0, 500, " game/3 minutes primary time control\nincrement 5 seconds.\n"},
      {2, 40, 12000, 0, 60000, 0, "40 moves/2 minutes primary time control\ngame/10 minutes secondary time control\n"},
  };
  const int saved[] = {tc_sudden_death, tc_moves, tc_time, tc_secondary_moves, tc_secondary_time, tc_increment};
  for (const Case& c : cases) {
    tc_sudden_death = c.sudden_death;
    tc_moves = c.moves;
    tc_time = c.time;
    tc_secondary_moves = c.secondary_moves;
    tc_secondary_time = c.secondary_time;
    tc_increment = c.increment;
    const std::string text = Run(OptionInfo, "info");
    const std::string tail = std::string(c.lines) +
                             "book frequency (freq)..............1.00\n"
                             "book static evaluation (eval)......0.10\n"
                             "book learning (learn)..............1.00\n";
    // The time control and book lines close the output, so its end is compared. Taking the smaller
    // size keeps the subtraction from wrapping below zero when the text is too short; the whole
    // text is then compared, and the test fails with it shown instead of throwing.
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), tail.size())), tail) << text;
  }
  tc_sudden_death = saved[0], tc_moves = saved[1], tc_time = saved[2];
  tc_secondary_moves = saved[3], tc_secondary_time = saved[4], tc_increment = saved[5];
}

class EvtestTest : public CommandTest {
 protected:
  // This override replaces the base version, so it must call it, or tree would stay null.
  void SetUp() override {
    CommandTest::SetUp();
    InitializeInput();
  }
  // One file per test: ctest runs the tests of this fixture at the same time.
  std::string RunFile(const std::string& lines) {
    const std::string name = ::testing::TempDir() + "evtest_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".epd";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the handler opens it.
    std::ofstream(name) << lines;
    return Run(OptionEvtest, "evtest " + name);
  }
};

TEST_F(EvtestTest, SymmetricPositionsPrintNothing) {
  // What counts is that the scores agree, not that the position is symmetric: the third one, with
  // two knights against a bare king, is lopsided and still prints nothing.
  EXPECT_EQ(RunFile(std::string(kStart) + " id start\n"
                    "4k3/8/8/3p4/4P3/8/8/4K3 w - - id centre\n"
                    "8/8/3k4/8/8/2K5/8/6NN b - -\n"
                    "r1bq1rk1/pp3ppp/2n1pn2/3p4/3P4/2N1PN2/PP3PPP/R2QKB1R w KQ -\n"),
            "");
}

TEST_F(EvtestTest, AsymmetryIsReported) {
  // Connected pawns on b2 and c2 weigh more in the endgame than on g2 and f2.
  const std::string line = "4k3/8/8/8/8/8/1PP5/4K3 w - - id wings";
  // The carriage return must not reach the echoed FEN line, and the position after end must not be
  // read.
  const std::string text = RunFile(line + "\r\nend\n4k3/8/8/8/8/8/1PP5/4K3 b - - id after\n");
  ASSERT_EQ(text.rfind("FEN = " + line + " \n", 0), 0u) << text;
  EXPECT_NE(text.find("    2  |   |-P-|-P-| . |"), std::string::npos) << "board as read: " << text;
  const size_t at = text.find("id=wings  wtm=1  score=");
  ASSERT_NE(at, std::string::npos) << text;
  int s1, s2, s3, s4;
  // A result of 4 means that all four scores were found with the expected text between them.
  ASSERT_EQ(std::sscanf(text.c_str() + at, "id=wings  wtm=1  score=%d  %d (flop)  %d (flip)  %d (flop)\n", &s1,
                        &s2, &s3, &s4),
            4);
  // The mirrorings build on each other. s2 has the wings exchanged, with the pawns on g2 and f2;
  // s3 adds the colour flip to that, so it equals s2; s4 exchanges the wings back, leaving the
  // flip alone, so it equals s1.
  EXPECT_NE(s1, s2);
  EXPECT_EQ(s1, s4);  // the colour flip alone is symmetric
  EXPECT_EQ(s2, s3);
  EXPECT_EQ(text.find("after"), std::string::npos);  // nothing after "end"
  // no id, no id= part
  EXPECT_EQ(RunFile("4k3/8/8/8/8/8/1PP5/4K3 w - -\n").find("id="), std::string::npos);
  EXPECT_EQ(Run(OptionEvtest, "evtest /nonexistent/file.epd"), "file /nonexistent/file.epd does not exist.\n");
}

// Its own log would grow with every line evtest reads from it, for ever.
TEST_F(EvtestTest, TheProgramsOwnLogIsRefused) {
  const std::string name = ::testing::TempDir() + "evtest_own_log";
  FILE* const saved = log_file;
  log_file = std::fopen(name.c_str(), "w");
  ASSERT_NE(log_file, nullptr);
  std::fputs("4k3/8/8/8/8/8/1PP5/4K3 w - - id wings\n", log_file);
  // The line must be on disk, not in the stream's buffer, so that an empty file cannot be the
  // reason why no score is printed.
  std::fflush(log_file);
  EXPECT_EQ(Run(OptionEvtest, "evtest " + name), "ERROR.  " + name + " is being written by this program\n");
  // log_file must stop pointing at this stream before the second run, which shows that the refusal
  // came from the file being the open log and not from its contents.
  std::fclose(log_file);
  log_file = saved;
  // The same file, no longer written, is read as any other.
  EXPECT_NE(Run(OptionEvtest, "evtest " + name).find("id=wings"), std::string::npos);
}

}  // namespace
