#include "engine/repetition.h"

#include <algorithm>
#include <cstdlib>

#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/position.h"
#include "engine/search.h"
#include "engine/searchblock.h"

namespace {

constexpr int kDecisiveValue = 29999;  // beyond this the game is not drawish
constexpr int kBareMinor = 4;          // non-pawn material, in pawn units, too light to win
constexpr int kRook = 5;
constexpr int kTwoMinors = 6;

// The game keys kept behind the root and the deepest search path fit the key array.
static_assert(GAME_KEYS_KEPT + MAX_SEARCH_PLY < REPETITION_KEYS);

}  // namespace

int Repeat(SearchBlock* tree, int ply) {
  const int here = rep_index + ply;
  tree->repetition_keys[here] = tree->position.hash_key;
  const int reversible = tree->ply_status[ply].reversible_plies;
  if (reversible >= FIFTY_MOVE_PLIES) return FIFTY_MOVES;
  if (reversible < FIRST_REPEAT_PLIES) return NOT_REPEATED;
  // Same side to move, inside the reversible stretch, and never before the first key kept.
  const int oldest = std::max(here - 2 * (reversible / 2), 0);
  for (int i = here - FIRST_REPEAT_PLIES; i >= oldest; i -= 2)
    if (tree->repetition_keys[i] == tree->position.hash_key) return REPEATED;
  return NOT_REPEATED;
}

int Repeat3x(SearchBlock* tree) {
  if (tree->ply_status[0].reversible_plies >= FIFTY_MOVE_PLIES) return 2;
  int count = 0;
  for (int i = rep_index % 2; i < rep_index; i += 2)
    if (tree->repetition_keys[i] == tree->position.hash_key) count++;
  return count >= 2;
}

int Drawn(SearchBlock* tree, int value) {
  const Position& pos = tree->position;
  const int w = pos.piece_counts[white][0], b = pos.piece_counts[black][0];
  if (pos.piece_counts[white][pawn] || pos.piece_counts[black][pawn] ||
      std::abs(value) > kDecisiveValue)
    return 0;
  if (w + b < kBareMinor) return 2;
  if (w <= kBareMinor && b <= kBareMinor) return 1;
  if (w == kRook || b == kRook || w > kTwoMinors || b > kTwoMinors) return 0;
  if ((w == kTwoMinors && !pos.piece_counts[white][bishop] && pos.material > 0) ||
      (b == kTwoMinors && !pos.piece_counts[black][bishop] && pos.material < 0))
    return 1;
  return value == draw_score[game_wtm] && w == b;
}
