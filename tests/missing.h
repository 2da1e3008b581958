// A peer program or a shared data set that a test needs and cannot find. Outside CI the test
// is skipped with the message; when CI is set (to anything) it fails with it, so that a CI run
// cannot be green without the peers and the data:
//   if (xboard.empty()) PEER_OR_DATA_MISSING() << "xboard is not installed";
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

inline testing::TestPartResult::Type MissingResult() {
  const char* ci = std::getenv("CI");
  return ci && *ci ? testing::TestPartResult::kFatalFailure : testing::TestPartResult::kSkip;
}

#define PEER_OR_DATA_MISSING() \
  return GTEST_MESSAGE_("", MissingResult())
