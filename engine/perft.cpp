#include "engine/perft.h"

#include <cassert>

#include "engine/attacks.h"
#include "engine/makemove.h"
#include "engine/movegen.h"
#include "engine/searchblock.h"

uint64 total_moves = 0;

namespace {

uint64 Leaves(SearchBlock* tree, int ply, int depth, int wtm) {
  // 1-2. Captures first: one that takes the king shows that the last move was illegal.
  int32* const start = tree->move_list_end[ply - 1];
  assert(tree->move_buffer + MOVE_BUFFER_SIZE - start >= MAX_POSITION_MOVES);
  int32* end = GenerateCaptures(tree, ply, wtm, start);
  for (const int32* m = start; m < end; m++)
    if (Captured(*m) == king) return 0;
  // 3. Then the rest of the moves.
  end = GenerateNoncaptures(tree, ply, wtm, end);
  tree->move_list_end[ply] = end;
  uint64 leaves = 0;
  // 4. The last level counts the moves that leave the own king safe.
  if (depth == 1) {
    for (const int32* m = start; m < end; m++) {
      MakeMove(tree, ply, wtm, *m);
      leaves += !Attacks(tree, 1 - wtm, tree->position.king_square[wtm]);
      UnmakeMove(tree, ply, wtm, *m);
    }
    return leaves;
  }
  // 5. Above it every move is walked; an illegal one counts nothing below.
  for (const int32* m = start; m < end; m++) {
    MakeMove(tree, ply, wtm, *m);
    leaves += Leaves(tree, ply + 1, depth - 1, 1 - wtm);
    UnmakeMove(tree, ply, wtm, *m);
  }
  return leaves;
}

}  // namespace

void OptionPerft(SearchBlock* tree, int ply, int depth, int wtm) {
  assert(depth >= 1 && depth <= PERFT_MAX_DEPTH);
  total_moves += Leaves(tree, ply, depth, wtm);
}
