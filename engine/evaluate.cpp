#include "engine/evaluate.h"

#include "engine/bitboard.h"
#include "engine/evalweights.h"
#include "engine/iterate.h"
#include "engine/kingsafety.h"
#include "engine/pawns.h"
#include "engine/pieces.h"
#include "engine/random.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"

int nps_loop = 0;
int elo_randomize = 0;

namespace {
// Per thread, so that the busy work of several search threads never races. Nothing outside this
// file reads it: another file would reach it only through the thread-local access wrapper.
thread_local uint64 burner[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
}  // namespace

static int Abs(int x) { return x < 0 ? -x : x; }

// Skill slow-down: busy work per evaluation, and the clock check that the search would
// otherwise make less often. The clock belongs to thread 0.
static void SkillSlowDown(SearchBlock* tree) {
  if (nps_loop > 0 && !abort_search) {
    for (int n = 0; n < nps_loop; n++)
      for (int i = 0; i < 9; i++) burner[i] *= burner[i + 1];
  }
  if (nps_loop && tree->thread == 0 && TimeCheck(tree, 1)) abort_search = 1;
}

// Skill noise: the score shrinks toward a random 0..99 from White's point of view.
static int SkillNoise(int score) {
  const int p = elo_randomize;
  if (!SKILL_SETTING || !p) return score;
  return p * score / 100 + int((Random32() % 100) * unsigned(100 - p) * 100 / 10000);
}

void EvaluateMaterial(SearchBlock* tree, int wtm) {
  const Position& pos = tree->position;
  const int m = pos.material;
  tree->score_mg += wtm ? m + wtm_bonus[MG] : m - wtm_bonus[MG];
  tree->score_eg += wtm ? m + wtm_bonus[EG] : m - wtm_bonus[EG];
  const auto& w = pos.piece_counts[white];
  const auto& b = pos.piece_counts[black];
  const int majors = w[rook] + 2 * w[queen] - b[rook] - 2 * b[queen];
  const int minors = w[knight] + w[bishop] - b[knight] - b[bishop];
  const int d = w[0] - b[0];
  if ((majors || minors) && d != 0 && Abs(d) != 2) {
    tree->score_mg += d > 0 ? bad_trade : -bad_trade;
    tree->score_eg += d > 0 ? bad_trade : -bad_trade;
  }
}

// Pawnless mate drive for the winning side: the bare king to the edge (to the bishop's
// corner with bishop and knight), the kings together.
void EvaluateMate(SearchBlock* tree, int side) {
  const Position& pos = tree->position;
  const int enemy = side ^ 1;
  const int k = pos.king_square[enemy];
  int t = mate[k];
  if (pos.piece_counts[side][knight] == 1 && pos.piece_counts[side][bishop] == 1 && !pos.piece_counts[enemy][0])
    t = (pos.color_bitboards[side][bishop] & dark_squares) ? b_n_mate_dark_squares[k] : b_n_mate_light_squares[k];
  tree->score_eg += sign[side] * (t - mate_king_distance * Distance(k, pos.king_square[side]));
}

int EvaluateWinningChances(SearchBlock* tree, int side, int wtm) {
  const Position& pos = tree->position;
  const int enemy = side ^ 1;
  const uint64 pawns = pos.color_bitboards[side][pawn];
  const int n = pos.piece_counts[side][0], ne = pos.piece_counts[enemy][0];
  if (!pawns) {
    if (n < 4) return 0;
    if (n - ne < 4 && (mask_not_edge & set_mask[pos.king_square[enemy]])) return 0;
    const auto& w = pos.piece_counts[white];
    const auto& b = pos.piece_counts[black];
    const int majors = w[rook] + 2 * w[queen] - b[rook] - 2 * b[queen];
    const int minors = b[knight] + b[bishop] - w[knight] - w[bishop];
    if (Abs(majors) == 1 && majors == minors) return 0;
  } else {
    constexpr uint64 files_b_to_g = ~(mask_rook_files);
    if (!n && !ne && (pawns & files_b_to_g) && (pos.color_bitboards[enemy][pawn] & files_b_to_g)) return 1;
    const int file = File(LowestBit(pawns));
    if ((file == 0 || file == 7) && !(pawns & ~file_mask[file]) && n < 4) {
      const uint64 bishops = pos.color_bitboards[side][bishop];
      const bool corner_bishop = ((bishops & dark_squares) && file == dark_corner[side]) ||
                                 ((bishops & ~dark_squares) && file == light_corner[side]);
      const int promotion = MakeSquare(rank8[side], file);
      if (!corner_bishop && Distance(pos.king_square[enemy], promotion) - (wtm == enemy) < 2) return 0;
    }
  }
  // One pawn with rook against rook: the defending king in front of the pawn holds.
  if (PopCount(pawns) == 1 && !pos.color_bitboards[enemy][pawn] && n == 5 && ne == 5) {
    const int p = LowestBit(pawns), k = pos.king_square[enemy];
    if (Abs(File(k) - File(p)) <= 1 && (Rank(k) - Rank(p)) * sign[side] > 0) return 0;
  }
  // Two minor pieces without pawns.
  if (!pawns && n == 6) {
    if (ne == 3) return pos.piece_counts[side][bishop] == 2 && pos.piece_counts[enemy][knight] == 1;
    if (!pos.piece_counts[side][bishop] && !ne && !pos.color_bitboards[enemy][pawn]) return 0;
  }
  return 1;
}

int EvaluateDraws(SearchBlock* tree, int ply, int can_win, int score) {
  const Position& pos = tree->position;
  const int d = draw_score[white];
  const int nw = pos.piece_counts[white][0], nb = pos.piece_counts[black][0];
  // 16. opposite-coloured bishops
  if (nw < opposite_bishops_material && nb < opposite_bishops_material && pos.piece_counts[white][bishop] == 1 &&
      pos.piece_counts[black][bishop] == 1 &&
      square_color[LowestBit(pos.color_bitboards[white][bishop])] !=
          square_color[LowestBit(pos.color_bitboards[black][bishop])]) {
    const int pw = pos.piece_counts[white][pawn], pb = pos.piece_counts[black][pawn];
    if (nw == 3 && nb == 3 && ((pw <= 3 && pb <= 3) || Abs(pw - pb) <= 1))
      score = score / 2 + d;
    else if (nw == nb)
      score = 3 * score / 4 + d;
  }
  // 17. a side that cannot win keeps only a trace of its advantage
  if (can_win != 3) {
    if (can_win == 0)
      score = d;
    else if (can_win == 2 && score < d)
      score = d + score / draw_divisor;
    else if (can_win == 1 && score > d)
      score = d + score / draw_divisor;
  }
  // 18. fifty-move fade, clamped so the score never changes sign past the rule's limit
  const int r = tree->ply_status[ply].reversible_plies;
  if (r > fifty_fade_start) {
    const int left = r < fifty_fade_end ? fifty_fade_end - r : 0;
    score = left * score / fifty_fade_divisor + d;
  }
  return score;
}

void EvaluateDanger(SearchBlock* tree) {
  const Position& pos = tree->position;
  for (int side = black; side <= white; side++) {
    const int n = pos.piece_counts[side][0];
    tree->dangerous[side] = (pos.piece_counts[side][queen] && n >= dangerous_queen_material) ||
                            (pos.piece_counts[side][rook] >= 2 && n > dangerous_rooks_material);
  }
}

static int Taper(const SearchBlock* tree, int phase) {
  return (tree->score_mg * phase + tree->score_eg * (phase_max - phase)) / phase_max;
}

// Step 9: the pawnless mate drive decides the score on its own (no tapering).
static int EvaluateMateOnly(SearchBlock* tree, int can_win) {
  const int m = tree->position.material, d = draw_score[white];
  if (m > 0) EvaluateMate(tree, white);
  if (m < 0) EvaluateMate(tree, black);
  int e = tree->score_eg;
  if (!(can_win & 2) && e > d) e /= draw_divisor;
  if (!(can_win & 1) && e < d) e /= draw_divisor;
  return SkillNoise(e);
}

static void EvaluatePieces(SearchBlock* tree, int ply) {
  tree->tropism[black] = tree->tropism[white] = 0;
  for (int side = black; side <= white; side++) EvaluateSidePieces(tree, side);
  for (int side = black; side <= white; side++) EvaluateKing(tree, ply, side);
}

// Steps 3-20, for a position that the first lazy exit did not settle. Kept out of line so that
// the frequent lazy exit does not pay for this part's register saves.
[[gnu::noinline]] static int EvaluateFully(SearchBlock* tree, int ply, int wtm, int alpha, int beta) {
  const Position& pos = tree->position;
  const int nw = pos.piece_counts[white][0], nb = pos.piece_counts[black][0];
  // 3. count it
  tree->stats.evaluation_count++;
  // 4.-5. material, side to move, imbalance
  tree->score_mg = tree->score_eg = 0;
  EvaluateMaterial(tree, wtm);
  // 6. winning chances
  int can_win = 3;
  if (nw <= winning_chances_material && nb <= winning_chances_material)
    can_win = EvaluateWinningChances(tree, black, wtm) | EvaluateWinningChances(tree, white, wtm) << 1;
  // 7.-8. pawn structure, passed pawns and races
  tree->all_pawns = pos.color_bitboards[white][pawn] | pos.color_bitboards[black][pawn];
  if (tree->all_pawns) {
    EvaluatePawnStructure(tree);
    const uint8* flags = tree->pawn_entry_copy.pawn_flags;
    if (flags[6 + black]) EvaluatePassedPawns(tree, black);
    if (flags[6 + white]) EvaluatePassedPawns(tree, white);
    if ((!nw && flags[6 + black]) || (!nb && flags[6 + white])) EvaluatePassedPawnRaces(tree, wtm);
  } else if (nw > 3 || nb > 3) {
    // 9. pawnless: the mate drive alone
    const int e = EvaluateMateOnly(tree, can_win);
    return wtm ? e : -e;
  }
  // 10. castling
  for (int side = black; side <= white; side++)
    if (tree->ply_status[1].castle_rights[side] > 0) EvaluateCastling(tree, ply, side);
  // 11. who has enough to attack the enemy king
  EvaluateDanger(tree);
  // 12. taper
  const int phase = nw + nb < phase_max ? nw + nb : phase_max;
  int score = Taper(tree, phase);
  // 13. second lazy exit on the tapered score
  const auto& w = pos.piece_counts[white];
  const auto& b = pos.piece_counts[black];
  const int wp = w[knight] + w[bishop] + 2 * w[rook], bp = b[knight] + b[bishop] + 2 * b[rook];
  const int lazy = lazy_margin_per_diff * Abs(wp - bp) + lazy_margin_per_piece * (wp + bp) +
                   (tree->dangerous[white] || tree->dangerous[black] ? lazy_margin_base_dangerous : lazy_margin_base);
  const int ts = wtm ? score : -score;
  if (alpha < ts + lazy && ts - lazy < beta) {
    // 14. pieces and kings, 15. re-taper
    EvaluatePieces(tree, ply);
    score = Taper(tree, phase);
  }
  // 16.-18. opposite bishops, winning chances, fifty-move fade
  score = EvaluateDraws(tree, ply, can_win, score);
  // 19. skill noise
  score = SkillNoise(score);
  // 20. for the side to move
  return wtm ? score : -score;
}

int Evaluate(SearchBlock* tree, int ply, int wtm, int alpha, int beta) {
  const Position& pos = tree->position;
  const int m = pos.material;
  const int nw = pos.piece_counts[white][0], nb = pos.piece_counts[black][0];
  // 1. skill slow-down
  if constexpr (SKILL_SETTING) SkillSlowDown(tree);
  // 2. first lazy exit on material alone
  const int margin = nw && nb ? lazy_margin_pieces : lazy_margin_no_pieces;
  const int s = wtm ? m : -m;
  if (s + margin < alpha) return alpha;
  if (s - margin > beta) return beta;
  return EvaluateFully(tree, ply, wtm, alpha, beta);
}
