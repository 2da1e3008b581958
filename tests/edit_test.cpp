// The board editor: placements, colours, castling rights derived from the men, the check of the
// position and its adoption as a new game.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/gamestate.h"
#include "engine/position.h"
#include "engine/print.h"
#include "shell/input.h"
#include "shell/option.h"
#include "shell/records.h"
#include "tests/command_runner.h"
#include "tests/support.h"

namespace {

class Editor : public testing::Test {
 protected:
  void SetUp() override { NewGame(); }
  void TearDown() override {
    xboard = 0;
    NewGame();
  }

  // Runs edit with these lines typed; what it printed.
  std::string Edit(const std::string& lines) {
    FILE* typed = std::tmpfile();
    std::fputs(lines.c_str(), typed);
    std::rewind(typed);
    ReadClear();
    input_stream = typed;
    const std::string text = RunCommand("edit").text;
    if (input_stream == typed) std::fclose(typed);  // the end of the input closes it
    input_stream = stdin;
    ReadClear();
    return text;
  }

  static std::string Fen() {
    char fen[100];
    FormatFen(RootBlock(), fen, sizeof fen);
    return fen;
  }
};

TEST_F(Editor, PlacesMenAndDerivesCastlingRights) {
  struct Case {
    const char* lines;
    const char* fen;
  };
  const Case cases[] = {
      {"#\nKe1\nPa2\nc\nKe8\n.\n", "4k3/8/8/8/8/8/P7/4K3 w - -"},
      {"#\nKe1\nRh1\nblack\nke8 ; comment\nra8\nRa1\nend\n", "r3k3/8/8/8/8/8/8/r3K2R w Kq -"},
      {"#\nwhite\nKe1\nd4\nXd4\nnf3\nc\nKe8\nNe4\nwhite\n.\n", "4k3/8/8/8/4n3/5N2/8/4K3 w - -"},
      {".\n", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      // A full set in another order on the home ranks gives no rights at all.
      {"Bb1\nNc1\n.\n", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RBNQKBNR w - -"},
  };
  for (const Case& c : cases) {
    NewGame();
    EXPECT_EQ(Edit(c.lines), "") << c.lines;
    EXPECT_EQ(Fen(), c.fen) << c.lines;
    EXPECT_EQ(move_number, 1);
    EXPECT_STREQ(initial_position, c.fen);
  }
}

TEST_F(Editor, ReportsBadTokens) {
  EXPECT_EQ(Edit("#\nz9\nKi1\nfoo\nKing\nKe1\nc\nKe8\n.\n"),
            "unrecognized square z9\nunrecognized square i1\nunrecognized piece King\n");
  EXPECT_EQ(Fen(), "4k3/8/8/8/8/8/8/4K3 w - -");
}

TEST_F(Editor, AnIllegalPositionFallsBackToTheStart) {
  RunCommand("setboard 4k3/8/8/8/8/8/4P3/4K3 w - -");
  const std::string printed = Edit("#\nKe1\n.\n");
  EXPECT_NE(printed.find("Illegal position, using normal initial chess position\n"), std::string::npos) << printed;
  EXPECT_EQ(Fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}

// The end of the input finishes the editing: the position agrees with its derived data.
TEST_F(Editor, EndOfInputAdoptsTheBoard) {
  Edit("#\nKe1\nRa1\nc\nKe8");
  EXPECT_EQ(Fen(), "4k3/8/8/8/8/8/8/R3K3 w Q -");
  const uint64 edited_key = RootBlock()->position.hash_key;
  SetFen(RootBlock(), "4k3/8/8/8/8/8/8/R3K3 w Q -");
  EXPECT_EQ(RootBlock()->position.hash_key, edited_key);
}

TEST_F(Editor, BlackToMoveStartsTheGameWithAPass) {
  RunCommand("black");
  ASSERT_EQ(game_wtm, 0);
  Edit("#\nKe1\nc\nKe8\n.\n");
  EXPECT_EQ(game_wtm, 0);
  EXPECT_EQ(move_number, 1);
  EXPECT_EQ(GameRecord(0), "pass");
  EXPECT_EQ(Fen(), "4k3/8/8/8/8/8/8/4K3 b - -");
}

TEST_F(Editor, UnderTheGuiEchoesTokensWithoutPrompts) {
  xboard = 1;
  display_options = DISPLAY_INFO;
  EXPECT_EQ(Edit("#\nKe1\nc\nKe8\n.\n"),
            "edit.command:#\nedit.command:Ke1\nedit.command:c\nedit.command:Ke8\nedit.command:.\n");
  EXPECT_EQ(Fen(), "4k3/8/8/8/8/8/8/4K3 w - -");
}

}  // namespace
