// Moves as text: standard algebraic notation (or the long form) out, several spellings in.
#pragma once

#include "engine/types.h"

struct SearchBlock;

extern int output_format;                 // 0 standard algebraic, 1 long form
extern int ponder_moves[MAX_ROOT_MOVES];  // the replies predicted, matched when ponder_list is 1
extern int num_ponder_moves;

// The move as text for the position at `ply`, side `wtm` moving; the text is valid until the
// next call.
const char* OutputMove(SearchBlock* tree, int ply, int wtm, int move);
// The one legal move that the text names, 0 when none or several do (with a message unless
// silent). The text is cut at its first '!' and '?'.
int InputMove(SearchBlock* tree, int ply, int wtm, int silent, int ponder_list, char* text);
// The same for coordinate notation (e2e4, e7e8q, e7e8=q).
int InputMoveICS(SearchBlock* tree, int ply, int wtm, int silent, int ponder_list, char* text);
