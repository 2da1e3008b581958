// Analysis mode: the engine searches the game position until input comes, then takes the input
// as a move to add, a command, a step back, or the end of the analysis.
#pragma once

struct SearchBlock;

// Runs until "exit" or the end of the input.
void Analyze(SearchBlock* tree);

int OptionAnalyze(SearchBlock* tree);
