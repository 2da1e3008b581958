// Game control at the console and under the GUI: side to move, force mode, take-backs through
// the game file, mirrored positions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gamestate.h"
#include "engine/notation.h"
#include "engine/position.h"
#include "engine/timecontrol.h"
#include "shell/gamecommands.h"
#include "shell/gamecontrol.h"
#include "shell/history.h"
#include "shell/option.h"
#include "shell/pgn.h"
#include "tests/command_runner.h"
#include "tests/support.h"

namespace {

std::vector<int> Board() {
  const int8* board = RootBlock()->position.board;
  return std::vector<int>(board, board + 64);
}

// The board after these moves from the start, built without the commands under test.
std::vector<int> BoardAfter(std::initializer_list<const char*> moves) {
  NewGame();
  PlayMoves(moves);
  return Board();
}

// The leaf count that perft prints, without its time.
std::string Perft(int depth) {
  const std::string text = RunCommand("perft " + std::to_string(depth)).text;
  const std::size_t at = text.find("total moves=");
  return at == std::string::npos ? text : text.substr(at, text.find(' ', at + 6) - at);
}

class GameCommands : public testing::Test {
 protected:
  void SetUp() override { NewGame(); }
  void TearDown() override { NewGame(); }
};

TEST_F(GameCommands, UndoTakesBackOneHalfMoveAndNothingAtTheStart) {
  const std::vector<int> start = Board();
  EXPECT_EQ(RunCommand("undo").result, OPTION_DONE);
  EXPECT_EQ(Board(), start);
  EXPECT_EQ(game_wtm, 1);
  EXPECT_EQ(move_number, 1);

  PlayMoves({"e4"});
  RunCommand("undo");
  EXPECT_EQ(Board(), start);
  EXPECT_EQ(game_wtm, 1);
  EXPECT_EQ(move_number, 1);

  const std::vector<int> after_e4_e5 = BoardAfter({"e4", "e5"});
  PlayMoves({"Nf3"});
  RunCommand("undo");
  EXPECT_EQ(Board(), after_e4_e5);
  EXPECT_EQ(game_wtm, 1);
  EXPECT_EQ(move_number, 2);
}

TEST_F(GameCommands, RemoveTakesBackAFullMoveAndStaysAtMoveOne) {
  const std::vector<int> after_e4 = BoardAfter({"e4"});
  PlayMoves({"e5", "Nf3"});
  RunCommand("remove");
  EXPECT_EQ(Board(), after_e4);
  EXPECT_EQ(game_wtm, 0);
  EXPECT_EQ(move_number, 1);

  RunCommand("remove");
  EXPECT_EQ(move_number, 1);
  EXPECT_EQ(Board(), after_e4);
}

// The position counts its tree as the FEN that savepos writes for it does: nothing of its state
// lies outside the FEN (a stale en-passant target would).
void ExpectFenHoldsThePosition() {
  const std::string fen = RunCommand("savepos").text;
  const std::string leaves = Perft(2);
  RunCommand(fen.substr(0, fen.find('\n')));
  EXPECT_EQ(Perft(2), leaves) << fen;
}

// The fuzzer's find: the pass of an earlier set-up game stood in the game file, so a take-back
// after a side change replayed it, leaving black to move with white's target c6.
TEST_F(GameCommands, NewPositionStartsAnEmptyGameRecord) {
  RunCommand("setboard 4k3/8/8/8/8/8/8/4RK2 b - - 0 1");
  ASSERT_EQ(GameRecord(0), "pass");
  RunCommand("setboard 8/8/8/KPp4r/8/8/8/7k w - c6");
  EXPECT_EQ(GameRecord(0), "");
  RunCommand("black");
  PlayMoves({"c4"});
  RunCommand("remove");
  ExpectFenHoldsThePosition();
}

// A set-up game with black to move has nothing before its pass: taking back its first move
// leaves black to move there, never white with the black king in check (the fuzzer's find, after
// which a typed Rxe8 took the king off the board).
TEST_F(GameCommands, RemoveStopsAtASetUpPositionWithBlackToMove) {
  RunCommand("setboard 4k3/8/8/8/8/8/8/4RK2 b - - 0 1");
  const std::vector<int> setup = Board();
  PlayMoves({"Kd7"});
  ASSERT_EQ(move_number, 2);
  RunCommand("remove");
  EXPECT_EQ(Board(), setup);
  EXPECT_EQ(game_wtm, 0);
  EXPECT_EQ(move_number, 1);
  char capture[] = "Rxe8";
  EXPECT_EQ(InputMove(RootBlock(), 0, game_wtm, 1, 0, capture), 0);
}

TEST_F(GameCommands, ConsoleForceReplacesTheLastHalfMove) {
  const std::vector<int> expected = BoardAfter({"e4", "d5"});
  NewGame();
  PlayMoves({"e4", "e5"});
  const CommandOutput replaced = RunCommand("force d5");
  EXPECT_EQ(replaced.result, OPTION_DONE);
  EXPECT_EQ(Board(), expected);
  EXPECT_EQ(GameRecord(1), "d5");
  EXPECT_EQ(game_wtm, 1);
  EXPECT_EQ(move_number, 2);

  // Illegal for black there: reported, and the game stays as it was.
  const CommandOutput refused = RunCommand("force Ke2");
  EXPECT_NE(refused.text.find("illegal move."), std::string::npos) << refused.text;
  EXPECT_EQ(Board(), expected);
  EXPECT_EQ(GameRecord(1), "d5");
  EXPECT_EQ(game_wtm, 1);
  EXPECT_EQ(move_number, 2);

  EXPECT_NE(RunCommand("force").text.find("usage:  force <move>"), std::string::npos);
  EXPECT_EQ(RunCommand("force Nf3xxxxxxxxxxxxxxxx").text, "illegal move.\n");
  EXPECT_EQ(Board(), expected);

  // At the start there is no half-move to replace.
  NewGame();
  EXPECT_NE(RunCommand("force e5").text.find("ERROR"), std::string::npos);
  EXPECT_EQ(game_wtm, 1);
  EXPECT_EQ(RootBlock()->position.board[E7], -pawn);
}

TEST_F(GameCommands, GuiForceStopsTheSearchUntilASideIsGiven) {
  xboard = 1;
  EXPECT_EQ(RunCommand("force").result, OPTION_STOP_SEARCH);
  EXPECT_EQ(force, 1);
  RunCommand("black");
  EXPECT_EQ(force, 0);
  EXPECT_EQ(game_wtm, 0);
  RunCommand("force");
  RunCommand("white");
  EXPECT_EQ(force, 0);
  EXPECT_EQ(game_wtm, 1);
  RunCommand("force");
  EXPECT_EQ(RunCommand("playother").result, OPTION_DONE);
  EXPECT_EQ(force, 0);
}

TEST_F(GameCommands, GoTakesTheSideToMoveWithItsNameAndClock) {
  std::strcpy(pgn_white, "unknown");
  std::strcpy(pgn_black, "Brenik 25.6");
  tc_time_remaining[black] = 6000;
  tc_time_remaining[white] = 5000;
  tc_moves_remaining[black] = 40;
  tc_moves_remaining[white] = 39;
  force = 1;
  EXPECT_EQ(RunCommand("go").result, OPTION_THINK);
  EXPECT_EQ(force, 0);
  EXPECT_STREQ(pgn_white, "Brenik 25.6");
  EXPECT_STREQ(pgn_black, "unknown");
  EXPECT_EQ(tc_time_remaining[white], 6000);
  EXPECT_EQ(tc_time_remaining[black], 5000);
  EXPECT_EQ(tc_moves_remaining[white], 40);
  // The names already agree; the clocks change places on every go.
  EXPECT_EQ(RunCommand("move").result, OPTION_THINK);
  EXPECT_STREQ(pgn_white, "Brenik 25.6");
  EXPECT_EQ(tc_time_remaining[white], 5000);
}

TEST_F(GameCommands, FlipAndFlopMirrorThePosition) {
  const std::vector<int> start = Board();
  const PlyStatus rights = RootBlock()->ply_status[0];
  RunCommand("flip");
  EXPECT_EQ(Board(), start);
  EXPECT_EQ(game_wtm, 0);
  EXPECT_EQ(RootBlock()->ply_status[0].castle_rights[white], rights.castle_rights[white]);

  NewGame();
  RunCommand("flop");
  const int8* board = RootBlock()->position.board;
  EXPECT_EQ(board[D1], king);
  EXPECT_EQ(board[E1], queen);
  EXPECT_EQ(board[D8], -king);
  EXPECT_EQ(board[E8], -queen);
  EXPECT_EQ(RootBlock()->position.king_square[white], D1);
  // The kings have left e1 and e8: no castling right may stand.
  EXPECT_EQ(RootBlock()->ply_status[0].castle_rights[white], 0);
  EXPECT_EQ(RootBlock()->ply_status[0].castle_rights[black], 0);
  EXPECT_EQ(game_wtm, 1);

  // A lone pawn shows the colours really change: white's a2 becomes black's a7.
  NewGame();
  RunCommand("setboard 4k3/8/8/8/8/8/P7/4K3 w - -");
  RunCommand("flip");
  EXPECT_EQ(RootBlock()->position.board[A7], -pawn);
  EXPECT_EQ(RootBlock()->position.board[A2], 0);
  EXPECT_EQ(RootBlock()->position.board[E8], -king);
  EXPECT_EQ(RootBlock()->position.board[E1], king);
}

// The mirrors keep a position the generator can play: the en-passant target moves with the
// board, and a castling right whose king or rook has left its square goes. The mirrored
// position's tree is the one of the same position set up directly.
TEST_F(GameCommands, MirrorsKeepEnPassantAndCastlingSound) {
  struct Mirror {
    const char* command;
    const char* same_position;
    const char* ep_square;
  };
  const char* kPassed = "setboard rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";
  for (const Mirror m :
       {Mirror{"flip", "setboard rnbqkbnr/pppp1ppp/8/8/3PpP2/8/PPP1P1PP/RNBQKBNR b KQkq f3 0 3", "f3"},
        Mirror{"flop", "setboard rnbkqbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBKQBNR w - c6 0 3", "c6"}}) {
    RunCommand(m.same_position);
    const std::string expected = Perft(1) + Perft(3);
    RunCommand(kPassed);
    RunCommand(m.command);
    EXPECT_EQ(Perft(1) + Perft(3), expected) << m.command;
    EXPECT_NE(RunCommand("savepos").text.find(m.ep_square), std::string::npos) << m.command;
  }
  // Castling after flop would have put a third king on the board.
  RunCommand(kPassed);
  RunCommand("flop");
  char castle[] = "O-O";
  EXPECT_EQ(InputMove(RootBlock(), 0, game_wtm, 1, 0, castle), 0);
}

// A side change that would let the side to move take the king is refused and changes nothing.
TEST_F(GameCommands, SideChangeThatLeavesTheKingEnPriseIsRefused) {
  RunCommand("setboard 4k3/8/8/8/8/8/8/4RK2 b - - 0 1");
  force = 1;
  const CommandOutput white_to_move = RunCommand("white");
  EXPECT_NE(white_to_move.text.find("ERROR side not on move is in check!"), std::string::npos)
      << white_to_move.text;
  EXPECT_EQ(game_wtm, 0);
  EXPECT_EQ(force, 1);
  RunCommand("black");
  EXPECT_EQ(game_wtm, 0);
  EXPECT_EQ(force, 0);
  // The en-passant target of the side that was to move goes with the turn.
  RunCommand("setboard rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3");
  const std::string expected = Perft(3);
  RunCommand("setboard rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
  RunCommand("black");
  EXPECT_EQ(Perft(3), expected);
}

// A refused FEN leaves the position the message names, also after an earlier set-up position.
TEST_F(GameCommands, RefusedSetboardSetsTheStartPosition) {
  const std::vector<int> start = Board();
  RunCommand("setboard 4k3/8/8/8/8/8/P7/4K3 w - -");
  const CommandOutput refused = RunCommand("setboard 8/8/8/8/8/8/8/8 w - -");
  EXPECT_NE(refused.text.find("Illegal position, using normal initial chess position"), std::string::npos);
  EXPECT_EQ(Board(), start);
  EXPECT_EQ(game_wtm, 1);
  EXPECT_EQ(Perft(1), "total moves=20");
}

TEST_F(GameCommands, ResetReplaysFromTheStoredStartPosition) {
  // A set-up game with black to move begins with a recorded pass.
  std::strcpy(initial_position, "4k3/8/8/8/8/8/P7/4K3 b - -");
  InitializeChessBoard(RootBlock());
  game_wtm = 1;
  Pass();
  const std::vector<int> setup = Board();
  ASSERT_EQ(GameRecord(0), "pass");
  ASSERT_EQ(game_wtm, 0);
  PlayMoves({"Kd7", "a4"});
  RunCommand("undo");
  RunCommand("undo");
  EXPECT_EQ(Board(), setup);
  EXPECT_EQ(game_wtm, 0);
  EXPECT_EQ(move_number, 1);
  // The start of this game is after the pass: nothing more to take back.
  RunCommand("undo");
  EXPECT_EQ(game_wtm, 0);
  EXPECT_EQ(Board(), setup);

  const CommandOutput notice = RunCommand("reset 2");
  EXPECT_EQ(game_wtm, 0);
  EXPECT_EQ(move_number, 2);
  EXPECT_NE(notice.text.find("NOTICE: "), std::string::npos);
  EXPECT_NE(RunCommand("reset").text.find("usage:  reset <movenumber>"), std::string::npos);
}

TEST_F(GameCommands, ResetStopsAtARecordThatIsNoLegalMove) {
  PlayMoves({"e4", "e5"});
  WriteHistoryRecord(2, "Qxf7");
  move_number = 2;
  game_wtm = 0;
  const CommandOutput replay = RunCommand("reset 2");
  EXPECT_NE(replay.text.find("ERROR!  move Qxf7 is illegal"), std::string::npos) << replay.text;
  EXPECT_EQ(Board(), BoardAfter({"e4", "e5"}));
}

TEST_F(GameCommands, RestoreGameReplaysTheWholeFile) {
  const std::vector<int> expected = BoardAfter({"e4", "e5", "Nf3"});
  InitializeChessBoard(RootBlock());
  game_wtm = 1;
  RestoreGame();
  EXPECT_EQ(Board(), expected);
  EXPECT_EQ(game_wtm, 0);
}

TEST_F(GameCommands, NewAsksForARestart) {
  const CommandOutput out = RunCommand("new");
  EXPECT_EQ(out.text,
            "NOTICE:  new command not implemented, please exit and\n"
            "restart brenik to re-initialize everything for a new game\n");
  EXPECT_EQ(out.result, OPTION_DONE);
}

TEST_F(GameCommands, SearchTakesAMoveOfEitherSide) {
  RunCommand("search e4");
  EXPECT_NE(search_move, 0);
  RunCommand("search Nf6");
  EXPECT_NE(search_move, 0);
  EXPECT_NE(RunCommand("search Ke2").text.find("illegal move."), std::string::npos);
  EXPECT_EQ(search_move, 0);
  EXPECT_NE(RunCommand("search").text.find("usage:  search <move>"), std::string::npos);
  search_move = 0;
}

TEST_F(GameCommands, WildSevenOnly) {
  RunCommand("wild 7");
  const int8* board = RootBlock()->position.board;
  EXPECT_EQ(board[E8], -king);
  EXPECT_EQ(board[D1], king);
  EXPECT_EQ(board[A2], pawn);
  EXPECT_EQ(board[H7], -pawn);
  EXPECT_EQ(RunCommand("wild 3").text, "sorry, only wild7 implemented at present\n");
  EXPECT_EQ(RunCommand("wild").text, "usage:  wild <value>\n");
}

// The texts a person sees for a missing argument, byte for byte.
TEST_F(GameCommands, UsageTexts) {
  struct Case {
    const char* line;
    const char* text;
  };
  for (const Case& c : {Case{"force", "usage:  force <move>\n"},
                        Case{"reset", "usage:  reset <movenumber>\n"},
                        Case{"search", "usage:  search <move>\n"}})
    EXPECT_EQ(RunCommand(c.line).text, c.text) << c.line;
}

}  // namespace
