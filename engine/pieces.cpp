#include "engine/pieces.h"

#include "engine/bitboard.h"
#include "engine/evalweights.h"
#include "engine/searchblock.h"

namespace {

// What the terms of one side's pieces read again and again, bound once per side; the sums go
// back into the block once, at the end.
struct PieceFrame {
  const Position& pos;
  int side, enemy, enemy_king;
  uint64 occupied, king_zone, all_pawns;
  bool dangerous;
  int mg, eg, tropism;
};

PieceFrame Frame(const SearchBlock* tree, int side) {
  const Position& pos = tree->position;
  const int enemy_king = pos.king_square[side ^ 1];
  return {pos, side, side ^ 1, enemy_king, Occupancy(pos), king_attacks[enemy_king], tree->all_pawns,
          tree->dangerous[side] != 0, 0, 0, 0};
}

void Flush(SearchBlock* tree, const PieceFrame& f) {
  tree->score_mg += sign[f.side] * f.mg;
  tree->score_eg += sign[f.side] * f.eg;
  tree->tropism[f.side] += f.tropism;
}

// A knight or bishop on square s that no enemy pawn can ever drive away; more when an own
// pawn defends it, and more again when the enemy has no minor piece able to challenge it.
int OutpostBonus(const Position& pos, int side, int s, const ColourTable& table) {
  const int enemy = side ^ 1;
  const int o = table[side][s];
  if (o == 0 || (mask_pattacks[enemy][s] & pos.color_bitboards[enemy][pawn])) return 0;
  if (!(pawn_attacks[enemy][s] & pos.color_bitboards[side][pawn])) return o;
  const uint64 same_colour = square_color[s] ? dark_squares : ~dark_squares;
  if (!pos.color_bitboards[enemy][knight] && !(pos.color_bitboards[enemy][bishop] & same_colour))
    return o + o / 2 + o;
  return o + o / 2;
}

void Knights(PieceFrame& f) {
  for (uint64 b = f.pos.color_bitboards[f.side][knight]; b; b &= b - 1) {
    const int s = LowestBit(b);
    const int v = nval[f.side][s] + OutpostBonus(f.pos, f.side, s, knight_outpost);
    f.mg += v;
    f.eg += v;
    if (f.dangerous) f.tropism += king_tropism_n[Distance(s, f.enemy_king)];
  }
}

void Bishops(PieceFrame& f) {
  const Position& pos = f.pos;
  const uint64 own_pawns = pos.color_bitboards[f.side][pawn];
  const int count = pos.piece_counts[f.side][bishop];
  for (uint64 b = pos.color_bitboards[f.side][bishop]; b; b &= b - 1) {
    const int s = LowestBit(b);
    // 1. square value and outpost
    const int v = bval[f.side][s] + OutpostBonus(pos, f.side, s, bishop_outpost);
    f.mg += v;
    f.eg += v;
    // 2. a lone bishop is hampered by own pawns on its colour
    if (count == 1) {
      const int n = PopCount(own_pawns & (square_color[s] ? dark_squares : ~dark_squares));
      f.mg -= bishop_pawns_on_color[MG] * n;
      f.eg -= bishop_pawns_on_color[EG] * n;
    }
    // 3. mobility, worse for a bishop hemmed in on the edge behind its own pawn
    int m = BishopMobility(s, f.occupied);
    if (m < 0 && (pawn_attacks[f.enemy][s] & own_pawns) && (File(s) == 0 || File(s) == 7)) m -= bishop_trapped;
    f.mg += m;
    f.eg += m;
    // 4. tropism: 1 when its diagonals (through own queens) reach the king's neighbourhood
    if (f.dangerous) {
      int t = Distance(s, f.enemy_king);
      if ((bishop_attacks[s] & f.king_zone) &&
          (BishopAttacks(s, f.occupied & ~pos.color_bitboards[f.side][queen]) & f.king_zone))
        t = 1;
      f.tropism += king_tropism_b[t];
    }
  }
  if (count >= 2) {
    f.mg += bishop_pair[MG];
    f.eg += bishop_pair[EG];
  } else if (count == 1 && (f.all_pawns & mask_abc) && (f.all_pawns & mask_fgh)) {
    f.mg += bishop_wing_pawns[MG];
    f.eg += bishop_wing_pawns[EG];
  }
}

// A rook on its first rank beside its uncastled king, on the corner side of it.
bool RookTrapped(const Position& pos, int side, int s) {
  const int ks = pos.king_square[side];
  if (Rank(s) != rank1[side] || Rank(ks) != Rank(s)) return false;
  return (File(ks) <= 2 && File(s) < File(ks)) || (File(ks) >= 5 && File(s) > File(ks));
}

void Rooks(PieceFrame& f) {
  const Position& pos = f.pos;
  const int side = f.side;
  const uint64 majors = pos.color_bitboards[side][rook] | pos.color_bitboards[side][queen];
  const uint64 own_pawns = pos.color_bitboards[side][pawn], enemy_pawns = pos.color_bitboards[f.enemy][pawn];
  for (uint64 b = pos.color_bitboards[side][rook]; b; b &= b - 1) {
    const int s = LowestBit(b);
    // 1. open and half-open files
    if (!(file_mask[File(s)] & own_pawns)) {
      const bool open = !(file_mask[File(s)] & enemy_pawns);
      f.mg += open ? rook_open_file[MG] : rook_half_open_file[MG];
      f.eg += open ? rook_open_file[EG] : rook_half_open_file[EG];
    }
    // 2. mobility
    const int m = RookMobility(s, f.occupied);
    f.mg += m;
    f.eg += m;
    // 3. trapped beside its king, else 4. the seventh rank
    if (m < 0 && RookTrapped(pos, side, s)) {
      f.mg += rook_trapped_factor * m;
      f.eg += rook_trapped_factor * m;
    } else if (Rank(s) == rank7[side] &&
               (Rank(f.enemy_king) == rank8[side] || (enemy_pawns & rank_mask[rank7[side]]))) {
      f.mg += rook_on_7th[MG];
      f.eg += rook_on_7th[EG];
      if (RookAttacks(s, f.occupied) & rank_mask[rank7[side]] & majors) {
        f.mg += rook_connected_7th[MG];
        f.eg += rook_connected_7th[EG];
      }
    }
    // 5. tropism: 1 when its lines (through own rooks and queens) reach the king's neighbourhood
    if (f.dangerous) {
      int t = Distance(s, f.enemy_king);
      if ((rook_attacks[s] & f.king_zone) && (RookAttacks(s, f.occupied & ~majors) & f.king_zone)) t = 1;
      f.tropism += king_tropism_r[t];
    }
  }
}

void Queens(PieceFrame& f) {
  for (uint64 b = f.pos.color_bitboards[f.side][queen]; b; b &= b - 1) {
    const int s = LowestBit(b);
    f.mg += qval[f.side][s];
    f.eg += qval[f.side][s];
    if (f.dangerous) {
      const int fd = File(s) > File(f.enemy_king) ? File(s) - File(f.enemy_king) : File(f.enemy_king) - File(s);
      const int rd = Rank(s) > Rank(f.enemy_king) ? Rank(s) - Rank(f.enemy_king) : Rank(f.enemy_king) - Rank(s);
      f.mg += queen_king_closeness - fd - rd;
      f.eg += queen_king_closeness - fd - rd;
      f.tropism += king_tropism_q[Distance(s, f.enemy_king)];
    }
  }
}

template <void (*Terms)(PieceFrame&)>
void EvaluateOne(SearchBlock* tree, int side) {
  PieceFrame f = Frame(tree, side);
  Terms(f);
  Flush(tree, f);
}

}  // namespace

void EvaluateKnights(SearchBlock* tree, int side) { EvaluateOne<Knights>(tree, side); }
void EvaluateBishops(SearchBlock* tree, int side) { EvaluateOne<Bishops>(tree, side); }
void EvaluateRooks(SearchBlock* tree, int side) { EvaluateOne<Rooks>(tree, side); }
void EvaluateQueens(SearchBlock* tree, int side) { EvaluateOne<Queens>(tree, side); }

void EvaluateSidePieces(SearchBlock* tree, int side) {
  PieceFrame f = Frame(tree, side);
  Knights(f);
  Bishops(f);
  Rooks(f);
  Queens(f);
  Flush(tree, f);
}
