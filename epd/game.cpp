/*
 * Creates, fills and releases toolkit games, which stay in one global list from creation until
 * release. Each game owns its tag strings and its chain of played moves, so releasing the game
 * releases them too.
 */
#include "epd/game.h"

#include "epd/moves.h"
#include "epd/text.h"

EPDGame* epd_first_game = nullptr;
EPDGame* epd_last_game = nullptr;

EPDGame* EPDGameCreate() {
  EPDGame* game = static_cast<EPDGame*>(EPDMemoryGrab(sizeof(EPDGame)));
  // Each tag gets its own copy, because EPDTagSet and EPDGameRelease release the old string
  // without asking where it came from.
  for (char*& tag : game->tags) tag = EPDStringCopy("");
  game->result = EPD_RESULT_NONE;
  game->first = game->last = nullptr;
  EPDLinkLast(epd_first_game, epd_last_game, game);
  return game;
}

void EPDGameRelease(EPDGame* game) {
  if (game == nullptr) return;
  EPDUnlink(epd_first_game, epd_last_game, game);
  for (char* tag : game->tags) EPDMemoryRelease(tag);
  while (game->first != nullptr) {
    EPDPlayedMove* next = game->first->next;
    EPDMemoryRelease(game->first);
    game->first = next;
  }
  EPDMemoryRelease(game);
}

// Must run before the move is executed: the state and board saved here are those the move is
// played from, and EPDPGNMovetext takes the first side and move number from them.
EPDPlayedMove* EPDPlayedMoveCreate(const EPDMove* move) {
  EPDPlayedMove* played = static_cast<EPDPlayedMove*>(EPDMemoryGrab(sizeof(EPDPlayedMove)));
  played->move = *move;
  played->state = EPDCurrentState();
  EPDPackBoard(epd_position.board, played->board);
  played->prev = played->next = nullptr;
  return played;
}

EPDPlayedMove* EPDGameAddMove(EPDGame* game, const EPDMove* move) {
  EPDPlayedMove* played = EPDPlayedMoveCreate(move);
  EPDLinkLast(game->first, game->last, played);
  return played;
}

int EPDGameGetResult(const EPDGame* game) { return game->result; }

void EPDGameSetResult(EPDGame* game, int code) { game->result = static_cast<std::int16_t>(code); }
