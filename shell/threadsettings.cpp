/*
 * Handles the shell commands that tune the parallel search: each takes its value from args[1],
 * stores it in a global and prints the result. A call without an argument prints a usage line and
 * changes nothing. Most handlers hand their setting and texts to one of two shared helpers, one
 * for numbers and one for switches. The thread count takes a longer path, because it is cut to the
 * limits, refused during a search and followed by the release of surplus helpers.
 */
#include "shell/threadsettings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/gamestate.h"
#include "engine/print.h"
#include "engine/smp.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/numbers.h"
#include "shell/option.h"
#include "shell/protocol.h"

namespace {

// A number setting: usage without an argument, else the value and its line.
int SetNumber(std::atomic<int>& setting, const char* usage, const char* format) {
  if (nargs < 2) {
    std::printf("%s\n", usage);
    return OPTION_DONE;
  }
  // No range is checked here, so whatever IntegerValue returns is stored and reported.
  setting = IntegerValue(args[1]);
  // The caller's text is the printf format itself, so it must hold exactly one %d.
  Print(DISPLAY_INFO, format, setting.load());
  return OPTION_DONE;
}

// A 0|1 switch: usage without an argument, else the value and the line for on or off.
template <typename Setting>
int SetSwitch(Setting& setting, const char* usage, const char* on, const char* off) {
  if (nargs < 2) {
    std::printf("%s\n", usage);
    return OPTION_DONE;
  }
  setting = IntegerValue(args[1]);
  // The stored value picks the line, so any setting that tests as nonzero is reported as on.
  Print(DISPLAY_INFO, "%s", setting ? on : off);
  return OPTION_DONE;
}

// The thread count the machine and the build allow, with the reasons for any cut.
int LimitThreads(int threads) {
  // A processor count of 0 or less skips this cut. Both cuts can apply in turn: 64 threads on 16
  // processors with CPUS at 8 become 16, then 8, with both messages printed.
  if (hardware_processors > 0 && threads > hardware_processors) {
    Print(DISPLAY_ALWAYS, "ERROR - machine has %d processors.\n", hardware_processors);
    Print(DISPLAY_ALWAYS, "ERROR - max threads can not exceed this limit.\n");
    threads = hardware_processors;
  }
  if (threads > CPUS) {
    Print(DISPLAY_ALWAYS, "ERROR - Brenik was compiled with CPUS=%d.", CPUS);
    Print(DISPLAY_ALWAYS, "  mt can not exceed this value.\n");
    threads = CPUS;
  }
  return threads;
}

}  // namespace

int OptionSmpAffinity(SearchBlock*) {
  if (nargs < 2) {
    std::printf("usage:  smpaffinity <0/1>\n");
    return OPTION_DONE;
  }
  // The word "off" is stored as -1, and the sign alone decides the message, so 0 counts as
  // enabled.
  smp_affinity = std::strcmp(args[1], "off") ? IntegerValue(args[1]) : -1;
  Print(DISPLAY_INFO, smp_affinity >= 0 ? "smp processor affinity enabled.\n"
                                        : "smp processor affinity disabled.\n");
  return OPTION_DONE;
}

int OptionSmpMin(SearchBlock*) {
  return SetNumber(smp_min_split_depth, "usage:  smpmin <depth>",
                   "minimum thread depth set to %d.\n");
}

int OptionSmpGroup(SearchBlock*) {
  return SetNumber(smp_split_group, "usage:  smpgroup <threads>",
                   "maximum thread group size set to %d.\n");
}

int OptionSmpMt(SearchBlock*) {
  // A missing argument becomes -1 and so shares the usage branch with negative numbers.
  const int threads = nargs < 2 ? -1 : IntegerValue(args[1]);
  if (threads < 0) {
    std::printf("usage:  cores/smpmt=<threads>\n");
    return OPTION_DONE;
  }
  // This must come before the first assignment, so that a refused command leaves the settings and
  // the helpers untouched.
  if (thinking || pondering) return OPTION_STOP_SEARCH;
  allow_cores = 0;
  if (xboard) Print(DISPLAY_ALWAYS, "Warning--  xboard 'cores' option disabled\n");
  smp_max_threads = LimitThreads(threads);
  // One thread is stored as 0, the value for no parallel search. A request for 1 therefore prints
  // the disabled line, and the std::max below turns the 0 back into 1 for EndHelperThreads.
  if (smp_max_threads == 1) smp_max_threads = 0;
  if (smp_max_threads)
    Print(DISPLAY_INFO, "max threads set to %d.\n", smp_max_threads);
  else
    Print(DISPLAY_INFO, "parallel threads disabled.\n");
  // Surplus helpers leave now (the engine is idle), so helpers stay numbered without gaps.
  EndHelperThreads(std::max(smp_max_threads, 1));
  return OPTION_DONE;
}

int OptionSmpNice(SearchBlock*) {
  return SetSwitch(smp_nice, "usage:  smpnice 0|1", "SMP terminate extra threads when idle.\n",
                   "SMP keep extra threads spinning when idle.\n");
}

int OptionSmpNuma(SearchBlock*) {
  return SetSwitch(smp_numa, "usage:  smpnuma 0|1", "SMP NUMA mode enabled.\n",
                   "SMP NUMA mode disabled.\n");
}

int OptionSmpRoot(SearchBlock*) {
  // The text for on comes first: "smproot 0" stores 0 and prints the "ply > 1" line.
  return SetSwitch(smp_split_at_root, "usage:  smproot 0|1", "SMP search split at ply >= 1.\n",
                   "SMP search split at ply > 1.\n");
}

int OptionSmpGsl(SearchBlock*) {
  return SetNumber(smp_gratuitous_limit, "usage:  smpgsl <n>",
                   "maximum gratuitous splits allowed %d.\n");
}

int OptionSmpGsd(SearchBlock*) {
  return SetNumber(smp_gratuitous_depth, "usage:  smpgsd <nodes>",
                   "gratuitous split min depth %d.\n");
}
