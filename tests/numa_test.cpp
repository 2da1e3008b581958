// The NUMA layer on made-up machines: one node, two nodes with interleaved processors, a node
// without processors, an ideal processor off node 0, and a failed commit.
#include "platform/numa.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The fake machine, and what the layer did to it.
struct Machine {
  bool numa = true;
  unsigned long highest = 0;
  std::vector<std::uint64_t> masks;
  unsigned long ideal = 0;
  bool commit_fails = false;
  std::uint64_t current = 0xFF;     // the calling thread's processors
  std::vector<int> started;         // argument of each thread started
  std::vector<std::uint64_t> pins;  // each started thread's processors
  std::vector<std::uint64_t> created_from;  // the caller's processors at each start
  std::uint64_t committed_on = 0;  // the caller's processors at the last commit
  int resumed = 0, closed = 0, failures = 0;
  std::vector<char> memory;
};
Machine machine;

bool HighestNode(unsigned long* highest) {
  *highest = machine.highest;
  return machine.numa;
}
bool NodeMask(unsigned char node, std::uint64_t* mask) {
  if (node >= machine.masks.size()) return false;
  *mask = machine.masks[node];
  return true;
}
unsigned long IdealProcessor(unsigned long processor) {
  const unsigned long old = machine.ideal;
  if (processor != NUMA_IDEAL_QUERY) machine.ideal = processor;
  return old;
}
std::uint64_t PinCurrent(std::uint64_t mask) {
  const std::uint64_t old = machine.current;
  machine.current = mask;
  return old;
}
int handle_storage;
void* StartSuspended(void (*)(int), int argument) {
  machine.started.push_back(argument);
  machine.created_from.push_back(machine.current);
  machine.pins.push_back(0);
  return &handle_storage;
}
void PinThread(void*, std::uint64_t mask) { machine.pins.back() = mask; }
void ResumeThread(void*) { machine.resumed++; }
void CloseThread(void*) { machine.closed++; }
void* Commit(std::size_t length) {
  machine.committed_on = machine.current;
  if (machine.commit_fails) return nullptr;
  machine.memory.assign(length, 'x');
  return machine.memory.data();
}
struct CommitFailed {};
[[noreturn]] void Fail() {
  machine.failures++;
  throw CommitFailed{};
}

void Routine(int) {}

class NumaLayer : public testing::Test {
 protected:
  ~NumaLayer() override { InitializeNuma(system_); }
  void Install(unsigned long highest, std::vector<std::uint64_t> masks, unsigned long ideal = 0) {
    machine = Machine{};
    machine.highest = highest;
    machine.masks = std::move(masks);
    machine.ideal = ideal;
    const NumaTopology old = InitializeNuma({HighestNode, NodeMask, IdealProcessor, PinCurrent,
                                             StartSuspended, PinThread, ResumeThread, CloseThread,
                                             Commit, Fail});
    if (!installed_) system_ = old;
    installed_ = true;
  }
  std::string Detect() {
    testing::internal::CaptureStdout();
    NodeDetect();
    return testing::internal::GetCapturedStdout();
  }
  void StartHelpers(int count) {
    testing::internal::CaptureStdout();
    for (int tid = 1; tid <= count; tid++) EXPECT_TRUE(NodeThreadStart(Routine, tid));
    testing::internal::GetCapturedStdout();
  }
  NumaTopology system_ = {};  // the topology before the test's, put back after it
  bool installed_ = false;
};

TEST_F(NumaLayer, OneNodeIsPlainSmp) {
  Install(0, {0xFF});
  EXPECT_FALSE(Numa().numa_detected);
  EXPECT_EQ(Detect(), "\nInitializing multiple threads.\nSystem is SMP, not NUMA.\n");
  EXPECT_TRUE(Numa().numa_detected);
  EXPECT_EQ(Detect(), "");  // once only
  EXPECT_FALSE(Numa().numa_enabled);
  StartHelpers(3);
  EXPECT_EQ(machine.started, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(machine.pins, (std::vector<std::uint64_t>{0, 0, 0}));  // nobody pinned
  EXPECT_EQ(machine.current, 0xFFu);
  EXPECT_EQ(machine.resumed, 3);
  EXPECT_EQ(machine.closed, 3);
}

TEST_F(NumaLayer, NoNumaSupportIsPlainSmp) {
  Install(1, {0x55, 0xAA});
  machine.numa = false;
  EXPECT_EQ(Detect(), "\nInitializing multiple threads.\nSystem is SMP, not NUMA.\n");
  EXPECT_FALSE(Numa().numa_enabled);
}

TEST_F(NumaLayer, TwoInterleavedNodesAlternateFromNodeOne) {
  Install(1, {0x55, 0xAA}, 2);
  EXPECT_EQ(Detect(),
            "\nInitializing multiple threads.\n"
            "System is NUMA. 2 nodes reported by Windows\n"
            "Node 0 CPUs: 0 2 4 6 \n"
            "Node 1 CPUs: 1 3 5 7 \n"
            "Current ideal CPU is 2\n");
  EXPECT_TRUE(Numa().numa_enabled);
  EXPECT_EQ(machine.ideal, 2u);  // set back
  StartHelpers(4);
  EXPECT_EQ(machine.pins, (std::vector<std::uint64_t>{0xAA, 0x55, 0xAA, 0x55}));
  EXPECT_EQ(machine.created_from, machine.pins);  // each made from its own node
  EXPECT_EQ(machine.current, 0x55u);              // thread 0 stays on node 0 during the search
  NodeRestoreMainThread();
  EXPECT_EQ(machine.current, 0xFFu);  // and has its own processors back after it
  // A helper started again keeps its node, where its blocks are.
  StartHelpers(1);
  EXPECT_EQ(machine.pins.back(), 0xAAu);
}

TEST_F(NumaLayer, IdealProcessorOffNodeZeroSwapsTheNodes) {
  Install(2, {0x03, 0x0C, 0x30}, 4);
  const std::string text = Detect();
  EXPECT_NE(text.find("Current ideal CPU is 4\nExchanging nodes 0 and 2\n"), std::string::npos)
      << text;
  EXPECT_EQ(Numa().masks[0], 0x30u);
  EXPECT_EQ(Numa().masks[2], 0x03u);
}

TEST_F(NumaLayer, ANodeWithoutProcessorsTurnsTheLayerOff) {
  Install(1, {0x0F, 0x00});
  const std::string text = Detect();
  EXPECT_NE(text.find("Node 1 CPUs: \n"), std::string::npos) << text;
  EXPECT_FALSE(Numa().numa_enabled);
  StartHelpers(2);
  EXPECT_EQ(machine.pins, (std::vector<std::uint64_t>{0, 0}));
}

TEST_F(NumaLayer, NodeLocalMemoryIsZeroedOnTheThreadsNode) {
  Install(1, {0x55, 0xAA});
  Detect();
  const char* memory = static_cast<const char*>(NodeLocalAlloc(4096, 3));
  ASSERT_NE(memory, nullptr);
  for (int i = 0; i < 4096; i++) ASSERT_EQ(memory[i], 0) << i;
  EXPECT_EQ(machine.committed_on, 0xAAu);  // thread 3 lives on node 1
  std::uint64_t ran_on = 0;
  NodeRun(2, [](void* where) { *static_cast<std::uint64_t*>(where) = machine.current; }, &ran_on);
  EXPECT_EQ(ran_on, 0x55u);
  EXPECT_EQ(machine.current, 0xFFu);  // the caller's processors are back
}

TEST_F(NumaLayer, AFailedCommitEndsTheProgramWithAMessage) {
  Install(0, {0xFF});
  Detect();
  machine.commit_fails = true;
  testing::internal::CaptureStderr();
  EXPECT_THROW(NodeLocalAlloc(1 << 20, 0), CommitFailed);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(machine.failures, 1);
  EXPECT_NE(errors.find("unable to commit 1048576 bytes"), std::string::npos) << errors;
}

}  // namespace
