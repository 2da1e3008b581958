// Definitions the test binary needs from branches that have not landed on main yet: the time
// check and score formatters (time control and search output), and the command interpreter
// with the mirror commands (shell). Each goes when the merge of its owner brings the real one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/format.h"
#include "engine/position.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#include "shell/input.h"
#include "shell/option.h"

int TimeCheck(SearchBlock*, int) { return 0; }

const char* DisplayEvaluation(int value, int wtm) {
  static char text[16];
  std::snprintf(text, sizeof text, "%7.2f", (wtm ? value : -value) / 100.0);
  return text;
}

const char* DisplayKMB(uint64 n, int exact) {
  static char text[32];
  constexpr uint64 M = uint64(1) << 20;
  if (exact && n && n % M == 0)
    std::snprintf(text, sizeof text, "%lluM", static_cast<unsigned long long>(n / M));
  else
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(n));
  return text;
}

char buffer[BUFFER_SIZE];
char* args[MAX_ARGS];
int nargs = 0;

// Only the two mirror commands the evaluation test runs.
int Option(SearchBlock* tree) {
  int8* board = tree->position.board;
  if (!std::strcmp(buffer, "flop")) {
    for (int s = 0; s < 64; s++)
      if (File(s) < 4) std::swap(board[s], board[s ^ 7]);
  } else if (!std::strcmp(buffer, "flip")) {
    for (int s = 0; s < 32; s++) {
      const int8 low = board[s];
      board[s] = int8(-board[s ^ 56]);
      board[s ^ 56] = int8(-low);
    }
    std::swap(tree->ply_status[0].castle_rights[0], tree->ply_status[0].castle_rights[1]);
    game_wtm = !game_wtm;
  } else {
    return OPTION_NOT_COMMAND;
  }
  SetChessBitBoards(tree);
  return OPTION_DONE;
}
