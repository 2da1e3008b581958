/*
 * Scores a win/draw/loss answer for the side to move.
 */
#include "tablebases/tablebase.h"

#include "engine/searchblock.h"

namespace {

constexpr int kCursedValues[3] = {-3, 0, 3};  // blessed loss, draw, cursed win

}  // namespace

int TablebaseValue(SearchBlock* tree, unsigned wdl, int wtm) {
  if (wdl == TB_WDL_LOSS) return -TBWIN;
  if (wdl == TB_WDL_WIN) return TBWIN;
  const int material = wtm ? tree->position.material : -tree->position.material;
  // A cursed win with more material scores 3 + 1 = 4; wdl must not be TB_NO_ANSWER.
  return kCursedValues[wdl - TB_WDL_BLESSED_LOSS] + (material > 0) - (material < 0);
}
