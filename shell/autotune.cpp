#include "shell/autotune.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/format.h"
#include "engine/print.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"
#include "shell/bench.h"
#include "shell/input.h"
#include "shell/numbers.h"

TuneParameter tune[autotune_params] = {
    {4, 12, 4, "max thread group", "smpgroup", &smp_split_group},
    {4, 8, 1, "min split depth", "smpmin", &smp_min_split_depth},
    {10, 16, 2, "min gratuitous split depth", "smpgsd", &smp_gratuitous_depth},
    {1, 8, 2, "gratuitous split limit", "smpgsl", &smp_gratuitous_limit},
};

namespace {

constexpr char kStartupFile[] = ".brenikrc";
constexpr int kDefaultSeconds = 30;
constexpr int kDefaultAccuracy = 4;
constexpr int kTargetBenchmarks = 6;    // the benchmark should take six times the given time
constexpr int kStageOneEstimate = 12;
constexpr int kStageTwoEstimate = 4;
constexpr int kFirstDepthChange = -5;
constexpr int kLastDepthChange = 9;

// Times are shown through a 32-bit formatter; huge arguments are shown at its limit.
const char* Time(uint64 cs) { return DisplayHHMMSS(static_cast<uint32>(std::min<uint64>(cs, ~0u))); }

// The mean elapsed time of runs benchmarks at the depth change (0 when runs is 0).
uint64 AverageBench(int depth_change, int runs) {
  uint64 total = 0;
  for (int i = 0; i < runs; i++) total += Bench(depth_change, 1);
  return runs ? total / runs : 0;
}

int CandidateCount() {
  int count = 0;
  for (const TuneParameter& row : tune) count += (row.max - row.min) / row.step + 1;
  return count;
}

// Stage I: the largest depth change whose benchmark stays within the target time.
int CalibrateDepth(uint64 target, int accuracy, uint64& within) {
  within = 0;
  for (int change = kFirstDepthChange; change <= kLastDepthChange; change++) {
    Print(DISPLAY_ALWAYS, "bench %2d:\n", change);
    const uint64 average = AverageBench(change, accuracy);
    Print(DISPLAY_ALWAYS, " ->%s\n", Time(average));
    if (average > target) return change - 1;
    within = average;
  }
  return kLastDepthChange;
}

// Stage II for one row: the candidate with the fastest benchmark, the first of equals.
int TuneRow(const TuneParameter& row, int depth_change, int accuracy, bool first_row) {
  Print(DISPLAY_ALWAYS, "auto-tuning %s (%d ~ %d by %d)\n", row.description, row.min, row.max,
        row.step);
  if (first_row && smp_max_threads < row.min) return smp_max_threads;
  int best = row.min;
  uint64 best_time = 0;
  for (int value = row.min; value <= row.max; value += row.step) {
    Print(DISPLAY_ALWAYS, "Testing %d: ", value);
    *row.setting = value;
    const uint64 average = AverageBench(depth_change, accuracy);
    Print(DISPLAY_ALWAYS, " ->%s\n", Time(average));
    if (value == row.min || average < best_time) {
      best = value;
      best_time = average;
    }
  }
  return best;
}

}  // namespace

void AutoTune(int nargs, char* args[]) {
  const int seconds = nargs > 1 ? IntegerValue(args[1]) : kDefaultSeconds;
  const int accuracy = nargs > 2 ? IntegerValue(args[2]) : kDefaultAccuracy;
  if (seconds < 0 || accuracy < 0) {
    std::printf("usage:  autotune [time] [accuracy]\n");
    return;
  }
  // 1. The file that receives the results.
  FILE* file = std::fopen(kStartupFile, "a");
  if (!file) {
    Print(DISPLAY_ALWAYS, "ERROR: unable to open %s for appending, nothing tuned\n", kStartupFile);
    return;
  }
  if (smp_max_threads <= 1) {
    Print(DISPLAY_ALWAYS, "ERROR: smpmt must be set to > 1 for tuning to work\n");
    std::fclose(file);
    return;
  }
  // 2. The plan.
  const uint64 time = uint64(seconds) * 100;
  Print(DISPLAY_ALWAYS, "AutoTune()  time=%s  accuracy=%d\n", Time(time), accuracy);
  const uint32 start = ReadClock();
  const uint64 candidates = CandidateCount();
  // 3. The estimates.
  Print(DISPLAY_ALWAYS, "Calculating optimal benchmark setting.\n");
  const uint64 target = kTargetBenchmarks * time;
  Print(DISPLAY_ALWAYS, "Target time average = %s.\n", Time(target));
  Print(DISPLAY_ALWAYS, "Estimated run time (stage I) is %s.\n",
        Time(kStageOneEstimate * time * accuracy));
  Print(DISPLAY_ALWAYS, "Estimated run time (stage II) is %s.\n",
        Time(kStageTwoEstimate * time * accuracy * candidates));
  Print(DISPLAY_ALWAYS, "\nBegin stage I (calibration)\n");
  // 4. Stage I: the benchmark depth.
  uint64 within = 0;
  const int depth_change = CalibrateDepth(target, accuracy, within);
  Print(DISPLAY_ALWAYS, "Optimal setting is bench %d\n", depth_change);
  Print(DISPLAY_ALWAYS, "Actual runtime for Stage I: %s\n", Time(ReadClock() - start));
  Print(DISPLAY_ALWAYS, "New estimated run time (stage II) is %s.\n",
        Time(candidates * accuracy * within));
  Print(DISPLAY_ALWAYS, "\nBegin stage II (SMP testing).\n");
  // 5. Stage II: each setting in turn; only the file receives the chosen values.
  const uint32 stage_two = ReadClock();
  for (int i = 0; i < autotune_params; i++) {
    const int value = TuneRow(tune[i], depth_change, accuracy, i == 0);
    std::fprintf(file, "%s=%d\n", tune[i].command, value);
    Print(DISPLAY_ALWAYS, "adding %s=%d to .brenikrc file.\n", tune[i].command, value);
  }
  // 6. Done.
  Print(DISPLAY_ALWAYS, "Runtime for StageII: %s\n", Time(ReadClock() - stage_two));
  std::fclose(file);
}

int OptionAutotune(SearchBlock*) {
  AutoTune(nargs, args);
  return 1;
}
