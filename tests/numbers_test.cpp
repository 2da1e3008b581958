// Numbers from commands and personality files at the edges of what they can hold: a value
// outside the range the engine works in is refused where it is read and changes nothing, and
// the values inside it are taken as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/hash.h"
#include "engine/output.h"
#include "engine/reductions.h"
#include "shell/init.h"
#include "shell/resign.h"
#include "tests/command_runner.h"
#include "tests/support.h"
#include "tests/temporary_folder.h"

namespace {

// The settings that the refused lines could reach, as one vector, so that a single comparison
// covers them. The casts are there because a braced list does not take a narrowing conversion to
// long long.
std::vector<long long> Settings() {
  return {resign,     resign_count, check_depth, null_depth, null_divisor,
          LMR_rdepth, log_id,       static_cast<long long>(noise_level),
          static_cast<long long>(hash_table_size)};
}

class CommandNumbers : public testing::Test {
 protected:
  void SetUp() override {
    RootBlock();
    NewGame();
  }
  // These are globals and outlive the test. Without this a value such as check_depth -2 would
  // carry over into whichever test runs next in the same process.
  void TearDown() override {
    resign = 9;
    resign_count = 5;
    check_depth = 1;
    null_depth = 3;
    null_divisor = 6;
  }
};

TEST_F(CommandNumbers, OutOfRangeValuesAreRefusedAndChangeNothing) {
  struct Case {
    const char* line;
    const char* text;
  };
  // Taken once before the loop and compared once after it, so a refused line that still changed a
  // setting fails the test even when its message was right.
  const std::vector<long long> before = Settings();
  // The numbers also probe conversion. 4294967297 is 2^32 + 1, which cut to 32 bits would become
  // the valid term 1; the message names 2147483647 instead, so an oversized term number is held at
  // the int maximum and then refused.
  for (const Case& c : {
           Case{"resign -2147483648",
                "ERROR.  the resignation threshold must be from -21474836 to 21474836\n"},
           Case{"resign 21474837 3",
                "ERROR.  the resignation threshold must be from -21474836 to 21474836\n"},
           // More than a ply per check: depth 1 of a queen ending never ended.
           Case{"personality 1 3", "ERROR.  check extension must be from -129 to 1\n"},
           Case{"personality 1 -2147483648", "ERROR.  check extension must be from -129 to 1\n"},
           Case{"personality 2 2147483647", "ERROR.  null-move reduction must be from -129 to 129\n"},
           Case{"personality 3 99999999999",
                "ERROR.  null-move adaptive divisor must be from 1 to 2147483647\n"},
           Case{"personality 4 -2147483648",
                "ERROR.  LMR min distance to frontier must be from -129 to 129\n"},
           Case{"personality 4294967297 1", "ERROR.  evaluation term 2147483647 is not defined\n"},
           Case{"null 2147483647 3", "ERROR.  the null-move reduction must be from -129 to 129\n"},
           Case{"hash 1T", "ERROR.  1T is not a size: bytes, or K, M or G after the number\n"},
           Case{"hash 1e9", "ERROR.  1e9 is not a size: bytes, or K, M or G after the number\n"},
           Case{"hashp 2P", "ERROR.  2P is not a size: bytes, or K, M or G after the number\n"},
           Case{"adaptive 1M 1M 2T 64K 1M",
                "ERROR.  2T is not a size: bytes, or K, M or G after the number\n"},
           Case{"log 99999999999", "ERROR.  the log number must be from 0 to 1073741823\n"},
           Case{"noise 1e300", "ERROR.  noise must be at most 1e+12 seconds\n"},
       })
    EXPECT_EQ(RunCommand(c.line).text, c.text) << c.line;
  EXPECT_EQ(Settings(), before);
}

TEST_F(CommandNumbers, ValuesInsideTheRangesAreTakenAsBefore) {
  EXPECT_EQ(RunCommand("resign 21474836 2").text,
            "resign after 2 consecutive moves with score < -21474836.\n");
  EXPECT_EQ(resign, 21474836);
  // This line gives no count, so the 2 from the line before still stands. The message prints the
  // threshold negated: -3 reads as a score below 3, as 21474836 read as below -21474836.
  EXPECT_EQ(RunCommand("resign -3").text, "resign after 2 consecutive moves with score < 3.\n");
  RunCommand("personality 1 0");
  EXPECT_EQ(check_depth, 0);
  // The range is lopsided, from -129 to 1, so zero and negative extensions are accepted while 2
  // would be refused.
  RunCommand("personality 1 -2");
  EXPECT_EQ(check_depth, -2);
  // The first number goes to null_depth and the second to null_divisor; 129 is the last value the
  // reduction accepts.
  RunCommand("null 129 2");
  EXPECT_EQ(null_depth, 129);
  EXPECT_EQ(null_divisor, 2);
  // The size letters still multiply.
  EXPECT_EQ(RunCommand("hash 64k").text, "hash table memory = 64K bytes (4K entries).\n");
}

TEST_F(CommandNumbers, AnnotateRefusesItsNumbersBeforeWritingAnything) {
  TemporaryFolder folder;
  folder.Write("g.pgn", "[Event \"e\"]\n\n1. e4 e5 2. Nf3 *\n");
  const std::string pgn = folder.File("g.pgn");
  struct Case {
    const char* arguments;
    const char* text;
  };
  // nan is here because it compares false with both ends of a range, so a test for "too small or
  // too large" alone would let it through. -2147483648 lies one below the accepted range, whose
  // two ends are each other's negation; its own negation does not fit an int.
  for (const Case& c : {
           Case{"wb 1-3 nan 0.01", "ERROR.  the margin must be from -10000 to 10000\n"},
           Case{"wb 1 1e9 0.01", "ERROR.  the margin must be from -10000 to 10000\n"},
           Case{"wb 1 21474836.47 0.01", "ERROR.  the margin must be from -10000 to 10000\n"},
           Case{"wb 1 0.5 99999999", "ERROR.  the time must be from 0 to 360000\n"},
           Case{"wb 1 0.5 inf", "ERROR.  the time must be from 0 to 360000\n"},
           Case{"wb 1 0.5 0.01 -2147483648", "ERROR.  nmoves must be from -2147483647 to 2147483647\n"},
       }) {
    EXPECT_EQ(RunCommand("annotate " + pgn + " " + c.arguments).text, c.text) << c.arguments;
    // The cases share one game file, so an output file left behind by one of them would fail the
    // later ones too.
    EXPECT_FALSE(std::filesystem::exists(pgn + ".can")) << c.arguments;
  }
}

TEST_F(CommandNumbers, BookCreateNeedsAPlyToTakeMovesFrom) {
  TemporaryFolder folder;
  folder.Write("g.pgn", "[Event \"e\"]\n\n1. e4 e5 2. Nf3 *\n");
  // 4294967296 is 2^32, whose low 32 bits are all zero; it must be refused as too large and not
  // taken for a small number. The smallest accepted value is 1.
  for (const char* maxply : {"-1", "0", "4294967296"})
    EXPECT_EQ(RunCommand("book create " + folder.File("g.pgn") + " " + maxply).text,
              "ERROR.  maxply must be from 1 to 2147483647\n")
        << maxply;
}

}  // namespace
