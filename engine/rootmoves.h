// The root move list, and the root answer from the endgame tablebases.
#pragma once

#include "engine/searchpath.h"
#include "engine/types.h"

struct SearchBlock;

// RootMove status bits.
constexpr int ROOT_FAILED_LOW = 1;
constexpr int ROOT_FAILED_HIGH = 2;
constexpr int ROOT_SEARCH_ALONE = 4;  // the parallel search does not split on it
constexpr int ROOT_SEARCHED = 8;      // searched in this iteration
constexpr int BEST_AGE_NEW = 4;       // best_age of a move that just became best
constexpr int NOT_SEARCHED = -MATE;   // line value of a move not yet searched this iteration

extern RootMove root_moves[MAX_ROOT_MOVES];
extern int n_root_moves;

extern int EGTBlimit;     // largest piece count of the tables found, 0 = tablebases off
extern int EGTB_use;      // piece count the search may probe in this search
extern int EGTB_draw;     // the tables call the root a draw that the engine tries to win anyway
extern int swindle_mode;

// Builds root_moves for the position in block[0]; sets EGTB_draw and clears abort_search.
void RootMoveList(int wtm);
// 1 when the tablebases answered: the line is in block[0]->ply_pv[0]; 0 when the search must run.
int RootMoveEGTB(int wtm);
// The root has no legal move: the root line is emptied and the mate or stalemate value returned.
int AnswerNoLegalMove(int wtm);
// The score of the tables' win/draw/loss for the side to move: +-31000 for wins and losses,
// small values for the results the fifty-move rule turns into draws, nudged toward the side
// that is ahead in material.
int TablebaseValue(SearchBlock* tree, unsigned wdl, int wtm);
