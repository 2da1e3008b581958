#include <gtest/gtest.h>

#include "engine/attacks.h"
#include "engine/makemove.h"
#include "engine/validate.h"
#include "tests/search_harness.h"
#include "tests/support.h"

TEST(SearchSmoke, MateInOne) {
  HarnessOptions options;
  options.depth = 3;
  const HarnessResult r = SearchFen("k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", options);
  EXPECT_EQ(MoveText(r.move), "c1c8") << r.text;
  EXPECT_EQ(r.value, MATE - 2) << r.text;
}
