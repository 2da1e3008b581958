/*
 * Feeds runs of search values to ResignOrDraw and checks what it prints and stores when the engine
 * gives up or offers a draw. The decision rests on global settings, clocks and counters, so the
 * fixture resets them before each test and a test then changes just what it studies. Counters and
 * draw_offered carry over from one Run to the next within a test, which lets a test stop one value
 * short of a limit and then cross it.
 */
#include "shell/resign.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/position.h"
#include "engine/timecontrol.h"
#include "shell/mainloop.h"
#include "shell/pgn.h"
#include "shell/protocol.h"
#include "tests/support.h"

namespace {

constexpr const char* MIDDLEGAME =
    "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1RK1 w - -";

// The engine plays White in a position with pawns (never drawish by material), in console
// mode, with the default thresholds.
class ResignOrDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = RootBlock();
    ASSERT_EQ(SetFen(tree_, MIDDLEGAME), 1);
    resign = 9;
    resign_count = 5;
    resign_counter = 0;
    draw_count = 5;
    draw_counter = 0;
    offer_draws = 1;
    draw_offered = 0;
    xboard = 0;
    audible_alarm = 0;
    game_wtm = root_wtm = brenik_is_white = 1;
    draw_score[0] = draw_score[1] = 0;
    moves_out_of_book = 10;
    tc_increment = 0;
    OpponentClock(6000);
    std::strcpy(pgn_result, "*");
  }
  // Writes to the side opposite root_wtm, so a test that changes root_wtm calls this again: with
  // White at the root the index is 0, with Black it is 1.
  void OpponentClock(int cs) { tc_time_remaining[root_wtm ^ 1] = cs; }
  // The decisions' output for a run of values.
  std::string Run(const std::vector<int>& values) {
    testing::internal::CaptureStdout();
    for (int value : values) ResignOrDraw(tree_, value);
    return testing::internal::GetCapturedStdout();
  }
  SearchBlock* tree_ = nullptr;
};

TEST_F(ResignOrDrawTest, ResignsAfterTheCountOfHopelessValues) {
  EXPECT_EQ(Run({-950, -950, -950, -950}), "");
  EXPECT_EQ(resign_counter, 4);
  EXPECT_EQ(Run({-950}), "0-1 {White resigns}\n");
  EXPECT_STREQ(pgn_result, "0-1");
}

TEST_F(ResignOrDrawTest, BlackResignsWithTheOtherResultAndXboardSaysResign) {
  game_wtm = root_wtm = brenik_is_white = 0;
  OpponentClock(6000);
  xboard = 1;
  resign_count = 1;
  EXPECT_EQ(Run({-1000}), "resign\n1-0 {Black resigns}\n");
  EXPECT_STREQ(pgn_result, "1-0");
}

TEST_F(ResignOrDrawTest, NoCountingWhileTheOpponentIsShortOfTime) {
  OpponentClock(2500);
  EXPECT_EQ(Run({-950, -950, -950, -950, -950, -950}), "");
  EXPECT_EQ(resign_counter, 0);
  tc_increment = 300;  // an increment gives the opponent time again
  EXPECT_EQ(Run({-950, -950, -950, -950, -950}), "0-1 {White resigns}\n");
}

TEST_F(ResignOrDrawTest, OnlyShortMatesAndLostValuesAreHopeless) {
  struct Case {
    int value;
    int counter_after;
  };
  // The limit is strict: resign = 9 makes -901 hopeless but not -900. At the far end -31999 still
  // counts and -32000 does not, and of the mate scores -32760 counts while -32500 is too distant.
  const Case cases[] = {{-32760, 1}, {-32500, 0}, {-901, 1}, {-900, 0}, {-31999, 1}, {-32000, 0}};
  for (const Case& c : cases) {
    resign_counter = 0;
    Run({c.value});
    EXPECT_EQ(resign_counter, c.counter_after) << c.value;
  }
}

TEST_F(ResignOrDrawTest, NeverResignsWhenTheThresholdIsZero) {
  resign = 0;
  EXPECT_EQ(Run(std::vector<int>(10, -32760)), "");
}

TEST_F(ResignOrDrawTest, OffersADrawAfterTheCountOfDrawishValuesThenCountsAgain) {
  EXPECT_EQ(Run({1, 1, 1, 1}), "");
  EXPECT_EQ(Run({1}), "\nI offer a draw.\n\n");
  EXPECT_EQ(draw_offered, 1);
  // The offer restarted the count. This value takes it to 1 and clears draw_offered, three more
  // make 4, and the next reaches draw_count = 5.
  EXPECT_EQ(Run({1}), "");
  EXPECT_EQ(draw_offered, 0);
  EXPECT_EQ(Run({1, 1, 1}), "");
  EXPECT_EQ(Run({1}), "\nI offer a draw.\n\n");
}

TEST_F(ResignOrDrawTest, NoDrawOffersSoonAfterTheBookOrWhenOffersAreOff) {
  moves_out_of_book = 3;
  EXPECT_EQ(Run({0, 0, 0, 0, 0, 0}), "");
  moves_out_of_book = 10;
  offer_draws = 0;
  EXPECT_EQ(Run({0, 0, 0, 0, 0}), "");
  EXPECT_EQ(draw_offered, 0);
}

TEST_F(ResignOrDrawTest, DrawishMaterialOffersAtOnceAtAnyClock) {
  ASSERT_EQ(SetFen(tree_, "8/8/4k3/8/8/2b5/4K3/1N6 w - -"), 1);
  OpponentClock(100);
  xboard = 1;
  EXPECT_EQ(Run({-20}), "offer draw\n");
  EXPECT_EQ(draw_offered, 1);
}

}  // namespace
