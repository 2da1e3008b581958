#include "engine/random.h"

namespace {

// Additive lagged-Fibonacci state. Each thread runs its own copy of the fixed sequence, so
// the book choice and the evaluation noise of several search threads never race.
struct LaggedFibonacci {
  uint64 y[55];
  int j = 23;
  int k = 54;
  bool seeded = false;
};

thread_local LaggedFibonacci generator;

}  // namespace

uint32 Random32() {
  LaggedFibonacci& g = generator;
  if (!g.seeded) {
    for (int i = 0; i < 55; i++) g.y[i] = random32_seeds[i];
    g.seeded = true;
  }
  g.y[g.k] += g.y[g.j];
  const uint32 result = uint32(g.y[g.k]);
  g.j = g.j == 0 ? 54 : g.j - 1;
  g.k = g.k == 0 ? 54 : g.k - 1;
  return result;
}

uint64 Random64() {
  const uint64 first = Random32();
  const uint64 second = Random32();
  return (second << 32) | first;
}
