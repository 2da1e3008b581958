/*
 * Holds the toolkit's single current position with its move tree and stacks as globals, and
 * manages their lifetime. Startup must run before moves are listed, as the tree is null until
 * then; shutdown returns the pointers to null, so a later startup allocates again. The rest is
 * memory helpers with a fatal exit, move comparison and the table that tells on-board steps from
 * off-board ones.
 */
#include "epd/kit.h"

#include <cstdio>
#include <cstdlib>

#include "epd/game.h"
#include "epd/moves.h"
#include "epd/tokens.h"

EPDPosition epd_position;
EPDMove* epd_move_tree = nullptr;
EPDGenerationEntry epd_generation;
EPDGenerationEntry* epd_generation_stack = nullptr;
EPDSavedState* epd_state_stack = nullptr;
int epd_ply = 0;

namespace {

struct BorderMap {
  EPDColorPiece cell[EPD_BORDER_CELLS];
};

constexpr BorderMap MakeBorderMap() {
  BorderMap map{};
  for (EPDColorPiece& cell : map.cell) cell = EPD_EXTRA;
  // Squares start 4 cells in: a1 falls on 4*16 + 4 = 68 and h8 on 11*16 + 11 = 187, leaving a
  // border wide enough for a knight's step.
  for (int square = 0; square < EPD_SQUARES; square++)
    map.cell[EPDBorderIndex(square)] = EPD_VACANT;
  return map;
}

constexpr BorderMap kBorderMap = MakeBorderMap();

}  // namespace

bool EPDOnBoard(int border_index) { return kBorderMap.cell[border_index] == EPD_VACANT; }

bool EPDSameMove(const EPDMove& a, const EPDMove& b) {
  return a.from == b.from && a.to == b.to && a.moving == b.moving && a.captured == b.captured &&
         a.special == b.special;
}

void* EPDMemoryGrab(std::size_t size) {
  // malloc(0) may return null, which would look like exhausted memory, so one byte is asked for.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) EPDFatalError("EPDMemoryGrab");
  return block;
}

void EPDMemoryRelease(void* block) { std::free(block); }

void EPDFatalError(const char* name) {
  std::fprintf(stderr, "EPD Fatal error: %s.\n", name);
  std::exit(1);
}

void EPDSwitchFaultReport(const char* name) {
  std::fprintf(stderr, "Switch fault detected.\n");
  EPDFatalError(name);
}

void EPDKitStartup() {
  EPDReleaseTokens();
  // A repeated startup keeps the blocks and only resets what follows.
  if (epd_move_tree == nullptr) {
    epd_move_tree = static_cast<EPDMove*>(EPDMemoryGrab(sizeof(EPDMove) * EPD_TREE_MOVES));
    epd_generation_stack = static_cast<EPDGenerationEntry*>(
        EPDMemoryGrab(sizeof(EPDGenerationEntry) * EPD_STACK_ENTRIES));
    epd_state_stack =
        static_cast<EPDSavedState*>(EPDMemoryGrab(sizeof(EPDSavedState) * EPD_STACK_ENTRIES));
  }
  epd_ply = 0;
  epd_generation = EPDGenerationEntry{0, epd_move_tree, nullptr};
  EPDSetInitialPosition();
  EPDListMoves();
}

// The loop relies on EPDGameRelease moving epd_first_game on; otherwise it would not end.
void EPDKitShutdown() {
  while (epd_first_game != nullptr) EPDGameRelease(epd_first_game);
  EPDReleaseTokens();
  EPDMemoryRelease(epd_move_tree);
  EPDMemoryRelease(epd_generation_stack);
  EPDMemoryRelease(epd_state_stack);
  epd_move_tree = nullptr;
  epd_generation_stack = nullptr;
  epd_state_stack = nullptr;
  epd_generation = EPDGenerationEntry{0, nullptr, nullptr};
  epd_ply = 0;
}
