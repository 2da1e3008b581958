// Display and information commands, and the board printer.
#pragma once

#include <cstdio>

#include "engine/position.h"

struct SearchBlock;

extern int output_format;  // 1: moves in the long algebraic form

void DisplayChessBoard(FILE* stream, Position pos);

int OptionDisplay(SearchBlock* tree);
int OptionInfo(SearchBlock* tree);
int OptionScore(SearchBlock* tree);
int OptionLinelength(SearchBlock* tree);
int OptionOutput(SearchBlock* tree);
int OptionNoise(SearchBlock* tree);
int OptionPerf(SearchBlock* tree);
