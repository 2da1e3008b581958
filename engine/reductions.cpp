#include "engine/reductions.h"

#include <cmath>

int null_depth = 3;
int null_divisor = 6;
int check_depth = 1;

int LMP_depth = 16;
int LMP_base = 3;
double LMP_scale = 1.9;
int LMP[LMP_TABLE_SIZE];

int LMR_rdepth = 1;
int LMR_min = 1;
int LMR_max = 15;
double LMR_db = 1.8;
double LMR_mb = 1.0;
double LMR_s = 2.0;
uint8 LMR[LMR_DEPTHS][LMR_MOVES];

namespace {

// More than any node has moves: such a limit never prunes.
constexpr double kLmpCountLimit = 1000.0;

// A formula value as an int inside [low, high]; NaN (a zero divisor or a bad log) gives low.
int Bounded(double value, int low, int high) {
  if (!(value >= low)) return low;
  return value > high ? high : int(value);
}

}  // namespace

void InitializeLMR() {
  LMR_max = std::clamp(LMR_max, 0, LMR_LIMIT);
  LMR_min = std::clamp(LMR_min, 0, LMR_LIMIT);
  for (int d = 0; d < LMR_DEPTHS; d++)
    for (int m = 0; m < LMR_MOVES; m++) {
      if (d < 3 || m == 0) {
        LMR[d][m] = 0;
        continue;
      }
      double r = std::log(m * LMR_mb) * std::log(d * LMR_db) / LMR_s;
      r = std::max(std::min(r, double(LMR_max)), double(LMR_min));
      const int cap = LMR_rdepth >= d ? 0 : d - LMR_rdepth - 1;
      LMR[d][m] = uint8(std::min(Bounded(r, 0, LMR_LIMIT), cap));
    }
}

void InitializeLMP() {
  LMP_depth = std::clamp(LMP_depth, 0, LMP_TABLE_SIZE);
  for (int d = 0; d < LMP_TABLE_SIZE; d++)
    LMP[d] = Bounded(std::pow(d + 0.5, LMP_scale) + LMP_base, 0, int(kLmpCountLimit));
}
