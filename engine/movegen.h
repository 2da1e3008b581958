// Pseudo-legal move generators, in their fixed emission order.
#pragma once

#include "engine/types.h"

// The generators write packed moves from list onward and return the new end, so calls can be
// chained.
struct SearchBlock;

int32* GenerateCaptures(SearchBlock* tree, int ply, int wtm, int32* list);
int32* GenerateNoncaptures(SearchBlock* tree, int ply, int wtm, int32* list);
int32* GenerateChecks(SearchBlock* tree, int wtm, int32* list);
int32* GenerateCheckEvasions(SearchBlock* tree, int ply, int wtm, int32* list);
// Gives 1 when emptying square would expose side's king to a slider.
int PinnedOnKing(SearchBlock* tree, int side, int square);
