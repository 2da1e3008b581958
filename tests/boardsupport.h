// Test support: tables, blocks, FEN set-up and colour mirroring for evaluation tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/searchblock.h"

struct BlockDeleter {
  void operator()(SearchBlock* tree) const;
};
using BlockPtr = std::unique_ptr<SearchBlock, BlockDeleter>;

// Builds the attack tables, masks and the king-safety table once per process.
void InitializeTestTables();
// A zeroed block with its move lists set up; the first one made also becomes block[0].
BlockPtr NewBlock();
// Sets the FEN on the block (game_wtm follows it); ply 1 starts as a copy of ply 0.
bool SetFen(SearchBlock* tree, const std::string& fen);
// Evaluate at ply 1 for the side to move with an open window.
int EvaluateOpen(SearchBlock* tree, int ply, int wtm);
// The same position with colours exchanged and the board mirrored by rank; every ply's
// status is mirrored too, so any ply of a line can be evaluated on the copy.
void FlipColours(const SearchBlock* from, SearchBlock* to);
// FEN fields (placement, side, castling, en passant) of the EPD files under shared/data/epd.
std::vector<std::string> SharedEpdPositions();
std::string SharedDataDir();
