// Command files and the log: input (run a command file), load (the position of a titled entry
// of a position file), log, and the no-op lines echo and title.
#pragma once

struct SearchBlock;

int OptionInput(SearchBlock* tree);
int OptionLoad(SearchBlock* tree);
int OptionLog(SearchBlock* tree);
// echo and title: lines of the position and test file formats that do nothing.
int OptionNoop(SearchBlock* tree);
