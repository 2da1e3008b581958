#include "engine/validate.h"

#include "engine/attacks.h"
#include "engine/bitboard.h"
#include "engine/makemove.h"
#include "engine/movegen.h"
#include "engine/searchblock.h"

namespace {

constexpr int epdir[2] = {8, -8};

// The type of side's opponent's man on square, 0 when it is empty or holds side's own man.
inline int EnemyType(const Position& pos, int side, int square) {
  const int code = pos.board[square];
  return side == white ? (code < 0 ? -code : 0) : (code > 0 ? code : 0);
}

inline bool SquaresSafe(SearchBlock* tree, int side, int a, int b, int c) {
  const uint64 enemy = tree->position.color_bitboards[1 - side][0];
  return !(AttacksTo(tree, a) & enemy) && !(AttacksTo(tree, b) & enemy) &&
         !(AttacksTo(tree, c) & enemy);
}

int ValidCastling(SearchBlock* tree, int ply, int wtm, int to) {
  const int rights = tree->ply_status[ply].castle_rights[wtm];
  const uint64 occupied = Occupancy(tree->position);
  if (rights <= 0) return 0;
  if (to == csq[wtm])
    return (rights & 2) && !(OOO[wtm] & occupied) &&
           SquaresSafe(tree, wtm, csq[wtm], dsq[wtm], esq[wtm]);
  if (to == gsq[wtm])
    return (rights & 1) && !(OO[wtm] & occupied) &&
           SquaresSafe(tree, wtm, esq[wtm], fsq[wtm], gsq[wtm]);
  return 0;
}

// Pawn moves; returns -1 when the common destination test decides.
int ValidPawnMove(const Position& pos, const PlyStatus& status, int wtm, int move) {
  const int from = From(move), to = To(move);
  if (wtm == white ? to < from : to > from) return 0;
  const int step = to > from ? to - from : from - to;
  if (step == 8) return pos.board[to] == 0;
  if (step == 16) return pos.board[to] == 0 && pos.board[to + epdir[wtm]] == 0;
  if (!Captured(move)) return 0;
  if (pos.board[to]) return -1;
  return pos.board[to + epdir[wtm]] == pieces[1 - wtm][pawn] && to == status.ep_square;
}

// Captures the whole move list of wtm at ply; returns its end.
int32* AllMoves(SearchBlock* tree, int ply, int wtm, int32* list) {
  return GenerateNoncaptures(tree, ply, wtm, GenerateCaptures(tree, ply, wtm, list));
}

inline bool LeavesKingSafe(SearchBlock* tree, int ply, int wtm, int move) {
  MakeMove(tree, ply, wtm, move);
  const bool safe = !Attacks(tree, 1 - wtm, tree->position.king_square[wtm]);
  UnmakeMove(tree, ply, wtm, move);
  return safe;
}

// 0 when wtm has a legal move at ply, else 1 when it is in check, 2 when not.
int NoLegalMove(SearchBlock* tree, int ply, int wtm) {
  int32 list[LEGAL_LIST_SIZE];
  const int32* end = AllMoves(tree, ply, wtm, list);
  for (const int32* m = list; m < end; m++)
    if (LeavesKingSafe(tree, ply, wtm, *m)) return 0;
  return Attacks(tree, 1 - wtm, tree->position.king_square[wtm]) ? 1 : 2;
}

}  // namespace

int ValidMove(SearchBlock* tree, int ply, int wtm, int move) {
  const Position& pos = tree->position;
  const int from = From(move), to = To(move), piece = Piece(move);
  // 1. The man must stand on the from-square.
  if (!piece || pos.board[from] != pieces[wtm][piece]) return 0;
  // 2. By piece type.
  if (piece == pawn) {
    const int result = ValidPawnMove(pos, tree->ply_status[ply], wtm, move);
    if (result >= 0) return result;
  } else if (piece == bishop || piece == rook || piece == queen) {
    if (intervening[from][to] & Occupancy(pos)) return 0;
  } else if (piece == king && (to - from == 2 || from - to == 2)) {
    return ValidCastling(tree, ply, wtm, to);
  }
  // 3. The destination holds what the move says it captures, never a king nor an own man.
  if (pos.color_bitboards[wtm][0] & set_mask[to]) return 0;
  const int captured = Captured(move);
  return captured == EnemyType(pos, wtm, to) && captured != king;
}

int VerifyMove(SearchBlock* tree, int ply, int wtm, int move) {
  if (!move) return 0;
  tree->ply_status[SCRATCH_PLY] = tree->ply_status[ply];
  int32 list[LEGAL_LIST_SIZE];
  const int32* end = AllMoves(tree, SCRATCH_PLY, wtm, list);
  for (const int32* m = list; m < end; m++)
    if (*m == move && LeavesKingSafe(tree, SCRATCH_PLY, wtm, *m)) return 1;
  return 0;
}

int GameOver(int wtm) {
  SearchBlock* tree = block[0];
  // Ply 1 may still hold the status of an earlier search; the game position is ply 0.
  tree->ply_status[1] = tree->ply_status[0];
  const int result = NoLegalMove(tree, 1, wtm);
  return result == 0 ? 0 : result == 1 ? 2 : 1;
}

int Mated(SearchBlock* tree, int ply, int wtm) { return NoLegalMove(tree, ply, wtm); }
