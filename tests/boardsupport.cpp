/*
 * Builds and compares positions outside a running game for the evaluation tests. NewBlock fills
 * the shared tables on first use and hands out an owned block, SetFen puts a position on it, and
 * EvaluateOpen or FlipColours then work from that block. The global block[0] is shared state:
 * NewBlock fills it when empty and the deleter empties it again. The EPD reader supplies FEN
 * fields that SetFen can take.
 */
#include "boardsupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/bitboard.h"
#include "engine/evaluate.h"
#include "engine/kingsafety.h"
#include "engine/position.h"

void BlockDeleter::operator()(SearchBlock* tree) const {
  // Without this block[0] would dangle, and NewBlock would not replace it because it only fills a
  // null entry.
  if (block[0] == tree) block[0] = nullptr;
  delete tree;
}

void InitializeTestTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitializeMasks();
    InitializeMagic();
    InitializeAttackBoards();
    InitializePawnMasks();
    InitializeKingSafety();
  });
}

BlockPtr NewBlock() {
  InitializeTestTables();
  BlockPtr tree(new SearchBlock{});
  tree->move_list_end[0] = tree->move_list_end[1] = tree->move_buffer;
  if (!block[0]) block[0] = tree.get();
  return tree;
}

bool SetFen(SearchBlock* tree, const std::string& fen) {
  std::istringstream in(fen);
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  std::vector<char*> args;
  // The pointers are taken in a second loop because growing fields could move the strings they
  // point into.
  for (auto& f : fields) args.push_back(f.data());
  const int ok = SetBoard(tree, int(args.size()), args.data(), 0);
  tree->ply_status[1] = tree->ply_status[0];
  return ok != 0;
}

int EvaluateOpen(SearchBlock* tree, int ply, int wtm) {
  tree->pawn_entry_copy.key = 0;
  return Evaluate(tree, ply, wtm, -99999, 99999);
}

void FlipColours(const SearchBlock* from, SearchBlock* to) {
  // XOR 56 mirrors the rank and keeps the file: e2 (12) becomes e7 (52).
  for (int s = 0; s < 64; s++) to->position.board[s ^ 56] = int8(-from->position.board[s]);
  for (int p = 0; p < PLY_STATUS_SIZE; p++) {
    const PlyStatus& st = from->ply_status[p];
    // An en passant square of 0 means none and stays 0; XOR would turn it into 56, a real square.
    to->ply_status[p] = PlyStatus{{st.castle_rights[1], st.castle_rights[0]},
                                  uint8(st.ep_square ? st.ep_square ^ 56 : 0), st.reversible_plies};
  }
  // Comes last, as the bitboards are derived from the finished board array.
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
  for (const auto& file : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(file.path());
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string placement, side, castle, ep;
      if (!(fields >> placement >> side >> castle >> ep) || placement[0] == '#') continue;
      // Eight ranks have seven slashes; other lines are not positions.
      if (std::count(placement.begin(), placement.end(), '/') != 7) continue;
      if (ep.back() == ';') ep.pop_back();
      positions.push_back(placement + " " + side + " " + castle + " " + ep);
    }
  }
  return positions;
}
