// The book command: building a book file from PGN games, switching the books off and on, and
// the settings of the book choice.
#pragma once

#include "pgn/pgnread.h"

struct SearchBlock;

constexpr int BOOK_NAME_LIMIT = 127;  // characters of an output name

// The status mark bits of an annotation text ("!!" 0x10, "!" 0x08, "=" 0x04, "?" 0x02, "??" 0x01).
int BookMask(const char* text);
// Carries out one book command line: words[0] the command word, words[1] the sub-command. A
// build sets up the position of each FEN tag of its games through set_up.
void Bookup(SearchBlock* tree, int nwords, char* words[], PgnSetUp set_up);
