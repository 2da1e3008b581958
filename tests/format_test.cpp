/*
 * Table-driven checks of the display formatters: each test walks a list of inputs and compares the
 * returned strings byte for byte, so column padding counts as part of the result. Scores are in
 * hundredths, times in hundredths of a second. The test of two times also depends on global clock
 * settings, which it sets for each row and puts back at the end.
 */
#include "engine/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/timecontrol.h"

namespace {

// The value is from the side to move's view and the text from White's, so 123 with wtm 0 reads
// -1.23. The kibitz text has no padding.
struct EvaluationCase {
  int value;
  int wtm;
  const char* text;
  const char* kibitz_text;
};

TEST(Format, EvaluationFromWhitesSide) {
  // Mate distance is (32768 - |value|) / 2: 32764 gives Mat02, 32000 gives Mat384, while 31999 is
  // still a plain score. Only exactly 31000 reads Won. Negating INT_MIN would overflow an int,
  // hence its rows for both sides.
  const EvaluationCase cases[] = {
      {0, 1, "   0.00", "+0.00"},
      {123, 1, "   1.23", "+1.23"},
      {123, 0, "  -1.23", "-1.23"},
      {-5, 1, "  -0.05", "-0.05"},
      {-29999, 1, "-299.99", "-299.99"},
      {31000, 1, "   Won ", "+310.00"},
      {31000, 0, "  -Won ", "-310.00"},
      {-31000, 1, "  Lost ", "-310.00"},
      {-31000, 0, " -Lost ", "+310.00"},
      {32766, 1, "   Mate", "Mate"},
      {32766, 0, "  -Mate", "-Mate"},
      {-32767, 1, "  -Mate", "-Mate"},
      {-32767, 0, "   Mate", "Mate"},
      {32764, 1, "  Mat02", "Mat02"},
      {32764, 0, " -Mat02", "-Mat02"},
      {-32764, 1, " -Mat02", "-Mat02"},
      {-32764, 0, "  Mat02", "Mat02"},
      {32000, 1, "  Mat384", "Mat384"},
      {-32000, 0, "  Mat384", "Mat384"},
      {32567, 0, " -Mat100", "-Mat100"},
      {32768, 1, "  Mat00", "Mat00"},
      {31999, 1, " 319.99", "+319.99"},
      {30999, 0, "-309.99", "-309.99"},
      {31001, 1, " 310.01", "+310.01"},
      {32769, 1, " +infnty", "+infnty"},
      {32769, 0, " -infnty", "-infnty"},
      {-40000, 1, " -infnty", "-infnty"},
      {INT_MIN, 1, " -infnty", "-infnty"},
      {INT_MIN, 0, " +infnty", "+infnty"},
      {INT_MAX, 0, " -infnty", "-infnty"},
      {-32769, 0, " +infnty", "+infnty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " wtm " << c.wtm);
    EXPECT_STREQ(DisplayEvaluation(c.value, c.wtm), c.text);
    EXPECT_STREQ(DisplayEvaluationKibitz(c.value, c.wtm), c.kibitz_text);
  }
}

TEST(Format, Times) {
  struct {
    // From 6000 on, the short forms switch from seconds to minutes and seconds.
    uint32 cs;
    const char *time, *kibitz, *hhmmss, *hhmm;
  } const cases[] = {
      {0, "  0.00", "0.00", "  0:00:00", "  0:00"},
      {5999, " 59.99", "59.99", "  0:00:59", "  0:00"},
      {6000, "  1:00", "1:00", "  0:01:00", "  0:01"},
      {15000, "  2:30", "2:30", "  0:02:30", "  0:02"},
      {366100, " 61:01", "61:01", "  1:01:01", "  1:01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cs);
    EXPECT_STREQ(DisplayTime(c.cs), c.time);
    EXPECT_STREQ(DisplayTimeKibitz(c.cs), c.kibitz);
    EXPECT_STREQ(DisplayHHMMSS(c.cs), c.hhmmss);
    EXPECT_STREQ(DisplayHHMM(c.cs), c.hhmm);
  }
}

TEST(Format, TwoTimesShowTheTargetScaledByDifficulty) {
  struct {
    // A nonzero fixed time is shown unscaled; otherwise the target is limit * difficulty / 100, so
    // 3000 at 200 shows 1:00. Targets from 360000 up are left blank.
    int fixed, limit, difficulty;
    uint32 elapsed;
    const char* text;
  } const cases[] = {
      {0, 3000, 100, 123, "  1.23/30.00 "},
      {0, 3000, 200, 123, "  1.23/1:00  "},
      {0, 3000, 50, 6000, "  1:00/15.00 "},
      {1000, 3000, 200, 123, "  1.23/10.00 "},
      {0, 359999, 100, 0, "  0.00/59:59 "},
      {0, 360000, 100, 0, "  0.00       "},
      {0, 100000000, 200, 5, "  0.05       "},
  };
  // EXPECT failures do not leave the function, so the restore below still runs; an ASSERT in the
  // loop could skip it.
  const int saved[] = {search_time_limit, time_limit, difficulty};
  for (const auto& c : cases) {
    search_time_limit = c.fixed;
    time_limit = c.limit;
    difficulty = c.difficulty;
    EXPECT_STREQ(Display2Times(c.elapsed), c.text);
    EXPECT_EQ(std::string(Display2Times(c.elapsed)).size(), 13u);
  }
  search_time_limit = saved[0];
  time_limit = saved[1];
  difficulty = saved[2];
}

TEST(Format, KMB) {
  struct {
    // Inexact counts use powers of 1000, exact ones powers of 1024 and only when they divide
    // evenly.
    uint64 n;
    int exact;
    const char* text;
  } const cases[] = {
      {0, 0, "0"},
      {999, 0, "999"},
      {1000, 0, "1.0K"},
      {1500, 0, "1.5K"},
      {999999, 0, "1000.0K"},
      {1000000, 0, "1.0M"},
      {2500000000ULL, 0, "2.5B"},
      {0, 1, "0"},
      {1000, 1, "1000"},
      {3072, 1, "3K"},
      {1048576, 1, "1M"},
      {1ULL << 30, 1, "1G"},
      {3ULL << 31, 1, "6G"},
      {(1ULL << 30) + (1ULL << 20), 1, "1025M"},
  };
  for (const auto& c : cases) EXPECT_STREQ(DisplayKMB(c.n, c.exact), c.text) << c.n;
}

}  // namespace
