// Search speed: nodes per second and the time to a fixed depth over the first positions of
// the benchmark list, searched one after another with fresh tables.
//   searchbench [depth [positions]]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "shell/bench.h"
#include "tests/search_harness.h"

namespace {

constexpr int kDefaultDepth = 12;
constexpr int kDefaultCount = 8;

}  // namespace

int main(int argc, char* argv[]) {
  const int depth = argc > 1 ? std::atoi(argv[1]) : kDefaultDepth;
  const int count = argc > 2 ? std::atoi(argv[2]) : kDefaultCount;
  HarnessOptions options;
  options.depth = depth;
  double total_seconds = 0;
  uint64 total_nodes = 0;
  for (int i = 0; i < count && i < BENCH_POSITIONS; i++) {
    const auto start = std::chrono::steady_clock::now();
    const HarnessResult r = SearchFen(bench_positions[i], options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total_seconds += seconds;
    total_nodes += r.nodes;
    std::printf("%2d  depth %2d  %8.2f s  %12llu nodes  %6.2f Mnps  %6d  %s\n", i + 1, depth,
                seconds, static_cast<unsigned long long>(r.nodes), r.nodes / seconds / 1e6,
                r.value, r.text.c_str());
  }
  std::printf("total  %8.2f s  %12llu nodes  %6.2f Mnps\n", total_seconds,
              static_cast<unsigned long long>(total_nodes), total_nodes / total_seconds / 1e6);
  return 0;
}
