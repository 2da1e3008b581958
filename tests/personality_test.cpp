// Personality terms and files: the list, setting a term, saving and loading a .cpf file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/reductions.h"
#include "tests/command_runner.h"
#include "tests/engine_process.h"
#include "tests/support.h"

namespace {

// The terms are globals, so each test ends by loading the defaults. This goes through the command
// and not through plain assignments, because setting an LMR term also rebuilds the reduction
// table.
class Personality : public testing::Test {
 protected:
  void SetUp() override {
    RootBlock();
    NewGame();
  }
  void TearDown() override {
    RunCommand("personality load " + Defaults());
  }
  // A file with the start-up values, to leave the terms as they were.
  std::string Defaults() {
    // The values are written out here and not read from the engine, so they have to be changed
    // together with the engine's start-up values.
    folder.Write("defaults.cpf",
                 "personality 1 1\npersonality 2 3\npersonality 3 6\npersonality 4 1\n"
                 "personality 5 1\npersonality 6 15\npersonality 7 1.8\npersonality 8 1.0\n"
                 "personality 9 2.0\nexit\n");
    return folder.File("defaults.cpf");
  }
  TemporaryFolder folder;
};

TEST_F(Personality, ListShowsHeadingsAndTerms) {
  const std::string list = RunCommand("personality list").text;
  const std::string rule(50, '=');
  const std::string heading =
      "\n" + rule + "\n=         search options" + std::string(26, ' ') + "  =\n" + rule + "\n";
  // The heading must be the very start of the list, while the terms below are looked for anywhere
  // in it. Whole-number terms are shown as they are, the others with two decimals at least.
  EXPECT_EQ(list.substr(0, heading.size()), heading);
  EXPECT_NE(list.find("\n  3  null-move adaptive divisor" + std::string(14, ' ') + "       6\n"),
            std::string::npos) << list;
  EXPECT_NE(list.find("\n  7  LMR formula depth bias" + std::string(18, ' ') + "    1.80\n"),
            std::string::npos) << list;
  EXPECT_NE(list.find("search options (continued)"), std::string::npos);
}

TEST_F(Personality, TermsTakeOneValueOfTheirType) {
  RunCommand("personality 3 4");
  EXPECT_EQ(null_divisor, 4);
  // Kept from before the change: lowering the bias from 1.8 to 1.5 must lower this entry, which
  // happens only if the command recomputes the table as well as setting LMR_db.
  const int reduction = LMR[31][63];
  RunCommand("personality 7 1.5");
  EXPECT_DOUBLE_EQ(LMR_db, 1.5);
  EXPECT_LT(LMR[31][63], reduction) << "the reduction table was not rebuilt";
  EXPECT_EQ(RunCommand("personality 0 5").text, "ERROR.  evaluation term 0 is not defined\n");
  EXPECT_EQ(RunCommand("personality 300 1").text, "ERROR.  evaluation term 300 is not defined\n");
  EXPECT_EQ(RunCommand("personality 11 1").text, "ERROR.  evaluation term 11 is not defined\n");
  EXPECT_EQ(RunCommand("personality 5 1 2").text, "this eval term requires exactly 1 value.\n");
  // The search divides by the null-move divisor.
  EXPECT_EQ(RunCommand("personality 3 0").text,
            "ERROR.  null-move adaptive divisor must be from 1 to 2147483647\n");
  // The refused 0 must leave the 4 set at the start of the test.
  EXPECT_EQ(null_divisor, 4);
}

TEST_F(Personality, SavedFileReloadsToTheSameList) {
  RunCommand("personality 2 4");
  RunCommand("personality 8 1.25");
  // 2.125 needs three decimals, so it shows that the file keeps more than the usual two when the
  // value requires them. With two the reloaded value would differ and the last check would fail.
  RunCommand("personality 9 2.125");
  const std::string list = RunCommand("personality list").text;
  const std::string name = folder.File("x");
  EXPECT_EQ(RunCommand("personality save " + name).text,
            "saving to file \"" + name + ".cpf\"\n");
  EXPECT_EQ(folder.Read("x.cpf"),
            "# Brenik v25.6 personality file\n"
            "personality   1       1\npersonality   2       4\npersonality   3       6\n"
            "personality   4       1\npersonality   5       1\npersonality   6      15\n"
            "personality   7    1.80\npersonality   8    1.25\npersonality   9   2.125\nexit\n");
  // Moves the terms away from the saved values first. Without this step the reload would pass even
  // if it did nothing, as the saved values would still be set.
  RunCommand("personality load " + Defaults());
  EXPECT_EQ(null_depth, 3);
  EXPECT_EQ(RunCommand("personality load " + name).text,
            "Loading personality file " + name + ".cpf\n");
  // Comparing the whole list also covers the terms that this test never changed.
  EXPECT_EQ(RunCommand("personality list").text, list);
  EXPECT_DOUBLE_EQ(LMR_s, 2.125);
}

TEST_F(Personality, MissingAndUnwritableFilesSaySo) {
  const std::string missing = folder.File("none");
  EXPECT_EQ(RunCommand("personality load " + missing).text,
            "Loading personality file " + missing + ".cpf\n"
            "ERROR.  Unable to open personality file " + missing + ".cpf\n");
  // The message shows the name as given, without the .cpf that a successful save reports.
  EXPECT_EQ(RunCommand("personality save /nonexistent/dir/x").text,
            "ERROR.  Unable to open /nonexistent/dir/x for writing\n");
  // A file that loads itself is refused instead of overflowing the stack.
  const std::string self = folder.File("self.cpf");
  folder.Write("self.cpf", "personality load " + self + "\n");
  // The first "Loading" line belongs to this command and the second to the line inside the file,
  // which is then refused because the file is still open. The name already ends in .cpf, and no
  // second ending is added.
  EXPECT_EQ(RunCommand("personality load " + self).text,
            "Loading personality file " + self + "\nLoading personality file " + self +
                "\nERROR.  " + self + " is being read already\n");
}

// A personality file loaded from a command file ends with its exit; the command file goes on.
TEST(PersonalityFile, ExitEndsOnlyThePersonalityFile) {
  TemporaryFolder folder;
  // The first line ends in a carriage return and newline, which must not spoil the number. The
  // line after exit would set the divisor to 7 if reading went on.
  folder.Write("p.cpf", "personality 3 5\r\nexit\npersonality 3 7\n");
  // The bare null prints the current values and so shows two things: the 5 was loaded, and the
  // command file went on after the exit in the personality file.
  folder.Write("commands", "personality load p\nnull\n");
  EngineOptions options;
  options.directory = folder.path();
  // The line after input is there to show that the engine still reads its standard input once both
  // files are done: the 8 can only come from it.
  const EngineRun run = RunEngine(options, "input commands\nnull 3 8\n");
  EXPECT_NE(run.output.find("null move:  R = 3 + depth / 5\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("null move:  R = 3 + depth / 8\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("depth / 7"), std::string::npos) << run.output;
}

// A check extension above one ply in the default personality file made depth 1 of a queen
// ending run on past any time limit: it is refused, and the search keeps its limit.
TEST(PersonalityFile, ACheckExtensionThatWouldNeverEndIsRefusedAtStartUp) {
  TemporaryFolder folder;
  folder.Write("brenik.cpf", "personality 1 3\nexit\n");
  EngineOptions options;
  options.directory = folder.path();
  // Runs a whole session, as the file is read at start-up. The list asked for after go shows that
  // the term kept its value of 1.
  const EngineRun run = RunEngine(
      options, "setboard 3qk3/8/8/8/8/8/8/3QK3 w - -\nst 0.05\ngo\npersonality list\nquit\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("ERROR.  check extension must be from -129 to 1\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\n  1  check extension" + std::string(25, ' ') + "       1\n"),
            std::string::npos) << run.output;
  // White's first move is a queen move, so the search did come to an end and played; with an
  // extension of 3 it would not have got this far.
  EXPECT_NE(run.output.find("White(1): Q"), std::string::npos) << run.output;
}

}  // namespace
