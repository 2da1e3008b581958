// A build without the Syzygy prober: the tables are never found and no probe answers.
#include "tablebases/tablebase.h"

#include "engine/print.h"

int TablebaseInit(const char*) {
  Print(DISPLAY_ERROR, "ERROR, endgame tablebases are not available in this build.\n");
  return 0;
}

unsigned TablebaseProbeWDL(SearchBlock*, int, int) { return TB_NO_ANSWER; }

unsigned TablebaseProbeRoot(SearchBlock*, int, int) { return TB_NO_ANSWER; }

int TablebaseMove(SearchBlock*, unsigned) { return 0; }
