/*
 * Charges a king for weak shelter and enemy pressure, and a side for castling not done.
 * InitializeKingSafety has to fill the penalty table before EvaluateKing reads it. Both evaluators
 * add to the tree's running scores through sign[side].
 */
#include "engine/kingsafety.h"

#include "engine/bitboard.h"
#include "engine/evalweights.h"
#include "engine/searchblock.h"

int32 king_safety[16][16];

void InitializeKingSafety() {
  for (int i = 0; i < 16; i++)
    for (int j = 0; j < 16; j++)
      king_safety[i][j] =
          ((((safety_vector[i] + 100) * (tropism_vector[j] + 100)) / 100) * king_safety_scale - 18000) / 100;
}

// Shelter defects the king must live with: those of the wings it may still castle to (taken
// with the centre), else those of the zone it stands in.
static int KingDefects(const PawnHashEntry& pawns, int side, int castle, int king_square) {
  const int king_side = pawns.pawn_flags[side], centre = pawns.pawn_flags[2 + side],
            queen_side = pawns.pawn_flags[4 + side];
  if (castle > 0) {
    // The best shelter still reachable counts: centre 4 and king side 2 with right 1 give 2,
    // unless min_castle_defects is higher.
    int defects = centre;
    if (castle & 1) defects = king_side < defects ? king_side : defects;
    if (castle & 2) defects = queen_side < defects ? queen_side : defects;
    return defects > min_castle_defects ? defects : min_castle_defects;
  }
  const int file = File(king_square);
  if (file >= 5) return king_side;
  if (file >= 3) return centre;
  return queen_side;
}

void EvaluateKing(SearchBlock* tree, int ply, int side) {
  const int enemy = side ^ 1;
  const int ks = tree->position.king_square[side];
  tree->score_eg += sign[side] * kval[side][ks];
  if (!tree->dangerous[enemy]) return;
  int defects = KingDefects(tree->pawn_entry_copy, side, tree->ply_status[ply].castle_rights[side], ks);
  if (defects > 15) defects = 15;
  int t = tree->tropism[enemy];
  // Tropism has to fit the table's columns, so 18 becomes 15, also in the tree.
  t = t < 0 ? 0 : t > 15 ? 15 : t;
  tree->tropism[enemy] = t;
  tree->score_mg -= sign[side] * king_safety[defects][t];
}

void EvaluateCastling(SearchBlock* tree, int ply, int side) {
  const int enemy = side ^ 1;
  const int q = tree->position.piece_counts[enemy][queen] ? castle_queen_factor : 1;
  const int c = tree->ply_status[ply].castle_rights[side], r = tree->ply_status[1].castle_rights[side];
  // Negative rights mark a side that castled in this line; it pays nothing.
  if (c < 0) return;
  // With 3 at ply 1, rights of 3 or 0 take the first charge, 1 or 2 the second.
  if (c == r || c == 0)
    tree->score_mg -= sign[side] * castle_not_castled * q;
  else
    tree->score_mg -= sign[side] * castle_right_lost * q;
}
