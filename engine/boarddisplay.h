// The board drawn as text, for the display command, the log, the board editor, the tools and
// the book builder's errors.
#pragma once

#include <cstdio>

#include "engine/position.h"

void DisplayChessBoard(FILE* stream, Position pos);
