#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/makemove.h"
#include "engine/position.h"
#include "shell/mainloop.h"
#include "tests/support.h"

namespace {

// The engine (White) has played the first move of its line 1. e4 e5 2. Nf3 Nc6; the line's
// second move is the reply to ponder on.
class PonderLine : public testing::Test {
 protected:
  void SetUp() override {
    tree_ = RootBlock();
    ASSERT_EQ(SetFen(tree_, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"), 1);
    const int e4 = FindMove(tree_, 0, 1, "e2e4");
    MakeMoveRoot(tree_, 1, e4);
    moves_ = {e4, FindMove(tree_, 0, 0, "e7e5"), 0, 0};
  }
  // The line of the first `count` moves, searched to `depth`.
  SearchPath Line(int count, int depth) {
    SearchPath line{};
    for (int i = 0; i < count; i++) line.moves[i + 1] = moves_[i];
    line.pathl = count + 1;
    line.depth = depth;
    return line;
  }
  SearchBlock* tree_ = nullptr;
  std::vector<int> moves_;
};

TEST_F(PonderLine, TheReplyIsPonderedAndTheRestResumed) {
  moves_[2] = 0x11111;  // later moves are taken over as they stand
  moves_[3] = 0x22222;
  SearchPath line = Line(4, 10);
  EXPECT_EQ(PonderMoveFromLine(tree_, &line, 0), moves_[1]);
  EXPECT_EQ(line.pathl, 3);
  EXPECT_EQ(line.moves[1], 0x11111);
  EXPECT_EQ(line.moves[2], 0x22222);
  EXPECT_EQ(line.depth, 3) << "no deeper than the moves left";
}

TEST_F(PonderLine, DepthAndLengthAfterTheShift) {
  struct Case {
    int moves, depth, pathl_after, depth_after;
  };
  const Case cases[] = {{2, 5, 1, 1}, {3, 1, 2, 0}, {3, 4, 2, 2}};
  for (const Case& c : cases) {
    SearchPath line = Line(c.moves, c.depth);
    EXPECT_EQ(PonderMoveFromLine(tree_, &line, 0), moves_[1]) << c.moves << " " << c.depth;
    EXPECT_EQ(line.pathl, c.pathl_after) << c.moves << " " << c.depth;
    EXPECT_EQ(line.depth, c.depth_after) << c.moves << " " << c.depth;
  }
}

TEST_F(PonderLine, NoReplyOrAnIllegalOneEmptiesTheLine) {
  SearchPath one = Line(1, 6);
  EXPECT_EQ(PonderMoveFromLine(tree_, &one, 0), 0);
  EXPECT_EQ(one.pathl, 0);
  EXPECT_EQ(one.depth, 0);
  moves_[1] = FindMove(tree_, 0, 1, "d2d4");  // White's move: not Black's reply
  SearchPath wrong = Line(3, 6);
  EXPECT_EQ(PonderMoveFromLine(tree_, &wrong, 0), 0);
  EXPECT_EQ(wrong.pathl, 0);
  EXPECT_EQ(wrong.depth, 0);
}

}  // namespace
