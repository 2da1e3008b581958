/*
 * Gives a test its own search block, puts a position in it and scores it, or writes the
 * colour-mirrored position into a second block. NewBlock comes first, since its first call also
 * builds tables that the whole process shares. Separately, the file collects test positions from
 * EPD files on disk.
 */
#include "tests/evalsupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/evaluate.h"
#include "engine/kingsafety.h"
#include "engine/position.h"
#include "tests/support.h"

BlockPtr NewBlock() {
  static std::once_flag once;
  std::call_once(once, [] {
    RootBlock();
    InitializeKingSafety();
  });
  BlockPtr tree(new SearchBlock{});
  tree->move_list_end[0] = tree->move_buffer;
  return tree;
}

bool SetRootFen(SearchBlock* tree, const std::string& fen) {
  const int ok = SetFen(tree, fen);
  tree->ply_status[1] = tree->ply_status[0];
  return ok != 0;
}

int EvaluateOpen(SearchBlock* tree, int ply, int wtm) {
  tree->pawn_entry_copy.key = 0;
  return Evaluate(tree, ply, wtm, -99999, 99999);
}

void FlipColours(const SearchBlock* from, SearchBlock* to) {
  // XOR with 56 keeps the file and turns the rank over, so square 12 goes to 52; negating swaps
  // the piece's colour and leaves 0 as it is.
  for (int s = 0; s < 64; s++) to->position.board[s ^ 56] = int8(-from->position.board[s]);
  for (int p = 0; p < PLY_STATUS_SIZE; p++) {
    const PlyStatus& st = from->ply_status[p];
    // An en-passant square of 0 means there is none, so it stays 0; 0 ^ 56 would name square 56.
    to->ply_status[p] = PlyStatus{{st.castle_rights[1], st.castle_rights[0]},
                                  uint8(st.ep_square ? st.ep_square ^ 56 : 0), st.reversible_plies};
  }
  SetChessBitBoards(to);
}

std::string SharedDataDir() {
#ifdef BRENIK_SHARED_DIR
  return std::string(BRENIK_SHARED_DIR) + "/data";
#else
  return "";
#endif
}

std::vector<std::string> SharedEpdPositions() {
  std::vector<std::string> positions;
  const std::filesystem::path dir = SharedDataDir() + "/epd";
  if (!std::filesystem::is_directory(dir)) return positions;
  std::vector<std::filesystem::path> files;
  for (const auto& file : std::filesystem::directory_iterator(dir)) files.push_back(file.path());
  // directory_iterator promises no order; sorting gives the same list on each run.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string placement, side, castle, ep;
      if (!(fields >> placement >> side >> castle >> ep) || placement[0] == '#') continue;
      if (std::count(placement.begin(), placement.end(), '/') != 7) continue;
      if (ep.back() == ';') ep.pop_back();
      positions.push_back(placement + " " + side + " " + castle + " " + ep);
    }
  }
  return positions;
}
