// Positions between the engine's root block and the toolkit's current position, and epdlrec.
#pragma once

#include "epd/glue.h"

struct SearchBlock;

// The toolkit position from the engine position of `tree`, wtm to move. The toolkit's stacks and
// move list are left alone.
void EGHostPositionToKit(const SearchBlock* tree, int wtm);
// The engine's root position and a fresh game state from the toolkit position, when the
// engine's own checks and the toolkit's accept it; otherwise false, and the engine's position and
// game stay as they were.
bool EGKitPositionToHost();
// True when the engine's games start from the standard initial position (a set-up position
// becomes the start of every game).
bool EGGamesStartAtInitialPosition();
// epdlrec <file> <n>: record n (from 1) of the file becomes the engine's position, when the
// engine takes it as a valid position.
bool EGLoadNthRecord(const EGTokens& tokens);
