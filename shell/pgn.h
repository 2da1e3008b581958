// The pgn command: setting the tag values of the game by hand.
#pragma once

#include "pgn/tags.h"

struct SearchBlock;

// pgn <tag> <value>...: sets one of the tag values.
int OptionPgn(SearchBlock* tree);
