// Perft speed: leaves per second of the full move tree from the start position (or a FEN
// given as the arguments), depth 6 unless BRENIK_PERFT_DEPTH says otherwise.
//   cmake --build build --target perftbench && build/perftbench [fen fields]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/bitboard.h"
#include "engine/perft.h"
#include "engine/position.h"
#include "engine/searchblock.h"

int main(int argc, char** argv) {
  InitializeMasks();
  InitializeMagic();
  InitializeAttackBoards();
  InitializePawnMasks();
  SearchBlock* tree = AllocateSearchBlock();
  if (!tree) return 1;
  block[0] = tree;
  if (argc > 1) {
    if (!SetBoard(tree, argc - 1, argv + 1, 0)) return 1;
  } else {
    InitializeChessBoard(tree);
  }
  const char* depth_text = std::getenv("BRENIK_PERFT_DEPTH");
  const int depth = depth_text ? std::atoi(depth_text) : 6;
  if (depth < 1 || depth > PERFT_MAX_DEPTH) {
    std::fprintf(stderr, "depth must lie in 1..%d\n", PERFT_MAX_DEPTH);
    return 1;
  }
  tree->ply_status[1] = tree->ply_status[0];
  tree->move_list_end[0] = tree->move_buffer;
  total_moves = 0;
  const auto start = std::chrono::steady_clock::now();
  OptionPerft(tree, 1, depth, game_wtm);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("perft %d: %llu leaves in %.3f s, %.1f million leaves per second\n", depth,
              static_cast<unsigned long long>(total_moves), seconds.count(),
              double(total_moves) / seconds.count() / 1e6);
  return 0;
}
