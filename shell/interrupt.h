// Input that arrives while the engine searches: read on thread 0 from inside the search.
#pragma once

#include "engine/types.h"

// What the main loop finds after a search that input interrupted.
constexpr int INPUT_NONE = 0;
constexpr int INPUT_PREDICTED = 1;          // the opponent played the move pondered on
constexpr int INPUT_WAITING = 2;            // a line in `buffer` waits for the idle main loop
constexpr int INPUT_PREDICTED_WAITING = 3;  // both: the guess came, then such a line
constexpr int INPUT_ENDED = 4;              // the input ended during an analysis

extern int input_status;
extern int quit_after_move;       // quit came during the engine's search: move, then end
extern uint32 opponent_end_time;  // clock reading as the opponent moved

// Acts on every complete line waiting on the input; called by the search's clock poll.
void Interrupt();
