// Search speed: nodes per second and the time to a fixed depth over the first positions of
// the benchmark list, searched one after another with fresh tables.
//   searchbench [depth [positions]]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/search_harness.h"

namespace {

constexpr const char* kPositions[] = {
    "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b",
    "2r2rk1/1bqnbpp1/1p1ppn1p/pP6/N1P1P3/P2B1N1P/1B2QPP1/R2R2K1 b",
    "3rr1k1/pp3pp1/1qn2np1/8/3p4/PP1R1P2/2P1NQPP/R1B3K1 b",
    "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w",
    "1r3k2/4q3/2Pp3b/3Bp3/2Q2p2/1p1P2P1/1P2KP2/3N4 w",
    "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b",
    "8/R7/2q5/8/6k1/8/1P5p/K6R w",
    "2r3k1/1p2q1pp/2b1pr2/p1pp4/6Q1/1P1PP1R1/P1PN2PP/5RK1 w",
};
constexpr int kDefaultDepth = 12;

}  // namespace

int main(int argc, char* argv[]) {
  const int depth = argc > 1 ? std::atoi(argv[1]) : kDefaultDepth;
  const int count = argc > 2 ? std::atoi(argv[2]) : int(std::size(kPositions));
  HarnessOptions options;
  options.depth = depth;
  double total_seconds = 0;
  uint64 total_nodes = 0;
  for (int i = 0; i < count && i < int(std::size(kPositions)); i++) {
    const auto start = std::chrono::steady_clock::now();
    const HarnessResult r = SearchFen(kPositions[i], options);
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
