// Game control: setting up positions, making black the first to move, ending the program.
#pragma once

struct SearchBlock;

// Records a skipped move so that the other side moves (or takes back such a skip).
void Pass();

int OptionSetboard(SearchBlock* tree);
int OptionFen(SearchBlock* tree);
int OptionEdit(SearchBlock* tree);
int OptionQuit(SearchBlock* tree);
