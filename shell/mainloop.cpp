#include "shell/mainloop.h"

#include <cstdio>
#include <cstring>

#include "engine/gamestate.h"
#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "shell/history.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/option.h"

namespace {

constexpr const char* MOVE_DELIMITERS = " \t;";

const char* SideName(int wtm) { return wtm ? "White" : "Black"; }

// Reads the next line into buffer; false at the end of standard input.
bool ReadLine() {
  if (!xboard) std::printf("%s(%d): ", SideName(game_wtm), move_number);
  std::fflush(stdout);
  const FILE* stream = input_stream;
  if (Read(1, buffer) < 0) return stream != stdin;
  if (log_file) std::fprintf(log_file, "%s(%d): %s\n", SideName(game_wtm), move_number, buffer);
  return true;
}

void PlayMove(SearchBlock* tree, int move) {
  WriteHistoryRecord(HistoryIndex(move_number, game_wtm), OutputMove(tree, 0, game_wtm, move));
  MakeMoveRoot(tree, game_wtm, move);
  tree->ply_moves[0] = move;
  game_wtm ^= 1;
  if (game_wtm) move_number++;
  move_actually_played = 1;
}

}  // namespace

void MainLoop() {
  SearchBlock* tree = block[0];
  for (;;) {
    display = tree->position;
    if (xboard && !xboard_done) {
      Print(DISPLAY_PROTOCOL, "feature done=1\n");
      xboard_done = 1;
    }
    if (!ReadLine()) {
      std::strcpy(buffer, "end");
      Option(tree);
      continue;
    }
    if (Option(tree) != OPTION_NOT_COMMAND) continue;
    nargs = ReadParse(buffer, args, MOVE_DELIMITERS);
    if (const int move = InputMove(tree, 0, game_wtm, 0, 0, args[0])) PlayMove(tree, move);
  }
}
