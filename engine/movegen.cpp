#include "engine/movegen.h"

#include "engine/attacks.h"
#include "engine/bitboard.h"
#include "engine/searchblock.h"

namespace {

constexpr int kPromotions[3] = {rook, bishop, knight};
constexpr int kEvasionPromotions[2] = {queen, knight};

// White takes its men and destinations from h8 down, Black from a1 up: the most advanced first.
template <int wtm>
inline int NextSquare(uint64 b) {
  return wtm ? HighestBit(b) : LowestBit(b);
}

// Calls f(square) for every square of b in scan order.
template <int wtm, typename F>
inline void ForEachSquare(uint64 b, F f) {
  while (b) {
    const int s = NextSquare<wtm>(b);
    b = wtm ? b ^ (1ULL << s) : b & (b - 1);
    f(s);
  }
}

// One rank towards the opponent.
template <int wtm>
inline uint64 Forward(uint64 b) {
  return wtm ? b << 8 : b >> 8;
}

// The type of the enemy man with board code `code`, 0 for an empty square.
template <int wtm>
inline int Victim(int code) {
  return wtm ? -code : code;
}

// Pawn captures towards the a-file (left) or the h-file, as destination squares.
template <int wtm, bool left>
inline uint64 PawnCaptures(uint64 pawns) {
  if constexpr (left)
    return wtm ? (pawns & mask_left_edge) << 7 : (pawns & mask_left_edge) >> 9;
  else
    return wtm ? (pawns & mask_right_edge) << 9 : (pawns & mask_right_edge) >> 7;
}

template <int wtm, bool left>
constexpr int CaptureFrom(int to) {
  return to + (left ? capleft[wtm] : capright[wtm]);
}

template <int piece>
inline uint64 PieceAttacks(int from, uint64 occupied) {
  if constexpr (piece == knight)
    return knight_attacks[from];
  else if constexpr (piece == bishop)
    return BishopAttacks(from, occupied);
  else if constexpr (piece == rook)
    return RookAttacks(from, occupied);
  else if constexpr (piece == queen)
    return QueenAttacks(from, occupied);
  else
    return king_attacks[from];
}

inline int32* AddPromotions(int32* list, int move, const int* types, int count) {
  for (int i = 0; i < count; i++) *list++ = move | (types[i] << 18);
  return list;
}

// Moves of every man of type piece (those in `men`) to the squares of targets.
template <int wtm, int piece, bool capture>
inline int32* AddPieceMoves(const Position& pos, uint64 men, uint64 targets, int32* list) {
  const uint64 occupied = Occupancy(pos);
  ForEachSquare<wtm>(men, [&](int from) {
    ForEachSquare<wtm>(PieceAttacks<piece>(from, occupied) & targets, [&](int to) {
      const int victim = capture ? Victim<wtm>(pos.board[to]) : 0;
      *list++ = PackMove(from, to, piece, victim, 0);
    });
  });
  return list;
}

template <int wtm, bool capture>
inline int32* AddAllPieceMoves(const Position& pos, uint64 targets, int32* list) {
  const uint64* men = pos.color_bitboards[wtm];
  list = AddPieceMoves<wtm, knight, capture>(pos, men[knight], targets, list);
  list = AddPieceMoves<wtm, bishop, capture>(pos, men[bishop], targets, list);
  list = AddPieceMoves<wtm, rook, capture>(pos, men[rook], targets, list);
  list = AddPieceMoves<wtm, queen, capture>(pos, men[queen], targets, list);
  return AddPieceMoves<wtm, king, capture>(pos, men[king], targets, list);
}

// Pawn captures in one direction: onto the last rank promoting to `types`, elsewhere plain
// (an empty destination is the en-passant capture of a pawn).
template <int wtm, bool left>
inline int32* AddPawnCaptures(const Position& pos, uint64 pawns, uint64 targets, const int* types,
                              int count, bool plain, int32* list) {
  ForEachSquare<wtm>(PawnCaptures<wtm, left>(pawns) & targets, [&](int to) {
    const int victim = pos.board[to] ? Victim<wtm>(pos.board[to]) : int(pawn);
    const int move = PackMove(CaptureFrom<wtm, left>(to), to, pawn, victim, 0);
    if (Rank(to) == rank8[wtm])
      list = AddPromotions(list, move, types, count);
    else if (plain)
      *list++ = move;
  });
  return list;
}

template <int wtm>
int32* Captures(SearchBlock* tree, int ply, int32* list) {
  const Position& pos = tree->position;
  const uint64 enemy = pos.color_bitboards[1 - wtm][0];
  const uint64 pawns = pos.color_bitboards[wtm][pawn];
  // 1-5. Pieces and king.
  list = AddAllPieceMoves<wtm, true>(pos, enemy, list);
  // 6. Queen promotions by a straight step, lowest destination first for both colours.
  uint64 steps = Forward<wtm>(pawns & rank_mask[rank7[wtm]]) & ~Occupancy(pos);
  for (; steps; steps &= steps - 1) {
    const int to = LowestBit(steps);
    *list++ = PackMove(to + pawnadv1[wtm], to, pawn, 0, queen);
  }
  // 7-8. Pawn captures, en passant included, towards the a-file and then the h-file.
  const int ep = tree->ply_status[ply].ep_square;
  const uint64 targets = enemy | (ep ? set_mask[ep] : 0);
  constexpr int kQueen[1] = {queen};
  list = AddPawnCaptures<wtm, true>(pos, pawns, targets, kQueen, 1, true, list);
  return AddPawnCaptures<wtm, false>(pos, pawns, targets, kQueen, 1, true, list);
}

template <int wtm>
int32* Castling(SearchBlock* tree, int ply, int32* list) {
  const int rights = tree->ply_status[ply].castle_rights[wtm];
  if (rights <= 0) return list;
  const uint64 occupied = Occupancy(tree->position);
  const int opp = 1 - wtm;
  if ((rights & 1) && !(OO[wtm] & occupied) && !Attacks(tree, opp, esq[wtm]) &&
      !Attacks(tree, opp, fsq[wtm]) && !Attacks(tree, opp, gsq[wtm]))
    *list++ = PackMove(OOfrom[wtm], OOto[wtm], king, 0, 0);
  if ((rights & 2) && !(OOO[wtm] & occupied) && !Attacks(tree, opp, esq[wtm]) &&
      !Attacks(tree, opp, dsq[wtm]) && !Attacks(tree, opp, csq[wtm]))
    *list++ = PackMove(OOfrom[wtm], OOOto[wtm], king, 0, 0);
  return list;
}

template <int wtm>
int32* Noncaptures(SearchBlock* tree, int ply, int32* list) {
  const Position& pos = tree->position;
  const uint64 empty = ~Occupancy(pos);
  const uint64 pawns = pos.color_bitboards[wtm][pawn];
  // 1. Castling.
  list = Castling<wtm>(tree, ply, list);
  // 2-6. Pieces and king.
  list = AddAllPieceMoves<wtm, false>(pos, empty, list);
  // 7. Double steps.
  const uint64 single = Forward<wtm>(pawns) & empty;
  ForEachSquare<wtm>(Forward<wtm>(single & rank_mask[rank3[wtm]]) & empty,
                     [&](int to) { *list++ = PackMove(to + pawnadv2[wtm], to, pawn, 0, 0); });
  // 8. Single steps, under-promoting on the last rank.
  ForEachSquare<wtm>(single, [&](int to) {
    const int move = PackMove(to + pawnadv1[wtm], to, pawn, 0, 0);
    if (Rank(to) == rank8[wtm])
      list = AddPromotions(list, move, kPromotions, 3);
    else
      *list++ = move;
  });
  // 9. Under-promotion captures.
  const uint64 targets = pos.color_bitboards[1 - wtm][0] & rank_mask[rank8[wtm]];
  list = AddPawnCaptures<wtm, true>(pos, pawns, targets, kPromotions, 3, false, list);
  return AddPawnCaptures<wtm, false>(pos, pawns, targets, kPromotions, 3, false, list);
}

// Single pawn steps of `pawns` to empty squares, queening on the last rank.
template <int wtm>
inline int32* AddPawnSteps(uint64 pawns, uint64 empty, int32* list) {
  ForEachSquare<wtm>(Forward<wtm>(pawns) & empty, [&](int to) {
    *list++ = PackMove(to + pawnadv1[wtm], to, pawn, 0, Rank(to) == rank8[wtm] ? queen : 0);
  });
  return list;
}

// Drops the blockers of the rays that hold no slider of the mover behind them.
inline uint64 UnmaskedBlockers(uint64 blockers, uint64 sliders, const uint64* const* rays, int k) {
  for (int d = 0; d < 4; d++) {
    const uint64 ray = rays[d][k];
    if ((ray & blockers) && !(ray & sliders)) blockers &= ~ray;
  }
  return blockers;
}

// Moves of the blockers in front of a slider that uncover its check on the king at k: knight
// and `other` moves to squares outside their direct checks (already generated), pawn steps.
template <int wtm, int other>
inline int32* AddDiscoveredChecks(const Position& pos, uint64 blockers, uint64 sliders,
                                  const uint64* const* rays, int k, uint64 other_checks,
                                  int32* list) {
  const uint64* men = pos.color_bitboards[wtm];
  const uint64 empty = ~Occupancy(pos);
  blockers = UnmaskedBlockers(blockers, sliders, rays, k);
  list = AddPieceMoves<wtm, knight, false>(pos, blockers & men[knight], empty & ~knight_attacks[k],
                                           list);
  list = AddPieceMoves<wtm, other, false>(pos, blockers & men[other], empty & ~other_checks, list);
  return AddPawnSteps<wtm>(blockers & men[pawn], empty, list);
}

template <int wtm>
int32* Checks(SearchBlock* tree, int32* list) {
  const Position& pos = tree->position;
  const uint64* men = pos.color_bitboards[wtm];
  const int k = pos.king_square[1 - wtm];
  const uint64 occupied = Occupancy(pos), empty = ~occupied;
  const uint64 bishop_lines = BishopAttacks(k, occupied), rook_lines = RookAttacks(k, occupied);
  // 1. Direct checks.
  list = AddPieceMoves<wtm, knight, false>(pos, men[knight], empty & knight_attacks[k], list);
  list = AddPieceMoves<wtm, bishop, false>(pos, men[bishop], empty & bishop_lines, list);
  list = AddPieceMoves<wtm, rook, false>(pos, men[rook], empty & rook_lines, list);
  list =
      AddPieceMoves<wtm, queen, false>(pos, men[queen], empty & (bishop_lines | rook_lines), list);
  list = AddPawnSteps<wtm>(men[pawn], empty & pawn_attacks[1 - wtm][k], list);
  // 2. Discovered checks on the diagonals: knights, rooks and pawns step off them.
  static const uint64* const kDiagonalRays[4] = {plus7dir, plus9dir, minus7dir, minus9dir};
  uint64 blockers = (men[knight] | men[rook] | men[pawn]) & bishop_lines;
  if (blockers) {
    const uint64 sliders = (men[bishop] | men[queen]) & BishopAttacks(k, occupied & ~blockers);
    list =
        AddDiscoveredChecks<wtm, rook>(pos, blockers, sliders, kDiagonalRays, k, rook_lines, list);
  }
  // 3. Discovered checks on the rank and the file: knights, bishops and pawns beside the king.
  static const uint64* const kStraightRays[4] = {plus1dir, plus8dir, minus1dir, minus8dir};
  blockers = (men[bishop] | men[knight] | (men[pawn] & rank_mask[Rank(k)])) & rook_lines;
  if (blockers) {
    const uint64 sliders = (men[rook] | men[queen]) & RookAttacks(k, occupied & ~blockers);
    list = AddDiscoveredChecks<wtm, bishop>(pos, blockers, sliders, kStraightRays, k, bishop_lines,
                                            list);
  }
  return list;
}

// The line step of a sliding checker towards the king, 0 for a pawn or knight.
inline int CheckLine(const Position& pos, int checker, int k) {
  const int type = pos.board[checker] < 0 ? -pos.board[checker] : pos.board[checker];
  return type == pawn ? 0 : directions[checker][k];
}

template <int wtm>
int32* Evasions(SearchBlock* tree, int ply, int32* list) {
  const Position& pos = tree->position;
  const uint64* men = pos.color_bitboards[wtm];
  const int opp = 1 - wtm, k = pos.king_square[wtm];
  const uint64 checkers = AttacksTo(tree, k) & pos.color_bitboards[opp][0];
  if (!checkers) return list;  // not in check: nothing to evade
  // 1. The lines of sliding checkers, which the king may not retreat along.
  const int first = LowestBit(checkers);
  const int d1 = CheckLine(pos, first, k);
  const bool single = (checkers & (checkers - 1)) == 0;
  const int d2 = single ? 0 : CheckLine(pos, HighestBit(checkers), k);
  // 2. King moves to squares the opponent does not attack.
  ForEachSquare<wtm>(king_attacks[k] & ~men[0], [&](int to) {
    if (Attacks(tree, opp, to) || directions[k][to] == d1 || directions[k][to] == d2) return;
    *list++ = PackMove(k, to, king, Victim<wtm>(pos.board[to]), 0);
  });
  // 3-4. Against a single checker: capture it or step between.
  if (!single) return list;
  const uint64 targets = checkers | intervening[k][first];
  const uint64 occupied = Occupancy(pos), empty = ~occupied;
  uint64 free_men[7];
  for (int t = pawn; t <= queen; t++) {
    free_men[t] = men[t];
    ForEachSquare<wtm>(men[t] & (bishop_attacks[k] | rook_attacks[k]), [&](int s) {
      if (PinnedOnKing(tree, wtm, s)) free_men[t] &= clear_mask[s];
    });
  }
  // 5. Pieces.
  list = AddPieceMoves<wtm, knight, true>(pos, free_men[knight], targets, list);
  list = AddPieceMoves<wtm, bishop, true>(pos, free_men[bishop], targets, list);
  list = AddPieceMoves<wtm, rook, true>(pos, free_men[rook], targets, list);
  list = AddPieceMoves<wtm, queen, true>(pos, free_men[queen], targets, list);
  // 6. Pawn steps between: double steps, then single steps.
  const uint64 single_steps = Forward<wtm>(free_men[pawn]) & empty;
  ForEachSquare<wtm>(Forward<wtm>(single_steps & rank_mask[rank3[wtm]]) & empty & targets,
                     [&](int to) { *list++ = PackMove(to + pawnadv2[wtm], to, pawn, 0, 0); });
  ForEachSquare<wtm>(single_steps & targets, [&](int to) {
    const int move = PackMove(to + pawnadv1[wtm], to, pawn, 0, 0);
    if (Rank(to) == rank8[wtm])
      list = AddPromotions(list, move, kEvasionPromotions, 2);
    else
      *list++ = move;
  });
  // 7. Pawn captures of the checker, en passant included when it removes the checker or
  // blocks the line.
  const int ep = tree->ply_status[ply].ep_square;
  uint64 capture_targets = pos.color_bitboards[opp][0] & targets;
  if (ep && ((targets & set_mask[ep]) || (checkers & set_mask[ep + epsq[wtm]])))
    capture_targets |= set_mask[ep];
  list = AddPawnCaptures<wtm, true>(pos, free_men[pawn], capture_targets, kEvasionPromotions, 2,
                                    true, list);
  return AddPawnCaptures<wtm, false>(pos, free_men[pawn], capture_targets, kEvasionPromotions, 2,
                                     true, list);
}

}  // namespace

int32* GenerateCaptures(SearchBlock* tree, int ply, int wtm, int32* list) {
  return wtm ? Captures<white>(tree, ply, list) : Captures<black>(tree, ply, list);
}

int32* GenerateNoncaptures(SearchBlock* tree, int ply, int wtm, int32* list) {
  return wtm ? Noncaptures<white>(tree, ply, list) : Noncaptures<black>(tree, ply, list);
}

int32* GenerateChecks(SearchBlock* tree, int wtm, int32* list) {
  return wtm ? Checks<white>(tree, list) : Checks<black>(tree, list);
}

int32* GenerateCheckEvasions(SearchBlock* tree, int ply, int wtm, int32* list) {
  return wtm ? Evasions<white>(tree, ply, list) : Evasions<black>(tree, ply, list);
}

int PinnedOnKing(SearchBlock* tree, int side, int square) {
  const Position& pos = tree->position;
  const int k = pos.king_square[side];
  const int d = directions[square][k];
  const uint64 occupied = Occupancy(pos);
  const uint64* enemy = pos.color_bitboards[1 - side];
  uint64 line, sliders;
  if (d == 1 || d == -1 || d == 8 || d == -8) {
    const uint64 mask = d == 1 || d == -1 ? rank_mask[Rank(square)] : file_mask[File(square)];
    line = RookAttacks(square, occupied) & mask;
    sliders = enemy[rook] | enemy[queen];
  } else if (d == 9 || d == -9 || d == 7 || d == -7) {
    const uint64 rays = d == 9 || d == -9 ? plus9dir[square] | minus9dir[square]
                                          : plus7dir[square] | minus7dir[square];
    line = BishopAttacks(square, occupied) & rays;
    sliders = enemy[bishop] | enemy[queen];
  } else {
    return 0;
  }
  return (line & set_mask[k]) && (line & sliders) ? 1 : 0;
}
