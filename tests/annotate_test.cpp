// The annotator as the user runs it: its PGN, HTML and TeX documents, the evaluation symbols,
// the diagrams, the argument forms and their errors, and what a run leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/rootmoves.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#include "shell/annotate.h"
#include "shell/annotatehtml.h"
#include "shell/annotatetex.h"
#include "shell/option.h"
#include "shell/pgn.h"
#include "tests/command_runner.h"
#include "tests/engine_process.h"
#include "tests/smp_support.h"
#include "tests/support.h"

namespace {

// Black's third move walks into mate in one.
constexpr char kScholarsMate[] =
    "[Event \"Club\"]\n[Site \"Here\"]\n[Date \"2024.01.02\"]\n[Round \"3\"]\n"
    "[White \"Ann White\"]\n[Black \"Bob Black\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n";

// The text a writer puts into a file.
template <typename Writer>
std::string Written(Writer write) {
  FILE* file = std::tmpfile();
  // The writer has to leave the file position at the end of its text, because ftell below takes
  // that position as the length.
  write(file);
  std::string text(static_cast<size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  const size_t read = std::fread(text.data(), 1, text.size(), file);
  std::fclose(file);
  // Trims the string to the bytes really read, so a short read doesn't leave trailing zero bytes
  // to confuse a comparison.
  text.resize(read);
  return text;
}

// Runs the annotate commands on a game file in a temporary folder. The engine's settings and board
// are globals shared with the other tests, so both SetUp and TearDown start a new game. A test
// that changes another setting must consider what the next one inherits.
class Annotator : public testing::Test {
 protected:
  void SetUp() override {
    SmpEngine();
    NewGame();
    // A fixed depth keeps searches short, and the value 4 is what the tests look for afterwards to
    // see that a run gave the depth back.
    search_depth = 4;
    display_options = DISPLAY_ERROR;
  }
  void TearDown() override {
    search_depth = 0;
    ponder = 1;
    NewGame();
  }
  // Annotates the game text in g.pgn with the given arguments; returns the console output.
  std::string Annotate(const std::string& command, const std::string& pgn,
                       const std::string& arguments) {
    // Each call overwrites g.pgn. The document appears beside it with a suffix set by the command:
    // .can for annotate, .html for annotateh and .tex for annotatet.
    folder_.Write("g.pgn", pgn);
    return RunCommand(command + " " + folder_.File("g.pgn") + " " + arguments).text;
  }

  TemporaryFolder folder_;
};

// The cases sit on the band edges: 151 is decisive while 150 is only the upper hand, 71 and 70
// part the next two bands, and 30 down to -30 is equal. The value is from the mover's view, so 100
// with Black to move counts as -100 for White and gives "-/+".
TEST(AnnotateVtoNAG, ScoresFallIntoTheSevenBands) {
  struct Case {
    int value, wtm;
    const char *symbol, *nag, *macro;
  } cases[] = {
      {151, 1, "+-", "$18", "\\wdecisive"},  {150, 1, "+/-", "$16", "\\wupperhand"},
      {71, 1, "+/-", "$16", "\\wupperhand"}, {70, 1, "+=", "$14", "\\wbetter"},
      {30, 1, "=", "$10", "\\equal"},        {-30, 1, "=", "$10", "\\equal"},
      {-31, 1, "=+", "$15", "\\bbetter"},    {-71, 1, "-/+", "$17", "\\bupperhand"},
      {-151, 1, "-+", "$19", "\\bdecisive"}, {100, 0, "-/+", "$17", "\\bupperhand"},
  };
  for (const Case& c : cases) {
    // The last two arguments pick the notation: 1, 0 gives the plain symbol, 0, 0 the PGN code and
    // 0, 1 the TeX macro.
    EXPECT_STREQ(AnnotateVtoNAG(c.value, c.wtm, 1, 0), c.symbol) << c.value;
    EXPECT_STREQ(AnnotateVtoNAG(c.value, c.wtm, 0, 0), c.nag) << c.value;
    EXPECT_STREQ(AnnotateVtoNAG(c.value, c.wtm, 0, 1), c.macro) << c.value;
  }
}

TEST(AnnotateDiagram, TheInitialPositionInHtmlAndTex) {
  // The root block is shared, so the board is set up afresh instead of relying on what an earlier
  // test left there.
  SearchBlock* tree = RootBlock();
  InitializeChessBoard(tree);
  const std::string html = Written([&](FILE* f) { AnnotatePositionHTML(tree, 1, f); });
  // Rows run from a8. A bitmap name gives square colour, piece colour and piece: a8 is a light
  // square with a black rook, hence wbr, and b8 is dark with a black knight, hence bbn. The
  // asterisk in the ALT text marks a black piece. Searching backwards from position 0 makes this a
  // test of the document's start.
  EXPECT_EQ(html.rfind("<br>\n<TABLE Border=1 CellSpacing=0 CellPadding=0>\n\n<TR>\n"
                       "<TD><IMG ALT=\"*R\" SRC=\"bitmaps/wbr.gif\"></TD>\n"
                       "<TD><IMG ALT=\"*N\" SRC=\"bitmaps/bbn.gif\"></TD>\n", 0),
            0u)
      << html;
  EXPECT_EQ(Count(html, "<TD><IMG"), 64);
  EXPECT_NE(html.find("<TD><IMG ALT=\" \" SRC=\"bitmaps/bsq.gif\"></TD>\n"), std::string::npos);
  EXPECT_NE(html.find("<TD><IMG ALT=\"K\" SRC=\"bitmaps/bwk.gif\"></TD>\n"), std::string::npos);
  EXPECT_NE(html.find("</TR>\n\n</TABLE>\n<H2>White to move.</H2>\n<BR>\n"), std::string::npos);
  // Side to move is 0 here against 1 above, so both captions are covered. In the TeX board an
  // asterisk is an empty dark square, which is why the sixth rank begins with a blank and the
  // fifth with an asterisk.
  const std::string tex = Written([&](FILE* f) { AnnotatePositionTeX(tree, 0, f); });
  EXPECT_EQ(tex, "\\begin{diagram}\n\\board\n   {rnbqkbnr}\n   {pppppppp}\n   { * * * *}\n"
                 "   {* * * * }\n   { * * * *}\n   {* * * * }\n   {PPPPPPPP}\n   {RNBQKBNR}\n"
                 "\\end{diagram}\n\\begin{center} \\begin{nochess}\n  {\\small Black to move.\n"
                 "}\n \\end{nochess}\\end{center} \n\n\n");
}

TEST_F(Annotator, PgnOutputShowsTheBetterLinesForTheChosenSide) {
  search_time_limit = 500;
  swindle_mode = 1;
  // The arguments are colour, moves, margin in pawns and time in seconds. A lone 1 leaves the
  // range open, so Black's three moves e5, Nc6 and Nf6 are all searched.
  const std::string console = Annotate("annotate", kScholarsMate, "b 1 0.5 0.05");
  const std::string can = folder_.Read("g.pgn.can");
  EXPECT_EQ(can.rfind("[Event \"Club\"]\n[Site \"Here\"]\n[Date \"2024.01.02\"]\n[Round \"3\"]\n"
                      "[White \"Ann White\"]\n[WhiteElo \"\"]\n[Black \"Bob Black\"]\n"
                      "[BlackElo \"\"]\n[Result \"1-0\"]\n[Annotator \"Brenik v25.6\"]\n"
                      "{annotating only black moves.}\n{using a scoring margin of +0.50 pawns.}\n"
                      "{search time limit is 0.05}\n\n",
                      0),
            0u)
      << can;
  EXPECT_NE(can.find("  1.      e4      e5\n"), std::string::npos) << can;
  // The blunder gets the line of the move played (mated) and the better line after it.
  const size_t blunder = can.find("  3.     Bc4     Nf6\n                ({");
  ASSERT_NE(blunder, std::string::npos) << can;
  // Searching from the blunder's offset ties the line to that move. Its code is $18, a win for
  // White, although Black is the side being annotated.
  EXPECT_NE(can.find(":Mat01}  3. ... Nf6 4. Qxf7# $18)\n                ({", blunder), std::string::npos)
      << can;
  EXPECT_NE(can.find("  4.   Qxf7#  1-0 \n\n"), std::string::npos) << can;
  EXPECT_NE(console.find("Black(3): Nf6\n"), std::string::npos);
  EXPECT_NE(console.find("Searching all legal moves."), std::string::npos);
  // White's moves are not searched, and everything the command changed is back.
  EXPECT_EQ(Count(console, "Searching all legal moves."), 3) << console;
  EXPECT_EQ(search_depth, 4);
  // The time limit ends at 0, not at the 500 set above, and ponder below ends at 0 too; TearDown
  // sets ponder to 1 for the tests that follow.
  EXPECT_EQ(search_time_limit, 0);
  EXPECT_EQ(annotate_mode, 0);
  EXPECT_EQ(swindle_mode, 1);
  EXPECT_EQ(ponder, 0);
  // The board and the game file hold the annotated game's end.
  EXPECT_EQ(RootBlock()->position.board[F7], queen);
  // Half-moves are counted from 0, so White's fourth move is record 6.
  EXPECT_EQ(GameRecord(6), "Qxf7#");
}

TEST_F(Annotator, HtmlAndTexDocumentsEscapeTheTagValues) {
  const std::string game = "[White \"<b>Tom & \\Jerry_#1</b>\"]\n[Black \"Bob\"]\n[Result \"*\"]\n\n"
                           "1. e4 e5 *\n";
  // "Jerry" is only part of the White tag, yet it selects that player.
  Annotate("annotateh", game, "Jerry 1 -1 0.02");
  const std::string html = folder_.Read("g.pgn.html");
  EXPECT_EQ(html.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"\n"
                       "          \"http://www.w3.org/TR/REC-html40/loose.dtd\">\n<HTML>\n<HEAD><TITLE>",
                       0),
            0u);
  // HTML replaces the angle brackets and the ampersand but keeps the backslash, underscore and
  // hash. The TeX check further down expects the reverse: brackets stay, and the other four are
  // escaped.
  EXPECT_NE(html.find("[White \"&lt;b&gt;Tom &amp; \\Jerry_#1&lt;/b&gt;\"]<br>\n"), std::string::npos)
      << html;
  EXPECT_NE(html.find("{annotating for player Jerry}<br>\n"), std::string::npos);
  // A negative margin shows the move played with its diagram; only White's move is searched.
  EXPECT_EQ(Count(html, "<TABLE"), 1);
  EXPECT_NE(html.find("  1.      e4<br>\n<br>\n<TABLE"), std::string::npos) << html;
  EXPECT_EQ(Count(html, "</HTML>\n"), 1);
  // The two closing lines are 8 characters each with their newlines, 16 together. With the count
  // above, this shows the footer is written once and comes last.
  EXPECT_EQ(html.substr(html.size() - 16), "</BODY>\n</HTML>\n");

  Annotate("annotatet", game, "wb 1 0.5 0.02");
  const std::string tex = folder_.Read("g.pgn.tex");
  EXPECT_NE(tex.find("\\textbf{\\sc <b>Tom \\& \\textbackslash{}Jerry\\_\\#1</b>  -- Bob }\\\\\n"),
            std::string::npos)
      << tex;
  EXPECT_NE(tex.find("\\begin{mainline}{*}{Brenik v25.6}\n"), std::string::npos);
  // In TeX the settings follow the main line, whereas the PGN output has them ahead of the moves.
  EXPECT_NE(tex.find("\\end{mainline}\n\\begin{flushright}{\\small annotating both black and "
                     "white moves.\\\\\nusing a scoring margin of +0.50 pawns.\\\\\n"
                     "search time limit is 0.02\\\\\n } \\end{flushright}\n\n\\end{document}\n"),
            std::string::npos)
      << tex;
}

TEST_F(Annotator, ArgumentErrorsEndTheCommandWithTheirMessage) {
  // The time is missing here; only nmoves may be left out. Comparing the whole text shows that
  // nothing but the usage line is printed.
  EXPECT_EQ(RunCommand("annotate g.pgn w 1 0.5").text,
            "usage: annotate <file> <color> <moves> <margin> <time> [nmoves]\n");
  const std::string missing = folder_.File("none.pgn");
  EXPECT_NE(RunCommand("annotate " + missing + " w 1 0 1").text.find("unable to open " + missing +
                                                                     " for input\n"),
            std::string::npos);
  const std::string long_name(130, 'n');
  EXPECT_NE(RunCommand("annotate " + long_name + " w 1 0 1").text.find("is longer than 127"),
            std::string::npos);
  EXPECT_FALSE(folder_.Exists(long_name.substr(0, 127) + ".can"));
  // A non-default value, so that the check at the end can tell a kept setting from a reset one.
  swindle_mode = 1;
  EXPECT_NE(Annotate("annotate", kScholarsMate, "Nobody 1 0 0.02")
                .find("Player name doesn't match any PGN name tag, retry\n"),
            std::string::npos);
  // A single letter that is no colour gets the colour message, while the longer "Nobody" above is
  // taken for a player name.
  EXPECT_NE(Annotate("annotate", kScholarsMate, "x 1 0 0.02")
                .find("invalid color specification, retry\n"),
            std::string::npos);
  EXPECT_EQ(annotate_mode, 0);
  EXPECT_EQ(swindle_mode, 1);
  EXPECT_EQ(search_depth, 4);
}

TEST_F(Annotator, RangesFenGamesSuggestionsAndIllegalMoves) {
  const std::string games =
      "[Event \"one\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\"]\n[Result \"*\"]\n\n"
      "1... Kd7 2. e4 (2. e3 Ke6) Ke6 *\n\n"
      "[Event \"two\"]\n[Result \"*\"]\n\n1. d4 Ke2 2. Nf3 *\n\n"
      "[Event \"three\"]\n[Result \"*\"]\n\n1. c4 c5 2. Nc3 Nc6 3. g3 *\n";
  // The range 2-2 covers just move 2 of both sides. Game one contributes e4 and Ke6, game two
  // stops before its second move, and game three contributes Nc3 and Nc6, which makes the four
  // full searches counted at the end. The suggested line isn't among them.
  const std::string console = Annotate("annotate", games, "wb 2-2 -1 0.02");
  const std::string can = folder_.Read("g.pgn.can");
  // The set-up game starts with Black's move, numbered; its variation is searched as a suggestion.
  EXPECT_NE(can.find("  1.     ...     Kd7\n"), std::string::npos) << can;
  EXPECT_NE(can.find("({suggested "), std::string::npos) << can;
  // The illegal move ends its game; the next game starts from the normal position.
  EXPECT_NE(console.find("ERROR: Ke2 is not a legal move, the rest of the game is skipped\n"),
            std::string::npos)
      << console;
  // White's second move in game two comes after the illegal one, so it must not be played or
  // shown.
  EXPECT_EQ(console.find("White(2): Nf3"), std::string::npos);
  EXPECT_NE(can.find("[Event \"three\"]"), std::string::npos);
  EXPECT_NE(can.find("  1.      c4      c5\n  2.     Nc3\n"), std::string::npos) << can;
  // Only the moves numbered 2 are searched.
  EXPECT_EQ(Count(console, "Searching all legal moves."), 4) << console;
}

}  // namespace
