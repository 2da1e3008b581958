// The engine set up for in-process searches with several threads: the start-up tables, hash
// tables and every split block, without the program's files; and fixed-depth searches on it.
#pragma once

#include <string>

#include "engine/searchblock.h"

SearchBlock* SmpEngine();
// Sets the thread count through the mt command, which also ends surplus helpers.
void SetThreads(int threads);

struct SearchOutcome {
  int move = 0;
  int value = 0;
  uint64 nodes = 0;
  SearchPath line{};
};

// A fresh fixed-depth search of the position: cleared tables and move-ordering memories, no
// previous line, nothing printed.
SearchOutcome SearchTo(const std::string& fen, int depth);
