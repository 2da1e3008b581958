#include "engine/pieces.h"

#include "engine/bitboard.h"
#include "engine/evalweights.h"
#include "engine/searchblock.h"

// A knight or bishop on square s that no enemy pawn can ever drive away; more when an own
// pawn defends it, and more again when the enemy has no minor piece able to challenge it.
static int OutpostBonus(const Position& pos, int side, int s, const ColourTable& table) {
  const int enemy = side ^ 1;
  const int o = table[side][s];
  if (o == 0 || (mask_pattacks[enemy][s] & pos.color_bitboards[enemy][pawn])) return 0;
  if (!(pawn_attacks[enemy][s] & pos.color_bitboards[side][pawn])) return o;
  const uint64 same_colour = square_color[s] ? dark_squares : ~dark_squares;
  if (!pos.color_bitboards[enemy][knight] && !(pos.color_bitboards[enemy][bishop] & same_colour))
    return o + o / 2 + o;
  return o + o / 2;
}

void EvaluateKnights(SearchBlock* tree, int side) {
  const Position& pos = tree->position;
  const int enemy_king = pos.king_square[side ^ 1];
  int mg = 0, eg = 0;
  for (uint64 b = pos.color_bitboards[side][knight]; b; b &= b - 1) {
    const int s = LowestBit(b);
    mg += nval[side][s];
    eg += nval[side][s];
    const int outpost = OutpostBonus(pos, side, s, knight_outpost);
    mg += outpost;
    eg += outpost;
    if (tree->dangerous[side]) tree->tropism[side] += king_tropism_n[Distance(s, enemy_king)];
  }
  tree->score_mg += sign[side] * mg;
  tree->score_eg += sign[side] * eg;
}

void EvaluateBishops(SearchBlock* tree, int side) {
  const Position& pos = tree->position;
  const int enemy_king = pos.king_square[side ^ 1];
  const uint64 occupied = Occupancy(pos), own_pawns = pos.color_bitboards[side][pawn];
  const int count = pos.piece_counts[side][bishop];
  int mg = 0, eg = 0;
  for (uint64 b = pos.color_bitboards[side][bishop]; b; b &= b - 1) {
    const int s = LowestBit(b);
    // 1. square value and outpost
    const int outpost = OutpostBonus(pos, side, s, bishop_outpost);
    mg += bval[side][s] + outpost;
    eg += bval[side][s] + outpost;
    // 2. a lone bishop is hampered by own pawns on its colour
    if (count == 1) {
      const int n = PopCount(own_pawns & (square_color[s] ? dark_squares : ~dark_squares));
      mg -= bishop_pawns_on_color[MG] * n;
      eg -= bishop_pawns_on_color[EG] * n;
    }
    // 3. mobility, worse for a bishop hemmed in on the edge behind its own pawn
    int m = BishopMobility(s, occupied);
    if (m < 0 && (pawn_attacks[side ^ 1][s] & own_pawns) && (File(s) == 0 || File(s) == 7)) m -= bishop_trapped;
    mg += m;
    eg += m;
    // 4. tropism: 1 when its diagonals (through own queens) reach the king's neighbourhood
    if (tree->dangerous[side]) {
      int t = Distance(s, enemy_king);
      if ((bishop_attacks[s] & king_attacks[enemy_king]) &&
          (BishopAttacks(s, occupied & ~pos.color_bitboards[side][queen]) & king_attacks[enemy_king]))
        t = 1;
      tree->tropism[side] += king_tropism_b[t];
    }
  }
  if (count >= 2) {
    mg += bishop_pair[MG];
    eg += bishop_pair[EG];
  } else if (count == 1 && (tree->all_pawns & mask_abc) && (tree->all_pawns & mask_fgh)) {
    mg += bishop_wing_pawns[MG];
    eg += bishop_wing_pawns[EG];
  }
  tree->score_mg += sign[side] * mg;
  tree->score_eg += sign[side] * eg;
}

// A rook on its first rank beside its uncastled king, on the corner side of it.
static bool RookTrapped(const Position& pos, int side, int s) {
  const int ks = pos.king_square[side];
  if (Rank(s) != rank1[side] || Rank(ks) != Rank(s)) return false;
  return (File(ks) <= 2 && File(s) < File(ks)) || (File(ks) >= 5 && File(s) > File(ks));
}

void EvaluateRooks(SearchBlock* tree, int side) {
  const Position& pos = tree->position;
  const int enemy = side ^ 1, enemy_king = pos.king_square[enemy];
  const uint64 occupied = Occupancy(pos);
  const uint64 majors = pos.color_bitboards[side][rook] | pos.color_bitboards[side][queen];
  int mg = 0, eg = 0;
  for (uint64 b = pos.color_bitboards[side][rook]; b; b &= b - 1) {
    const int s = LowestBit(b);
    // 1. open and half-open files
    if (!(file_mask[File(s)] & pos.color_bitboards[side][pawn])) {
      const bool open = !(file_mask[File(s)] & pos.color_bitboards[enemy][pawn]);
      mg += open ? rook_open_file[MG] : rook_half_open_file[MG];
      eg += open ? rook_open_file[EG] : rook_half_open_file[EG];
    }
    // 2. mobility
    const int m = RookMobility(s, occupied);
    mg += m;
    eg += m;
    // 3. trapped beside its king, else 4. the seventh rank
    if (m < 0 && RookTrapped(pos, side, s)) {
      mg += rook_trapped_factor * m;
      eg += rook_trapped_factor * m;
    } else if (Rank(s) == rank7[side] && (Rank(enemy_king) == rank8[side] ||
                                          (pos.color_bitboards[enemy][pawn] & rank_mask[rank7[side]]))) {
      mg += rook_on_7th[MG];
      eg += rook_on_7th[EG];
      if (RookAttacks(s, occupied) & rank_mask[rank7[side]] & majors) {
        mg += rook_connected_7th[MG];
        eg += rook_connected_7th[EG];
      }
    }
    // 5. tropism: 1 when its lines (through own rooks and queens) reach the king's neighbourhood
    if (tree->dangerous[side]) {
      int t = Distance(s, enemy_king);
      if ((rook_attacks[s] & king_attacks[enemy_king]) &&
          (RookAttacks(s, occupied & ~majors) & king_attacks[enemy_king]))
        t = 1;
      tree->tropism[side] += king_tropism_r[t];
    }
  }
  tree->score_mg += sign[side] * mg;
  tree->score_eg += sign[side] * eg;
}

void EvaluateQueens(SearchBlock* tree, int side) {
  const Position& pos = tree->position;
  const int enemy_king = pos.king_square[side ^ 1];
  int mg = 0, eg = 0;
  for (uint64 b = pos.color_bitboards[side][queen]; b; b &= b - 1) {
    const int s = LowestBit(b);
    mg += qval[side][s];
    eg += qval[side][s];
    if (tree->dangerous[side]) {
      const int fd = File(s) > File(enemy_king) ? File(s) - File(enemy_king) : File(enemy_king) - File(s);
      const int rd = Rank(s) > Rank(enemy_king) ? Rank(s) - Rank(enemy_king) : Rank(enemy_king) - Rank(s);
      mg += queen_king_closeness - fd - rd;
      eg += queen_king_closeness - fd - rd;
      tree->tropism[side] += king_tropism_q[Distance(s, enemy_king)];
    }
  }
  tree->score_mg += sign[side] * mg;
  tree->score_eg += sign[side] * eg;
}
