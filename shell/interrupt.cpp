#include "shell/interrupt.h"

#include <cstdio>
#include <cstring>

#include "engine/format.h"
#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/notation.h"
#include "engine/output.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/rootmoves.h"
#include "engine/searchblock.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"
#include "shell/analyze.h"
#include "shell/input.h"
#include "shell/option.h"
#include "shell/protocol.h"

int input_status = INPUT_NONE;
int quit_after_move = 0;
uint32 opponent_end_time = 0;

namespace {

constexpr const char* MOVE_DELIMITERS = " \t;";

// The opponent played the move pondered on: the ponder search becomes the real search, and the
// engine's clock runs from now.
void PonderHit() {
  predicted++;
  input_status = INPUT_PREDICTED;
  pondering = 0;
  thinking = 1;
  opponent_end_time = ReadClock();
  program_start_time = ReadClock();
  Print(DISPLAY_INFO, "predicted move made.\n");
}

// "." : the status of the search. Returns whether to go on with further lines.
bool SearchStatus(SearchBlock* tree) {
  end_time = ReadClock();
  if (xboard) {
    int unsearched = 0;
    for (int i = 0; i < n_root_moves; i++)
      if (!(root_moves[i].status & ROOT_SEARCHED)) unsearched++;
    std::printf("stat01: %d %llu %d %d %d\n", static_cast<int>(end_time - start_time),
                static_cast<unsigned long long>(tree->stats.nodes), iteration, unsearched,
                n_root_moves);
    std::fflush(stdout);
    return false;
  }
  std::printf("time:%s ", DisplayTime(end_time - start_time));
  std::printf("nodes:%llu\n", static_cast<unsigned long long>(tree->stats.nodes));
  std::fflush(stdout);
  ThreadTrace(tree, 0, 1);
  return true;
}

// quit during the engine's own search in xboard mode: once an iteration is complete the engine
// still has a move the GUI is waiting for, so the search ends and the main loop sends it first.
void DeferQuit() {
  if (!quit || !thinking || !xboard || analyze_mode || iteration < 2) return;
  quit = 0;
  quit_after_move = 1;
  abort_search = ABORT_KEEP;
}

// The search stops for a line that needs the idle main loop; a move the opponent played
// (the ponder hit) stands all the same. Such a line leaves the position searched.
void StopForLine(int abort_code) {
  abort_search = abort_code;
  CloseSearchOutput();
  input_status = input_status == INPUT_PREDICTED ? INPUT_PREDICTED_WAITING : INPUT_WAITING;
}

// A line that is no command while pondering: the opponent's move, or rubbish.
bool OpponentMoveWhilePondering(SearchBlock* tree) {
  nargs = ReadParse(buffer, args, MOVE_DELIMITERS);
  const int move = InputMove(tree, 0, root_wtm ^ 1, 1, 1, args[0]);
  if (move && MoveBits(move) == MoveBits(ponder_move)) {
    PonderHit();
    return true;
  }
  if (move) {
    StopForLine(ABORT_DISCARD);
    return false;
  }
  if (!std::strcmp(args[0], "go") || !std::strcmp(args[0], "move") || !std::strcmp(args[0], "SP")) {
    abort_search = ABORT_DISCARD;
    CloseSearchOutput();
    return false;
  }
  Print(DISPLAY_ALWAYS, "Illegal move: %s\n", args[0]);
  return true;
}

// Any other line goes to the command interpreter; its result says what the search must do.
bool RunCommand(SearchBlock* tree) {
  // The analysis takes its own words before the commands they abbreviate ("b" is batch).
  if (analyze_mode && AnalysisIgnoresLine(buffer)) return true;
  if (analyze_mode && AnalysisStepsBack(args[0])) {
    StopForLine(ABORT_KEEP);
    return false;
  }
  const int saved_move_number = move_number;
  if (!game_wtm && !analyze_mode) move_number--;
  const int result = Option(tree);
  move_number = saved_move_number;
  DeferQuit();
  if (result == OPTION_BUSY || result == OPTION_STOP_SEARCH) {
    if (result == OPTION_STOP_SEARCH || !thinking) {
      StopForLine(ABORT_DISCARD);
      return false;
    }
    Print(DISPLAY_INFO, "command not legal now.\n");
    return true;
  }
  if (result == OPTION_DONE) return true;
  if (analyze_mode) {
    StopForLine(ABORT_KEEP);
    return false;
  }
  if (result == OPTION_THINK) return true;
  if (pondering) return OpponentMoveWhilePondering(tree);
  nargs = ReadParse(buffer, args, MOVE_DELIMITERS);
  Print(DISPLAY_ALWAYS, "unrecognized/illegal command: %s\n", args[0]);
  return true;
}

// One line of input; returns whether to go on with the next.
bool HandleLine(SearchBlock* tree) {
  nargs = ReadParse(buffer, args, MOVE_DELIMITERS);
  if (nargs == 0) {
    Print(DISPLAY_INFO, "ok.\n");
    return false;
  }
  if (std::strcmp(args[0], "."))
    Print(DISPLAY_INFO, "%s(%d): %s\n", root_wtm ? "Black" : "White",
          game_wtm ? move_number : move_number - 1, buffer);
  if (!std::strcmp(args[0], ".")) return SearchStatus(tree);
  if (!std::strcmp(args[0], "?")) {
    if (thinking) abort_search = ABORT_KEEP;
    return true;
  }
  if (!std::strcmp(args[0], "@")) {
    if (pondering) PonderHit();
    return true;
  }
  return RunCommand(tree);
}

// Input during the search: the next complete line into `buffer`.
enum LineSource { NO_LINE, INPUT_LINE, END_OF_INPUT };

// Only the end of standard input counts: at the end of a command file the reading goes on from
// standard input, and an unterminated last line is still handed out first.
LineSource NextLine() {
  for (;;) {
    if (Read(0, buffer) == 1) return INPUT_LINE;
    if (!CheckInput()) return NO_LINE;
    const FILE* stream = input_stream;
    if (!ReadInput() && stream == stdin && !std::strchr(cmd_buffer, '\n')) return END_OF_INPUT;
  }
}

// The end of the input ends an analysis as exit does; any other search reads it as the command
// "end", as the main loop does: a search must not poll a closed input for ever.
void EndOfInput() {
  if (analyze_mode) {
    StopForLine(ABORT_KEEP);
    input_status = INPUT_ENDED;
    return;
  }
  std::strcpy(buffer, "end");
  HandleLine(block[0]);
}

}  // namespace

void Interrupt() {
  if (puzzling) {
    // Any input ends the short search for a move to ponder; the main loop reads the line.
    abort_search = ABORT_DISCARD;
  } else {
    for (LineSource source = NextLine(); source != NO_LINE; source = NextLine()) {
      if (source == END_OF_INPUT) {
        EndOfInput();
        break;
      }
      if (!HandleLine(block[0])) break;
    }
  }
  if (log_file) std::fflush(log_file);
}
