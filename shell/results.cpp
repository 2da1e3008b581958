/*
 * Handles commands about how the game ends. OptionResult and a bare OptionResign pass the outcome
 * through RecordResult, which sets the PGN tag and the learn value and calls the learning hook;
 * OptionDraw settles or configures draw offers. With arguments, resign and draw change the
 * settings that ResignOrDraw uses after a search.
 */
#include "shell/results.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "book/learn.h"
#include "engine/print.h"
#include "shell/input.h"
#include "shell/learning.h"
#include "shell/mainloop.h"
#include "shell/numbers.h"
#include "shell/option.h"
#include "shell/pgn.h"
#include "shell/protocol.h"
#include "shell/resign.h"

namespace {

constexpr int WIN_LEARN_VALUE = 300;
constexpr int LOSS_LEARN_VALUE = -300;
constexpr int DRAW_LEARN_VALUE = 1;
// The resignation test multiplies the threshold by 100, and this limit keeps the product inside an
// int.
constexpr int MAX_RESIGN = INT_MAX / 100;  // pawns

// The game's result and its learn value, written into the book.
void RecordResult(const char* result, int value) {
  SetTagValue(pgn_result, result);
  learn_value = value;
  // The hook is an optional function pointer, so the value is stored even when no learning code is
  // attached.
  if (learning_hooks.game_result) learning_hooks.game_result(learn_value);
}

// A yes/no setting that draw turns on or off with a keyword of its own.
struct DrawSwitch {
  const char* keyword;
  int* setting;
  int value;
  const char* message;
};

// Each row is a complete command: OptionDraw writes `value` through `setting` and prints the
// message, so a new keyword needs only a new row.
const DrawSwitch kDrawSwitches[] = {
    {"accept", &accept_draws, 1, "accept draw offers\n"},
    {"decline", &accept_draws, 0, "decline draw offers\n"},
    {"offer", &offer_draws, 1, "offer draws\n"},
    {"nooffer", &offer_draws, 0, "do not offer draws\n"},
};

}  // namespace

int OptionResult(SearchBlock*) {
  nargs = ReadParse(buffer, args, PATH_DELIMITERS);  // "1/2-1/2" is one token
  if (nargs < 2) return OPTION_DONE;
  // Holds the learn value of a White win from the engine's side. As Black it is -300, so "0-1"
  // records -(-300) = 300, a win.
  const int won = brenik_is_white ? WIN_LEARN_VALUE : LOSS_LEARN_VALUE;
  if (!std::strcmp(args[1], "1-0"))
    RecordResult("1-0", won);
  else if (!std::strcmp(args[1], "0-1"))
    RecordResult("0-1", -won);
  else if (!std::strcmp(args[1], "1/2-1/2"))
    RecordResult("1/2-1/2", DRAW_LEARN_VALUE);
  return OPTION_DONE;
}

int OptionResign(SearchBlock*) {
  if (nargs < 2) {
    // A bare "resign" comes from the opponent, so the engine is the winner whichever colour it
    // plays.
    const char* result = brenik_is_white ? "1-0" : "0-1";
    Print(DISPLAY_ALWAYS, "result %s\n", result);
    RecordResult(result, WIN_LEARN_VALUE);
    return OPTION_DONE;
  }
  // The threshold is compared in centipawns.
  int pawns = 0;
  // The number goes into a local first, so a refused one leaves `resign` and `resign_count`
  // unchanged.
  if (!ReadInteger(args[1], -MAX_RESIGN, MAX_RESIGN, "the resignation threshold", &pawns))
    return OPTION_DONE;
  resign = pawns;
  if (nargs == 3) resign_count = IntegerValue(args[2]);
  if (resign)
    Print(DISPLAY_INFO, "resign after %d consecutive moves with score < %d.\n", resign_count, -resign);
  else
    Print(DISPLAY_INFO, "disabled resignations.\n");
  return OPTION_DONE;
}

int OptionDraw(SearchBlock*) {
  if (nargs < 2) {
    // The offer stays pending for the engine to answer unless its own offer already stands, in
    // which case both flags are cleared below.
    draw_offer_pending = 1;
    if (draw_offered) {
      // Both sides have offered: the draw is agreed and there is no offer left to answer.
      Print(DISPLAY_ALWAYS, "1/2-1/2 {Draw agreed}\n");
      SetTagValue(pgn_result, "1/2-1/2");
      draw_offer_pending = 0;
      draw_offered = 0;
    }
    return OPTION_DONE;
  }
  for (const DrawSwitch& option : kDrawSwitches) {
    if (std::strcmp(args[1], option.keyword)) continue;
    *option.setting = option.value;
    Print(DISPLAY_INFO, "%s", option.message);
    return OPTION_DONE;
  }
  if (!std::strcmp(args[1], "dynamic")) {
    if (nargs > 2) dynamic_draw_score = IntegerValue(args[2]);
    Print(DISPLAY_INFO, "dynamic draw scores %s\n", dynamic_draw_score ? "enabled" : "disabled");
    return OPTION_DONE;
  }
  Print(DISPLAY_INFO, "usage: draw accept|decline|offer|nooffer\n");
  return OPTION_DONE;
}
