// Display and information commands.
#pragma once

// Handlers for the commands that report or adjust output; they share one signature and return an
// option code.
struct SearchBlock;

int OptionDisplay(SearchBlock* tree);
int OptionInfo(SearchBlock* tree);
int OptionScore(SearchBlock* tree);
int OptionLinelength(SearchBlock* tree);
int OptionOutput(SearchBlock* tree);
int OptionNoise(SearchBlock* tree);
int OptionPerf(SearchBlock* tree);
