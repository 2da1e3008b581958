// The opening book at the root: which book move to play, and the reply to ponder on.
#pragma once

struct SearchBlock;

constexpr int BOOK_MAX_POSITION_MOVES = 200;  // book moves handled per position

// Choice settings (the book sub-commands and show book change them).
extern int book_random;           // 1 weighted random choice, 0 search the considered moves
extern int book_search_trigger;   // tournament mode: search when a considered move is rarer
extern int book_accept_mask;      // status bits that narrow the choice
extern int book_reject_mask;      // status bits shown as rejected in the tables
extern int show_book;             // print the screening and selection tables
extern int book_selection_width;  // how many of the best moves are considered
// Weights of play frequency, static evaluation and learned value (bookw and mode set them).
extern double book_weight_freq;
extern double book_weight_eval;
extern double book_weight_learn;

constexpr int MODE_NORMAL = 0;
constexpr int MODE_TOURNAMENT = 1;
extern int mode;                  // MODE_NORMAL or MODE_TOURNAMENT

// 1 when the root line of tree holds a book move (or the book's own search answered), 0 when
// the normal search must run. wtm is the side to move at the root.
int Book(SearchBlock* tree, int wtm);
// The most played book reply for wtm in the position of ply 2, 0 when the book has none.
int BookPonderMove(SearchBlock* tree, int wtm);
