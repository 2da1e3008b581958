// The engine's binding to the Syzygy prober: setting it up, probing a position, and reading the
// move of an answer. Once set up, the prober answers the engine's probes (engine/host.h).
#pragma once

#include "engine/host.h"

struct SearchBlock;

// Sets the prober up on a path list (directories separated as the platform does), hands the
// engine its probes and returns the largest number of men its tables cover, 0 when none were
// found, TB_NOT_BUILT in a build without the prober.
constexpr int TB_NOT_BUILT = -1;
int TablebaseInit(const char* path);
// Hands the engine the probes below.
void TablebaseAttach();

// Win/draw/loss of ply's position, for positions without castling rights and with a
// reversible count of 0 (the prober's condition); TB_NO_ANSWER when it has none.
unsigned TablebaseProbeWDL(SearchBlock* tree, int ply, int wtm);
// The root answer for ply's position: TB_NO_ANSWER, or the win/draw/loss in bits 0-3 with
// the move to play (see TablebaseMove); with no legal move, TB_WDL_WIN for checkmated
// and TB_WDL_DRAW for stalemate.
unsigned TablebaseProbeRoot(SearchBlock* tree, int ply, int wtm);

inline unsigned TablebaseWDL(unsigned result) { return result & 0xF; }
// The move of a root answer, read against the current board.
int TablebaseMove(SearchBlock* tree, unsigned result);
