// The parallel-search setting commands through the interpreter: texts, stored values, limits.
#include <gtest/gtest.h>

#include <string>

#include "engine/gamestate.h"
#include "engine/smp.h"
#include "shell/init.h"
#include "shell/protocol.h"
#include "tests/command_runner.h"
#include "tests/smp_support.h"

namespace {

// More processors than the build may use (12 threads on POSIX, 24 on Windows).
constexpr int MACHINE_PROCESSORS = CPUS + 4;

// The commands write to global engine settings, so each test starts from a new game with a
// pretended processor count, and the teardown clears the thread count and the busy and xboard
// flags for the next test.
class ThreadSettings : public testing::Test {
 protected:
  void SetUp() override {
    SmpEngine();
    NewGame();
    // Four processors above CPUS makes the build limit the tighter one unless a test lowers this
    // number.
    hardware_processors = MACHINE_PROCESSORS;
  }
  void TearDown() override {
    RunCommand("mt 0");
    hardware_processors = 0;
    thinking = pondering = xboard = 0;
  }
};

// Each row runs one command and checks three things: the result 1, the exact text and the number
// stored. For example, "smpmin 6" must leave 6 in smp_min_split_depth.
TEST_F(ThreadSettings, EachCommandStoresItsValueAndSaysSo) {
  struct Case {
    const char* line;
    const char* text;
    // A pointer to the global itself, so that load() after the command sees the new value.
    const std::atomic<int>* setting;
    int value;
  } cases[] = {
      {"smpmin 6", "minimum thread depth set to 6.\n", &smp_min_split_depth, 6},
      {"smpgroup 4", "maximum thread group size set to 4.\n", &smp_split_group, 4},
      {"smpgsl 3", "maximum gratuitous splits allowed 3.\n", &smp_gratuitous_limit, 3},
      {"smpgsd 12", "gratuitous split min depth 12.\n", &smp_gratuitous_depth, 12},
      {"smproot 0", "SMP search split at ply > 1.\n", &smp_split_at_root, 0},
      {"smproot 1", "SMP search split at ply >= 1.\n", &smp_split_at_root, 1},
  };
  for (const Case& c : cases) {
    const CommandOutput out = RunCommand(c.line);
    EXPECT_EQ(out.result, 1) << c.line;
    EXPECT_EQ(out.text, c.text) << c.line;
    EXPECT_EQ(c.setting->load(), c.value) << c.line;
  }
  EXPECT_EQ(RunCommand("smpnice 0").text, "SMP keep extra threads spinning when idle.\n");
  EXPECT_EQ(smp_nice, 0);
  EXPECT_EQ(RunCommand("smpnice 1").text, "SMP terminate extra threads when idle.\n");
  EXPECT_EQ(RunCommand("smpnuma 1").text, "SMP NUMA mode enabled.\n");
  EXPECT_EQ(smp_numa, 1);
  EXPECT_EQ(RunCommand("smpnuma 0").text, "SMP NUMA mode disabled.\n");
  // The word "off" is stored as -1, a number from 0 up is stored as given, and a negative number
  // such as -3 reports disabled.
  EXPECT_EQ(RunCommand("smpaffinity off").text, "smp processor affinity disabled.\n");
  EXPECT_EQ(smp_affinity, -1);
  EXPECT_EQ(RunCommand("smpaffinity 2").text, "smp processor affinity enabled.\n");
  EXPECT_EQ(smp_affinity, 2);
  EXPECT_EQ(RunCommand("smpaffinity -3").text, "smp processor affinity disabled.\n");
  // The teardown does not touch these four settings, so they are set here to values that later
  // tests in the same process will find.
  RunCommand("smpmin 5");
  RunCommand("smpgroup 8");
  RunCommand("smpgsl 7");
  RunCommand("smpgsd 10");
}

// Besides commands without an argument, the table holds "mt -2": a negative count is answered with
// the usage as well, and the thread maximum stays 0.
TEST_F(ThreadSettings, MissingArgumentsPrintTheUsage) {
  const char* const usage[][2] = {
      {"smpaffinity", "usage:  smpaffinity <0/1>\n"}, {"smpmin", "usage:  smpmin <depth>\n"},
      {"smpgroup", "usage:  smpgroup <threads>\n"},   {"mt", "usage:  cores/smpmt=<threads>\n"},
      {"cores", "usage:  cores/smpmt=<threads>\n"},   {"smpnice", "usage:  smpnice 0|1\n"},
      {"smpnuma", "usage:  smpnuma 0|1\n"},           {"smproot", "usage:  smproot 0|1\n"},
      {"smpgsl", "usage:  smpgsl <n>\n"},             {"smpgsd", "usage:  smpgsd <nodes>\n"},
      {"mt -2", "usage:  cores/smpmt=<threads>\n"},
  };
  for (const auto& [line, text] : usage) EXPECT_EQ(RunCommand(line).text, text) << line;
  EXPECT_EQ(smp_max_threads, 0);
}

TEST_F(ThreadSettings, ThreadCountIsCutToTheMachineAndTheBuild) {
  EXPECT_EQ(RunCommand("mt 3").text, "max threads set to 3.\n");
  EXPECT_EQ(smp_max_threads, 3);
  // One thread means no parallel search, so the stored maximum is 0 and not 1.
  EXPECT_EQ(RunCommand("smpmt=1").text, "parallel threads disabled.\n");
  EXPECT_EQ(smp_max_threads, 0);
  const std::string cpus = std::to_string(CPUS);
  // The request passes two limits in turn, each with its own message. With CPUS at 12 the machine
  // has 16 processors, so 64 is cut to 16 and then to 12.
  EXPECT_EQ(RunCommand("cores 64").text,
            "ERROR - machine has " + std::to_string(MACHINE_PROCESSORS) + " processors.\n"
            "ERROR - max threads can not exceed this limit.\n"
            "ERROR - Brenik was compiled with CPUS=" + cpus + ".  mt can not exceed this value.\n"
            "max threads set to " + cpus + ".\n");
  EXPECT_EQ(smp_max_threads, CPUS);
  // Now the machine is the tighter limit: 8 is cut to 6, which is within the build's limit, so
  // only the machine's message appears.
  hardware_processors = 6;
  EXPECT_EQ(RunCommand("mt 8").text,
            "ERROR - machine has 6 processors.\n"
            "ERROR - max threads can not exceed this limit.\n"
            "max threads set to 6.\n");
  EXPECT_EQ(smp_max_threads, 6);
}

TEST_F(ThreadSettings, BusyEngineStopsFirstAndXboardLosesTheCoresFeature) {
  RunCommand("mt 2");
  thinking = 1;
  // While the engine is thinking, a valid count returns 3 and is not stored, so the maximum is
  // still 2 afterwards.
  EXPECT_EQ(RunCommand("mt 4").result, 3);
  EXPECT_EQ(RunCommand("mt").result, 1);  // the usage comes before the busy test
  EXPECT_EQ(smp_max_threads, 2);
  thinking = 0;
  // With xboard on, setting the count by hand also clears allow_cores, and the warning comes
  // before the usual confirmation.
  xboard = 1;
  allow_cores = 1;
  EXPECT_EQ(RunCommand("mt 4").text,
            "Warning--  xboard 'cores' option disabled\nmax threads set to 4.\n");
  EXPECT_EQ(allow_cores, 0);
}

}  // namespace
