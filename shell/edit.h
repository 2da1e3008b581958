// The board editor: the root position changed piece by piece, from the console or from a GUI
// speaking the xboard protocol's edit mode.
#pragma once

struct SearchBlock;

// Reads editing lines until "end" or "."; then derives the castling rights, checks the position
// and adopts it, or falls back to the start position. The side to move stays.
void Edit(SearchBlock* tree);
