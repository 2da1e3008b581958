/*
 * Alternates between searching the game position and acting on one line of input. Analyze runs
 * Search, prompts, gets a line through NextLine and passes it to ActOnLine, until that returns
 * LEAVE or the input ends. The line travels in the globals buffer, args and nargs, and
 * input_status tells whether the search was ended by input. Added moves and steps back update
 * game_wtm and move_number, from which the next search starts.
 */
#include "shell/analyze.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/boarddisplay.h"
#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/print.h"
#include "engine/rootmoves.h"
#include "engine/searchblock.h"
#include "shell/display.h"
#include "shell/history.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/interrupt.h"
#include "shell/numbers.h"
#include "shell/option.h"
#include "shell/speech.h"

namespace {

constexpr const char* MOVE_DELIMITERS = " \t;";
constexpr const char* IGNORED_LINE = "timeleft";  // GUIs send it; it is no input to act on
constexpr const char* SPEECH_ERROR = "Analyze() system() error: ";

enum LineOutcome { SEARCH_AGAIN, LEAVE };

const char* SideName(int wtm) { return wtm ? "White" : "Black"; }

void Prompt() {
  if (xboard) return;
  std::printf("analyze.%s(%d): ", SideName(game_wtm), move_number);
  std::fflush(stdout);
}

// The next line to act on into `buffer`, tokenised with the move delimiters: the one that ended
// the search, or one read from the input; false at the end of the input, also when the search
// met it.
bool NextLine() {
  if (input_status == INPUT_ENDED) return false;
  // True for the first pass at most: buffer then already holds the line that ended the search, so
  // reading another would lose it. If that line is ignored, the next one comes from Read.
  bool pending = input_status != INPUT_NONE;
  input_status = INPUT_NONE;
  for (;; pending = false) {
    if (!pending && Read(1, buffer) < 0) return false;
    Print(DISPLAY_INFO, "%s\n", buffer);
    if (!AnalysisIgnoresLine(buffer)) break;
    Prompt();
  }
  nargs = ReadParse(buffer, args, MOVE_DELIMITERS);
  return true;
}

// back [n]: takes back n half-moves and replays the game up to there.
void StepBack(SearchBlock* tree) {
  const int n = nargs > 1 ? IntegerValue(args[1]) : 1;
  if (n <= 0) return;
  // Two half-moves make one move number; an odd one left over also flips the side, and lowers the
  // number only when White was to move. With White to move at 10, "back 3" gives 9, then 8 with
  // Black to move.
  move_number -= n / 2;
  if (n % 2) {
    if (game_wtm) move_number--;
    game_wtm ^= 1;
  }
  // Stepping back past the start of the game stops at White's first move.
  if (move_number <= 0) {
    move_number = 1;
    game_wtm = 1;
  }
  std::snprintf(buffer, BUFFER_SIZE, "reset %d", move_number);
  Option(tree);
}

void AddMove(SearchBlock* tree, int move) {
  // The notation depends on the position before the move, so the text is made ahead of
  // MakeMoveRoot.
  const char* san = OutputMove(tree, 0, game_wtm, move);
  WriteHistoryRecord(HistoryIndex(move_number, game_wtm), san);
  Print(DISPLAY_INFO, "%s(%d): %s\n", SideName(game_wtm), move_number, san);
  if (speech) Speak(san, SPEECH_ERROR);
  MakeMoveRoot(tree, game_wtm, move);
  display = tree->position;
  last_mate_score = 0;
  if (log_file) DisplayChessBoard(log_file, tree->position);
  game_wtm ^= 1;
  if (game_wtm) move_number++;
}

LineOutcome ActOnLine(SearchBlock* tree) {
  if (nargs == 0) return SEARCH_AGAIN;
  if (!std::strcmp(args[0], "exit")) return LEAVE;
  if (AnalysisStepsBack(args[0])) {
    StepBack(tree);
    display = tree->position;
    return SEARCH_AGAIN;
  }
  char line[BUFFER_SIZE];
  // Keeps the line whatever Option does to buffer and args, so that it can be tokenised again and
  // read as a move.
  std::memcpy(line, buffer, sizeof line);
  if (Option(tree) != OPTION_NOT_COMMAND) {
    display = tree->position;
    return SEARCH_AGAIN;
  }
  nargs = ReadParse(line, args, MOVE_DELIMITERS);
  const int move = InputMove(tree, 0, game_wtm, 1, 0, args[0]);
  if (move)
    AddMove(tree, move);
  else
    Print(DISPLAY_ALWAYS, "illegal move: %s\n", args[0]);
  return SEARCH_AGAIN;
}

void Search(SearchBlock* tree) {
  ForgetLastPV();
  // Cleared before the search, so that NextLine sees only what this search sets.
  input_status = INPUT_NONE;
  pondering = 1;
  tree->ply_status[1] = tree->ply_status[0];
  Iterate(game_wtm, SEARCH_NORMAL, 0);
  pondering = 0;
  if (book_move) moves_out_of_book = 0;
}

}  // namespace

// The word counts anywhere in the line, not just at its start.
bool AnalysisIgnoresLine(const char* line) { return std::strstr(line, IGNORED_LINE) != nullptr; }

bool AnalysisStepsBack(const char* token) { return OptionMatch("back", token); }

void Analyze(SearchBlock* tree) {
  const int saved_swindle_mode = swindle_mode;
  swindle_mode = 0;
  ponder_move = 0;
  analyze_mode = 1;
  if (!xboard) display_options |= DISPLAY_MOVEINFO | DISPLAY_PV | DISPLAY_FAIL;
  std::puts("Analyze Mode: type \"exit\" to terminate.");
  std::fflush(stdout);
  for (;;) {
    Search(tree);
    Prompt();
    if (!NextLine() || ActOnLine(tree) == LEAVE) break;
  }
  analyze_mode = 0;
  std::puts("analyze complete.");
  std::fflush(stdout);
  pondering = 0;
  swindle_mode = saved_swindle_mode;
}

int OptionAnalyze(SearchBlock* tree) {
  if (!analyze_mode) Analyze(tree);  // a second analyze while analysing changes nothing
  return OPTION_DONE;
}
