// Test suites as the user runs them: the own title/solution format and EPD records through the
// test command, screening with its ".screened" file, and what a run leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/output.h"
#include "engine/print.h"
#include "engine/timecontrol.h"
#include "shell/option.h"
#include "tests/command_runner.h"
#include "tests/engine_process.h"
#include "tests/smp_support.h"

namespace {

// White mates at once with Ra8; Kf1 and Rb1 are quiet moves.
constexpr char kMateFen[] = "6k1/5ppp/8/8/8/8/8/R5K1 w - -";
constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// A title line of the box, 70 characters wide like its rules.
std::string TitleLine(const std::string& title) {
  return "! " + title + std::string(67 - title.size(), ' ') + "!\n";
}

class TestSuite : public testing::Test {
 protected:
  void SetUp() override {
    SmpEngine();
    NewGame();
    search_depth = 0;
    search_time_limit = 1000;  // the suites' own depth limits end every search first
  }
  void TearDown() override {
    search_depth = 0;
    search_time_limit = 0;
    NewGame();
  }
  std::string Run(const std::string& line) { return RunCommand(line).text; }

  TemporaryFolder folder_;
};

TEST_F(TestSuite, OwnFormatJudgesEachProblemAndKeepsTheWrongOnesLines) {
  folder_.Write("own.txt",
                "title back rank mate\n"
                "setboard " + std::string(kMateFen) + "\n"
                "sd 3\n"
                "solution Ra8!\n"
                "title avoid the mate with Nf3 and e4?\n"
                "setboard " + std::string(kMateFen) + "\n"
                "solution Kf1 Ra8?\n"
                "end\n"
                "title never reached\n");
  search_depth = 9;
  const std::string text =
      Run("test " + folder_.File("own.txt") + " 99 " + folder_.File("failed.txt"));
  EXPECT_NE(text.find("======================================================================\n" +
                      TitleLine("back rank mate")),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("solution 1. Ra8#  \n"), std::string::npos) << text;
  EXPECT_NE(text.find("----------------------> solution correct (1/1).\n"), std::string::npos);
  // The '?' turns the whole list into moves to avoid, and Ra8 is what the search finds.
  EXPECT_NE(text.find("solution 1. Kf1  2. Ra8#? \n"), std::string::npos) << text;
  EXPECT_NE(text.find("----------------------> solution incorrect (1/2).\n"), std::string::npos);
  EXPECT_EQ(text.find("never reached"), std::string::npos);
  EXPECT_NE(text.find("total positions searched..........           2\n"
                      "number right......................           1\n"
                      "number wrong......................           1\n"
                      "percentage right..................          50\n"
                      "percentage wrong..................          50\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("average search depth..............         3.0\n"), std::string::npos);
  EXPECT_EQ(folder_.Read("failed.txt"), "title avoid the mate with Nf3 and e4?\n"
                                        "setboard " + std::string(kMateFen) + "\nsolution Kf1 Ra8?\n");
  // The suite's sd held only for the run.
  EXPECT_EQ(search_depth, 9);
  EXPECT_EQ(early_exit, 99);
}

// The second record lacks the ';' after its move list, as some published suites do.
TEST_F(TestSuite, EpdRecordsWithTitlesBestAndAvoidedMovesAndTheirOwnDepth) {
  folder_.Write("suite.epd",
                "# a comment line is no record\n"
                "\n" +
                std::string(kMateFen) + " bm Kf1 Ra8; id \"either move\";\r\n" +
                std::string(kMateFen) + " am Ra8 id \"avoid it\"; sd 3;\n" +
                std::string(kMateFen) + " sd 2; id \"no moves\";\n");
  search_depth = 3;
  const std::string text = Run("test " + folder_.File("suite.epd"));
  EXPECT_NE(text.find(TitleLine("either move")), std::string::npos)
      << text;
  EXPECT_NE(text.find("solution 1. Kf1  2. Ra8#  \n"), std::string::npos) << text;
  EXPECT_NE(text.find("solution correct (1/1)"), std::string::npos);
  EXPECT_NE(text.find("solution 1. Ra8#? \n"), std::string::npos) << text;
  EXPECT_NE(text.find("search depth 3\n"), std::string::npos);
  EXPECT_NE(text.find("solution incorrect (1/2)"), std::string::npos);
  // Without bm or am there is nothing to find: judged wrong, not against the last record.
  EXPECT_NE(text.find("Warning. am/bm field missing, input string follows\n"), std::string::npos);
  EXPECT_NE(text.find("search depth 2\n"), std::string::npos);
  EXPECT_NE(text.find("solution incorrect (1/3)"), std::string::npos);
  EXPECT_NE(text.find("total positions searched..........           3\n"), std::string::npos);
  EXPECT_EQ(search_depth, 3);
}

TEST_F(TestSuite, ScreeningKeepsTheRecordsWithinTheMargin) {
  folder_.Write("s.epd", std::string(kMateFen) + " bm Ra8; id \"mate\";\n" + kStartFen +
                             " bm e4; id \"start\"; sd 2;\n");
  display_options = 2107;
  search_depth = 3;
  const std::string text = Run("screen " + folder_.File("s.epd") + " 100");
  EXPECT_EQ(text.find("solution correct"), std::string::npos) << text;
  EXPECT_EQ(text.find("solution incorrect"), std::string::npos);
  EXPECT_NE(text.find("record #1,  culled 1, score="), std::string::npos) << text;
  EXPECT_NE(text.find("record #2,  culled 1, score="), std::string::npos);
  EXPECT_NE(text.find("total positions searched..........           2\n"
                      "records excluded..................           1\n"
                      "total nodes searched"),
            std::string::npos)
      << text;
  EXPECT_EQ(folder_.Read("s.epd.screened"), std::string(kStartFen) + " bm e4; id \"start\"; sd 2;\n");
  EXPECT_EQ(display_options, 2107);
  EXPECT_EQ(noise_level, 100u);
}

TEST_F(TestSuite, BadArgumentsAndHostileLinesAreRefused) {
  EXPECT_EQ(Run("test"), "usage:  test <filename> [exitcnt]\n");
  EXPECT_EQ(Run("screen x.epd"), "usage:  screen <filename> score-margin\n");
  EXPECT_NE(Run("test " + folder_.File("missing.epd")).find("file " + folder_.File("missing.epd") +
                                                            " does not exist.\n"),
            std::string::npos);
  // A screened file name that does not fit is refused, not cut.
  const std::string base(250 - folder_.path().size(), 'x');
  const std::string long_name = folder_.File(base);
  folder_.Write(base, std::string(kMateFen) + " bm Ra8;\n");
  EXPECT_NE(Run("screen " + long_name + " 50").find("is too long"), std::string::npos);
  // A downloaded suite runs no programs; more solutions than are kept are dropped, said so.
  folder_.Write("hostile.txt", "title shell escape\n!touch " + folder_.File("ran") +
                                   "\nsetboard " + kMateFen + "\nsd 2\n"
                                   "solution Ra8 Ra2 Ra3 Ra4 Ra5 Ra6 Ra7 Rb1 Rc1 Rd1 Re1\n");
  const std::string text = Run("test " + folder_.File("hostile.txt"));
  EXPECT_FALSE(folder_.Exists("ran"));
  EXPECT_NE(text.find("ERROR: test files run no shell commands"), std::string::npos) << text;
  EXPECT_NE(text.find("WARNING: at most 10 solutions are kept, Re1 ignored\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("solution correct (1/1)"), std::string::npos);
}

}  // namespace
