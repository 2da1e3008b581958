// Helpers shared by the engine tests: tables, a root block, positions from FEN text.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/searchblock.h"

// Builds the start-up tables once and returns block[0], allocated on first use.
SearchBlock* RootBlock();

// Sets the position from FEN text through SetBoard; returns SetBoard's result. Messages are
// captured and returned through *output when it is given.
int SetFen(SearchBlock* tree, const std::string& fen, std::string* output = nullptr);

// Every pseudo-legal move of wtm at ply, captures first.
std::vector<int> AllMoves(SearchBlock* tree, int ply, int wtm);

// The legal moves of wtm at ply.
std::vector<int> LegalMoves(SearchBlock* tree, int ply, int wtm);

// The generated move with these coordinates ("e2e4", "e7e8q"); 0 when there is none.
int FindMove(SearchBlock* tree, int ply, int wtm, const std::string& text);

// Coordinate text of a move, "e7e8q" for a promotion.
std::string MoveText(int move);

// How often `part` occurs in `text`.
int Count(const std::string& text, const std::string& part);

// The bitboard of the given squares.
uint64 Squares(std::initializer_list<int> squares);
