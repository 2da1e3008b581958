// The perft command: the leaf count of the game position's move tree and its time.
#pragma once

struct SearchBlock;

int OptionPerftCommand(SearchBlock* tree);
