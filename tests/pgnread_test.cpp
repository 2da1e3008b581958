// The PGN pull reader: tokens, tags, comments and variations, FEN set-up, and the move readers.
#include "pgn/pgnread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gamestate.h"
#include "engine/notation.h"
#include "engine/position.h"
#include "pgn/tags.h"
#include "shell/gameread.h"
#include "tests/command_runner.h"
#include "tests/support.h"

namespace {

// A PGN text as a file to read.
class TextFile {
 public:
  // The stream reads straight from the buffer it is given, so the text is first copied into text_,
  // which lives as long as the object. The caller's string may be a temporary.
  explicit TextFile(const std::string& text) : text_(text) {
    file_ = fmemopen(text_.data(), text_.size(), "r");
  }
  // The destructor body runs before the members are destroyed, so the stream is closed while its
  // buffer still exists.
  ~TextFile() { std::fclose(file_); }
  FILE* get() const { return file_; }

 private:
  std::string text_;
  FILE* file_;
};

// Every item the reader hands back, as "answer:text", up to the end of the file.
std::vector<std::string> Items(const std::string& text, int mode = PGN_READ) {
  TextFile file(text);
  // The reader's state is global, so it has to be reset before a new text is read.
  ResetPGN();
  std::vector<std::string> items;
  // The number before the colon is the reader's raw answer: in the expected items 0 goes with a
  // move, 1 with a tag line and 2 with a move from a variation.
  for (int answer; (answer = ReadPGN(file.get(), mode)) != PGN_END;)
    items.push_back(std::to_string(answer) + ":" + pgn_reader.text);
  return items;
}

using Strings = std::vector<std::string>;

class PgnRead : public testing::Test {
 protected:
  void SetUp() override { NewGame(); }
  void TearDown() override { NewGame(); }
};

TEST_F(PgnRead, MovetextTokens) {
  struct Case {
    const char* text;
    int mode;
    Strings items;
  };
  // Move numbers and results yield no item. In PGN_READ mode a variation is passed over whole;
  // with PGN_READ_COMMENTS its first move comes back once, so "(1.d4 (1.c4 e5) d5)" gives 1.d4,
  // still carrying its number, and nothing for the rest or the nested group.
  const Case cases[] = {
      {"1.e4 e5 2.Nf3 1-0\n", PGN_READ, {"0:e4", "0:e5", "0:Nf3"}},
      {"1. e4 e5 2. Nf3 Nc6 12...Bb4+ 1/2-1/2\n", PGN_READ, {"0:e4", "0:e5", "0:Nf3", "0:Nc6", "0:Bb4+"}},
      {"1.d4 Nf6\r\n\r\n   \r\n2.c4 *\r\n", PGN_READ, {"0:d4", "0:Nf6", "0:c4"}},
      {"e4 $1 e5 $14 0-1\n", PGN_READ, {"0:e4", "0:e5"}},
      // Castling written with zeros is castling, not a move number.
      {"5.0-0 0-0-0 6.O-O+\n", PGN_READ, {"0:0-0", "0:0-0-0", "0:O-O+"}},
      {"e4 (1.d4 d5) e5\n", PGN_READ, {"0:e4", "0:e5"}},
      {"e4 (1.d4 d5) e5\n", PGN_READ_COMMENTS, {"0:e4", "2:1.d4", "0:e5"}},
      {"e4 (1.d4 (1.c4 e5) d5)\n(1... c5) e5\n", PGN_READ_COMMENTS, {"0:e4", "2:1.d4", "2:c5", "0:e5"}},
      // Parentheses inside braces are text; a brace comment may span lines.
      {"e4 {a (bad idea\nreally} e5\n", PGN_READ, {"0:e4", "0:e5"}},
      {"e4{good}e5 {+0.21}Nf3\n", PGN_READ, {"0:e4", "0:e5", "0:Nf3"}},
      {"{before move one} 1.e4 {[%clk 0:01:00]} e5\n", PGN_READ, {"0:e4", "0:e5"}},
      {"e4 ; the rest is a comment e5\nNf3\n", PGN_READ, {"0:e4", "0:Nf3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Items(c.text, c.mode), c.items) << c.text;
}

TEST_F(PgnRead, SuggestedPercentFollowsItsMove) {
  TextFile file("e4 {play 30} e5 {no advice} Nf3 {play   7 of them}\n");
  ResetPGN();
  // The advice stands after its move in the text but must be known when that move is returned, so
  // the reader has to look ahead. A comment without "play" gives 0, not the 30 of the move before.
  const int expected[] = {30, 0, 7};
  for (int percent : expected) {
    ASSERT_EQ(ReadPGN(file.get(), PGN_READ), PGN_MOVE);
    EXPECT_EQ(pgn_suggested_percent, percent) << pgn_reader.text;
  }
  EXPECT_EQ(ReadPGN(file.get(), PGN_READ), PGN_END);
  // The 7 of the last move must not linger once the end is reached.
  EXPECT_EQ(pgn_suggested_percent, 0);
}

TEST_F(PgnRead, TagsAreMatchedByName) {
  // EventDate, WhiteTitle, WhiteFideId and BlackTeam begin like tags that are stored. If names
  // were matched by their beginning, these lines would overwrite the event or the players.
  const std::string text =
      "[Event \"Open\"]\n[EventDate \"2012.01.01\"]\n[Site \"Oslo\"]\n[Date \"2012.01.02\"]\n"
      "[Round \"3.1\"]\n[White \"Carlsen, Magnus\"]\n[WhiteTitle \"GM\"]\n[WhiteFideId \"1503014\"]\n"
      "[WhiteElo \"2835\"]\n[Black \"Say \\\"cheese\\\" \\\\o/\"]\n[BlackTeam \"Norway\"]\n"
      "[BlackElo \"\"]\n[Result \"1-0\"]\n[ECO \"C65\"]\n\n1.e4 1-0\n";
  const Strings items = Items(text);
  // Fourteen tag lines and one move make 15; the blank line and the closing result add nothing.
  ASSERT_EQ(items.size(), 15u);
  EXPECT_EQ(items[0], "1:[Event \"Open\"]");
  EXPECT_EQ(items[13], "1:[ECO \"C65\"]");
  EXPECT_EQ(items[14], "0:e4");
  EXPECT_STREQ(pgn_event, "Open");
  EXPECT_STREQ(pgn_site, "Oslo");
  EXPECT_STREQ(pgn_date, "2012.01.02");
  EXPECT_STREQ(pgn_round, "3.1");
  EXPECT_STREQ(pgn_white, "Carlsen, Magnus");
  EXPECT_STREQ(pgn_white_elo, "2835");
  // In a tag value a backslash protects a quote or another backslash, and the protecting one is
  // not stored.
  EXPECT_STREQ(pgn_black, "Say \"cheese\" \\o/");
  EXPECT_STREQ(pgn_black_elo, "");
  EXPECT_STREQ(pgn_result, "1-0");

  // A long value is cut to the field, never inside a character.
  const std::string name = std::string(126, 'a') + "\xc3\xa9" + "tail";
  // The field holds 127 bytes of text. After 126 letters a single byte is left, but the accented
  // character needs two, so it is left out whole and 126 remain.
  Items("[White \"" + name + "\"]\n");
  EXPECT_EQ(std::string(pgn_white), std::string(126, 'a'));
  Items("[White \"" + std::string(300, 'b') + "\"]\n");
  EXPECT_EQ(std::string(pgn_white), std::string(127, 'b'));
  // A value without its closing quote is not stored, so the 127 letters of the previous tag are
  // still there.
  Items("[White \"no closing quote]\n");
  EXPECT_EQ(std::string(pgn_white), std::string(127, 'b'));
}

TEST_F(PgnRead, FenTagIsHandedBack) {
  const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1";
  // The word "junk" on the FEN line must be dropped with that line; otherwise it would come back
  // as a move.
  TextFile file("[Event \"a\"]\n[FEN \"" + fen + "\"] junk\n[SetUp \"1\"]\n\n1... Kd7 *\n");
  ResetPGN();
  EXPECT_EQ(ReadPGN(file.get(), PGN_READ), PGN_TAG);
  // The position is the caller's to set up; the rest of the tag's line is no movetext.
  EXPECT_EQ(ReadPGN(file.get(), PGN_READ), PGN_FEN);
  // For PGN_FEN the reader's text is the bare value, whereas for PGN_TAG it is the whole line with
  // its brackets.
  EXPECT_EQ(std::string(pgn_reader.text), fen);
  // ReadPGN reports the FEN without storing it as the start position; that is left to the callback
  // in the tests below.
  EXPECT_STREQ(initial_position, "");
  EXPECT_EQ(RootBlock()->position.board[E1], king);
  EXPECT_EQ(ReadPGN(file.get(), PGN_READ), PGN_TAG);
  EXPECT_STREQ(pgn_reader.text, "[SetUp \"1\"]");
  EXPECT_EQ(ReadPGN(file.get(), PGN_READ), PGN_MOVE);
  EXPECT_STREQ(pgn_reader.text, "Kd7");
}

// What ReadPGNSettingUp hands a recording set-up: each FEN, and null when a game follows one.
std::vector<std::string> set_ups;
// The callback receives nothing but the FEN, so the calls are recorded in a variable outside the
// test. Null needs its own word because a std::string can't be built from a null pointer.
void RecordSetUp(const char* fen) { set_ups.push_back(fen ? fen : "null"); }

TEST_F(PgnRead, SettingUpReaderPassesEachGamesStart) {
  struct Case {
    const char* text;
    Strings items;
    Strings set_ups;
  };
  // PGN_FEN does not show up among the items, since the wrapper hands it to the callback and reads
  // on. In the first case the second game yields "null" once, to undo the set-up; the third game
  // follows a normal start and yields no further call. Without a FEN the callback is not called.
  const Case cases[] = {
      {"[FEN \"8/8/8/8/8/8/8/K1k5 w\"]\n1.Kb1 *\n[Event \"b\"]\n1.e4 *\n[Event \"c\"]\n1.d4\n",
       {"0:Kb1", "1:[Event \"b\"]", "0:e4", "1:[Event \"c\"]", "0:d4"},
       {"8/8/8/8/8/8/8/K1k5 w", "null"}},
      // A game that begins with its FEN tag replaces the start the game before set up.
      {"[FEN \"8/8/8/8/8/8/8/K1k5 w\"]\n1.Kb1 *\n[FEN \"8/8/8/8/8/8/8/K2k4 w\"]\n1.Kb2\n",
       {"0:Kb1", "0:Kb2"},
       {"8/8/8/8/8/8/8/K1k5 w", "8/8/8/8/8/8/8/K2k4 w"}},
      {"[Event \"a\"]\n1.e4 *\n[Event \"b\"]\n1.d4\n", {"1:[Event \"a\"]", "0:e4", "1:[Event \"b\"]", "0:d4"}, {}},
  };
  for (const Case& c : cases) {
    TextFile file(c.text);
    ResetPGN();
    // The recorder is shared by the cases, so calls from the case before must be cleared.
    set_ups.clear();
    Strings items;
    for (int answer; (answer = ReadPGNSettingUp(file.get(), PGN_READ, RecordSetUp)) != PGN_END;)
      items.push_back(std::to_string(answer) + ":" + pgn_reader.text);
    EXPECT_EQ(items, c.items) << c.text;
    EXPECT_EQ(set_ups, c.set_ups) << c.text;
  }
}

TEST_F(PgnRead, ShellSetsUpThisGameOnly) {
  const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1";
  const std::string text = "[Event \"a\"]\n[FEN \"" + fen + "\"]\n[SetUp \"1\"]\n\n1... Kd7 2.e4 *\n\n"
                           "[Event \"b\"]\n\n1.e4 *\n";
  TextFile file(text);
  ResetPGN();
  EXPECT_EQ(ReadPGNSettingUp(file.get(), PGN_READ, SetUpPGNGame), PGN_TAG);
  // This call passes over the FEN line: it sets up the position on the way and returns with the
  // SetUp tag after it.
  EXPECT_EQ(ReadPGNSettingUp(file.get(), PGN_READ, SetUpPGNGame), PGN_TAG);
  EXPECT_STREQ(pgn_reader.text, "[SetUp \"1\"]");
  // The start position keeps the first four FEN fields; the move counters "0 1" are dropped.
  EXPECT_STREQ(initial_position, "4k3/8/8/8/8/8/4P3/4K3 b - -");
  EXPECT_EQ(game_wtm, 0);
  // Black pieces are stored as negative codes.
  EXPECT_EQ(RootBlock()->position.board[E8], -king);
  // In the standard position the queen stands on d1, so an empty square proves that the board was
  // really replaced.
  EXPECT_EQ(RootBlock()->position.board[D1], 0);
  EXPECT_EQ(ReadPGNSettingUp(file.get(), PGN_READ, SetUpPGNGame), PGN_MOVE);
  EXPECT_STREQ(pgn_reader.text, "Kd7");
  EXPECT_EQ(ReadPGNSettingUp(file.get(), PGN_READ, SetUpPGNGame), PGN_MOVE);
  // The next game starts from the standard position.
  EXPECT_EQ(ReadPGNSettingUp(file.get(), PGN_READ, SetUpPGNGame), PGN_TAG);
  EXPECT_STREQ(initial_position, "");
}

TEST_F(PgnRead, TooLongFenIsRefused) {
  // A FEN that would not fit as the start position is refused, not cut short.
  const std::string wide = "r1n1k1nr/1p1p1p1p/1p1p1p1p/1p1p1p1p/1P1P1P1P/1P1P1P1P/1P1P1P1P/R1N1K1NR w KQkq e3 0 1";
  testing::internal::CaptureStdout();
  // The refused tag gives no item and does not stop the reader: e4 still follows.
  EXPECT_EQ(Items("[FEN \"" + wide + "\"]\n1.e4\n"), Strings{"0:e4"});
  EXPECT_NE(testing::internal::GetCapturedStdout().find("FEN tag too long"), std::string::npos);
  EXPECT_STREQ(initial_position, "");
}

TEST_F(PgnRead, OpenGroupsEnd) {
  std::string text = "e4 {";
  // The 120 lines take the open comment past the limit of 100 named in the message, which also
  // reports the line where the comment began.
  for (int i = 0; i < 120; i++) text += "words\n";
  text += "e5\n";
  testing::internal::CaptureStdout();
  const Strings items = Items(text);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "ERROR.  comment spans over 100 lines, starting at line 1\n"),
            std::string::npos);
  EXPECT_EQ(items.front(), "0:e4");
  // After the error the reader treats what follows as movetext again, so the e5 behind the
  // unclosed comment is still found.
  EXPECT_EQ(items.back(), "0:e5");
  // A variation left open at the end of the file takes the rest with it: neither d5 nor the e5 on
  // the next line is returned, and reading ends normally.
  EXPECT_EQ(Items("e4 (1.d4 d5\ne5\n"), Strings{"0:e4"});
}

TEST_F(PgnRead, SkipLineModeDropsTheRestOfTheLine) {
  TextFile file("e4 e5 Nf3\nNc6\n");
  ResetPGN();
  ASSERT_EQ(ReadPGN(file.get(), PGN_READ), PGN_MOVE);
  // The skip drops e5 and Nf3 and goes straight on to the next line's first move, so one call is
  // enough.
  ASSERT_EQ(ReadPGN(file.get(), PGN_SKIP_LINE), PGN_MOVE);
  EXPECT_STREQ(pgn_reader.text, "Nc6");
  EXPECT_EQ(pgn_reader.lines_read, 2);
}

TEST_F(PgnRead, ReadNextMoveNamesLegalMoves) {
  SearchBlock* tree = RootBlock();
  struct Case {
    const char* text;
    bool legal;
  };
  // Numbers with one or three dots are accepted before a move. For White in the starting position
  // e5 is out of reach and Ke2 is blocked by its own pawn, so being well written is not enough.
  const Case cases[] = {{"e4", true},  {"12.Nf3", true}, {"12...Nc3", true}, {"e5", false},
                        {"1-0", false}, {"$1", false},   {"Ke2", false}};
  for (const Case& c : cases) {
    // The reader takes a writable buffer, so the constant text is copied first.
    char text[32];
    std::snprintf(text, sizeof text, "%s", c.text);
    // The test is for more than zero, since -1 has a meaning of its own, shown by "exit" below.
    EXPECT_EQ(ReadNextMove(tree, text, 0, 1) > 0, c.legal) << c.text;
  }
  char exit_text[] = "exit";
  EXPECT_EQ(ReadNextMove(tree, exit_text, 0, 1), -1);
  // The squares between king and rooks are empty and all rights are given, so both ways of
  // castling are legal for White.
  SetFen(tree, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  for (const char* castle : {"0-0", "0-0-0", "O-O"}) {
    char text[8];
    std::snprintf(text, sizeof text, "%s", castle);
    const int move = ReadNextMove(tree, text, 0, 1);
    EXPECT_GT(move, 0) << castle;
    // The short form has 3 characters and the long one 5, so the length tells which is expected;
    // zeros come back as letters.
    EXPECT_STREQ(OutputMove(tree, 0, 1, move), std::strlen(castle) > 3 ? "O-O-O" : "O-O") << castle;
  }
}

TEST_F(PgnRead, ReadChessMoveReadsWords) {
  SearchBlock* tree = RootBlock();
  TextFile file("e4 junk 3. Nf3\nexit\n");
  const int e4 = ReadChessMove(tree, file.get(), 1, 1);
  EXPECT_STREQ(OutputMove(tree, 0, 1, e4), "e4");
  EXPECT_EQ(ReadChessMove(tree, file.get(), 1, 1), 0);  // "junk" is no move
  // The call has to pass over "3." to reach the move. Nf3 is read for White right after White's e4
  // because reading a move does not play it.
  const int nf3 = ReadChessMove(tree, file.get(), 1, 0);
  EXPECT_STREQ(OutputMove(tree, 0, 1, nf3), "Nf3");
  EXPECT_EQ(ReadChessMove(tree, file.get(), 1, 0), -1);
  // The first -1 came from the word "exit", this one from the end of the file; a caller sees no
  // difference.
  EXPECT_EQ(ReadChessMove(tree, file.get(), 1, 0), -1);
}

}  // namespace
