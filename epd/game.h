// Games: the Seven Tag Roster values, a result and the played moves, kept in one global list.
#pragma once

#include <cstdint>

#include "epd/kit.h"
#include "epd/record.h"

constexpr int EPD_TAG_COUNT = 7;  // Event, Site, Date, Round, White, Black, Result

// Result codes: "1-0", "0-1", "1/2-1/2", "*".
enum : int { EPD_RESULT_WHITE = 0, EPD_RESULT_BLACK = 1, EPD_RESULT_DRAW = 2, EPD_RESULT_NONE = 3 };

struct EPDPlayedMove {
  EPDMove move;
  EPDSavedState state;  // the kit position's state when the played move was made
  std::uint8_t board[EPD_PACKED_BOARD];
  EPDPlayedMove* prev;
  EPDPlayedMove* next;
};

struct EPDGame {
  char* tags[EPD_TAG_COUNT];
  std::int16_t result;
  EPDPlayedMove* first;
  EPDPlayedMove* last;
  EPDGame* prev;
  EPDGame* next;
};

extern EPDGame* epd_first_game;
extern EPDGame* epd_last_game;

// A new game (empty tags, result "*") at the end of the global list.
EPDGame* EPDGameCreate();
void EPDGameRelease(EPDGame* game);
// From a copy of the move, the current kit state and the packed current board.
EPDPlayedMove* EPDPlayedMoveCreate(const EPDMove* move);
EPDPlayedMove* EPDGameAddMove(EPDGame* game, const EPDMove* move);
int EPDGameGetResult(const EPDGame* game);
void EPDGameSetResult(EPDGame* game, int code);
