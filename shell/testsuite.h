// Test suites: positions with known best or forbidden moves, in the program's own line format
// (first line holds "title") or as EPD records, and the screening of EPD files by score.
#pragma once

#include <cstdio>

struct SearchBlock;

// Runs the suite in `filename`; positions solved wrongly go to `unsolved` when it is given.
// screen 1 copies to filename.screened the EPD records whose score stays within margin
// centipawns instead of judging them. False when the file could not be read.
bool Test(const char* filename, FILE* unsolved, int screen, int margin);
// The EPD runner, which Test calls for a file whose first line lacks "title".
bool TestEPD(const char* filename, FILE* unsolved, int screen, int margin);

// test <file> [exitcnt [failfile]]
int OptionTest(SearchBlock* tree);
// screen <file> <margin>
int OptionScreen(SearchBlock* tree);
