// PGN text of toolkit games: move numbers from the game's own start, the empty game, and the
// Result tag and the marker after the moves agreeing.
#include <gtest/gtest.h>

#include <string>

#include "epd/game.h"
#include "epd/gluepgn.h"
#include "epd/gluereferee.h"
#include "epd/kit.h"
#include "epd/moves.h"
#include "epd/parse.h"
#include "epd/record.h"
#include "epd/san.h"

namespace {

// Builds games move by move and compares the PGN text made from them, character for character. The
// toolkit keeps one current board outside the game object, so Start sets that board, and Play
// decodes each move on it, adds the move to the game and advances the board. Start therefore has
// to come before Play. Tests of tags alone use the empty game from SetUp.
class EpdPgn : public testing::Test {
 protected:
  void SetUp() override {
    EPDKitStartup();
    game = EPDGameCreate();
  }
  void TearDown() override {
    EPDGameRelease(game);
    EPDKitShutdown();
  }
  void Start(const char* record_text) {
    EPDRecord* record = EPDParseRecord(record_text);
    ASSERT_NE(record, nullptr);
    EPDDropPlyStacks();
    EPDLoadPosition(record);
    EPDRecordRelease(record);
  }
  void Play(std::initializer_list<const char*> moves) {
    for (const char* text : moves) {
      EPDListMoves();
      const EPDMove* move = EPDSANDecodeFlex(text);
      ASSERT_NE(move, nullptr) << text;
      // The move is recorded while the board still stands before it; executing it first would
      // leave the next position current when the game takes the move.
      EPDGameAddMove(game, move);
      EPDExecuteUpdate(move);
      EPDDropPlyStacks();
    }
  }

  EPDGame* game = nullptr;
};

TEST_F(EpdPgn, MoveNumbersFollowTheGamesStart) {
  Start("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 fmvn 12;");
  // Black moves first at number 12, so Nf6 gets "12. ..." and the number rises after it: Nc3 is
  // 13, Qh5 is 14.
  Play({"Nf6", "Nc3", "e5", "Qh5"});
  EXPECT_EQ(EPDPGNMovetext(game, EPD_RESULT_NONE), "12. ... Nf6 13. Nc3 e5 14. Qh5 *\n");
}

TEST_F(EpdPgn, AnEmptyGameIsItsMarker) {
  EXPECT_EQ(EPDPGNGameText(game),
            "[Event \"\"]\n[Site \"\"]\n[Date \"\"]\n[Round \"\"]\n[White \"\"]\n[Black \"\"]\n"
            "[Result \"*\"]\n\n*\n\n");
}

TEST_F(EpdPgn, TheResultTagAndTheMarkerAgree) {
  Start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  Play({"f3", "e5", "g4", "Qh4#"});
  EPDTagSet(game, 6, "0-1");
  EXPECT_EQ(EPDPGNGameText(game).substr(EPDPGNGameText(game).find("[Result")),
            "[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n\n");
  // This text is no PGN result, so the game text takes both tag and marker from the game's own
  // result, while the roster text still shows the stored tag.
  EPDTagSet(game, 6, "lost on time");
  EPDGameSetResult(game, EPD_RESULT_BLACK);
  EXPECT_EQ(EPDPGNGameText(game).substr(EPDPGNGameText(game).find("[Result")),
            "[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n\n");
  EXPECT_EQ(EPDTagRosterText(game).substr(EPDTagRosterText(game).find("[Result")),
            "[Result \"lost on time\"]\n");
}

TEST_F(EpdPgn, TagsByIndexAndTagPairsOfARecord) {
  const char* names[] = {"Event", "Site", "Date", "Round", "White", "Black", "Result"};
  for (int i = 0; i < EPD_TAG_COUNT; i++) {
    EXPECT_STREQ(EPDTagName(i), names[i]);
    EXPECT_EQ(EPDTagIndex(names[i]), i);
    EXPECT_STREQ(EPDTagGet(game, i), "");
  }
  EXPECT_EQ(EPDTagIndex("event"), -1);
  // The ptp operands are read as name and value pairs; Round comes last with no partner.
  EPDRecord* record = EPDParseRecord(
      "8/8/8/8/8/8/8/K6k w - - ptp White \"A B\" ECO B01 Event Test Round;");
  ASSERT_NE(record, nullptr);
  EPDCopyTagPairs(game, record);
  EPDRecordRelease(record);
  EXPECT_STREQ(EPDTagGet(game, 4), "A B");
  EXPECT_STREQ(EPDTagGet(game, 0), "Test");
  EXPECT_STREQ(EPDTagGet(game, 3), "");  // a name without its value is left out
  EPDCopyTagPairs(game, nullptr);
  EXPECT_STREQ(EPDTagGet(game, 0), "Test");
}

}  // namespace
