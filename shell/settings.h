// Search, tablebase, pondering and miscellaneous setting commands.
#pragma once

struct SearchBlock;

extern int scale;  // stored only

// The handlers take their words from the shared args and nargs; only OptionPonder uses its tree
// argument, passing it to InputMove to read a move.
int OptionNull(SearchBlock* tree);
int OptionLmp(SearchBlock* tree);
int OptionLmr(SearchBlock* tree);
int OptionEgtb(SearchBlock* tree);
int OptionEgtbd(SearchBlock* tree);
int OptionSwindle(SearchBlock* tree);
int OptionPonder(SearchBlock* tree);
int OptionHard(SearchBlock* tree);
int OptionEasy(SearchBlock* tree);
int OptionTrace(SearchBlock* tree);
int OptionDebug(SearchBlock* tree);
int OptionScale(SearchBlock* tree);
