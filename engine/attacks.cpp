/*
 * Answers attack questions straight from the bitboards of a position. Attacks, AttacksTo and
 * Attacked look outwards from the target square and intersect each man type's pattern with the men
 * of that type. ExposesKing and GivesCheck look outwards from a king square in the same way, but
 * with an occupancy patched as if the move had been made, so the board itself stays untouched. The
 * tables of engine/bitboard.cpp must be built before any of these run.
 */
#include "engine/attacks.h"

#include "engine/bitboard.h"
#include "engine/searchblock.h"

int Attacks(SearchBlock* tree, int side, int square) {
  const Position& pos = tree->position;
  const uint64* men = pos.color_bitboards[side];
  const uint64 occupied = Occupancy(pos);
  const uint64 orthogonal = men[rook] | men[queen];
  // rook_attacks ignores blockers, so it can cheaply rule a rook or queen out but cannot prove an
  // attack; the lookup with the real occupancy decides.
  if ((rook_attacks[square] & orthogonal) && (RookAttacks(square, occupied) & orthogonal)) return 1;
  const uint64 diagonal = men[bishop] | men[queen];
  if ((bishop_attacks[square] & diagonal) && (BishopAttacks(square, occupied) & diagonal)) return 1;
  if (knight_attacks[square] & men[knight]) return 1;
  // Pawn attacks have a direction, so the other colour's pattern gives the squares from which a
  // pawn of side hits square: for White and e4 (28) these are d3 (19) and f3 (21).
  if (pawn_attacks[1 - side][square] & men[pawn]) return 1;
  return (king_attacks[square] & men[king]) != 0;
}

uint64 AttacksTo(SearchBlock* tree, int square) {
  return AttacksTo(tree->position, square, Occupancy(tree->position));
}

// The men come from pos, not from occupied: taking a man out of occupied opens the lines behind
// it, but that man can still appear in the result.
uint64 AttacksTo(const Position& pos, int square, uint64 occupied) {
  const uint64(*men)[7] = pos.color_bitboards;
  uint64 attackers = (men[black][pawn] & pawn_attacks[white][square]) |
                     (men[white][pawn] & pawn_attacks[black][square]) |
                     ((men[black][knight] | men[white][knight]) & knight_attacks[square]) |
                     ((men[black][king] | men[white][king]) & king_attacks[square]);
  const uint64 diagonal =
      men[black][bishop] | men[black][queen] | men[white][bishop] | men[white][queen];
  if (bishop_attacks[square] & diagonal) attackers |= BishopAttacks(square, occupied) & diagonal;
  const uint64 orthogonal =
      men[black][rook] | men[black][queen] | men[white][rook] | men[white][queen];
  if (rook_attacks[square] & orthogonal) attackers |= RookAttacks(square, occupied) & orthogonal;
  return attackers;
}

// Starts with the whole set and drops each square that no king, knight or slider of side attacks.
// Pawns are not tested, so a square hit by pawns alone is dropped as well.
uint64 Attacked(SearchBlock* tree, int side, uint64 squares) {
  const Position& pos = tree->position;
  const uint64* men = pos.color_bitboards[side];
  const uint64 occupied = Occupancy(pos);
  const uint64 diagonal = men[bishop] | men[queen], orthogonal = men[rook] | men[queen];
  uint64 result = squares;
  for (uint64 left = squares; left; left &= left - 1) {
    const int s = LowestBit(left);
    const bool attacked =
        (king_attacks[s] & men[king]) || (knight_attacks[s] & men[knight]) ||
        ((bishop_attacks[s] & diagonal) && (BishopAttacks(s, occupied) & diagonal)) ||
        ((rook_attacks[s] & orthogonal) && (RookAttacks(s, occupied) & orthogonal));
    if (!attacked) result &= clear_mask[s];
  }
  return result;
}

namespace {

// The men of `side` after `move`, that side's, is made: the mover goes from its square to its
// destination. Only for moves that are not castling, promotion or en passant.
inline uint64 MovedMen(const Position& pos, int side, int type, int move) {
  const uint64 men = pos.color_bitboards[side][type];
  if (Piece(move) != type) return men;
  // The origin bit is set and the destination bit is clear, since no man captures its own side, so
  // the two flips move the man.
  return men ^ set_mask[From(move)] ^ set_mask[To(move)];
}

}  // namespace

int ExposesKing(SearchBlock* tree, int wtm, int move) {
  const Position& pos = tree->position;
  const int k = pos.king_square[wtm], from = From(move), to = To(move);
  const uint64* enemy = pos.color_bitboards[1 - wtm];
  // Not in check before, so only a slider on the line the mover leaves can reach the king.
  const uint64 occupied = (Occupancy(pos) & clear_mask[from]) | set_mask[to];
  // A capture leaves the taken slider in the enemy bitboards, hence clear_mask[to]. With the king
  // on e1, a rook leaving e2 for a2 exposes it to a rook on e8, but taking on e8 does not.
  if (rook_attacks[k] & set_mask[from])
    return (RookAttacks(k, occupied) & (enemy[rook] | enemy[queen]) & clear_mask[to]) != 0;
  if (bishop_attacks[k] & set_mask[from])
    return (BishopAttacks(k, occupied) & (enemy[bishop] | enemy[queen]) & clear_mask[to]) != 0;
  return 0;
}

int GivesCheck(SearchBlock* tree, int wtm, int move) {
  const Position& pos = tree->position;
  const int k = pos.king_square[1 - wtm], from = From(move), to = To(move), piece = Piece(move);
  const uint64 king = set_mask[k];
  // The king was not attacked before: the mover checks it, or uncovers a slider on the line it
  // leaves.
  if (piece == pawn && (pawn_attacks[wtm][to] & king)) return 1;
  if (piece == knight && (knight_attacks[to] & king)) return 1;
  const uint64 lines = rook_attacks[k] | bishop_attacks[k];
  const bool slider = piece == bishop || piece == rook || piece == queen;
  // With the origin off the king's lines, and no slider arriving on one, no line to the king can
  // have changed.
  if (!(lines & set_mask[from]) && !(slider && (lines & set_mask[to]))) return 0;
  const uint64 occupied = (Occupancy(pos) & clear_mask[from]) | set_mask[to];
  // The moved slider has to be seen on its destination, so the piece sets are patched like the
  // occupancy.
  const uint64 queens = MovedMen(pos, wtm, queen, move);
  const uint64 orthogonal = MovedMen(pos, wtm, rook, move) | queens;
  if ((rook_attacks[k] & orthogonal) && (RookAttacks(k, occupied) & orthogonal)) return 1;
  const uint64 diagonal = MovedMen(pos, wtm, bishop, move) | queens;
  return (bishop_attacks[k] & diagonal) && (BishopAttacks(k, occupied) & diagonal);
}
