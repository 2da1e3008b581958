// Helpers of the evaluation and display tests: private blocks, root set-up, colour mirroring.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/searchblock.h"

struct BlockDeleter {
  void operator()(SearchBlock* tree) const { delete tree; }
};
using BlockPtr = std::unique_ptr<SearchBlock, BlockDeleter>;

// A zeroed block of its own, with the start-up tables (king safety included) built.
BlockPtr NewBlock();
// Sets the FEN (game_wtm follows it) with ply 1, the root, a copy of ply 0; true when taken.
bool SetRootFen(SearchBlock* tree, const std::string& fen);
// Evaluate for wtm at ply with an open window, the pawn entry looked up afresh.
int EvaluateOpen(SearchBlock* tree, int ply, int wtm);
// The same position with colours exchanged and the board mirrored by rank; every ply's
// status is mirrored too, so any ply of a line can be evaluated on the copy.
void FlipColours(const SearchBlock* from, SearchBlock* to);
// FEN fields (placement, side, castling, en passant) of the EPD files under shared/data/epd.
std::vector<std::string> SharedEpdPositions();
std::string SharedDataDir();
