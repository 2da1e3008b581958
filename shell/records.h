// Game records: the position written as FEN.
#pragma once

#include <cstddef>

struct SearchBlock;

// The root position as FEN without clocks, e.g. "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -".
void FormatFen(const SearchBlock* tree, char* text, std::size_t size);

// savepos [file | *]: the position to standard output, to a command file, or kept as the
// start position of every replay.
int OptionSavepos(SearchBlock* tree);
