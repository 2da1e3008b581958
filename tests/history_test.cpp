/*
 * Checks the text file that holds a game's moves as fixed-size records, and the mapping from move
 * number and side to a record index. The fixture points the global history_file at a temporary
 * stream, so the record functions work on that instead of a real game. Expected contents are
 * compared byte for byte.
 */
#include "shell/history.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The game file of a test, in memory of a temporary file.
class HistoryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = history_file;
    history_file = std::tmpfile();
    ASSERT_NE(history_file, nullptr);
  }
  void TearDown() override {
    std::fclose(history_file);
    history_file = saved_;
  }
  // Leaves the stream at its end, so a record call made afterwards has to find its own position.
  std::string Bytes() {
    std::fflush(history_file);
    std::rewind(history_file);
    std::string bytes;
    for (int c; (c = std::fgetc(history_file)) != EOF;) bytes += static_cast<char>(c);
    return bytes;
  }
  FILE* saved_ = nullptr;
};

TEST_F(HistoryFile, RecordsAreNineCharactersRightAlignedAndANewline) {
  EXPECT_TRUE(WriteHistoryRecord(HistoryIndex(1, 1), "e4"));
  EXPECT_TRUE(WriteHistoryRecord(HistoryIndex(1, 0), "e5"));
  EXPECT_TRUE(WriteHistoryRecord(HistoryIndex(2, 1), "Nf3"));
  EXPECT_EQ(Bytes(), "       e4\n       e5\n      Nf3\n");
}

TEST_F(HistoryFile, RewritingARecordLeavesTheLaterOnes) {
  int index = 0;
  for (const char* move : {"e4", "e5", "Nf3", "Nc6"})
    ASSERT_TRUE(WriteHistoryRecord(index++, move));
  // A record takes 9 + 1 = 10 bytes, so record 1 covers bytes 10 to 19 and its neighbours never
  // move.
  EXPECT_TRUE(WriteHistoryRecord(1, "d5"));
  EXPECT_EQ(Bytes(), "       e4\n       d5\n      Nf3\n      Nc6\n");
  char text[HISTORY_TEXT_SIZE];
  ASSERT_TRUE(ReadHistoryRecord(1, text));
  EXPECT_STREQ(text, "d5");
  ASSERT_TRUE(ReadHistoryRecord(3, text));
  EXPECT_STREQ(text, "Nc6");
  EXPECT_FALSE(ReadHistoryRecord(4, text));
}

TEST_F(HistoryFile, ATextTooLongForARecordIsRefused) {
  EXPECT_TRUE(WriteHistoryRecord(0, "exd8=Q+"));
  // Ten characters do not fit the nine-character field, and the refusal must leave no partial
  // record behind.
  EXPECT_FALSE(WriteHistoryRecord(1, "0123456789"));
  EXPECT_EQ(Bytes(), "  exd8=Q+\n");
}

TEST(HistoryIndexTest, WhiteAndBlackHalfMoves) {
  EXPECT_EQ(HistoryIndex(1, 1), 0);
  EXPECT_EQ(HistoryIndex(1, 0), 1);
  EXPECT_EQ(HistoryIndex(12, 1), 22);
  EXPECT_EQ(HistoryIndex(12, 0), 23);
}

}  // namespace
