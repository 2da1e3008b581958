// Definitions the test binary needs from branches that have not landed on main yet: the time
// check and score formatters (time control and search output). Each goes when the merge of its owner brings the real one.
#include <cstdio>

#include "engine/format.h"
#include "engine/position.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"

int TimeCheck(SearchBlock*, int) { return 0; }

const char* DisplayEvaluation(int value, int wtm) {
  static char text[16];
  std::snprintf(text, sizeof text, "%7.2f", (wtm ? value : -value) / 100.0);
  return text;
}

const char* DisplayKMB(uint64 n, int exact) {
  static char text[32];
  constexpr uint64 M = uint64(1) << 20;
  if (exact && n && n % M == 0)
    std::snprintf(text, sizeof text, "%lluM", static_cast<unsigned long long>(n / M));
  else
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(n));
  return text;
}
