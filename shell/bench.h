// The benchmark: a fixed set of positions searched to a fixed depth.
#pragma once

struct SearchBlock;

constexpr int BENCH_POSITIONS = 64;
constexpr int BENCH_POSITION_SIZE = 80;
// Board and side to move of each position.
extern const char bench_positions[BENCH_POSITIONS][BENCH_POSITION_SIZE];

// Searches the positions to depth 16 + depth_change and returns the elapsed centiseconds of
// all passes. silent leaves out the headers and the totals.
int Bench(int depth_change, int silent);

// The bench command: bench [depth change].
int OptionBench(SearchBlock* tree);
