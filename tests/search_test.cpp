/*
 * Checks whole searches through the harness: mates, stalemate, repetition, the fifty-move rule and
 * the effect of a warm hash. Mate scores are tested against an independent brute-force solver, and
 * the returned line is replayed on the board to see that it really ends in mate. The helpers make
 * and unmake moves on the same block the search uses, so each make needs its unmake, in reverse
 * order, before the next search starts.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/attacks.h"
#include "engine/makemove.h"
#include "engine/position.h"
#include "engine/searchpath.h"
#include "engine/validate.h"
#include "tests/search_harness.h"
#include "tests/support.h"

namespace {

bool InCheck(SearchBlock* tree, int side) {
  return Attacks(tree, 1 - side, tree->position.king_square[side]);
}

// Brute force: can wtm mate within n moves from ply on?
bool MateWithin(SearchBlock* tree, int ply, int wtm, int n) {
  for (int move : LegalMoves(tree, ply, wtm)) {
    MakeMove(tree, ply, wtm, move);
    bool mates = true;
    const std::vector<int> replies = LegalMoves(tree, ply + 1, 1 - wtm);
    if (replies.empty()) {
      mates = InCheck(tree, 1 - wtm);
    } else if (n == 1) {
      mates = false;
    } else {
      for (int reply : replies) {
        MakeMove(tree, ply + 1, 1 - wtm, reply);
        mates = MateWithin(tree, ply + 2, wtm, n - 1);
        UnmakeMove(tree, ply + 1, 1 - wtm, reply);
        if (!mates) break;
      }
    }
    // Taken back before the result is used, so the position is restored on the early return as
    // well.
    UnmakeMove(tree, ply, wtm, move);
    if (mates) return true;
  }
  return false;
}

// Plays the first plies of the line and returns Mated's verdict at its end.
int PlayLine(SearchBlock* tree, int wtm, const SearchPath& line, int plies) {
  int side = wtm;
  for (int ply = 1; ply <= plies; ply++, side = 1 - side) {
    if (!VerifyMove(tree, ply, side, line.moves[ply])) return -1;
    MakeMove(tree, ply, side, line.moves[ply]);
  }
  // After the loop side is the one to move at the end of the line. For three plies from White,
  // that is Black at ply 4; the loop below flips side before each unmake and so meets White,
  // Black, White again.
  const int verdict = Mated(tree, plies + 1, side);
  for (int ply = plies; ply >= 1; ply--) {
    side = 1 - side;
    UnmakeMove(tree, ply, side, line.moves[ply]);
  }
  return verdict;
}

struct MateCase {
  const char* fen;
  int moves;  // mate in this many moves of the side to move
};

const MateCase kMates[] = {
    {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 1},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1},
    {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2},
    {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2},
    {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3},
    {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3},
};

}  // namespace

TEST(Search, FindsShortestMatesAndScoresThemByPly) {
  for (const MateCase& c : kMates) {
    SCOPED_TRACE(c.fen);
    SearchBlock* tree = HarnessSetUp(c.fen);
    const int wtm = game_wtm;
    ASSERT_TRUE(MateWithin(tree, 1, wtm, c.moves));
    // Failing to mate in one move fewer proves the listed number is the shortest. The guard keeps
    // n from becoming 0.
    if (c.moves > 1) {
      ASSERT_FALSE(MateWithin(tree, 1, wtm, c.moves - 1));
    }
    HarnessOptions options;
    options.depth = 2 * c.moves + 2;
    const HarnessResult r = HarnessSearch(wtm, options);
    const int plies = 2 * c.moves - 1;
    // The score counts plies to the mated node, with the root at ply 1: mate in 2 takes 3 plies,
    // is searched to depth 6 and scores MATE - 4.
    EXPECT_EQ(r.value, MATE - (plies + 1)) << r.text;
    ASSERT_GE(r.line.pathl, plies + 1) << r.text;
    EXPECT_EQ(PlayLine(tree, wtm, r.line, plies), 1) << r.text;
  }
}

TEST(Search, DoesNotStalemateALoneKing) {
  // Every white king move stalemates; a queen move keeps the win.
  SearchBlock* tree = HarnessSetUp("7k/8/6Q1/8/8/8/8/K7 w - - 0 1");
  HarnessOptions options;
  options.depth = 5;
  const HarnessResult r = HarnessSearch(white, options);
  EXPECT_EQ(Piece(r.move), queen) << r.text;
  EXPECT_GT(r.value, 500) << r.text;
  MakeMove(tree, 1, white, r.move);
  EXPECT_EQ(Mated(tree, 2, black), 0) << r.text;
  UnmakeMove(tree, 1, white, r.move);
}

TEST(Search, TakesARepetitionWhenBehindAndTagsTheLine) {
  // White, a queen down, can go back to a position of the game.
  SearchBlock* tree = HarnessSetUp("3qk3/8/8/8/8/8/8/4K3 w - - 0 1");
  // These four moves bring back the starting position with White to move. Playing e1e2 once more
  // then repeats the position after the first move, and that single recurrence is enough for a
  // draw score. game_wtm is switched by hand after each move.
  for (const char* text : {"e1e2", "d8d7", "e2e1", "d7d8"}) {
    const int wtm = game_wtm;
    MakeMoveRoot(tree, wtm, FindMove(tree, 0, wtm, text));
    game_wtm = 1 - wtm;
  }
  HarnessOptions options;
  options.depth = 4;
  const HarnessResult r = HarnessSearch(white, options);
  EXPECT_EQ(MoveText(r.move), "e1e2") << r.text;
  EXPECT_EQ(r.value, 0) << r.text;
  EXPECT_EQ(r.line.end_reason, END_REPETITION) << r.text;
  // The line stops at the repetition, so it holds one move.
  EXPECT_EQ(r.line.pathl, 2) << r.text;
}

TEST(Search, FiftyMoveRuleDrawsUnlessTheLastMoveMates) {
  HarnessOptions options;
  options.depth = 3;
  // A queen down, the next reversible move ends the game drawn.
  SearchBlock* tree = HarnessSetUp("3qk3/8/8/8/8/8/8/4K3 w - - 0 1");
  // Set after HarnessSetUp, on ply 0, from where HarnessSearch copies it to the root ply. Any king
  // move then brings the count to 100.
  tree->ply_status[0].reversible_plies = 99;
  HarnessResult r = HarnessSearch(white, options);
  EXPECT_EQ(r.value, 0) << r.text;
  EXPECT_EQ(r.line.end_reason, END_FIFTY) << r.text;
  // Checkmate on the hundredth reversible ply still counts.
  tree = HarnessSetUp("k7/8/1K6/8/8/8/8/2Q5 w - - 0 1");
  tree->ply_status[0].reversible_plies = 99;
  r = HarnessSearch(white, options);
  EXPECT_EQ(MoveText(r.move), "c1c8") << r.text;
  EXPECT_EQ(r.value, MATE - 2) << r.text;
}

TEST(Search, WarmHashGivesTheSameBestMove) {
  // A knight fork wins the exchange; nothing else wins as much.
  const char* fen = "r3kb1r/ppp2ppp/2n5/3N4/8/8/PPP2PPP/R3KB1R w KQkq - 0 1";
  HarnessOptions options;
  options.depth = 6;
  const HarnessResult cold = SearchFen(fen, options);
  // The cold search must come first, as it fills the tables this one keeps. Node counts start from
  // zero in each search, so the two can be compared directly.
  options.warm_hash = true;
  const HarnessResult warm = SearchFen(fen, options);
  EXPECT_EQ(warm.move, cold.move) << cold.text << " / " << warm.text;
  EXPECT_EQ(MoveText(cold.move), "d5c7") << cold.text;
  EXPECT_EQ(warm.value, cold.value);
  EXPECT_LT(warm.nodes, cold.nodes);
}
