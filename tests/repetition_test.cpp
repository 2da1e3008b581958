#include <gtest/gtest.h>

#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/position.h"
#include "engine/repetition.h"
#include "tests/search_harness.h"
#include "tests/support.h"

namespace {

// Plays the coordinate moves as game moves on block[0].
SearchBlock* Play(const char* fen, std::initializer_list<const char*> moves) {
  SearchBlock* tree = HarnessSetUp(fen);
  for (const char* text : moves) {
    const int wtm = game_wtm;
    const int move = FindMove(tree, 0, wtm, text);
    EXPECT_NE(move, 0) << text;
    MakeMoveRoot(tree, wtm, move);
    game_wtm = 1 - wtm;
  }
  return tree;
}

constexpr const char* kKings = "4k3/8/8/8/8/8/8/4K2R w - - 0 1";
const std::initializer_list<const char*> kShuffle = {"h1h2", "e8d8", "h2h1", "d8e8"};

}  // namespace

TEST(Repeat, FindsEarlierPositionsOfTheSameSideInsideTheReversibleStretch) {
  SearchBlock* tree = Play(kKings, kShuffle);
  // As the search sees it: the root at ply 1 is the last game key.
  rep_index--;
  tree->ply_status[1] = tree->ply_status[0];
  EXPECT_EQ(Repeat(tree, 1), REPEATED);
  EXPECT_EQ(tree->repetition_keys[rep_index + 1], tree->position.hash_key);
  tree->ply_status[1].reversible_plies = 3;  // too few plies for a repetition
  EXPECT_EQ(Repeat(tree, 1), NOT_REPEATED);
  tree->ply_status[1].reversible_plies = 100;
  EXPECT_EQ(Repeat(tree, 1), FIFTY_MOVES);
  rep_index++;
}

TEST(Repeat, NeverLooksBeforeTheFirstKeyKept) {
  // A position set up with a long reversible count but no game keys behind it.
  SearchBlock* tree = HarnessSetUp(kKings);
  rep_index = 0;
  tree->ply_status[4].reversible_plies = 98;
  tree->repetition_keys[0] = ~tree->position.hash_key;
  EXPECT_EQ(Repeat(tree, 4), NOT_REPEATED);
  tree->repetition_keys[0] = tree->position.hash_key;
  EXPECT_EQ(Repeat(tree, 4), REPEATED);
}

TEST(Repeat3x, CountsThreeOrMoreOccurrences) {
  EXPECT_EQ(Repeat3x(Play(kKings, kShuffle)), 0);  // twice
  const std::initializer_list<const char*> twice = {"h1h2", "e8d8", "h2h1", "d8e8",
                                                     "h1h2", "e8d8", "h2h1", "d8e8"};
  EXPECT_EQ(Repeat3x(Play(kKings, twice)), 1);  // three times
  SearchBlock* tree = Play(kKings, twice);
  for (const char* text : kShuffle) {
    const int wtm = game_wtm;
    MakeMoveRoot(tree, wtm, FindMove(tree, 0, wtm, text));
    game_wtm = 1 - wtm;
  }
  EXPECT_EQ(Repeat3x(tree), 1);  // four times is a draw too
  tree->ply_status[0].reversible_plies = 100;
  EXPECT_EQ(Repeat3x(tree), 2);
}

TEST(Drawn, ByMaterial) {
  struct Case {
    const char* fen;
    int value;
    int drawn;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/2N1K3 w - - 0 1", 0, 2},      // a lone knight
      {"4k3/8/8/2b5/8/8/8/2N1K3 w - - 0 1", 50, 1},   // minor against minor
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 500, 0},     // a rook wins
      {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", 600, 1},   // two knights
      {"4k3/8/8/8/8/8/8/1BN1K3 w - - 0 1", 600, 0},   // bishop and knight win
      {"4k3/8/8/8/8/8/P7/2N1K3 w - - 0 1", 0, 0},     // a pawn is left
      {"4k3/8/8/8/8/8/8/2N1K3 w - - 0 1", 30000, 0},  // a mate score is no draw
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    EXPECT_EQ(Drawn(HarnessSetUp(c.fen), c.value), c.drawn);
  }
  // Equal material and the draw score.
  draw_score[0] = draw_score[1] = 0;
  EXPECT_EQ(Drawn(HarnessSetUp("1nn1k3/8/8/8/8/8/8/1NN1K3 w - - 0 1"), 0), 1);
  EXPECT_EQ(Drawn(HarnessSetUp("1nn1k3/8/8/8/8/8/8/1NN1K3 w - - 0 1"), 5), 0);
}
