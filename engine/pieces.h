// Knight, bishop, rook and queen terms of the evaluation.
#pragma once

struct SearchBlock;

void EvaluateKnights(SearchBlock* tree, int side);
void EvaluateBishops(SearchBlock* tree, int side);
void EvaluateRooks(SearchBlock* tree, int side);
void EvaluateQueens(SearchBlock* tree, int side);
// All four of one side at once, as the four above one after another would.
void EvaluateSidePieces(SearchBlock* tree, int side);
