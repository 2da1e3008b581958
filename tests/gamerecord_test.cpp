// The game as a whole: the history listing, PGN written and read back, tag values, results,
// resignations and draw offers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "book/learn.h"
#include "engine/gamestate.h"
#include "engine/position.h"
#include "shell/gamecontrol.h"
#include "shell/history.h"
#include "shell/input.h"
#include "shell/learning.h"
#include "shell/mainloop.h"
#include "shell/option.h"
#include "shell/pgn.h"
#include "shell/protocol.h"
#include "shell/resign.h"
#include "tests/command_runner.h"
#include "tests/engine_process.h"
#include "tests/support.h"

namespace {

std::string Today() {
  const std::time_t now = std::time(nullptr);
  // A date such as 2024.01.31 takes ten characters and the terminator, which fits.
  char date[16];
  std::strftime(date, sizeof date, "%Y.%m.%d", std::localtime(&now));
  return date;
}

// The tag block expected after ResetTags, so the fixed values here and there must change together.
// The date is taken at the time of the call.
std::string Tags(const std::string& result = "*") {
  return "[Event \"?\"]\n[Site \"?\"]\n[Date \"" + Today() +
         "\"]\n[Round \"?\"]\n[White \"unknown\"]\n[WhiteElo \"\"]\n[Black \"Brenik 25.6\"]\n"
         "[BlackElo \"\"]\n[Result \"" +
         result + "\"]\n";
}

// Tag values are globals that outlast a test, so both SetUp and TearDown put them back to what
// Tags expects.
void ResetTags() {
  SetTagValue(pgn_event, "?");
  SetTagValue(pgn_site, "?");
  SetTagValue(pgn_round, "?");
  SetTagValue(pgn_white, "unknown");
  SetTagValue(pgn_white_elo, "");
  SetTagValue(pgn_black, "Brenik 25.6");
  SetTagValue(pgn_black_elo, "");
  SetTagValue(pgn_result, "*");
}

// These stand outside the fixture so that the free function RecordHook can reach them. SetUp
// clears only the call count; the value stays from the last call.
int hook_value = 0;
int hook_calls = 0;
void RecordHook(int value) {
  hook_value = value;
  hook_calls++;
}

// Starts each test with a new game, known tags and the result hook pointed at RecordHook. TearDown
// removes the hook and clears the game again, so tests of other suites in the same program don't
// inherit them.
class GameRecords : public testing::Test {
 protected:
  void SetUp() override {
    NewGame();
    ResetTags();
    learn_value = 0;
    hook_calls = 0;
    learning_hooks.game_result = RecordHook;
  }
  void TearDown() override {
    learning_hooks.game_result = nullptr;
    ResetTags();
    NewGame();
  }
  // savegame into a file of the folder; the file's text.
  std::string Saved() {
    const CommandOutput out = RunCommand("savegame " + folder.File("./g.pgn"));
    EXPECT_EQ(out.text, "PGN save complete.\n");
    return folder.Read("g.pgn");
  }
  TemporaryFolder folder;
};

TEST_F(GameRecords, SavegameWritesTagsAndMoveText) {
  PlayMoves({"e4", "e5", "Nf3"});
  EXPECT_EQ(Saved(), Tags() + "\n1. e4 e5 2. Nf3 *\n");
  // Without a file name the same text goes to the output, followed by the completion line.
  EXPECT_EQ(RunCommand("savegame").text, Tags() + "\n1. e4 e5 2. Nf3 *\nPGN save complete.\n");
  EXPECT_EQ(RunCommand("tags").text, Tags());
  // The folder in this path was never created, so the open fails and the command reports it.
  EXPECT_EQ(RunCommand("savegame " + folder.File("missing/g.pgn")).text,
            "unable to open " + folder.File("missing/g.pgn") + " for write.\n");
}

TEST_F(GameRecords, SetUpGamesCarryTheirStartPosition) {
  // Black first from the standard position: the fixed FEN tag.
  Pass();
  PlayMoves({"e5", "e4"});
  EXPECT_EQ(Saved(), Tags() +
                         "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1\"]\n"
                         "[SetUp \"1\"]\n\n1... e5 2. e4 *\n");
  NewGame();
  // This FEN has no move counters; the saved tag below is expected to end in "0 1" all the same.
  RunCommand("setboard 4k3/8/8/8/8/8/4P3/4K3 b - -");
  PlayMoves({"Kd7", "e4"});
  EXPECT_EQ(Saved(), Tags() + "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\"]\n[SetUp \"1\"]\n\n1... Kd7 2. e4 *\n");
}

TEST_F(GameRecords, LongGamesBreakLinesAtSixtyCharacters) {
  // Both knights go out and back, so the same four moves stay legal each round. 50 rounds of 4
  // half-moves make 100 full moves, which is why the text must end with move 100.
  for (int i = 0; i < 50; i++) PlayMoves({"Nf3", "Nf6", "Ng1", "Ng8"});
  const std::string text = Saved();
  // The first blank line ends the tags; adding 2 skips both newlines and leaves only the move
  // text.
  const std::string moves = text.substr(text.find("\n\n") + 2);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = moves.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(moves.substr(start, end - start));
  // The text is about 1190 characters long, so lines of a little over 60 give well over ten. This
  // also keeps the loop below from passing on an almost empty list.
  ASSERT_GT(lines.size(), 10u);
  // A line is broken once it has reached 60 characters, not before it would pass them. The last
  // line is left out because it ends wherever the game does.
  for (std::size_t i = 0; i + 1 < lines.size(); i++) EXPECT_GE(lines[i].size(), 60u) << lines[i];
  EXPECT_TRUE(lines.back().ends_with(" 100. Ng1 Ng8 *")) << lines.back();
}

TEST_F(GameRecords, ValuesAreEscapedAndTheResultAgrees) {
  RunCommand("pgn White Say \"cheese\" \\o/");
  // A result tag with extra words is not copied out: the saved tag and the end of the move text
  // must both show an unfinished game.
  SetTagValue(pgn_result, "1-0 on time");
  PlayMoves({"e4"});
  const std::string text = Saved();
  // In the file each quote and backslash of the value has a backslash before it. The space before
  // the closing quote belongs to the value, since the command puts one after each word.
  EXPECT_NE(text.find("[White \"Say \\\"cheese\\\" \\\\o/ \"]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Result \"*\"]\n"), std::string::npos);
  EXPECT_NE(text.find("1. e4 *\n"), std::string::npos);
}

TEST_F(GameRecords, ALostGameFileRecordEndsTheCommand) {
  PlayMoves({"e4", "e5"});
  move_number = 5;  // records up to 8 are expected but only two exist
  const CommandOutput saved = RunCommand("savegame");
  EXPECT_NE(saved.text.find("Option() fscanf error: record 2 is missing from the game file\n"), std::string::npos);
  EXPECT_EQ(saved.text.find("PGN save complete."), std::string::npos);
  // Records count from 0, two to a full move. Records 0 and 1 fill the first row, so the listing
  // prints that row before it stops at record 2.
  const CommandOutput listed = RunCommand("history");
  EXPECT_EQ(listed.text, "    white       black\n  1  e4          e5        \n"
                         "Option() fscanf error: record 2 is missing from the game file\n");
}

TEST_F(GameRecords, HistoryListsTheGame) {
  EXPECT_EQ(RunCommand("history").text, "    white       black\n");
  PlayMoves({"e4", "e5", "Nf3"});
  // When only White has moved, dots fill Black's column; the next half-move replaces them.
  EXPECT_EQ(RunCommand("hi").text,
            "    white       black\n  1  e4          e5        \n  2  Nf3         ...\n");
  PlayMoves({"Nc6"});
  EXPECT_EQ(RunCommand("history").text,
            "    white       black\n  1  e4          e5        \n  2  Nf3         Nc6       \n");
}

TEST_F(GameRecords, PgnSetsTagValues) {
  EXPECT_EQ(RunCommand("pgn Event").text, "usage:  pgn <tag> <value>\n");
  RunCommand("pgn Event Oslo Open/2024");
  EXPECT_STREQ(pgn_event, "Oslo Open/2024 ");
  // Round takes a single word and drops the rest, unlike Event, which keeps the whole line.
  RunCommand("pgn Round 3 extra");
  EXPECT_STREQ(pgn_round, "3");
  RunCommand("pgn WhiteElo 2850");
  EXPECT_STREQ(pgn_white_elo, "2850");
  RunCommand("pgn event lowercase");  // names match exactly
  EXPECT_STREQ(pgn_event, "Oslo Open/2024 ");
  RunCommand("pgn Black " + std::string(100, 'x') + " " + std::string(100, 'y'));
  // Values are cut at 127 characters: 100 x, one space and the first 26 y.
  EXPECT_EQ(std::string(pgn_black), std::string(100, 'x') + " " + std::string(26, 'y'));
  RunCommand("name " + std::string(200, 'z'));
  EXPECT_EQ(std::strlen(game_wtm ? pgn_white : pgn_black), 127u);
}

TEST_F(GameRecords, ResultSetsTheLearnValue) {
  struct Case {
    const char* result;
    int engine_white;
    int learn;
  };
  // The learn value is seen from the engine's side: 300 for a win, -300 for a loss, and 1 for a
  // draw with either colour. So "1-0" gives 300 when the engine is White and -300 when it is
  // Black.
  const Case cases[] = {{"1-0", 1, 300},  {"1-0", 0, -300}, {"0-1", 1, -300},
                        {"0-1", 0, 300},  {"1/2-1/2", 1, 1}, {"1/2-1/2", 0, 1}};
  for (const Case& c : cases) {
    brenik_is_white = c.engine_white;
    hook_calls = 0;
    RunCommand(std::string("result ") + c.result);
    EXPECT_STREQ(pgn_result, c.result);
    EXPECT_EQ(learn_value, c.learn) << c.result << " " << c.engine_white;
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(hook_value, c.learn);
  }
  // Incomplete or unknown results must not reach the hook. The tag still reads as the last case
  // above set it, so that case has to stay a draw.
  for (const char* line : {"result", "result 2-0", "result 1/2"}) {
    hook_calls = 0;
    RunCommand(line);
    EXPECT_STREQ(pgn_result, "1/2-1/2") << line;
    EXPECT_EQ(hook_calls, 0) << line;
  }
}

TEST_F(GameRecords, ResignSettingsAndTheOpponentsResignation) {
  // The fixture does not reset these two settings, so the test saves them and puts them back
  // itself.
  const int saved_resign = resign, saved_count = resign_count;
  EXPECT_EQ(RunCommand("resign 4 3").text, "resign after 3 consecutive moves with score < -4.\n");
  EXPECT_EQ(resign_count, 3);
  // With one number only the score limit changes; the count of 3 from the command before is kept.
  EXPECT_EQ(RunCommand("resign 6").text, "resign after 3 consecutive moves with score < -6.\n");
  EXPECT_EQ(RunCommand("resign 0").text, "disabled resignations.\n");
  resign = saved_resign;
  resign_count = saved_count;
  // With no number the command means that the opponent resigns, so the engine wins with either
  // colour: the result follows its colour and the learn value is 300 both times.
  for (int engine_white : {1, 0}) {
    brenik_is_white = engine_white;
    EXPECT_EQ(RunCommand("resign").text, engine_white ? "result 1-0\n" : "result 0-1\n");
    EXPECT_STREQ(pgn_result, engine_white ? "1-0" : "0-1");
    EXPECT_EQ(learn_value, 300);
    EXPECT_EQ(hook_value, 300);
  }
}

TEST_F(GameRecords, DrawOffersAndSettings) {
  struct Case {
    const char* line;
    int* setting;
    int value;
    const char* text;
  };
  // Each row names the variable its command must change. The rows run in order on the same globals
  // and leave all three settings at 1.
  const Case cases[] = {
      {"draw decline", &accept_draws, 0, "decline draw offers\n"},
      {"draw accept", &accept_draws, 1, "accept draw offers\n"},
      {"draw nooffer", &offer_draws, 0, "do not offer draws\n"},
      {"draw offer", &offer_draws, 1, "offer draws\n"},
      {"draw dynamic 0", &dynamic_draw_score, 0, "dynamic draw scores disabled\n"},
      {"draw dynamic", &dynamic_draw_score, 0, "dynamic draw scores disabled\n"},
      {"draw dynamic 1", &dynamic_draw_score, 1, "dynamic draw scores enabled\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunCommand(c.line).text, c.text) << c.line;
    EXPECT_EQ(*c.setting, c.value) << c.line;
  }
  EXPECT_EQ(RunCommand("draw acc").text, "usage: draw accept|decline|offer|nooffer\n");
  // With no offer from the engine on the table, the command prints nothing and only marks the
  // opponent's offer as pending.
  draw_offered = 0;
  EXPECT_EQ(RunCommand("draw").text, "");
  EXPECT_EQ(draw_offer_pending, 1);
  // Cleared by hand so that the check after the agreement shows that accepting an offer does not
  // leave a new one pending.
  draw_offer_pending = 0;
  draw_offered = 1;
  EXPECT_EQ(RunCommand("draw").text, "1/2-1/2 {Draw agreed}\n");
  EXPECT_STREQ(pgn_result, "1/2-1/2");
  EXPECT_EQ(draw_offer_pending, 0);
  draw_offered = 0;
}

// The position after these moves, from the start, without the commands under test.
std::vector<int> BoardAfter(std::initializer_list<const char*> moves) {
  // This discards the current game, so a test must copy the board it wants to compare before
  // calling here.
  NewGame();
  PlayMoves(moves);
  const int8* board = RootBlock()->position.board;
  return std::vector<int>(board, board + 64);
}

// Returns a copy of the 64 squares, which stays valid when later commands change the root
// position.
std::vector<int> Board() {
  const int8* board = RootBlock()->position.board;
  return std::vector<int>(board, board + 64);
}

TEST_F(GameRecords, ReadReplaysOneGameFromAFile) {
  const std::vector<int> expected = BoardAfter({"e4", "c5", "Nf3", "d6"});
  NewGame();
  // The comment in braces is skipped, and the illegal Kf9 ends the reading after four half-moves.
  // Neither it nor the second game may change the board or the tags.
  folder.Write("g.pgn",
               "[Event \"First\"]\n[White \"A\"]\n\n1.e4 c5 2.Nf3 {good} d6 3.Kf9 1-0\n\n"
               "[Event \"Second\"]\n[White \"B\"]\n\n1.d4 *\n");
  const CommandOutput out = RunCommand("read " + folder.File("./g.pgn"));
  // Only the text before the notice is compared, that is, the moves as they were read.
  EXPECT_EQ(out.text.substr(0, out.text.find("NOTICE")), "e4 c5 Nf3 d6 \n");
  EXPECT_EQ(Board(), expected);
  EXPECT_EQ(move_number, 3);
  EXPECT_EQ(game_wtm, 1);
  // Record 3 is Black's second move: White's moves have even numbers, Black's odd ones.
  EXPECT_EQ(GameRecord(3), "d6");
  EXPECT_STREQ(pgn_event, "First");
  EXPECT_STREQ(pgn_white, "A");

  // reada appends; read starts again.
  folder.Write("more.pgn", "3. Be2 Nf6\n");
  RunCommand("reada " + folder.File("more.pgn"));
  // Taken before the comparison, because BoardAfter replays its own game on the same root block.
  const std::vector<int> appended = Board();
  EXPECT_EQ(appended, BoardAfter({"e4", "c5", "Nf3", "d6", "Be2", "Nf6"}));
  RunCommand("read " + folder.File("g.pgn"));
  EXPECT_EQ(Board(), expected);

  EXPECT_EQ(RunCommand("read " + folder.File("none.pgn")).text, "file " + folder.File("none.pgn") + " does not exist.\n");
}

TEST_F(GameRecords, ReadFollowsAFenTagForThatGameOnly) {
  folder.Write("fen.pgn", "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\"]\n\n1... Kd7 2. e4 Kd6 *\n");
  folder.Write("plain.pgn", "1. e4 *\n");
  RunCommand("read " + folder.File("fen.pgn"));
  // The stored position keeps the first four FEN fields and drops the two counters.
  EXPECT_STREQ(initial_position, "4k3/8/8/8/8/8/4P3/4K3 b - -");
  // Black's pieces are negative on the board, White's positive.
  EXPECT_EQ(RootBlock()->position.board[D6], -king);
  EXPECT_EQ(RootBlock()->position.board[E4], pawn);
  // When Black moves first, a pass fills White's half of move 1, so the even and odd record
  // numbers still match the colours.
  EXPECT_EQ(GameRecord(0), "pass");
  EXPECT_EQ(move_number, 3);
  EXPECT_EQ(game_wtm, 1);
  // A file without a FEN tag must start from the standard position again, not from the one the
  // file before had set.
  RunCommand("read " + folder.File("plain.pgn"));
  EXPECT_STREQ(initial_position, "");
  const std::vector<int> read = Board();
  EXPECT_EQ(read, BoardAfter({"e4"}));
}

TEST_F(GameRecords, ReadFromTheKeyboardPromptsForEachLine) {
  FILE* typed = std::tmpfile();
  // Three lines for the read command, the last of which ends it, and one that must be left over
  // for the next reader.
  std::fputs("1. e4 e5\nNf3\nexit\nleft for the main loop\n", typed);
  std::rewind(typed);
  // Drops input still buffered from earlier, so that the command starts with the first line of the
  // temporary file.
  ReadClear();
  input_stream = typed;
  const CommandOutput out = RunCommand("read");
  // One prompt comes before each line, with the side and move number reached so far: "1. e4 e5"
  // leads from White(1) to White(2), and Nf3 to Black(2), where "exit" is read.
  EXPECT_EQ(out.text.substr(0, out.text.find("NOTICE")),
            "type \"exit\" to terminate.\nread.White(1): read.White(2): read.Black(2): ");
  const std::vector<int> read = Board();
  char line[BUFFER_SIZE];
  EXPECT_EQ(Read(1, line), 1);
  EXPECT_STREQ(line, "left for the main loop");
  // The buffer is emptied and input_stream goes back to stdin, so later tests do not read from the
  // closed file.
  ReadClear();
  std::fclose(typed);
  input_stream = stdin;
  EXPECT_EQ(read, BoardAfter({"e4", "e5", "Nf3"}));
}

}  // namespace
