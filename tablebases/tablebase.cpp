/*
 * Routes the engine's probes to the prober; a root probe without an answer returns early and
 * leaves *move unwritten.
 */
#include "tablebases/tablebase.h"

namespace {

unsigned RootAnswer(SearchBlock* tree, int ply, int wtm, int* move) {
  const unsigned result = TablebaseProbeRoot(tree, ply, wtm);
  if (result == TB_NO_ANSWER) return result;
  *move = TablebaseMove(tree, result);
  return TablebaseWDL(result);
}

}  // namespace

void TablebaseAttach() {
  engine_host.tablebase_wdl = TablebaseProbeWDL;
  engine_host.tablebase_root = RootAnswer;
}
