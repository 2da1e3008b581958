// The parallel search driven in-process: spin locks, helper start and end, the split rules,
// thread 0's poll while it waits, and fixed-depth searches with several threads. These tests
// also run under ThreadSanitizer (the tests whose names begin with Smp).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/attacks.h"
#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/print.h"
#include "engine/rootmoves.h"
#include "engine/searchblock.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"
#include "tests/smp_support.h"
#include "tests/support.h"

namespace {

// Middlegame and endgame positions with enough work at depth 8 to split many times.
const char* const kSuite[] = {
    "r1bq1rk1/pp2ppbp/2np2p1/2n5/P3PP2/N1P2N2/1PB3PP/R1B1QRK1 b - -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "2r2rk1/1bqnbpp1/1p1ppn1p/pP6/N1P1P3/P2B1N1P/1B2QPP1/R2R2K1 b - -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - -",
};

// Every move of the line is legal in turn from the position of block[0].
bool LineIsLegal(const SearchPath& line) {
  SearchBlock* tree = block[0];
  std::vector<int> made;
  int wtm = game_wtm;
  bool legal = true;
  for (int ply = 1; ply < line.pathl && legal; ply++, wtm = 1 - wtm) {
    const int move = MoveBits(line.moves[ply]);
    const std::vector<int> moves = LegalMoves(tree, ply, wtm);
    legal = std::find(moves.begin(), moves.end(), move) != moves.end();
    if (!legal) break;
    MakeMove(tree, ply, wtm, move);
    made.push_back(move);
  }
  for (int ply = int(made.size()); ply >= 1; ply--) {
    wtm = 1 - wtm;
    UnmakeMove(tree, ply, wtm, made[ply - 1]);
  }
  return legal;
}

TEST(SmpLock, ExcludesAndKeepsEveryIncrement) {
  SpinLock lock{0};
  int counter = 0;  // plain: only the lock orders the increments
  constexpr int kThreads = 4, kRounds = 20000;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; t++)
    workers.emplace_back([&] {
      for (int i = 0; i < kRounds; i++) {
        Lock(lock);
        counter++;
        Unlock(lock);
      }
    });
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(counter, kThreads * kRounds);
  EXPECT_EQ(lock.load(), 0);
}

TEST(SmpThreads, StartOnceAndEndOnRequest) {
  SmpEngine();
  display_options = DISPLAY_INFO;
  SetThreads(4);
  ResetThreadRecords();
  testing::internal::CaptureStdout();
  StartHelperThreads();
  StartHelperThreads();  // all are running: nothing more starts
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "starting thread 1 2 3 <done>\n");
  EXPECT_EQ(smp_threads, 3);
  EXPECT_EQ(initialized_threads, 4);
  // A lower count ends only the surplus; a higher one starts only the missing.
  SetThreads(2);
  EXPECT_EQ(smp_threads, 1);
  SetThreads(3);
  ResetThreadRecords();
  testing::internal::CaptureStdout();
  StartHelperThreads();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "starting thread 2 <done>\n");
  EndHelperThreads(1);
  EXPECT_EQ(smp_threads, 0);
}

TEST(SmpThreads, EndAfterSearchOnlyWhenNiceAndNotPondering) {
  SmpEngine();
  display_options = 0;
  SetThreads(3);
  ResetThreadRecords();
  StartHelperThreads();
  ponder = 1;
  EndHelperThreadsAfterSearch();
  EXPECT_EQ(smp_threads, 2);
  ponder = 0;
  smp_nice = 0;
  EndHelperThreadsAfterSearch();
  EXPECT_EQ(smp_threads, 2);
  smp_nice = 1;
  EndHelperThreadsAfterSearch();
  EXPECT_EQ(smp_threads, 0);
}

TEST(SmpSplit, RulesForOfferingANode) {
  SearchBlock* tree = SmpEngine();
  SetThreads(2);
  n_root_moves = 2;
  root_moves[0].status = ROOT_SEARCHED;
  root_moves[1].status = 0;
  struct Case {
    int split_requested, ply, depth, alpha, done, at_root, expected;
  } cases[] = {
      {1, 3, 4, 0, 1, 1, 0},    // below the minimum split depth
      {1, 3, 5, 0, 3, 1, 1},    // an idle thread asked
      {0, 3, 9, 0, 1, 1, 0},    // unasked: too shallow for a gratuitous split
      {0, 3, 10, 0, 2, 1, 0},   // unasked: more than one move searched
      {0, 3, 10, 0, 1, 1, 1},   // a gratuitous split
      {1, 1, 8, 0, 1, 1, 1},    // the root, with a best move
      {1, 1, 8, -5, 1, 1, 0},   // the root without a best move yet
      {1, 1, 8, 0, 1, 0, 0},    // splitting at the root switched off
      {0, 1, 12, 0, 1, 0, 0},   // not even a gratuitous one
  };
  for (const Case& c : cases) {
    smp_split = c.split_requested;
    smp_split_at_root = c.at_root;
    EXPECT_EQ(ThreadSplit(tree, c.ply, c.depth, c.alpha, -5, c.done), c.expected)
        << "ply " << c.ply << " depth " << c.depth << " done " << c.done;
  }
  smp_split_at_root = 1;
  // The next root move decides a root split: one to be searched alone refuses it.
  root_moves[1].status = ROOT_SEARCH_ALONE;
  EXPECT_EQ(NextRootMoveParallel(), 0);
  root_moves[1].status = 0;
  EXPECT_EQ(NextRootMoveParallel(), 1);
  root_moves[1].status = ROOT_SEARCHED;
  EXPECT_EQ(NextRootMoveParallel(), 0);
}

TEST(SmpSplit, NoFreeBlockWarnsFiveTimes) {
  SearchBlock* tree = SmpEngine();
  display_options = DISPLAY_ERROR;
  const uint64 saved = thread[0].free_blocks;
  thread[0].free_blocks = 0;
  testing::internal::CaptureStdout();
  for (int i = 0; i < 7; i++) EXPECT_EQ(GetBlock(tree, 0), nullptr);
  const std::string text = testing::internal::GetCapturedStdout();
  thread[0].free_blocks = saved;
  EXPECT_EQ(Count(text, "local SMP block"), 5);
  EXPECT_NE(text.find("WARNING.  local SMP block cannot be allocated, thread 0\n"),
            std::string::npos);
}

// Thread 0 waiting at its own split point must still poll the clock: a helper that stops only
// when abort_search is set would otherwise keep the split point open for ever.
TEST(SmpSplit, WaitingOwnerStillPollsTheClock) {
  SearchBlock* tree = SmpEngine();
  SetThreads(0);
  display_options = 0;
  iteration = 5;
  n_root_moves = 2;
  pondering = 0;
  analyze_mode = 0;
  search_time_limit = 0;
  start_time = ReadClock() - 1000;
  time_limit = absolute_time_limit = 10;
  abort_search = ABORT_NONE;
  next_time_check.left = nodes_between_time_checks;
  tree->nprocs = 1;  // one helper, played by the thread below
  std::atomic<bool> polled{false};
  std::thread helper([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!abort_search && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    polled = abort_search != ABORT_NONE;
    tree->nprocs--;
  });
  thread[0].work = nullptr;
  ThreadWait(0, tree);
  helper.join();
  EXPECT_TRUE(polled);
  EXPECT_EQ(thread[0].work.load(), tree);
  abort_search = ABORT_NONE;
}

TEST(SmpSearch, OneThreadCountsTheSameNodesAsTheSerialSearch) {
  constexpr int kDepth = 7;
  ponder = 1;
  SetThreads(0);
  const SearchOutcome serial = SearchTo(kSuite[0], kDepth);
  SetThreads(4);
  SearchTo(kSuite[0], kDepth);  // leaves helpers behind when pondering keeps them
  SetThreads(1);
  EXPECT_EQ(smp_threads, 0);
  const SearchOutcome single = SearchTo(kSuite[0], kDepth);
  EXPECT_EQ(single.nodes, serial.nodes);
  EXPECT_EQ(single.move, serial.move);
  EXPECT_EQ(single.value, serial.value);
}

// Fixed-depth searches of the suite, three times over, with four and with eight threads:
// every search ends with a legal best line, the threads did split and join, and no split
// block is left counted as joinable (a count left over makes idle threads scan in vain).
TEST(SmpSearch, FixedDepthSuiteWithFourAndEightThreads) {
  constexpr int kDepth = 8;
  constexpr int kRounds = 3;
  for (int threads : {4, 8}) {
    SetThreads(threads);
    uint64 splits = 0, joins = 0;
    for (int round = 0; round < kRounds; round++) {
      for (const char* fen : kSuite) {
        const SearchOutcome outcome = SearchTo(fen, kDepth);
        ASSERT_NE(outcome.move, 0) << fen;
        EXPECT_TRUE(LineIsLegal(outcome.line)) << threads << " threads: " << fen;
        EXPECT_LT(std::abs(outcome.value), MATE) << fen;
        EXPECT_EQ(smp_joinable, 0) << threads << " threads: " << fen;
        splits += parallel_splits;
        joins += parallel_joins;
      }
    }
    EXPECT_GT(splits, 0u) << threads << " threads";
    EXPECT_GT(joins, 0u) << threads << " threads";
  }
  SetThreads(0);
}

}  // namespace
