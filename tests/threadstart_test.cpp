// A helper thread that the system refuses to start: reported, and the search runs with the
// helpers that did start. Address-space limits do not mix with the sanitizers, so this test is
// not among the Smp tests that run under ThreadSanitizer.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/print.h"
#include "engine/smp.h"
#include "tests/address_space.h"
#include "tests/smp_support.h"

namespace {

constexpr long kRoomForHelpers = 20L << 20;  // a little more than two 8 MB thread stacks

TEST(ThreadStart, RefusedHelperIsReportedAndTheSearchGoesOn) {
  SmpEngine();
  SetThreads(6);
  display_options = DISPLAY_INFO | DISPLAY_ERROR;
  const long in_use = AddressSpaceInUse();
  if (!in_use) GTEST_SKIP() << "no /proc/self/statm";
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = rlim_t(in_use + kRoomForHelpers);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  ResetThreadRecords();
  testing::internal::CaptureStdout();
  StartHelperThreads();
  const std::string text = testing::internal::GetCapturedStdout();
  setrlimit(RLIMIT_AS, &saved);
  const int started = smp_threads;
  if (started == 5) {
    EndHelperThreads(1);
    GTEST_SKIP() << "the system started every helper within the limit";
  }
  const std::string failed = std::to_string(started + 1);
  EXPECT_NE(text.find("ERROR - thread " + failed + " could not be started, searching with " +
                      failed + " threads.\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(initialized_threads, started + 1);
  const SearchOutcome outcome =
      SearchTo("r1bq1rk1/pp2ppbp/2np2p1/2n5/P3PP2/N1P2N2/1PB3PP/R1B1QRK1 b - -", 7);
  EXPECT_NE(outcome.move, 0);
  SetThreads(0);
  EXPECT_EQ(smp_threads, 0);
}

}  // namespace
