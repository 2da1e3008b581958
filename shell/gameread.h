// read and reada: a game's moves taken from a PGN file or typed at the keyboard.
#pragma once

struct SearchBlock;

int OptionRead(SearchBlock* tree);
