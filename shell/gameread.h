// read and reada: a game's moves taken from a PGN file or typed at the keyboard.
#pragma once

struct SearchBlock;

// Sets up the game position of a PGN game's FEN tag as the setboard command does; null forgets
// the start position such a tag left (the reader's PgnSetUp for the shell and the book builder).
void SetUpPGNGame(const char* fen);

int OptionRead(SearchBlock* tree);
