// Result learning: the value of a game from its first searches out of book, and its blend into
// the learn scores of the book line; clearing learned values.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "book/books.h"
#include "book/learn.h"
#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "shell/init.h"
#include "shell/protocol.h"
#include "tests/book_validator.h"
#include "tests/command_runner.h"
#include "tests/support.h"
#include "tests/temporary_folder.h"

namespace {

// The learning state lives in globals, so the fixture puts them back to known values around each
// test. A test usually calls MakeLine to write a small book and point the line arrays at its
// records, sets learn_value, runs LearnBook, then reads the file back with Learned and compares it
// with the snapshot in before_.
class Learning : public testing::Test {
 protected:
  void SetUp() override {
    RootBlock();
    NewGame();
    learn = 1;
    learning = 100;
    learn_value = 0;
    // Equal ratings correspond to the rows with difference 0 in the function test, so a value of
    // 100 at depth 14 comes out as 10.
    brenik_rating = opponent_rating = 2500;
    moves_out_of_book = 0;
    book_move = 0;
    learn_positions_count = 0;
    std::fill(learn_seekto, learn_seekto + LEARN_POSITIONS, 0L);
    std::fill(learn_nmoves, learn_nmoves + LEARN_POSITIONS, 0);
  }
  void TearDown() override {
    // A test that opened no book leaves the pointer null and nothing is closed. Setting it to null
    // afterwards keeps the next TearDown from closing the same stream twice.
    if (book_file) std::fclose(book_file);
    book_file = nullptr;
    learn = 1;
    learning = 100;
    learn_value = 0;
  }
  // A book of three positions in three clusters, the first record holding `first_learn`; the
  // game's line records one move in each, with `choices` book moves per position.
  void MakeLine(float first_learn, std::vector<int> choices) {
    // The fourth record, with key kKeys[2] + 1 and learn score 0.5, is not on the line. Updating
    // the line must leave it alone, while "learn clear" must zero it.
    WriteBookFile(path(), {{kKeys[0], 0x80000005, first_learn}, {kKeys[1], 0x80000003, 0.0f},
                           {kKeys[2], 0x80000002, 0.0f}, {kKeys[2] + 1, 0x80000001, 0.5f}});
    // Mode "rb+" allows reading and writing in place without truncating the book just written.
    book_file = std::fopen(path().c_str(), "rb+");
    const CheckedBook book = CheckBook(path());
    for (int i = 0; i < 3; i++) {
      // The stored seek position lies four bytes before the record that CheckBook reports, not at
      // the record itself.
      learn_seekto[i] = book.records.at(kKeys[i]).offset - 4;
      learn_key[i] = kKeys[i];
      learn_nmoves[i] = choices[i];
    }
    learn_positions_count = 3;
    // The snapshot has to be taken before the test touches the book, since the later byte
    // comparisons are made against it.
    before_ = folder_.Read("book.bin");
  }
  // Reads the scores by path instead of through book_file, so scores still sitting in that
  // stream's buffer would not show up here; the update has to have reached the file.
  std::vector<float> Learned() const {
    const CheckedBook book = CheckBook(path());
    return {book.records.at(kKeys[0]).learn, book.records.at(kKeys[1]).learn, book.records.at(kKeys[2]).learn};
  }
  // Every byte of the book but the learn scores is as it was.
  void ExpectOnlyLearnBytesChanged() const {
    const std::string after = folder_.Read("book.bin");
    // Equal sizes come first because the offsets below are applied to both strings, and replace
    // throws if an offset lies beyond the end.
    ASSERT_EQ(after.size(), before_.size());
    const CheckedBook book = CheckBook(path());
    std::string masked_before = before_, masked_after = after;
    for (const auto& [key, record] : book.records) {
      // The learn score is the four bytes at offset 12 of a record. Zeroing them in both copies
      // leaves just the bytes that must not change.
      masked_before.replace(record.offset + 12, 4, 4, 0);
      masked_after.replace(record.offset + 12, 4, 4, 0);
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing two binary files.
    EXPECT_TRUE(masked_before == masked_after);
  }
  std::string path() const { return folder_.File("book.bin"); }

  // The values 1, 2 and 3 at bit 49 separate the keys into different clusters; the low bits 5, 7
  // and 9 merely make them distinct, and adding 1 to the last key changes low bits alone.
  static constexpr std::uint64_t kKeys[3] = {1ULL << 49 | 5, 2ULL << 49 | 7, 3ULL << 49 | 9};
  TemporaryFolder folder_;
  std::string before_;
};

TEST_F(Learning, FunctionByDepthRatingAndSign) {
  struct Case {
    // The negative flag selects another set of rating factors. At difference 1000 a win of 100
    // gives 0, but a loss of -100 at depth 14 gives -100 x 4 x 0.35 = -140.
    int value, depth, difference, negative, expected;
  };
  const Case cases[] = {
      {100, 14, 0, 0, 10},      // 4 x 0.025
      {100, 10, 0, 0, 0},       // too shallow
      {100, 40, 0, 0, 47},      // depth factor capped at 19: 19 x 0.025 = 0.475
      {100, 14, -1000, 0, 100}, // index 0: 0.25
      {100, 14, -999, 0, 80},   // index 1: -999 / 200 truncates to -4
      {100, 14, 199, 0, 10},    {100, 14, -199, 0, 10},
      {100, 14, 1000, 0, 0},    // index 10: a win against a much weaker player teaches nothing
      {-100, 14, 1000, 1, -140},
      {-900, 14, 0, 1, -200},   // clamped to -500: -500 x 0.4
  };
  for (const Case& c : cases)
    EXPECT_EQ(LearnFunction(c.value, c.depth, c.difference, c.negative), c.expected)
        << c.value << " " << c.depth << " " << c.difference;
  // The products exceed an int: INT_MAX x 19 x 0.25 is 4.75 times the limit, and INT_MIN x 19 x
  // 0.35 is 6.65 times, so the results must stop at INT_MAX and INT_MIN instead of wrapping.
  learning = 2000000000;  // a range this wide clamps nothing and overflows nothing
  EXPECT_EQ(LearnFunction(INT_MAX, 40, -1000, 0), INT_MAX);
  EXPECT_EQ(LearnFunction(INT_MIN, 40, 1000, 1), INT_MIN);
  // A known range makes the next check meaningful: a number too large for an int must be refused
  // with the usage text and leave the old range standing.
  learning = 100;
  EXPECT_EQ(RunCommand("learn 99999999999").text, "usage:  learn <n>|clear\n");
  EXPECT_EQ(learning, 100);
}

TEST_F(Learning, ValueOfTheFirstTenSearchesOutOfBook) {
  // A temporary file serves as the open book. No line is recorded, and the file disappears when
  // TearDown closes it.
  book_file = std::tmpfile();
  struct Case {
    std::vector<int> values;
    int expected;
  };
  // With equal ratings, depth 14 gives a factor of 4 x 0.025 = 0.1, so 100 becomes 10, 10 becomes
  // 1, and the swings between 50 and -50 end as 50 x 0.1 = 5.
  const Case cases[] = {
      {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 10},  // the maximum comes last: v = 100, d = 14
      {{100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 1},   // the minimum comes last: v = 10
      {{50, -50, 50, -50, 50, -50, 50, -50, 50, -50}, 5},
  };
  for (const Case& c : cases) {
    learn_value = 0;
    for (int m = 1; m <= 10; m++) {
      moves_out_of_book = m;
      LearnValue(c.values[m - 1], 12);
    }
    // Ten searches are merely collected; the value is not fixed until the next call.
    EXPECT_EQ(learn_value, 0);
    moves_out_of_book = 11;
    // The eleventh value, -500, must not count as a new minimum. Its depth does matter: at the
    // depth 12 of the earlier calls, 100 would give 5 and not 10.
    LearnValue(-500, 14);
    EXPECT_EQ(learn_value, c.expected);
  }
  moves_out_of_book = 12;
  learn_value = 0;
  LearnValue(100, 20);
  EXPECT_EQ(learn_value, 0) << "only the eleventh move fixes the value";
}

TEST_F(Learning, SharesGrowAlongTheLine) {
  MakeLine(0.1f, {2, 3, 1});
  learn_value = LEARN_WIN;
  EXPECT_TRUE(LearnBook());
  // 300 scaled to 30; two of the three positions offered a choice.
  const std::vector<float> learned = Learned();
  // The score is the scaled value over 100, here 0.3. The first position gets half of it, 0.15,
  // averaged with its old 0.1. The second gets two halves and, having no old score, takes 0.3
  // without averaging. The third offers no choice, so the share stays at 0.3.
  EXPECT_FLOAT_EQ(learned[0], 0.125f);  // (0.1 + 0.15) / 2
  EXPECT_FLOAT_EQ(learned[1], 0.3f);
  EXPECT_FLOAT_EQ(learned[2], 0.3f);
  EXPECT_EQ(CheckBook(path()).records.at(kKeys[2] + 1).learn, 0.5f);
  ExpectOnlyLearnBytesChanged();
  EXPECT_EQ(learn, 0) << "a game updates the book once";
  EXPECT_EQ(learn_positions_count, 0) << "the next game starts its own line";
}

TEST_F(Learning, ScalingForEveryRange) {
  struct Case {
    int learning, value, expected;
  };
  // The range is divided by ten first: 15 and 25 scale like 10 and 20.
  const Case cases[] = {{100, 300, 30}, {50, 300, 60}, {15, 300, 300}, {25, 300, 150},
                        {9, 300, 0},    {100, -300, -30}};
  for (const Case& c : cases) {
    learning = c.learning;
    EXPECT_EQ(LearnAdjust(c.value), c.expected) << c.learning;
  }
  learning = 100;
  MakeLine(0.0f, {1, 1, 2});
  learn_value = -100;  // equal to the range: not scaled
  LearnBook();
  const std::vector<float> learned = Learned();
  EXPECT_FLOAT_EQ(learned[0], 0.0f);
  EXPECT_FLOAT_EQ(learned[2], -1.0f);
}

TEST_F(Learning, AValueOfZeroHalvesWhatWasLearned) {
  // Nothing to learn (no value, a draw scaled to 0, a range below 10) still updates the line:
  // the share is 0, so a learned value is halved and an unlearned one stays 0.
  struct Case {
    int learning, value;
  };
  for (const Case& c : {Case{100, 0}, Case{100, LEARN_DRAW}, Case{5, LEARN_LOSS}}) {
    MakeLine(0.4f, {2, 2, 2});
    learn = 1;
    learning = c.learning;
    learn_value = c.value;
    EXPECT_TRUE(LearnBook());
    EXPECT_EQ(learn_value, 0) << c.learning << " " << c.value;
    const std::vector<float> learned = Learned();
    EXPECT_FLOAT_EQ(learned[0], 0.2f) << c.learning << " " << c.value;
    EXPECT_EQ(learned[1], 0.0f);
    EXPECT_EQ(learned[2], 0.0f);
    EXPECT_EQ(CheckBook(path()).records.at(kKeys[2] + 1).learn, 0.5f);
    ExpectOnlyLearnBytesChanged();
    std::fclose(book_file);
    book_file = nullptr;
  }
}

TEST_F(Learning, EveryProgramMoveJoinsTheLine) {
  book_learn_seekto = 0x20000;
  book_learn_key = 42;
  book_learn_nmoves = 3;
  book_move = 1;
  LearnAfterMove(0, 2);
  // Out of book the entries repeat what the last probe left behind.
  book_move = 0;
  moves_out_of_book = 1;
  LearnAfterMove(0, 2);
  LearnAfterMove(0, 2);
  ASSERT_EQ(learn_positions_count, 3);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(learn_seekto[i], 0x20000) << i;
    EXPECT_EQ(learn_key[i], 42u) << i;
    EXPECT_EQ(learn_nmoves[i], 3) << i;
  }
  // The line holds at most 63 moves.
  for (int i = 0; i < 100; i++) LearnAfterMove(0, 2);
  EXPECT_EQ(learn_positions_count, LEARN_POSITIONS - 1);
  EXPECT_EQ(learn_seekto[LEARN_POSITIONS - 1], 0);
}

TEST_F(Learning, ClearZeroesOnlyLearnScores) {
  MakeLine(0.7f, {2, 2, 2});
  EXPECT_EQ(RunCommand("learn clear").text, "");
  for (float learned : Learned()) EXPECT_EQ(learned, 0.0f);
  // Clearing covers the whole book, so the record outside the line loses its 0.5 as well.
  EXPECT_EQ(CheckBook(path()).records.at(kKeys[2] + 1).learn, 0.0f);
  ExpectOnlyLearnBytesChanged();
}

TEST_F(Learning, FailuresAreReported) {
  // MakeLine has not run yet, so book_file is null and the command must report that instead of
  // writing.
  EXPECT_NE(RunCommand("learn clear").text.find("no book.bin is open"), std::string::npos);
  MakeLine(0.7f, {2, 2, 2});
  std::fclose(book_file);
  book_file = std::fopen(path().c_str(), "rb");  // as start-up opens a read-only book
  EXPECT_NE(RunCommand("learn clear").text.find("unable to write book.bin"), std::string::npos);
  learn_value = LEARN_WIN;
  // LearnBook prints its message to standard output instead of returning text, so the output is
  // captured here, unlike with RunCommand.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(LearnBook());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("unable to write book.bin"), std::string::npos);
  EXPECT_TRUE(folder_.Read("book.bin") == before_);
}

TEST_F(Learning, LearnCommand) {
  EXPECT_EQ(RunCommand("learn 0").text, "book learning disabled\n");
  EXPECT_EQ(learn, 0);
  EXPECT_EQ(RunCommand("learn 50").text, "book learning enabled {-50,+50}\n");
  EXPECT_EQ(learn, 1);
  EXPECT_EQ(learning, 50);
  // Text that is neither a number nor "clear" yields the usage line and leaves the range at 50.
  EXPECT_EQ(RunCommand("learn lots").text, "usage:  learn <n>|clear\n");
  EXPECT_EQ(learning, 50);
}

}  // namespace
