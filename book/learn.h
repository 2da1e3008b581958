// Result learning: one learn value per game, from the first searches out of book or from the
// result, blended into the learn scores of the book records the game played.
#pragma once

#include "engine/types.h"

constexpr int LEARN_EVALS = 10;        // searches out of book that decide the value
constexpr int LEARN_POSITIONS = 64;    // book positions remembered per game
constexpr int LEARN_WIN = 300;         // result values, from the program's point of view
constexpr int LEARN_LOSS = -300;
constexpr int LEARN_DRAW = 1;

extern int learn;         // learning is on; cleared once a game has updated the book
extern int learning;      // the range L: values are clamped to +-5 L, results scaled by L / 10
extern int learn_value;   // the game's value, from the program's point of view; 0 not known
extern int brenik_rating;  // the ratings of the program and its opponent (the rating command)
extern int opponent_rating;
extern int book_learn_eval[LEARN_EVALS];
extern int book_learn_depth[LEARN_EVALS];
// Left by the last book probe: its book.bin cluster, the key it chose, the moves it found.
extern long book_learn_seekto;
extern uint64 book_learn_key;
extern int book_learn_nmoves;
extern long learn_seekto[LEARN_POSITIONS];
extern uint64 learn_key[LEARN_POSITIONS];
extern int learn_nmoves[LEARN_POSITIONS];
extern int learn_positions_count;

// After each move the program plays: records the book line and, out of book, the search value.
void LearnAfterMove(int value, int depth);
void LearnValue(int value, int depth);
int LearnFunction(int value, int depth, int rating_difference, int negative);
int LearnAdjust(int value);
// Writes learn_value into book.bin; false when the book could not be read or written.
bool LearnBook();
// The game's value is known (a result or a resignation): store it and write it.
void LearnResult(int value);
// The program ends: a game that has left the book writes its value.
void LearnGameEnd();
// Sets every learn score of book.bin to 0.0; false when the book could not be read or written.
bool LearnClear();
