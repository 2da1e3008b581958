/*
 * Binds the engine to the Syzygy prober: each probe regroups the engine's bitboards by piece type,
 * and a root answer is turned back into a packed engine move. TablebaseInit has to succeed first,
 * since it loads the tables and attaches the probes.
 */
#include "tablebases/tablebase.h"

#include <tbprobe.h>

#include "engine/searchblock.h"

namespace {

// The eight boards the prober takes: both colours' men, then each type over both colours.
struct ProbeBoards {
  uint64 white, black, kings, queens, rooks, bishops, knights, pawns;
};

ProbeBoards Boards(const SearchBlock* tree) {
  const uint64(&c)[2][7] = tree->position.color_bitboards;
  // Index 1 is White and 0 Black; slot 0 of each side holds all its men.
  return {c[1][0],           c[0][0],           c[0][king] | c[1][king],
          c[0][queen] | c[1][queen], c[0][rook] | c[1][rook], c[0][bishop] | c[1][bishop],
          c[0][knight] | c[1][knight], c[0][pawn] | c[1][pawn]};
}

}  // namespace

int TablebaseInit(const char* path) {
  // Probes are attached even if TB_LARGEST turns out to be 0.
  if (!tb_init(path)) return 0;
  TablebaseAttach();
  return int(TB_LARGEST);
}

unsigned TablebaseProbeWDL(SearchBlock* tree, int ply, int wtm) {
  const ProbeBoards b = Boards(tree);
  return tb_probe_wdl_impl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights,
                           b.pawns, tree->ply_status[ply].ep_square, wtm != 0);
}

unsigned TablebaseProbeRoot(SearchBlock* tree, int ply, int wtm) {
  const ProbeBoards b = Boards(tree);
  const PlyStatus& status = tree->ply_status[ply];
  return tb_probe_root_impl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops,
                            b.knights, b.pawns, status.reversible_plies, status.ep_square,
                            wtm != 0, nullptr);
}

int TablebaseMove(SearchBlock* tree, unsigned result) {
  const int from = int(TB_GET_FROM(result)), to = int(TB_GET_TO(result));
  const int8* board = tree->position.board;
  const int mover = board[from] < 0 ? -board[from] : board[from];
  // En passant leaves the target square empty, so the victim can't be read from the board.
  const int victim = TB_GET_EP(result) ? int(pawn) : (board[to] < 0 ? -board[to] : board[to]);
  const int promotion = int(TB_GET_PROMOTES(result));
  // The prober counts promotions down from queen = 1, so king - 1 gives queen; 0 means no
  // promotion.
  return PackMove(from, to, mover, victim, promotion ? king - promotion : 0);
}
