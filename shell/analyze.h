// Analysis mode: the engine searches the game position until input comes, then takes the input
// as a move to add, a command, a step back, or the end of the analysis.
#pragma once

struct SearchBlock;

// A line that the analysis lets pass: GUIs send "timeleft" lines, which are no input to act on.
bool AnalysisIgnoresLine(const char* line);
// "back" or an abbreviation of it, which the analysis takes before any command.
bool AnalysisStepsBack(const char* token);

// Runs until "exit" or the end of the input.
void Analyze(SearchBlock* tree);

int OptionAnalyze(SearchBlock* tree);
