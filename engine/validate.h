// Validating moves from other sources and recognising the end of the game.
#pragma once

#include "engine/types.h"

struct SearchBlock;

constexpr int LEGAL_LIST_SIZE = MAX_POSITION_MOVES;

int ValidMove(SearchBlock* tree, int ply, int wtm, int move);
int VerifyMove(SearchBlock* tree, int ply, int wtm, int move);
int GameOver(int wtm);                             // 0 moves exist, 1 stalemate, 2 checkmate
int Mated(SearchBlock* tree, int ply, int wtm);    // 0 moves exist, 1 checkmate, 2 stalemate
