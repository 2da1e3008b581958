/*
 * Puts draw offers to AnswerDrawOffer with chosen search values and checks the reply, the recorded
 * result and that the offer is used up. The answer depends on globals that SetUp resets, so each
 * test changes only what it is about.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/gamestate.h"
#include "engine/position.h"
#include "engine/timecontrol.h"
#include "shell/mainloop.h"
#include "shell/pgn.h"
#include "shell/protocol.h"

namespace {

// The opponent offered a draw; the engine (White, to move) answers with its search value.
class DrawOffer : public testing::Test {
 protected:
  void SetUp() override {
    game_wtm = 1;
    xboard = 0;
    audible_alarm = 0;
    accept_draws = 1;
    abs_draw_score = 0;
    tc_increment = 0;
    // Index 0 is Black's clock, the opponent's here.
    tc_time_remaining[0] = 6000;
    std::strcpy(pgn_result, "*");
  }
  std::string Answer(int value) {
    draw_offer_pending = 1;
    testing::internal::CaptureStdout();
    AnswerDrawOffer(value);
    // The offer is cleared whether it was accepted or declined.
    EXPECT_EQ(draw_offer_pending, 0);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(DrawOffer, AcceptedOnlyBelowTheThresholdAndWithTimeOnTheOpponentsClock) {
  struct Case {
    int move, value, accept, increment, opponent_clock;
    bool accepted;
  };
  // At move 30 a value of -250 is too good to accept a draw, -300 is not; at move 45 -5 is enough,
  // at 39 it is not yet. A clock of 999 declines unless there is an increment.
  const Case cases[] = {
      {30, -250, 1, 0, 6000, false}, {30, -300, 1, 0, 6000, true},
      {45, -5, 1, 0, 6000, true},    {45, 1, 1, 0, 6000, false},
      {45, -5, 1, 0, 999, false},    {45, -5, 1, 100, 999, true},
      {45, -5, 0, 0, 6000, false},   {39, -5, 1, 0, 6000, false},
  };
  for (const Case& c : cases) {
    move_number = c.move;
    accept_draws = c.accept;
    tc_increment = c.increment;
    tc_time_remaining[0] = c.opponent_clock;
    std::strcpy(pgn_result, "*");
    EXPECT_EQ(Answer(c.value),
              c.accepted ? "Draw accepted.\n1/2-1/2 {Draw agreed}\n" : "Draw declined.\n")
        << "move " << c.move << " value " << c.value;
    EXPECT_STREQ(pgn_result, c.accepted ? "1/2-1/2" : "*");
  }
}

TEST_F(DrawOffer, XboardOffersBackOrSaysNothing) {
  xboard = 1;
  move_number = 50;
  EXPECT_EQ(Answer(-5), "offer draw\n1/2-1/2 {Draw agreed}\n");
  EXPECT_EQ(Answer(50), "");
}

TEST_F(DrawOffer, NoOfferNoAnswer) {
  testing::internal::CaptureStdout();
  // Even a lost position prints nothing without a pending offer.
  AnswerDrawOffer(-1000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
