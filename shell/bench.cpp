/*
 * Searches a built-in table of positions one after another to a fixed depth and adds up nodes and
 * time, giving a speed and a duration that can be compared between settings. Bench saves the
 * engine's global settings, overrides them, runs BenchPosition row by row and then restores them.
 * Everything happens on block[0] and through globals such as args, search_depth and thinking, so a
 * bench needs the engine to itself. The bench command and the auto-tuner both enter through Bench,
 * and the tuner relies on the returned centiseconds.
 */
#include "shell/bench.h"

#include <algorithm>
#include <cstdlib>

#include "book/books.h"
#include "engine/format.h"
#include "engine/gamestate.h"
#include "engine/hash.h"
#include "engine/iterate.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/interrupt.h"

namespace {

// The depth change is added to this: -5 searches to depth 11, +3 to depth 19.
constexpr int kBenchDepth = 16;
constexpr int kBenchTimeLimit = 90000;  // centiseconds; the depth ends every search first
constexpr int kBenchDisplay = 1;
constexpr int kPositionsPerLine = 7;
constexpr int kSmpThreads = 2;
// Taken from the front of the table, so the first rows decide what the SMP pass measures.
constexpr int kSmpPositions = 2;
// '/' is not a delimiter, so the ranks of a board stay together and a table row splits into two
// words: the board and the side to move.
constexpr char kDelimiters[] = " \t;=";
// Written to early_exit at the end of each bench, whatever it held before.
constexpr int kNoEarlyExit = 99;

// Running sums, with elapsed in centiseconds. One object goes through both passes of Bench, so a
// second report includes the first pass.
struct BenchTotals {
  uint64 nodes = 0;
  int elapsed = 0;
};

// Sets up position i (from 0) and searches it to the bench depth; prints its speed.
void BenchPosition(int i, int depth, BenchTotals& totals) {
  SearchBlock* tree = block[0];
  // The table is const, so the row is copied to a local buffer for ReadParse. The copy takes the
  // full row width, terminator included. The words land in the global args, which replaces those
  // of the command that started the bench.
  char text[sizeof bench_positions[0]];
  std::copy(std::begin(bench_positions[i]), std::end(bench_positions[i]), text);
  const int count = ReadParse(text, args, kDelimiters);
  SetBoard(tree, count, args, 0);
  last_pv.depth = 0;
  search_depth = depth;
  // Other commands, such as book create, test thinking to refuse work during a search, so it is
  // set just around Iterate.
  thinking = 1;
  // Has to follow SetBoard, so that entry 1 receives the state of this position and not of the one
  // before.
  tree->ply_status[1] = tree->ply_status[0];
  InitializeHashTables(0);
  Iterate(game_wtm, SEARCH_NORMAL, 0);
  thinking = 0;
  // Elapsed time is the divisor below, so a search too short for the clock counts as one
  // centisecond. A full pass over the table therefore totals at least 64.
  const int elapsed = std::max(static_cast<int>(program_end_time - program_start_time), 1);
  // Nodes per centisecond times 100: 3,000,000 nodes in 150 centiseconds give 2,000,000 a second.
  // Multiplying first keeps what an early integer division would drop.
  nodes_per_second = tree->stats.nodes * 100 / elapsed;
  Print(DISPLAY_ALWAYS, "%2d(%s) ", i + 1, DisplayKMB(nodes_per_second, 0));
  totals.nodes += tree->stats.nodes;
  totals.elapsed += elapsed;
}

// The speed is total nodes over total time, so long searches weigh more than short ones; it is not
// the mean of the speeds printed per position.
void PrintTotals(const BenchTotals& totals) {
  // Per centisecond rather than per whole second, so that a run under a second divides too.
  const uint64 speed = totals.nodes * 100 / std::max(totals.elapsed, 1);
  Print(DISPLAY_ALWAYS, "\n");
  Print(DISPLAY_ALWAYS, "\nTotal nodes: %llu\n", static_cast<unsigned long long>(totals.nodes));
  Print(DISPLAY_ALWAYS, "Raw nodes per second: %d\n", static_cast<int>(speed));
  Print(DISPLAY_ALWAYS, "Total elapsed time: %.2f\n\n", totals.elapsed / 100.0);
}

}  // namespace

// Changing, adding or reordering rows makes node totals and times incomparable with earlier runs.
// A row holds no castling or en passant field, and some boards leave ranks short or empty, which
// SetBoard has to accept. Each string must fit BENCH_POSITION_SIZE with its terminator.
const char bench_positions[BENCH_POSITIONS][BENCH_POSITION_SIZE] = {
    "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b",
    "2r2rk1/1bqnbpp1/1p1ppn1p/pP6/N1P1P3/P2B1N1P/1B2QPP1/R2R2K1 b",
    "3rr1k1/pp3pp1/1qn2np1/8/3p4/PP1R1P2/2P1NQPP/R1B3K1 b",
    "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w",
    "1r3k2/4q3/2Pp3b/3Bp3/2Q2p2/1p1P2P1/1P2KP2/3N4 w",
    "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b",
    "8/R7/2q5/8/6k1/8/1P5p/K6R w",
    "2r3k1/1p2q1pp/2b1pr2/p1pp4/6Q1/1P1PP1R1/P1PN2PP/5RK1 w",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b",
    "5r1k/6p/1n2Q2p/4p//7P/PP4PK/R1B1q/ w",
    "4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w",
    "r1bqkb1r/4npp1/p1p4p/1p1pP1B1/8/1B6/PPPN1PPP/R2Q1RK1 w",
    "7k/3p2pp/4q3/8/4Q3/5Kp1/P6b/8 w",
    "2r1nrk1/p2q1ppp/bp1p4/n1pPp3/P1P1P3/2PBB1N1/4QPPP/R4RK1 w",
    "8/3k4/8/8/8/4B3/4KB2/2B5 w",
    "6k1/6p1/P6p/r1N5/5p2/7P/1b3PP1/4R1K1 w",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w",
    "r2q1rk1/1ppnbppp/p2p1nb1/3Pp3/2P1P1P1/2N2N1P/PPB1QP2/R1B2RK1 b",
    "2kr1bnr/pbpq4/2n1pp2/3p3p/3P1P1B/2N2N1Q/PPP3PP/2KR1B1R w",
    "8/2p5/8/2kPKp1p/2p4P/2P5/3P4/8 w",
    "3rn2k/ppb2rpp/2ppqp2/5N2/2P1P3/1P5Q/PB3PPP/3RR1K1 w",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w",
    "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w",
    "/k/rnn////5RBB/K/ w",
    "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w",
    "8/8/3P3k/8/1p6/8/1P6/1K3n2 b",
    "8/2p4P/8/kr6/6R1/8/8/1K6 w",
    "r2qnrnk/p2b2b1/1p1p2pp/2pPpp2/1PP1P3/PRNBB3/3QNPPP/5RK1 w",
    "5k2/7R/4P2p/5K2/p1r2P1p/8/8/8 b",
    "rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b",
    "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b",
    "r2q1rk1/4bppp/p2p4/2pP4/3pP3/3Q4/PP1B1PPP/R3R1K1 w",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/3N4 b",
    "8/3p3B/5p2/5P2/p7/PP5b/k7/6K1 w",
    "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w",
    "8/1p3pp1/7p/5P1P/2k3P1/8/2K2P2/8 w",
    "8/8/8/5N2/8/p7/8/2NK3k w",
    "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w",
    "8/8/1P6/5pr1/8/4R3/7k/2K5 w",
    "4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b",
    "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b",
    "6k1/4pp1p/3p2p1/P1pPb3/R7/1r2P1PP/3B1P2/6K1 w",
    "r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b",
    "r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w",
    "8/pp2r1k1/2p1p3/3pP2p/1P1P1P1P/P5KR/8/8 w",
    "3b4/5kp1/1p1p1p1p/pP1PpP1P/P1P1P3/3KN3/8/8 w",
    "r1bq1rk1/pp2ppbp/2np2p1/2n5/P3PP2/N1P2N2/1PB3PP/R1B1QRK1 b",
    "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
    "/k/3p/p2P1p/P2P1P///K/ w",
    "rnb2r1k/pp2p2p/2pp2p1/q2P1p2/8/1Pb2NP1/PB2PPBP/R2Q1RK1 w",
    "8/6pk/1p6/8/PP3p1p/5P2/4KP1q/3Q4 w",
    "8/3p4/p1bk3p/Pp6/1Kp1PpPp/2P2P1P/2P5/5B2 b",
    "1nk1r1r1/pp2n1pp/4p3/q2pPp1N/b1pP1P2/B1P2R2/2P1B1PP/R2Q2K1 w",
    "2K5/p7/7P/5pR1/8/5k2/r7/8 w",
    "3rr3/2pq2pk/p2p1pnp/8/2QBPP2/1P6/P5PP/4RRK1 b",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w",
    "8/8/8/8/5kp1/P7/8/1K1N4 w",
    "r4k2/pb2bp1r/1p1qp2p/3pNp2/3P1P2/2N3P1/PPP1Q2P/2KRR3 w",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w",
};

// The first pass leaves smp_max_threads as configured, which is how the auto-tuner can time
// parallel settings through it. Between step 1 and step 4 there must be no early return, or the
// overridden settings would stay in force.
int Bench(int depth_change, int silent) {
  // 1. Save the settings; no book, a fixed depth, almost silent searches.
  const int saved_threads = smp_max_threads;
  const int saved_time_limit = search_time_limit;
  const int saved_depth = search_depth;
  const int saved_display = display_options;
  // The book files stay open while the bench runs; these locals hold the pointers until step 4
  // puts them back.
  FILE* saved_book = book_file;
  FILE* saved_books = books_file;
  book_file = books_file = nullptr;
  search_time_limit = kBenchTimeLimit;
  display_options = kBenchDisplay;
  // A depth change below -15 would leave no depth limit at all.
  const int depth = std::max(kBenchDepth + depth_change, 1);
  // 2. The serial pass.
  if (!silent) {
    if (depth_change)
      Print(DISPLAY_ALWAYS, "Running serial benchmark (modifying depth by %d plies). . .\n",
            depth_change);
    else
      Print(DISPLAY_ALWAYS, "Running serial benchmark. . .\n");
  }
  BenchTotals totals;
  // Lines of seven: rows 0 to 62 fill nine lines, and row 63 starts a tenth that the newline after
  // the loop ends.
  for (int i = 0; i < BENCH_POSITIONS; i++) {
    if (i % kPositionsPerLine == 0) Print(DISPLAY_ALWAYS, "pos: ");
    BenchPosition(i, depth, totals);
    if (i % kPositionsPerLine == kPositionsPerLine - 1) Print(DISPLAY_ALWAYS, "\n");
  }
  Print(DISPLAY_ALWAYS, "\n");
  if (!silent) PrintTotals(totals);
  // 3. With one thread configured, a short pass with two.
  if (smp_max_threads == 0) {
    // Reached only with a setting of 0. The auto-tuner insists on more than one thread, so its
    // timings cover the first pass alone. The totals are not reset here: the second report and the
    // returned time cover 66 searches.
    smp_max_threads = kSmpThreads;
    Print(DISPLAY_ALWAYS, "Running SMP benchmark (%d threads)...\n", kSmpThreads);
    Print(DISPLAY_ALWAYS, "pos: ");
    for (int i = 0; i < kSmpPositions; i++) BenchPosition(i, depth, totals);
    Print(DISPLAY_ALWAYS, "\n");
    if (!silent) PrintTotals(totals);
  }
  // 4. Restore; helpers beyond the restored count leave, and the game position is gone.
  early_exit = kNoEarlyExit;
  display_options = saved_display;
  search_time_limit = saved_time_limit;
  search_depth = saved_depth;
  smp_max_threads = std::max(saved_threads, 0);
  // The argument is never below 1: a saved setting of 0 passes 1, a setting of 4 passes 4.
  EndHelperThreads(std::max(smp_max_threads, 1));
  books_file = saved_books;
  book_file = saved_book;
  // The board still holds the last bench position, so it is set up afresh.
  InitializeChessBoard(block[0]);
  return totals.elapsed;
}

int OptionBench(SearchBlock*) {
  // Read before Bench runs, because each position refills args. A word that is no number reads as
  // 0, the plain benchmark.
  const long change = nargs > 1 ? std::strtol(args[1], nullptr, 10) : 0;
  if (change < -MAX_ITERATION || change > MAX_ITERATION) {
    Print(DISPLAY_ALWAYS, "ERROR.  depth change must be from %d to %d\n", -MAX_ITERATION, MAX_ITERATION);
    return 1;
  }
  Bench(static_cast<int>(change), 0);
  return 1;
}
