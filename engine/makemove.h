// Making and unmaking moves with incremental keys and material.
#pragma once

struct SearchBlock;

void MakeMove(SearchBlock* tree, int ply, int wtm, int move);
void UnmakeMove(SearchBlock* tree, int ply, int wtm, int move);
void MakeMoveRoot(SearchBlock* tree, int wtm, int move);
