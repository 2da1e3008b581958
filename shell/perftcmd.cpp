#include "shell/perftcmd.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/perft.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "shell/input.h"
#include "shell/numbers.h"
#include "shell/option.h"

namespace {

// The measurement starts on a tick of the processor clock.
std::clock_t NextClockTick() {
  const std::clock_t now = std::clock();
  if (now == static_cast<std::clock_t>(-1)) return now;  // no processor clock to wait for
  std::clock_t tick;
  while ((tick = std::clock()) == now) {
  }
  return tick;
}

}  // namespace

int OptionPerftCommand(SearchBlock* tree) {
  const std::clock_t start = NextClockTick();
  if (nargs < 2) {
    std::printf("usage:  perft <depth>\n");
    return OPTION_DONE;
  }
  const int depth = IntegerValue(args[1]);
  tree->ply_status[1] = tree->ply_status[0];
  tree->move_list_end[0] = tree->move_buffer;
  if (depth < 1) {
    Print(DISPLAY_INFO, "usage:  perft <maxply>\n");
    return OPTION_DONE;
  }
  // The lists of all levels of the walk share the block's move buffer.
  if (depth > PERFT_MAX_DEPTH) {
    std::printf("ERROR, perft depth is limited to %d\n", PERFT_MAX_DEPTH);
    return OPTION_DONE;
  }
  total_moves = 0;
  OptionPerft(tree, 1, depth, game_wtm);
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  std::printf("total moves=%llu  time=%.2f\n", static_cast<unsigned long long>(total_moves), seconds);
  std::fflush(stdout);
  return OPTION_DONE;
}
