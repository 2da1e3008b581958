#include "shell/gamecontrol.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/position.h"
#include "engine/searchblock.h"
#include "shell/edit.h"
#include "shell/history.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/learning.h"
#include "shell/option.h"

namespace {

constexpr const char* PASS_RECORD = "pass";

// A new position starts a new game record at move 1 and becomes the start of take-backs. No
// record of an earlier game may be read back as one of this game's (a stale pass would be).
void AdoptPosition(SearchBlock* tree) {
  if (history_file) {
    std::fflush(history_file);
    if (ftruncate(fileno(history_file), 0)) std::perror("setboard ftruncate error");
  }
  move_number = 1;
  if (!game_wtm) {
    game_wtm = 1;
    Pass();
  }
  ponder_move = 0;
  ForgetLastPV();
  over = 0;
  std::strcpy(buffer, "savepos *");
  Option(tree);
}

// SetBoard has said why a FEN was refused and has set the start position instead.
void SetPosition(SearchBlock* tree, int count, char* fields[]) {
  SetBoard(tree, count, fields, 0);
  AdoptPosition(tree);
}

}  // namespace

void Pass() {
  const int index = HistoryIndex(move_number, game_wtm);
  char text[HISTORY_TEXT_SIZE];
  if (index > 0 && ReadHistoryRecord(index - 1, text) && !std::strcmp(text, PASS_RECORD)) {
    if (game_wtm) move_number--;
    game_wtm ^= 1;
    return;
  }
  WriteHistoryRecord(index, PASS_RECORD);
  if (!game_wtm) move_number++;
  game_wtm ^= 1;
}

int OptionSetboard(SearchBlock* tree) {
  nargs = ReadParse(buffer, args, FEN_DELIMITERS);
  if (nargs < 3) {
    std::printf("usage:  setboard <fen>\n");
    return OPTION_DONE;
  }
  SetPosition(tree, nargs - 1, args + 1);
  return OPTION_DONE;
}

int OptionEdit(SearchBlock* tree) {
  Edit(tree);
  AdoptPosition(tree);
  return OPTION_DONE;
}

int OptionFen(SearchBlock* tree) {
  nargs = ReadParse(buffer, args, FEN_DELIMITERS);
  SetPosition(tree, nargs, args);
  return OPTION_DONE;
}

int OptionQuit(SearchBlock*) {
  quit = 1;
  abort_search = 1;
  if (learning_hooks.game_end) learning_hooks.game_end();
  if (!pondering && !thinking) BrenikExit(0);
  return OPTION_DONE;
}
