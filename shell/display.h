// Display and information commands.
#pragma once

#include <cstdio>

#include "engine/notation.h"
#include "engine/position.h"

struct SearchBlock;

int OptionDisplay(SearchBlock* tree);
int OptionInfo(SearchBlock* tree);
int OptionScore(SearchBlock* tree);
int OptionLinelength(SearchBlock* tree);
int OptionOutput(SearchBlock* tree);
int OptionNoise(SearchBlock* tree);
int OptionPerf(SearchBlock* tree);
