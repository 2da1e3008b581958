// A build without the Syzygy prober: the tables are never found and no probe answers.
#include "tablebases/tablebase.h"

int TablebaseInit(const char*) { return TB_NOT_BUILT; }

unsigned TablebaseProbeWDL(SearchBlock*, int, int) { return TB_NO_ANSWER; }

unsigned TablebaseProbeRoot(SearchBlock*, int, int) { return TB_NO_ANSWER; }

int TablebaseMove(SearchBlock*, unsigned) { return 0; }
