// Playing games against the built engine: a board kept in step with the engine's game to pick
// and check moves, and the engine's lines read from its output as they come.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/engine_process.h"
#include "tests/support.h"

// The game on the test's own root block.
class Board {
 public:
  explicit Board(const std::string& fen = "");  // the start position when empty

  // Plays a move given in any notation the engine reads; false (nothing played) when illegal.
  bool Play(const std::string& text);
  // The first legal move in the generators' order, as SAN; empty when there is none.
  std::string FirstLegalMove();
  // A legal move other than `san`, in coordinates, as a GUI sends it.
  std::string OtherLegalMove(const std::string& san);
  // The coordinates of a legal move given as SAN.
  std::string Coordinates(const std::string& san);
  // The game file the engine should have written: one "%9s\n" record per half-move.
  std::string GameFile(const std::string& first_record = "") const;

  int wtm() const { return wtm_; }

 private:
  int Parse(const std::string& text);
  int wtm_ = 1;
  std::vector<std::string> records_;
};

// Waits for `pattern` (a regular expression) in the output after *from and returns its first
// group; *from moves past the match. Empty when it does not come within the time.
std::string AwaitMatch(EngineProcess& engine, const std::string& pattern, std::size_t* from,
                       int timeout_ms = 30000);

