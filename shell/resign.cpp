#include "shell/resign.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/learn.h"
#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/repetition.h"
#include "engine/timecontrol.h"
#include "shell/learning.h"
#include "shell/mainloop.h"
#include "shell/pgn.h"
#include "shell/protocol.h"
#include "shell/speech.h"

int resign = 9;
int resign_count = 5;
int resign_counter = 0;
int draw_count = 5;
int draw_counter = 0;
int offer_draws = 1;
int draw_offered = 0;

namespace {

// Tunables of the decisions.
constexpr int OPPONENT_TIME_INCREMENT = 200;  // cs of increment that count as having time
constexpr int OPPONENT_TIME_LEFT = 3000;      // cs on the opponent's clock that count as time
constexpr int HOPELESS_MATE = -32754;         // mated within 14 plies
constexpr int HOPELESS_LOW = -31999;          // below this only long mates, which may not come
constexpr int DRAW_BOOK_DISTANCE = 4;         // moves out of book before offering draws
constexpr int DRAW_SCORE_MARGIN = 2;          // centipawns around the draw score
constexpr int RESIGN_LEARN_VALUE = -300;
constexpr const char* SPEECH_ERROR = "ResignOrDraw() system() error: ";

enum Decision { NONE, RESIGN, OFFER_DRAW };

bool Hopeless(int value) {
  return value <= HOPELESS_MATE || (value >= HOPELESS_LOW && value < -100 * resign);
}

// Both counters move only while the opponent has time to play on.
Decision CountVerdicts(int value, Decision decision) {
  if (resign) {
    if (!Hopeless(value))
      resign_counter = 0;
    else if (++resign_counter >= resign_count)
      decision = RESIGN;
  }
  const int distance = std::abs(std::abs(value) - std::abs(draw_score[game_wtm]));
  if (moves_out_of_book < DRAW_BOOK_DISTANCE || distance > DRAW_SCORE_MARGIN) {
    draw_counter = 0;
  } else if (++draw_counter >= draw_count) {
    decision = OFFER_DRAW;
    draw_counter = 0;
  }
  return decision;
}

void Resign() {
  learn_value = RESIGN_LEARN_VALUE;
  if (learning_hooks.game_result) learning_hooks.game_result(learn_value);
  // The bell would spoil the protocol's lines.
  if (xboard)
    Print(DISPLAY_ALWAYS, "resign\n");
  else
    Alarm();
  if (speech) Speak("Resign", SPEECH_ERROR);
  if (brenik_is_white) {
    Print(DISPLAY_ALWAYS, "0-1 {White resigns}\n");
    std::strcpy(pgn_result, "0-1");
  } else {
    Print(DISPLAY_ALWAYS, "1-0 {Black resigns}\n");
    std::strcpy(pgn_result, "1-0");
  }
  draw_offered = 0;
}

void OfferDraw() {
  draw_offered = 1;
  if (xboard) {
    Print(DISPLAY_ALWAYS, "offer draw\n");
    return;
  }
  Print(DISPLAY_MOVEINFO, "\nI offer a draw.\n\n");
  Alarm();
  if (speech) Speak("Drawoffer", SPEECH_ERROR);
}

}  // namespace

void ResignOrDraw(SearchBlock* tree, int value) {
  Decision decision = Drawn(tree, value) == 1 ? OFFER_DRAW : NONE;
  if (tc_increment > OPPONENT_TIME_INCREMENT ||
      tc_time_remaining[root_wtm ^ 1] >= OPPONENT_TIME_LEFT)
    decision = CountVerdicts(value, decision);
  if (decision == RESIGN)
    Resign();
  else if (decision == OFFER_DRAW && offer_draws)
    OfferDraw();
  else
    draw_offered = 0;
}
