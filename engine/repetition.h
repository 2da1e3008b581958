// Draws by repetition, the fifty-move rule and material.
#pragma once

struct SearchBlock;

// Repeat results.
constexpr int NOT_REPEATED = 0;
constexpr int REPEATED = 2;
constexpr int FIFTY_MOVES = 3;

constexpr int FIFTY_MOVE_PLIES = 100;
constexpr int FIRST_REPEAT_PLIES = 4;  // reversible plies before a position can recur

// Stores the search position's key at ply, then: FIFTY_MOVES when the reversible count has
// reached 100, REPEATED when the position occurred before in the reversible stretch.
int Repeat(SearchBlock* tree, int ply);
// For the game in block[0]: 1 when the position occurred at least twice before (three times
// or more in all), 2 for the fifty-move rule, else 0.
int Repeat3x(SearchBlock* tree);
// 0 not drawn, 1 drawish, 2 insufficient material.
int Drawn(SearchBlock* tree, int value);
