// How a game ended, or is offered to end: results, resignations and draw offers.
#pragma once

struct SearchBlock;

int OptionResult(SearchBlock* tree);
int OptionResign(SearchBlock* tree);
int OptionDraw(SearchBlock* tree);
