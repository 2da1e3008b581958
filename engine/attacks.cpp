#include "engine/attacks.h"

#include "engine/bitboard.h"
#include "engine/searchblock.h"

int Attacks(SearchBlock* tree, int side, int square) {
  const Position& pos = tree->position;
  const uint64* men = pos.color_bitboards[side];
  const uint64 occupied = Occupancy(pos);
  const uint64 orthogonal = men[rook] | men[queen];
  if ((rook_attacks[square] & orthogonal) && (RookAttacks(square, occupied) & orthogonal)) return 1;
  const uint64 diagonal = men[bishop] | men[queen];
  if ((bishop_attacks[square] & diagonal) && (BishopAttacks(square, occupied) & diagonal)) return 1;
  if (knight_attacks[square] & men[knight]) return 1;
  if (pawn_attacks[1 - side][square] & men[pawn]) return 1;
  return (king_attacks[square] & men[king]) != 0;
}

uint64 AttacksTo(SearchBlock* tree, int square) {
  const Position& pos = tree->position;
  const uint64(*men)[7] = pos.color_bitboards;
  const uint64 occupied = Occupancy(pos);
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
