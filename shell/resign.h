// Deciding, after each of the engine's searches, whether to resign or to offer a draw.
#pragma once

struct SearchBlock;

extern int resign;          // threshold in pawns; 0 never resigns
extern int resign_count;    // consecutive hopeless values needed
extern int resign_counter;  // the current run of them
extern int draw_count;      // consecutive drawish values needed
extern int draw_counter;
extern int offer_draws;   // the engine may offer draws
extern int draw_offered;  // the engine offered a draw with its last move

// value: the search value of the move about to be played, from the engine's view.
void ResignOrDraw(SearchBlock* tree, int value);
