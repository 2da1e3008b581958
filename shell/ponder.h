// Thinking on the opponent's time: guess the reply, play it and search as if it had come.
#pragma once

#include "engine/types.h"

// Ponder results.
constexpr int PONDER_NONE = 0;      // nothing pondered
constexpr int PONDER_HIT = 1;       // the guess came; its search, now the real one, is over
constexpr int PONDER_FINISHED = 2;  // the ponder search ended before the opponent moved
constexpr int PONDER_INPUT = 3;     // other input waits in `buffer`

extern int ponder_value;  // value of the last ponder search

// wtm: the side to move in the game, the opponent.
int Ponder(int wtm);
