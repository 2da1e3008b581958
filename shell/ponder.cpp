#include "shell/ponder.h"

#include <cstdio>
#include <cstring>

#include "engine/attacks.h"
#include "engine/gamestate.h"
#include "engine/hash.h"
#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/movegen.h"
#include "engine/notation.h"
#include "engine/output.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#include "engine/validate.h"
#include "platform/input.h"
#include "shell/input.h"
#include "shell/interrupt.h"
#include "shell/mainloop.h"
#include "shell/protocol.h"

int ponder_value = 0;

namespace {

constexpr int PONDER_MIN_TIME = 20;  // cs of short search below which there is no pondering
constexpr int PROBE_BOUND = 999999;

void IllegalPonderMove(int source, bool with_line) {
  Print(DISPLAY_ALWAYS, "ERROR.  ponder_move is illegal (%d).\n", source);
  if (with_line) Print(DISPLAY_ALWAYS, "ERROR.  PV pathl=%d\n", last_pv.pathl);
}

void ClearKillers(SearchBlock* tree) {
  std::memset(tree->killer_moves, 0, sizeof(tree->killer_moves));
}

// Without a move from the last line, the transposition table or else a short search picks one.
// Returns the move (0 none).
int FindPonderMove(SearchBlock* tree, int wtm) {
  int value = 0;
  HashProbe(tree, 0, 0, wtm, -PROBE_BOUND, PROBE_BOUND, &value);
  const int hash_move = tree->ply_hash_moves[0];
  if (hash_move) {
    if (VerifyMove(tree, 0, wtm, hash_move)) return hash_move;
    IllegalPonderMove(2, false);
    Print(DISPLAY_ALWAYS, "ERROR.  move=%d  %x\n", hash_move, hash_move);
  }
  TimeSet(SEARCH_PUZZLE);
  if (time_limit < PONDER_MIN_TIME) return 0;
  puzzling = 1;
  Print(DISPLAY_INFO, "              puzzling over a move to ponder.\n");
  ForgetLastPV();
  ClearKillers(tree);
  Iterate(wtm, SEARCH_PUZZLE, 0);
  ClearKillers(tree);
  puzzling = 0;
  const SearchPath& line = tree->ply_pv[0];
  if (line.pathl < 2) return 0;
  const int move = line.moves[1];
  // The rest of the line seeds the ponder search.
  last_pv = line;
  for (int i = 1; i < line.pathl - 1; i++) last_pv.moves[i] = line.moves[i + 1];
  last_pv.pathl = line.pathl - 1;
  last_pv.depth = 0;
  if (VerifyMove(tree, 0, wtm, move)) return move;
  IllegalPonderMove(3, true);
  return 0;
}

// The opponent's legal replies, against which input during the ponder search is matched.
void BuildPonderMoves(SearchBlock* tree, int wtm) {
  int32 generated[MAX_POSITION_MOVES];
  int32* end = GenerateCaptures(tree, 0, wtm, generated);
  end = GenerateNoncaptures(tree, 0, wtm, end);
  num_ponder_moves = 0;
  for (const int32* move = generated; move < end && num_ponder_moves < MAX_ROOT_MOVES; move++) {
    MakeMove(tree, 0, wtm, *move);
    if (!Attacks(tree, wtm ^ 1, tree->position.king_square[wtm]))
      ponder_moves[num_ponder_moves++] = *move;
    UnmakeMove(tree, 0, wtm, *move);
  }
}

// A ponder search has no time limit and ends only when input arrives: where the search cannot
// poll the input (batch mode, console input from a pipe or a file) it would never end.
bool InputPolled() { return !batch_mode && (xboard || StandardInputIsTerminal()); }

}  // namespace

int Ponder(int wtm) {
  SearchBlock* tree = block[0];
  // A guess made for an earlier position is no hint for this one.
  std::strcpy(ponder_text, "none");
  if (!ponder || over || force || !InputPolled() || CheckInput()) return PONDER_NONE;
  if (ponder_move && !VerifyMove(tree, 0, wtm, ponder_move)) {
    IllegalPonderMove(1, true);
    Print(DISPLAY_ALWAYS, "ERROR.  move=%d  %x\n", ponder_move, ponder_move);
    ponder_move = 0;
  }
  if (!ponder_move) ponder_move = FindPonderMove(tree, wtm);
  if (!ponder_move) return PONDER_NONE;
  // 6. announce the guess
  std::snprintf(ponder_text, PONDER_TEXT_SIZE, "%s", OutputMove(tree, 0, wtm, ponder_move));
  Print(DISPLAY_INFO, "%s(%d): %s [pondering]\n", wtm ? "White" : "Black", move_number,
        ponder_text);
  if (post) {
    std::printf("Hint: %s\n", ponder_text);
    std::fflush(stdout);
  }
  BuildPonderMoves(tree, wtm);
  // 8. play the guess and search the reply as if the opponent had played it
  MakeMove(tree, 0, wtm, ponder_move);
  tree->ply_moves[0] = ponder_move;
  tree->repetition_keys[++rep_index] = tree->position.hash_key;
  const int saved_opponent_move = last_opponent_move;
  const int saved_move_number = move_number;
  last_opponent_move = ponder_move;
  if (kibitz) std::strcpy(kibitz_text, "n/a");
  thinking = 0;
  pondering = 1;
  if (!wtm) move_number++;
  ponder_value = Iterate(wtm ^ 1, SEARCH_NORMAL, 0);
  rep_index--;
  pondering = 0;
  thinking = 0;
  move_number = saved_move_number;
  last_opponent_move = saved_opponent_move;
  UnmakeMove(tree, 0, wtm, ponder_move);
  if (input_status == INPUT_PREDICTED || input_status == INPUT_PREDICTED_WAITING) return PONDER_HIT;
  if (input_status == INPUT_WAITING) return PONDER_INPUT;
  return PONDER_FINISHED;
}
