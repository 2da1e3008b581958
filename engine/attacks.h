// Attack tests.
#pragma once

#include "engine/types.h"

struct SearchBlock;

int Attacks(SearchBlock* tree, int side, int square);
uint64 AttacksTo(SearchBlock* tree, int square);
uint64 Attacked(SearchBlock* tree, int side, uint64 squares);
