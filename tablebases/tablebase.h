// The engine's binding to the Syzygy prober: setting it up, probing a position, and turning
// its answers into scores and moves.
#pragma once

#include "engine/types.h"

struct SearchBlock;

// Probe results (win/draw/loss from the side to move's view).
constexpr unsigned TB_WDL_LOSS = 0;
constexpr unsigned TB_WDL_BLESSED_LOSS = 1;  // lost, but the fifty-move rule saves it
constexpr unsigned TB_WDL_DRAW = 2;
constexpr unsigned TB_WDL_CURSED_WIN = 3;    // won, but the fifty-move rule spoils it
constexpr unsigned TB_WDL_WIN = 4;
constexpr unsigned TB_NO_ANSWER = 0xFFFFFFFFu;

// Sets the prober up on a path list (directories separated as the platform does) and returns
// the largest number of men its tables cover, 0 when none were found, TB_NOT_BUILT in a build
// without the prober.
constexpr int TB_NOT_BUILT = -1;
int TablebaseInit(const char* path);

// Win/draw/loss of ply's position, for positions without castling rights and with a
// reversible count of 0 (the prober's condition); TB_NO_ANSWER when it has none.
unsigned TablebaseProbeWDL(SearchBlock* tree, int ply, int wtm);
// The root answer for ply's position: TB_NO_ANSWER, or the win/draw/loss in bits 0-3 with
// the move to play (see TablebaseMove); with no legal move, TB_WDL_WIN for checkmated
// and TB_WDL_DRAW for stalemate.
unsigned TablebaseProbeRoot(SearchBlock* tree, int ply, int wtm);

inline unsigned TablebaseWDL(unsigned result) { return result & 0xF; }
// The score of a win/draw/loss for the side to move: +-31000 for wins and losses, small
// values for the results the fifty-move rule turns into draws, nudged toward the side that
// is ahead in material.
int TablebaseValue(SearchBlock* tree, unsigned wdl, int wtm);
// The move of a root answer, read against the current board.
int TablebaseMove(SearchBlock* tree, unsigned result);
