/*
 * Turns scores, centisecond times and counts into short display texts. The padded and plain
 * variants of a score or a time share one helper and differ only in a flag. Every public formatter
 * owns its buffer, so different ones can feed a single print call. The combined time text also
 * reads the current time-control settings.
 */
#include "engine/format.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/timecontrol.h"

namespace {

constexpr uint32 CS_PER_MINUTE = 6000;
constexpr uint32 CS_PER_HOUR = 360000;
// One hundredth short of an hour, so a shown target needs at most five characters, as in 59:59.
constexpr int64_t LONGEST_TARGET = 359999;  // longer targets are not shown
constexpr int TWO_TIMES_WIDTH = 13;

// Beyond mate every score reads "infnty"; held there, no score overflows when negated.
int Bounded(int value) { return std::clamp(value, -MATE - 1, MATE + 1); }

// Scores arrive from the side to move; the texts are from White's side.
bool WhiteIsBetter(int value, int wtm) { return (wtm ? value : -value) > 0; }

// The padded texts put a blank where a plus sign would go and line up in the display's columns;
// they alone name tablebase wins and losses. The plain texts sign the pawns.
const char* FormatEvaluation(char* out, size_t size, int value, int wtm, bool padded) {
  value = Bounded(value);
  const int magnitude = std::abs(value);
  const bool white_better = WhiteIsBetter(value, wtm);
  const char* sign = white_better ? (padded ? " " : "") : "-";
  // Special values come first: MATE - 2 would otherwise read Mat01, while MATE - 6 gives Mat03.
  // For Won and Lost the word is from the side to move and the minus marks Black to move.
  if (magnitude > MATE)
    std::snprintf(out, size, "%s%sinfnty", padded ? " " : "", white_better ? "+" : "-");
  else if (padded && magnitude == TBWIN)
    std::snprintf(out, size, value > 0 ? "  %sWon " : " %sLost ", wtm ? " " : "-");
  else if (value == MATE - 2 || value == 1 - MATE)
    std::snprintf(out, size, "%s%sMate", padded ? "  " : "", sign);
  else if (magnitude >= MATE_BOUND)
    std::snprintf(out, size, "%s%sMat%.2d", padded ? " " : "", sign, (MATE - magnitude) / 2);
  else
    std::snprintf(out, size, padded ? "%7.2f" : "%+.2f", (wtm ? value : -value) / 100.0);
  return out;
}

// Hundredths show only below a minute: 5999 gives 59.99, 12345 gives 2:03. Minutes do not roll
// over into hours.
const char* FormatTime(char* out, size_t size, uint32 cs, bool padded) {
  if (cs < CS_PER_MINUTE)
    std::snprintf(out, size, padded ? "%6.2f" : "%.2f", cs / 100.0);
  else
    std::snprintf(out, size, padded ? "%3u:%02u" : "%u:%02u", cs / CS_PER_MINUTE, cs / 100 % 60);
  return out;
}

}  // namespace

const char* DisplayEvaluation(int value, int wtm) {
  static char out[32];
  return FormatEvaluation(out, sizeof out, value, wtm, true);
}

const char* DisplayEvaluationKibitz(int value, int wtm) {
  static char out[32];
  return FormatEvaluation(out, sizeof out, value, wtm, false);
}

const char* DisplayTime(uint32 cs) {
  static char out[32];
  return FormatTime(out, sizeof out, cs, true);
}

const char* DisplayTimeKibitz(uint32 cs) {
  static char out[32];
  return FormatTime(out, sizeof out, cs, false);
}

const char* DisplayHHMMSS(uint32 cs) {
  static char out[32];
  // 366100 gives 1:01:01; the remaining hundredths are dropped, not rounded.
  std::snprintf(out, sizeof out, "%3u:%02u:%02u", cs / CS_PER_HOUR, cs / CS_PER_MINUTE % 60,
                cs / 100 % 60);
  return out;
}

const char* DisplayHHMM(uint32 cs) {
  static char out[32];
  std::snprintf(out, sizeof out, "%3u:%02u", cs / CS_PER_HOUR, cs / CS_PER_MINUTE % 60);
  return out;
}

const char* Display2Times(uint32 cs) {
  static char out[48];
  // A fixed search time overrides the difficulty-scaled limit: 18000 at 120 percent is 21600,
  // shown as 3:36. Widening before the multiplication keeps the product from overflowing an int.
  const int64_t target = search_time_limit
                             ? int64_t{search_time_limit}
                             : int64_t{time_limit} * difficulty / 100;
  char both[40], goal[16];
  const int length = std::strlen(FormatTime(both, sizeof both, cs, true));
  if (target >= 0 && target <= LONGEST_TARGET) {
    // The padding is stripped so that the target follows the slash directly.
    const char* text = FormatTime(goal, sizeof goal, static_cast<uint32>(target), true);
    while (*text == ' ') text++;
    std::snprintf(both + length, sizeof both - length, "/%s", text);
  } else {
    // Blanks replace the slash and target, keeping the text 13 wide for times of six columns.
    std::snprintf(both + length, sizeof both - length, "       ");
  }
  std::snprintf(out, sizeof out, "%-*s", TWO_TIMES_WIDTH, both);
  return out;
}

const char* DisplayKMB(uint64 n, int exact) {
  static char out[32];
  constexpr uint64 KB = 1ULL << 10, MB = 1ULL << 20, GB = 1ULL << 30;
  if (exact) {
    // The largest unit that divides n exactly wins, so 1.5 binary megabytes read 1536K. Zero
    // divides by everything and needs the test to avoid 0G.
    if (n && n % GB == 0)
      std::snprintf(out, sizeof out, "%lluG", static_cast<unsigned long long>(n / GB));
    else if (n && n % MB == 0)
      std::snprintf(out, sizeof out, "%lluM", static_cast<unsigned long long>(n / MB));
    else if (n && n % KB == 0)
      std::snprintf(out, sizeof out, "%lluK", static_cast<unsigned long long>(n / KB));
    else
      std::snprintf(out, sizeof out, "%llu", static_cast<unsigned long long>(n));
  } else if (n < 1000) {
    std::snprintf(out, sizeof out, "%llu", static_cast<unsigned long long>(n));
  } else if (n <= 999999) {
    // Counts use decimal units, unlike sizes. Rounding can reach the next unit: 999999 prints as
    // 1000.0K.
    std::snprintf(out, sizeof out, "%.1fK", n / 1e3);
  } else if (n <= 999999999) {
    std::snprintf(out, sizeof out, "%.1fM", n / 1e6);
  } else {
    std::snprintf(out, sizeof out, "%.1fB", n / 1e9);
  }
  return out;
}
