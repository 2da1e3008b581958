// The game driver: reads commands and the opponent's moves, lets the engine think and move.
#pragma once

#include "engine/searchpath.h"
#include "engine/types.h"

struct SearchBlock;

extern int presult;  // the last Ponder result (PONDER_* of shell/ponder.h)
extern int last_opponent_move;
extern int last_search_value;       // value of the search behind the engine's last move
extern uint32 opponent_start_time;  // clock reading as the opponent's turn began
extern int time_used_opponent;
extern int time_used;
extern int brenik_is_white;     // the colour the engine plays
extern int draw_offer_pending;  // the opponent offered a draw; answered after the next search
extern int accept_draws;

// Answers the opponent's pending draw offer, if any, with the value of the engine's search.
void AnswerDrawOffer(int value);

// After the engine's move: the opponent's expected reply, the second move of the engine's line,
// when it is legal for wtm; the line is shifted by two plies so that the ponder search resumes
// it. Without such a reply the line is emptied and 0 returned.
int PonderMoveFromLine(SearchBlock* tree, SearchPath* line, int wtm);

// Never returns: the program ends through a command (end, quit) or at the end of its input.
[[noreturn]] void MainLoop();
