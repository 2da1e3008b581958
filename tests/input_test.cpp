// Line input from command files, tokenising and the small converters.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "shell/input.h"
#include "tests/engine_process.h"

namespace {

// The reader works on globals, input_stream and cmd_buffer. Each test therefore starts with an
// empty buffer and leaves stdin as the stream for the next one.
class LineInput : public testing::Test {
 protected:
  void SetUp() override {
    InitializeInput();
    ReadClear();
  }
  void TearDown() override {
    // A test that read to the end of its file already has stdin back, so only a stream left in the
    // middle is closed here.
    if (input_stream != stdin) std::fclose(input_stream);
    input_stream = stdin;
    ReadClear();
  }
  // Makes a command file holding `text` the input stream.
  void From(const std::string& text) {
    folder.Write("commands", text);
    input_stream = std::fopen(folder.File("commands").c_str(), "r");
    // In a helper, a failed ASSERT returns from the helper only, and the test itself goes on.
    ASSERT_NE(input_stream, nullptr);
  }
  std::string Next() {
    char line[BUFFER_SIZE];
    // "(end)" stands for any result other than 1, and the line buffer is not looked at in that
    // case.
    return Read(1, line) == 1 ? std::string(line) : "(end)";
  }

  TemporaryFolder folder;
};

TEST_F(LineInput, LinesOfACommandFile) {
  From("e4\r\nNf3\n");
  // The carriage return of a CRLF line end becomes a blank, hence the trailing space.
  EXPECT_EQ(Next(), "e4 ");
  // The second line came with the first read and waits in the buffer.
  EXPECT_STREQ(cmd_buffer, "Nf3\n");
  EXPECT_EQ(Next(), "Nf3");
  EXPECT_NE(input_stream, stdin);
  // It takes one more read after the last line to meet the end of the file, and that read switches
  // the input back to stdin.
  EXPECT_EQ(Next(), "(end)");
  EXPECT_EQ(input_stream, stdin);
}

TEST_F(LineInput, LastLineWithoutNewlineIsStillALineOfTheFile) {
  From("sd 5\nperft 1");
  EXPECT_EQ(Next(), "sd 5");
  EXPECT_EQ(Next(), "perft 1");
  // The file is left only once its last line has run, so that line runs as one of the file's.
  EXPECT_NE(input_stream, stdin);
  EXPECT_EQ(Next(), "(end)");
  EXPECT_EQ(input_stream, stdin);
  EXPECT_STREQ(cmd_buffer, "");
}

TEST_F(LineInput, OverlongLineIsRejected) {
  // With a BUFFER_SIZE of 4096, 4094 characters plus the newline and the terminating null just
  // fit. The 4095 b's are one too many.
  const std::string longest(BUFFER_SIZE - 2, 'a');
  From(longest + "\n" + std::string(BUFFER_SIZE - 1, 'b') + "\n" + std::string(9000, 'c') +
       "\nperft 1\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Next(), longest);
  EXPECT_EQ(Next(), "perft 1");
  // The 9000 c's fill the buffer more than twice but are reported once, and none of their pieces
  // is taken for a command.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR, input line longer than 4094 characters ignored\n"
            "ERROR, input line longer than 4094 characters ignored\n");
}

TEST_F(LineInput, FullBufferOfWholeLinesIsKept) {
  From("y\n");
  // "a\n" and 4093 x's make 4095 characters, which with the null fill cmd_buffer exactly.
  // ReadInput must not treat that as an overlong line, since a whole line is waiting in it. Once
  // "a" is taken, the added "y" makes a line of 4094, the longest allowed.
  const std::string tail(BUFFER_SIZE - 3, 'x');
  std::strcpy(cmd_buffer, ("a\n" + tail).c_str());
  EXPECT_EQ(ReadInput(), 1);
  EXPECT_EQ(Next(), "a");
  EXPECT_EQ(Next(), tail + "y");
}

TEST_F(LineInput, PollingKeepsHalfALine) {
  std::strcpy(cmd_buffer, "hal");
  char line[BUFFER_SIZE];
  // With 0 as first argument Read does not wait: text without a newline is no line yet and stays
  // buffered.
  EXPECT_EQ(Read(0, line), 0);
  EXPECT_STREQ(line, "");
  EXPECT_STREQ(cmd_buffer, "hal");
}

TEST(ReadParse, SplitsAtDelimiters) {
  InitializeInput();
  char line[] = "  a;;b  ";
  // Neighbouring delimiters produce no empty token, and the entry after the last token is an empty
  // string.
  EXPECT_EQ(ReadParse(line, args, " \t;"), 2);
  EXPECT_STREQ(args[0], "a");
  EXPECT_STREQ(args[1], "b");
  EXPECT_STREQ(args[2], "");
  char none[] = " ;\t ";
  EXPECT_EQ(ReadParse(none, args, " \t;"), 0);
  EXPECT_STREQ(args[0], "");
}

TEST(ReadParse, BoundsTokens) {
  InitializeInput();
  const std::string longest(ARG_SIZE - 1, 'k');
  const std::string too_long(ARG_SIZE, 'x');
  std::string line = longest + " " + too_long + " z";
  testing::internal::CaptureStdout();
  // The overlong token still counts and leaves an empty entry, so "z" keeps its position as the
  // third.
  EXPECT_EQ(ReadParse(line.data(), args, " "), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR, ignoring token " + too_long + ", max allowable len = 255\n");
  EXPECT_EQ(args[0], longest);
  EXPECT_STREQ(args[1], "");
  EXPECT_STREQ(args[2], "z");

  std::string many;
  for (int i = 0; i < MAX_ARGS + 10; i++) many += std::to_string(i) + " ";
  testing::internal::CaptureStdout();
  // 522 tokens are offered, "0" to "521", and the first 512 are kept.
  EXPECT_EQ(ReadParse(many.data(), args, " "), MAX_ARGS);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR, more than 512 tokens, the rest of the line is ignored\n");
  EXPECT_STREQ(args[MAX_ARGS - 1], "511");
}

TEST(Converters, SizesTimesAndCounts) {
  EXPECT_EQ(atoiKMB("64M"), 67108864);
  EXPECT_EQ(atoiKMB("1g"), 1073741824);
  // Suffix letters multiply: 2 x 2^10 for K, then x 2^30 for B, is 2 x 2^40.
  EXPECT_EQ(atoiKMB("2KB"), std::int64_t{2} << 40);
  EXPECT_EQ(atoiKMB(" -3k"), -3072);
  EXPECT_EQ(atoiKMB("12"), 12);
  EXPECT_EQ(atoiKMB(""), 0);
  // Results out of range stop at the largest value instead of wrapping.
  EXPECT_EQ(atoiKMB("99999999999G"), INT64_MAX);
  EXPECT_EQ(ParseTime("1:30"), 90);
  EXPECT_EQ(ParseTime("90"), 90);
  // Each colon multiplies what came before by 60: (1 x 60 + 2) x 60 + 3 = 3723.
  EXPECT_EQ(ParseTime("1:2:3"), 3723);
  EXPECT_EQ(ParseTime("99999999999"), INT_MAX);
  testing::internal::CaptureStdout();
  // The bad character is reported and skipped, and the digits around it join to 15.
  EXPECT_EQ(ParseTime("1x5"), 15);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "illegal character in time, please re-enter\n");
  EXPECT_EQ(StrCnt("a/b/c", '/'), 2);
  EXPECT_EQ(StrCnt("", '/'), 0);
}

}  // namespace
