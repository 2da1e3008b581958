// SMP auto-tuning: times the benchmark with candidate values of four parallel-search settings
// and appends the best values to the start-up command file.
#pragma once

#include <atomic>

struct SearchBlock;

struct TuneParameter {
  int min;
  int max;
  int step;
  char description[64];
  char command[20];  // the setting's command, as written to the file
  std::atomic<int>* setting;
};

constexpr int autotune_params = 4;
extern TuneParameter tune[autotune_params];

// args[1]: seconds per benchmark (default 30); args[2]: runs averaged per measurement (4).
void AutoTune(int nargs, char* args[]);

int OptionAutotune(SearchBlock* tree);
