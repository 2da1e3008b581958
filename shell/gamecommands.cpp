#include "shell/gamecommands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/attacks.h"
#include "engine/gamestate.h"
#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#include "shell/history.h"
#include "shell/input.h"
#include "shell/mainloop.h"
#include "shell/numbers.h"
#include "shell/option.h"
#include "shell/pgn.h"

namespace {

constexpr int FORCE_TEXT_SIZE = 16;     // the move text force keeps
constexpr int RESTORE_RECORDS = 500;    // RestoreGame replays at most this many half-moves
constexpr int WILD_SEVEN = 7;
constexpr int MAX_RESET_MOVE = 100000;  // far past any game; keeps the record index in range
constexpr const char* PASS = "pass";
constexpr const char* WILD_SEVEN_SETUP = "setboard 4k/5ppp/////PPP/3K/ w";

// An en-passant target belongs to the side that was to move when it was set: a turn that
// changed without a move (white, black, a replay from a set-up position) drops it.
void FitRightsToTurn(SearchBlock* tree, int wtm) {
  const int ep_square = tree->ply_status[0].ep_square;
  DropUnfitRights(tree, wtm);
  if (tree->ply_status[0].ep_square != ep_square) SetChessBitBoards(tree);
}

// The board stays; the engine leaves force mode and forgets its plans.
int SetSideToMove(SearchBlock* tree, int wtm) {
  if (KingCanBeTaken(tree, wtm)) return 1;
  FitRightsToTurn(tree, wtm);
  ponder_move = 0;
  ForgetLastPV();
  game_wtm = wtm;
  force = 0;
  return 1;
}

// Reads game-file record `index`; a failure other than the end of the file is reported with
// the system's error text after `prefix`.
bool ReadRecord(int index, char* text, const char* prefix) {
  if (ReadHistoryRecord(index, text)) return true;
  if (history_file && std::ferror(history_file)) {
    std::perror(prefix);
    std::clearerr(history_file);
  }
  return false;
}

// Runs a composed command line through the interpreter, as if it had been typed.
int RunLine(SearchBlock* tree, const char* format, int value) {
  std::snprintf(buffer, BUFFER_SIZE, format, value);
  Option(tree);
  return 1;
}

bool PassAt(int index) {
  char text[HISTORY_TEXT_SIZE];
  return ReadHistoryRecord(index, text) && !std::strcmp(text, PASS);
}

// The start of the game: no half-move has been played since the start position. A set-up
// position with black to move begins after its recorded pass.
bool AtGameStart() {
  if (move_number != 1) return false;
  return game_wtm || PassAt(0);
}

void MirrorColours(SearchBlock* tree) {
  int8* board = tree->position.board;
  for (int square = A1; square <= H4; square++) {
    const int mirror = square ^ 56;
    const int8 low = board[square];
    board[square] = static_cast<int8>(-board[mirror]);
    board[mirror] = static_cast<int8>(-low);
  }
  PlyStatus& status = tree->ply_status[0];
  std::swap(status.castle_rights[black], status.castle_rights[white]);
  if (status.ep_square) status.ep_square = uint8(status.ep_square ^ 56);
}

void MirrorWings(SearchBlock* tree) {
  int8* board = tree->position.board;
  for (int rank = 0; rank < 8; rank++)
    for (int file = 0; file < 4; file++)
      std::swap(board[MakeSquare(rank, file)], board[MakeSquare(rank, 7 - file)]);
  PlyStatus& status = tree->ply_status[0];
  if (status.ep_square) status.ep_square = uint8(status.ep_square ^ 7);
}

// Console force: the last half-move is taken back and `text` is played in its place.
int ReplaceLastMove(SearchBlock* tree, const char* text_in) {
  ponder_move = 0;
  presult = 0;
  ForgetLastPV();
  const int saved_move_number = move_number;
  char text[FORCE_TEXT_SIZE];
  std::snprintf(text, sizeof(text), "%s", text_in);
  const int n = game_wtm ? move_number - 1 : move_number;
  game_wtm ^= 1;
  RunLine(tree, "reset %d", n);
  const int move = InputMove(tree, 0, game_wtm, 0, 0, text);
  if (move) {
    const char* san = OutputMove(tree, 0, game_wtm, move);
    if (input_stream != stdin) std::printf("%s\n", san);
    WriteHistoryRecord(HistoryIndex(n, game_wtm), san);
    MakeMoveRoot(tree, game_wtm, move);
    ForgetLastPV();
  } else if (input_stream == stdin) {
    std::printf("illegal move.\n");
  }
  game_wtm ^= 1;
  std::snprintf(ponder_text, PONDER_TEXT_SIZE, "none");
  move_number = saved_move_number;
  // An illegal move leaves the game as it was: replay the records up to the old position.
  if (!move) RunLine(tree, "reset %d", move_number);
  return 1;
}

}  // namespace

void RestoreGame() {
  if (!history_file) return;
  SearchBlock* tree = block[0];
  game_wtm = 1;
  InitializeChessBoard(tree);
  char text[HISTORY_TEXT_SIZE];
  for (int i = 0; i < RESTORE_RECORDS && ReadRecord(i, text, "RestoreGame fscanf error"); i++) {
    if (std::strcmp(text, PASS)) {
      const int move = InputMove(tree, 0, game_wtm, 1, 0, text);
      if (!move) break;
      MakeMoveRoot(tree, game_wtm, move);
    }
    game_wtm ^= 1;
  }
}

bool KingCanBeTaken(SearchBlock* tree, int wtm) {
  if (!Attacks(tree, wtm, tree->position.king_square[wtm ^ 1])) return false;
  Print(DISPLAY_ALWAYS, "ERROR side not on move is in check!\n");
  return true;
}

int OptionWhite(SearchBlock* tree) { return SetSideToMove(tree, 1); }

int OptionBlack(SearchBlock* tree) { return SetSideToMove(tree, 0); }

// The engine takes the side to move. The protocol's time and otim have put the engine's clock
// in the slot of the side not to move, so the clocks change places.
int OptionGo(SearchBlock*) {
  const char* to_move = game_wtm ? pgn_white : pgn_black;
  if (std::strncmp(to_move, "Brenik", PGN_NAME_MATCH)) std::swap(pgn_white, pgn_black);
  std::swap(tc_time_remaining[black], tc_time_remaining[white]);
  std::swap(tc_moves_remaining[black], tc_moves_remaining[white]);
  force = 0;
  return OPTION_THINK;
}

int OptionPlayother(SearchBlock*) {
  force = 0;
  return 1;
}

int OptionForce(SearchBlock* tree) {
  if (xboard) {
    force = 1;
    return OPTION_STOP_SEARCH;
  }
  if (nargs < 2) {
    std::printf("usage:  force <move>\n");
    return 1;
  }
  if (!history_file) {
    Print(DISPLAY_ALWAYS, "ERROR.  no game file to take the move back from.\n");
    return 1;
  }
  if (AtGameStart()) {
    Print(DISPLAY_ALWAYS, "ERROR.  no move has been played yet.\n");
    return 1;
  }
  // A text too long for a move can only be refused.
  if (std::strlen(args[1]) >= FORCE_TEXT_SIZE) {
    std::printf("illegal move.\n");
    return 1;
  }
  return ReplaceLastMove(tree, args[1]);
}

int OptionUndo(SearchBlock* tree) {
  if (AtGameStart()) return 1;
  game_wtm ^= 1;
  if (!game_wtm) move_number--;
  return RunLine(tree, "reset %d", move_number);
}

int OptionRemove(SearchBlock* tree) {
  move_number--;
  return RunLine(tree, "reset %d", move_number);
}

int OptionReset(SearchBlock* tree) {
  if (!history_file) return 1;
  if (nargs < 2) {
    std::printf("usage:  reset <movenumber>\n");
    return 1;
  }
  const long number = std::strtol(args[1], nullptr, 10);
  if (number < 0) {
    Print(DISPLAY_ALWAYS, "ERROR.  move number must not be negative\n");
    return 1;
  }
  if (number > MAX_RESET_MOVE) {
    Print(DISPLAY_ALWAYS, "ERROR.  move number must not be above %d\n", MAX_RESET_MOVE);
    return 1;
  }
  const int n = static_cast<int>(number);
  ponder_move = 0;
  last_mate_score = 0;
  ForgetLastPV();
  over = 0;
  if (n == 0) {
    move_number = 1;
    return 1;
  }
  int records = 2 * n - game_wtm - 1;
  // Nothing comes before a set-up position with black to move: its pass is replayed too, or
  // white would be to move with black in check.
  if (records == 0 && PassAt(0)) records = 1;
  root_wtm = game_wtm ^ 1;
  InitializeChessBoard(tree);
  move_number = 1;
  tc_moves_remaining[black] = tc_moves_remaining[white] = tc_moves;
  game_wtm = 1;
  char text[HISTORY_TEXT_SIZE];
  for (int i = 0; i < records && ReadRecord(i, text, "Option() fscanf error"); i++) {
    if (std::strcmp(text, PASS)) {
      const int move = InputMove(tree, 0, game_wtm, 0, 0, text);
      if (!move) {
        Print(DISPLAY_ALWAYS, "ERROR!  move %s is illegal\n", text);
        break;
      }
      MakeMoveRoot(tree, game_wtm, move);
      TimeAdjust(game_wtm, 0);
    }
    game_wtm ^= 1;
    if (game_wtm) move_number++;
  }
  FitRightsToTurn(tree, game_wtm);
  moves_out_of_book = 0;
  Print(DISPLAY_INFO, "NOTICE: %d moves to next time control\n", tc_moves_remaining[root_wtm]);
  return 1;
}

int OptionFlip(SearchBlock* tree) {
  MirrorColours(tree);
  game_wtm ^= 1;
  DropUnfitRights(tree, game_wtm);
  SetChessBitBoards(tree);
  return 1;
}

int OptionFlop(SearchBlock* tree) {
  MirrorWings(tree);
  DropUnfitRights(tree, game_wtm);
  SetChessBitBoards(tree);
  return 1;
}

int OptionWild(SearchBlock* tree) {
  if (nargs < 2) {
    std::printf("usage:  wild <value>\n");
    return 1;
  }
  if (IntegerValue(args[1]) != WILD_SEVEN) {
    std::printf("sorry, only wild7 implemented at present\n");
    return 1;
  }
  std::snprintf(buffer, BUFFER_SIZE, "%s", WILD_SEVEN_SETUP);
  Option(tree);
  return 1;
}

// The GUI restarts the program for every game (the reuse=0 feature).
int OptionNew(SearchBlock*) {
  Print(DISPLAY_ALWAYS, "NOTICE:  new command not implemented, please exit and\n");
  Print(DISPLAY_ALWAYS, "restart brenik to re-initialize everything for a new game\n");
  return 1;
}

int OptionSearch(SearchBlock* tree) {
  if (nargs < 2) {
    std::printf("usage:  search <move>\n");
    return 1;
  }
  search_move = InputMove(tree, 0, game_wtm, 0, 0, args[1]);
  if (!search_move) search_move = InputMove(tree, 0, game_wtm ^ 1, 0, 0, args[1]);
  if (!search_move) std::printf("illegal move.\n");
  return 1;
}

// During a search the input handler takes "?" as move now before the interpreter sees it.
int OptionMoveNow(SearchBlock*) { return 1; }
