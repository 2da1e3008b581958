// The game written out: the listing of history, and the PGN of savegame and tags.
#pragma once

#include <cstdio>

struct SearchBlock;

// The nine tag lines of a saved game, with today's date.
void WriteTags(FILE* out);

int OptionHistory(SearchBlock* tree);
int OptionSavegame(SearchBlock* tree);
int OptionTags(SearchBlock* tree);
