// A fixed-depth search of one position, as the tests (and later the tools) drive it: the
// root list is every legal move, each iteration searches with the full window, and a root
// fail high is searched again with that move first.
#pragma once

#include <string>

#include "engine/searchblock.h"

struct HarnessOptions {
  int depth = 4;
  bool warm_hash = false;  // keep the tables and the move-ordering memories of earlier searches
  int egtb_men = 0;        // probe the tablebases in positions with at most this many men
};

struct HarnessResult {
  int move = 0;        // best move, 0 when there is no legal move
  int value = 0;       // from the side to move
  SearchPath line{};   // the best line (moves[1] ...) with its end reason
  std::string text;    // the line in coordinates, "e2e4 e7e5 ..."
  uint64 nodes = 0;
};

// Sets up the engine (tables, hash, root block) once, then the position from FEN.
SearchBlock* HarnessSetUp(const std::string& fen);
// Searches the position of block[0] with wtm to move.
HarnessResult HarnessSearch(int wtm, const HarnessOptions& options);
// Both at once.
HarnessResult SearchFen(const std::string& fen, const HarnessOptions& options);
// Searches the position of block[0] as an interior node (ply 2) with the side of the set-up
// position to move and n_root_moves = root_moves_count; the statistics are block[0]'s.
int HarnessNode(int depth, int alpha, int beta, int do_null, int root_moves_count);
