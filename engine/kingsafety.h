// King safety, the endgame king table and the castling term.
#pragma once

#include "engine/types.h"

extern int32 king_safety[16][16];  // [shelter defects][tropism], built by InitializeKingSafety

struct SearchBlock;

void InitializeKingSafety();
void EvaluateKing(SearchBlock* tree, int ply, int side);
void EvaluateCastling(SearchBlock* tree, int ply, int side);
