// Attack tests.
#pragma once

#include "engine/types.h"

struct Position;
struct SearchBlock;

int Attacks(SearchBlock* tree, int side, int square);
uint64 AttacksTo(SearchBlock* tree, int square);
// The men of both colours that attack square with only the squares of occupied taken.
uint64 AttacksTo(const Position& pos, int square, uint64 occupied);
uint64 Attacked(SearchBlock* tree, int side, uint64 squares);

// Tests of a move before it is made, for a move that is not a king move, a promotion or an
// en-passant capture, from a legal position whose side to move is not in check. Each answers
// exactly what the attack test on the board after the move would.
int ExposesKing(SearchBlock* tree, int wtm, int move);
int GivesCheck(SearchBlock* tree, int wtm, int move);
