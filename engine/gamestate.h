// Game-level state that survives from one search to the next, and the shell's mode flags that
// the engine reads while it searches.
#pragma once

#include "engine/searchpath.h"

extern SearchPath last_pv;      // the last search's line, shifted after each game move
extern int last_mate_score;
extern int moves_out_of_book;
extern int predicted;           // moves the engine predicted correctly
extern int root_wtm;

extern int move_number;         // of the game, starting at 1
extern int force;               // force mode: moves are made, the engine does not search
extern int over;                // the game is over
extern int ponder_move;         // the move to ponder on next (0 none)
extern int pondering;           // a ponder search runs
extern int thinking;            // the engine searches its own move
extern int quit;                // end the program once the search is over
extern int xboard;              // the GUI protocol is on
extern int analyze_mode;        // analysis mode runs
extern int abs_draw_score;      // draw score from the engine's view
extern int search_move;         // restricts the next root search to this move (0 all)
extern int puzzling;            // the short search for a move to ponder runs
extern int annotate_mode;
extern int booking;             // the book runs a search of its own
extern int trace_level;
constexpr int PONDER_TEXT_SIZE = 512;
extern char ponder_text[PONDER_TEXT_SIZE];  // SAN of the move pondered on

// The next search starts afresh instead of resuming from the last line.
inline void ForgetLastPV() {
  last_pv.pathl = 0;
  last_pv.depth = 0;
}
