#include "shell/mainloop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/probe.h"
#include "engine/boarddisplay.h"
#include "engine/format.h"
#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/output.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/repetition.h"
#include "engine/rootmoves.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#include "engine/validate.h"
#include "shell/display.h"
#include "shell/gamecommands.h"
#include "shell/history.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/interrupt.h"
#include "shell/learning.h"
#include "shell/option.h"
#include "shell/pgn.h"
#include "shell/ponder.h"
#include "shell/protocol.h"
#include "shell/resign.h"
#include "shell/speech.h"

int presult = PONDER_NONE;
int last_opponent_move = 0;
int last_search_value = 0;
uint32 opponent_start_time = 0;
int time_used_opponent = 0;
int time_used = 0;
int brenik_is_white = 0;
int draw_offer_pending = 0;
int accept_draws = 1;

namespace {

constexpr const char* MOVE_DELIMITERS = " \t;";
constexpr const char* SPEECH_ERROR = "main() system() error: ";
constexpr int MATES_IN_ONE = MATE - 2;           // the engine's move mates
constexpr int DRAW_ACCEPT_VALUE = -300;          // accept an offer at or below this before move 40
constexpr int DRAW_ACCEPT_MOVE = 40;             // from here the draw score is the threshold
constexpr int DRAW_ACCEPT_OPPONENT_TIME = 1000;  // cs the opponent needs without an increment
constexpr int BOARD_LOG_TIME = 300;              // cs of target above which the board is logged

const char* SideName(int wtm) { return wtm ? "White" : "Black"; }

void SetResult(const char* result) { std::snprintf(pgn_result, sizeof(pgn_result), "%s", result); }

void AnnounceResult(const char* line, const char* result) {
  Print(DISPLAY_PROTOCOL, "%s", line);
  SetResult(result);
}

// The mover has just moved; announce it if that mated.
void AnnounceMateBy(int mover) {
  if (mover)
    AnnounceResult("1-0 {White mates}\n", "1-0");
  else
    AnnounceResult("0-1 {Black mates}\n", "0-1");
}

// Reads the next line into `buffer` and echoes it into the log. At the end of a command file the
// reading goes on from standard input; at the end of standard input the program ends.
void ReadLine(SearchBlock* tree) {
  for (;;) {
    if (!xboard) {
      std::printf("%s(%d): ", SideName(game_wtm), move_number);
      std::fflush(stdout);
    }
    FILE* stream = input_stream;
    if (Read(1, buffer) == 1) {
      if (log_file) {
        std::fprintf(log_file, "%s(%d): %s\n", SideName(game_wtm), move_number, buffer);
        std::fflush(log_file);
      }
      return;
    }
    if (stream == stdin) {
      std::strcpy(buffer, "end");
      Option(tree);
      BrenikExit(0);
    }
  }
}

// Draw claims after a half-move; `mine` is set after the engine's own move. Returns whether a
// draw by repetition or by the fifty-move rule was claimed.
bool ClaimDraws(SearchBlock* tree, bool mine) {
  const char* when = mine ? " after my move" : "";
  const int repeat = Repeat3x(tree);
  bool claimed = false;
  if (repeat == 1) {
    Print(DISPLAY_MOVEINFO, "I claim a draw by 3-fold repetition%s.\n", when);
    if (xboard) Print(DISPLAY_PROTOCOL, "1/2-1/2 {Drawn by 3-fold repetition}\n");
    claimed = true;
  } else if (repeat == 2 && (mine ? last_search_value < MATE_BOUND : !Mated(tree, 0, game_wtm))) {
    Print(DISPLAY_MOVEINFO, "I claim a draw by the 50 move rule%s.\n", when);
    if (xboard) Print(DISPLAY_PROTOCOL, "1/2-1/2 {Drawn by 50-move rule}\n");
    claimed = true;
  }
  if (Drawn(tree, last_search_value) == 2) {
    Print(DISPLAY_MOVEINFO, "I claim a draw due to insufficient material%s.\n", when);
    if (xboard) Print(DISPLAY_PROTOCOL, "1/2-1/2 {Insufficient material}\n");
  }
  return claimed;
}

// The opponent's move: recorded, played and charged to the opponent's clock. `value` becomes
// the draw score when the move allows a claim (it counts only when no search follows).
void PlayOpponentMove(SearchBlock* tree, int move, int* value) {
  WriteHistoryRecord(HistoryIndex(move_number, game_wtm), OutputMove(tree, 0, game_wtm, move));
  MakeMoveRoot(tree, game_wtm, move);
  tree->ply_moves[0] = move;
  time_used_opponent = opponent_end_time - opponent_start_time;
  if (!force)
    Print(DISPLAY_MOVEINFO, "              time used: %s\n", DisplayTime(time_used_opponent));
  TimeAdjust(game_wtm, time_used_opponent);
  game_wtm ^= 1;
  if (game_wtm) move_number++;
  move_actually_played = 1;
  last_opponent_move = move;
  if (ClaimDraws(tree, false)) *value = draw_score[game_wtm];
}

// Reads lines until the opponent's move (returned) or a command to think now (0 is returned).
// Pondering runs before every read. `value` receives the value a finished ponder search found.
int ReadOpponentMove(SearchBlock* tree, int* value) {
  for (;;) {
    if (presult != PONDER_FINISHED) presult = PONDER_NONE;
    AnswerPings();
    display = tree->position;
    // White's first move is not pondered on: there is nothing to predict it from.
    if (presult != PONDER_FINISHED)
      presult = move_number == 1 && game_wtm ? PONDER_NONE : Ponder(game_wtm);
    if (presult == PONDER_HIT) {
      *value = last_root_value;
      return ponder_move;
    }
    if (presult == PONDER_FINISHED) *value = ponder_value;
    if (presult != PONDER_INPUT) ReadLine(tree);
    opponent_end_time = ReadClock();
    const int result = Option(tree);
    input_status = INPUT_NONE;
    if (result == OPTION_NOT_COMMAND) {
      nargs = ReadParse(buffer, args, MOVE_DELIMITERS);
      const int move = InputMove(tree, 0, game_wtm, 0, 0, args[0]);
      if (!move) continue;
      // A stale predicted line must not steer the root move ordering.
      last_pv.moves[1] = 0;
      return move;
    }
    if (result == OPTION_STOP_SEARCH || result == OPTION_THINK) presult = PONDER_NONE;
    if (result == OPTION_THINK) return 0;
  }
}

// One pass of the force loop: returns the opponent's move played in it (0 when none).
int ForceLoopPass(SearchBlock* tree, int* value) {
  opponent_start_time = ReadClock();
  input_status = INPUT_NONE;
  display = tree->position;
  presult = PONDER_NONE;
  if (xboard && !xboard_done) {
    Print(DISPLAY_PROTOCOL, "feature done=1\n");
    xboard_done = 1;
  }
  const int move = ReadOpponentMove(tree, value);
  if (move) PlayOpponentMove(tree, move, value);
  return move;
}

// Whether the opponent played the move pondered on, and the count of correct predictions.
void CheckPrediction(int move) {
  brenik_is_white = game_wtm;
  const bool as_predicted = move && MoveBits(ponder_move ^ move) == 0;
  if (as_predicted && !book_move && presult != PONDER_HIT) predicted++;
  if (presult == PONDER_FINISHED) {
    presult = as_predicted ? PONDER_HIT : PONDER_NONE;
    // The reply is ready at once: the finished ponder search ran on the opponent's time.
    if (presult == PONDER_HIT) program_start_time = program_end_time = ReadClock();
  }
  ponder_move = 0;
  thinking = 1;
}

// The engine has no move. Returns whether a result line for a stalemate was sent already.
bool NoMoveLeft(SearchBlock* tree) {
  over = 1;
  if (Mated(tree, 0, game_wtm) == 1) {
    AnnounceMateBy(game_wtm ^ 1);
    if (speech) Speak("Checkmate", SPEECH_ERROR);
    return false;
  }
  if (xboard) {
    Print(DISPLAY_PROTOCOL, "1/2-1/2 {stalemate}\n");
    return true;
  }
  Print(DISPLAY_MOVEINFO, "stalemate\n");
  if (speech) Speak("Stalemate", SPEECH_ERROR);
  return false;
}

void AnnounceMateDistance(SearchBlock* tree, int value) {
  const auto nodes = tree->stats.nodes;
  if (value > MATE_BOUND && value < MATES_IN_ONE) {
    const int n = (MATE - value) / 2;
    Print(DISPLAY_MOVEINFO, "\nmate in %d moves.\n\n", n);
    Kibitz(KIBITZ_MATE, game_wtm, 0, 0, n, nodes, 0, 0, " ");
  } else if (value < -MATE_BOUND && value >= -(MATE - 2)) {
    const int n = (value + MATE) / 2;
    Print(DISPLAY_MOVEINFO, "\nmated in %d moves.\n\n", n);
    Kibitz(KIBITZ_MATE, game_wtm, 0, 0, -n, nodes, 0, 0, " ");
  }
}

void KibitzMove(SearchBlock* tree, int value) {
  if (kibitz <= 0) return;
  // Depth 0: the move came from the book or the tablebases, without a search.
  if (kibitz_depth == 0)
    Kibitz(KIBITZ_TEXT, game_wtm, 0, 0, 0, 0, 0, 0, kibitz_text);
  else
    Kibitz(KIBITZ_SUMMARY, game_wtm, kibitz_depth, end_time - start_time, value, tree->stats.nodes,
           busy_percent, tree->stats.tb_hit_count, kibitz_text);
}

// The engine's move m, the first of its line: announced, recorded, charged and played.
void PlayEngineMove(SearchBlock* tree, int value) {
  const int move = MoveBits(last_pv.moves[1]);
  AnnounceMateDistance(tree, value);
  tree->ply_status[SCRATCH_PLY] = tree->ply_status[0];
  ResignOrDraw(tree, value);
  char san[HISTORY_TEXT_SIZE];
  std::snprintf(san, sizeof(san), "%s", OutputMove(tree, 0, game_wtm, move));
  if (speech) Speak(san, SPEECH_ERROR);
  if (!xboard) Alarm();
  Print(DISPLAY_MOVEINFO, "%s(%d): %s\n", SideName(game_wtm), move_number, san);
  if (xboard) std::printf("move %s\n", san);
  std::fflush(stdout);
  if (value == MATES_IN_ONE) AnnounceMateBy(game_wtm);
  time_used = program_end_time - program_start_time;
  Print(DISPLAY_MOVEINFO, "              time used: %s\n", DisplayTime(time_used));
  TimeAdjust(game_wtm, time_used);
  WriteHistoryRecord(HistoryIndex(move_number, game_wtm), san);
  last_search_value = value;
  KibitzMove(tree, value);
  MakeMoveRoot(tree, game_wtm, move);
  game_wtm ^= 1;
  if (game_wtm) move_number++;
  move_actually_played = 1;
  ClaimDraws(tree, true);
  if (time_limit > BOARD_LOG_TIME && log_file) DisplayChessBoard(log_file, tree->position);
  ponder_move = PonderMoveFromLine(tree, &last_pv, game_wtm);
  tree->ply_pv[0] = last_pv;
}

// The search stopped before its first move was backed up; any legal move beats none.
void EnsureMove() {
  if (last_pv.pathl >= 2 || n_root_moves == 0) return;
  last_pv.moves[1] = MoveBits(root_moves[0].move);
  last_pv.pathl = 2;
}

// After the engine's move: book, learning and tournament bookkeeping.
void AfterEngineMove(SearchBlock* tree) {
  if (book_move) {
    moves_out_of_book = 0;
    predicted++;
    if (ponder_move)
      std::snprintf(book_hint, sizeof(book_hint), "%s", OutputMove(tree, 0, game_wtm, ponder_move));
  } else {
    moves_out_of_book++;
  }
  if (learning_hooks.after_move) learning_hooks.after_move(last_value, last_pv.depth + 2);
  if (mode == MODE_TOURNAMENT) {
    std::strcpy(buffer, "clock");
    Option(tree);
    Print(DISPLAY_INFO, "if clocks are wrong, use 'settc' command to adjust them\n");
  }
}

// A line that needs the idle engine stopped its search, whose result is void: the line runs
// now. Returns whether the engine is still to move (not when the line put it in force mode).
bool RunWaitingLine(SearchBlock* tree) {
  input_status = INPUT_NONE;
  thinking = 0;
  Option(tree);
  thinking = 1;
  return !force;
}

bool LineWaiting() {
  return input_status == INPUT_WAITING || input_status == INPUT_PREDICTED_WAITING;
}

// The engine's search, unless the ponder search already was it. Returns false when the engine
// is not to move after all.
bool Think(SearchBlock* tree, int* value) {
  bool search = presult != PONDER_HIT;
  for (;;) {
    if (LineWaiting()) {
      if (!RunWaitingLine(tree)) return false;
      search = true;
    }
    if (!search) return true;
    if (KingCanBeTaken(tree, game_wtm)) return false;
    std::strcpy(kibitz_text, "n/a");
    ForgetLastPV();
    display = tree->position;
    tree->ply_status[1] = tree->ply_status[0];
    *value = Iterate(game_wtm, SEARCH_NORMAL, 0);
    search = false;
  }
}

// The engine thinks and plays its move.
void EngineTurn(SearchBlock* tree, int move, int value) {
  CheckPrediction(move);
  if (!Think(tree, &value)) {
    thinking = 0;
    return;
  }
  AnswerDrawOffer(value);
  last_pv = tree->ply_pv[0];
  last_value = value;
  if (std::abs(value) >= MATE_BOUND) last_mate_score = value;
  thinking = 0;
  if (Mated(tree, 0, game_wtm) == 0) EnsureMove();
  bool stalemate_sent = false;
  if (last_pv.pathl < 2)
    stalemate_sent = NoMoveLeft(tree);
  else
    PlayEngineMove(tree, value);
  if (!stalemate_sent && GameOver(game_wtm) == 1) Print(DISPLAY_PROTOCOL, "1/2-1/2 {stalemate}\n");
  AfterEngineMove(tree);
}

}  // namespace

void AnswerDrawOffer(int value) {
  if (!draw_offer_pending) return;
  draw_offer_pending = 0;
  const int threshold =
      move_number >= DRAW_ACCEPT_MOVE && accept_draws ? abs_draw_score : DRAW_ACCEPT_VALUE;
  const bool opponent_has_time =
      tc_increment != 0 || tc_time_remaining[game_wtm ^ 1] >= DRAW_ACCEPT_OPPONENT_TIME;
  if (value <= threshold && opponent_has_time) {
    if (xboard) {
      Print(DISPLAY_PROTOCOL, "offer draw\n");
    } else {
      Print(DISPLAY_MOVEINFO, "Draw accepted.\n");
      Alarm();
      if (speech) Speak("Drawaccept", SPEECH_ERROR);
    }
    AnnounceResult("1/2-1/2 {Draw agreed}\n", "1/2-1/2");
  } else if (!xboard) {
    Print(DISPLAY_MOVEINFO, "Draw declined.\n");
    if (speech) Speak("Drawdecline", SPEECH_ERROR);
  }
}

int PonderMoveFromLine(SearchBlock* tree, SearchPath* line, int wtm) {
  const int reply = MoveBits(line->moves[2]);
  if (line->pathl < 3 || !VerifyMove(tree, 0, wtm, reply)) {
    line->pathl = 0;
    line->depth = 0;
    return 0;
  }
  for (int i = 1; i + 2 < line->pathl; i++) line->moves[i] = line->moves[i + 2];
  line->pathl -= 2;
  line->depth = std::max(0, std::min(line->depth - 2, line->pathl));
  return reply;
}

void MainLoop() {
  SearchBlock* tree = block[0];
  for (;;) {
    presult = PONDER_NONE;
    int value = 0;
    int move = 0;
    do {
      move = ForceLoopPass(tree, &value);
    } while (force);
    EngineTurn(tree, move, value);
    // quit came during the engine's search: its move is out, now the program ends.
    if (quit_after_move) BrenikExit(0);
  }
}
