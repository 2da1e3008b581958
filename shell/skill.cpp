#include "shell/skill.h"

#include <algorithm>
#include <cstdlib>

#include "engine/evaluate.h"
#include "engine/iterate.h"
#include "engine/print.h"
#include "shell/input.h"
#include "shell/numbers.h"
#include "shell/option.h"

namespace {

constexpr int ELO_MIN = 800;
constexpr int ELO_TOP = 3600;  // the strongest setting that still limits the speed
constexpr int ELO_OFF = 3601;
constexpr int ELO_NOISE_SPAN = 1800;  // ratings above the minimum that add noise
constexpr int ELO_NOISE_STEP = 18;
constexpr float ELO_BAND_WIDTH = 200.0f;
constexpr int ELO_BANDS = 15;

// Per band: its upper rating bound, the target speed in thousands of nodes per second and the
// busy-work rounds per evaluation; ratings inside a band interpolate from the band below.
struct SkillBand {
  int elo_set;
  int elo_knps;
  int elo_burnc;
};
constexpr SkillBand bands[ELO_BANDS] = {
    {800, 1, 8000},      {1000, 1, 8000},     {1200, 2, 8000},      {1400, 4, 8000},
    {1600, 8, 8000},     {1800, 12, 8000},    {2000, 25, 8000},     {2200, 45, 4000},
    {2400, 150, 2000},   {2600, 750, 1000},   {2800, 6000, 0},      {3000, 18000, 0},
    {3200, 54000, 0},    {3400, 150000, 0},   {3600, 300000, 0},
};

int ShowElo() {
  if (elo < ELO_OFF)
    Print(DISPLAY_ALWAYS, "Elo set to %d\n", elo);
  else
    Print(DISPLAY_ALWAYS, "Elo skill setting disabled\n");
  return OPTION_DONE;
}

int Interpolate(int here, int below, float frac) {
  return static_cast<int>(static_cast<float>(here) - static_cast<float>(here - below) * frac);
}

void SetSkill() {
  elo_randomize = std::min(elo - ELO_MIN, ELO_NOISE_SPAN) / ELO_NOISE_STEP;
  int band = 0;
  while (band < ELO_BANDS - 1 && elo > bands[band].elo_set) band++;
  const SkillBand& here = bands[band];
  const SkillBand& below = bands[std::max(band - 1, 0)];
  const float frac = static_cast<float>(here.elo_set - elo) / ELO_BAND_WIDTH;
  nps_loop = Interpolate(here.elo_burnc, below.elo_burnc, frac);
  knps_target = Interpolate(here.elo_knps, below.elo_knps, frac);
}

}  // namespace

int OptionElo(SearchBlock*) {
  if (nargs != 2) return ShowElo();
  if (OptionMatch("off", args[1])) {
    elo = ELO_OFF;
    nps_loop = elo_randomize = 0;
    return ShowElo();
  }
  elo = std::clamp(IntegerValue(args[1]), ELO_MIN, ELO_OFF);
  if (elo >= ELO_TOP)
    nps_loop = knps_target = elo_randomize = 0;
  else
    SetSkill();
  return ShowElo();
}
