// Evaluation speed: evaluations per second over a fixed set of positions, with the pawn hash
// table as the search uses it and without it (every pawn structure computed afresh).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/bitboard.h"
#include "engine/evaluate.h"
#include "engine/kingsafety.h"
#include "engine/pawns.h"
#include "engine/position.h"
#include "engine/searchblock.h"

namespace {

// Parses each FEN once into a saved position, ply status and side to move, then times the same
// evaluation loop twice over these copies. The first pass runs with a pawn hash table set up, the
// second after its pointer, size and mask are cleared. The mask, attack and king safety tables are
// initialized before any position is set or evaluated. Each pass prints the sum of its scores, so
// a differing checksum shows that the two did not evaluate alike.
const char* const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - -",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - -",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPB2PP1/RNBQR1K1 w - -",
    "3r1rk1/pp3ppp/2n1b3/q1pp4/8/P1PBPN2/2Q2PPP/R4RK1 b - -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "2kr3r/pp1q1ppp/2n1bn2/2bp4/8/2NBBN2/PPPQ1PPP/2KR3R w - -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - -",
    "8/5pk1/6p1/1p5p/1P3P1P/6P1/5K2/8 b - -",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -",
    "8/8/1b6/3k4/8/2KB4/1P6/8 w - -",
    "4r1k1/1p3ppp/p1p5/3n4/3P4/1P3N2/P4PPP/4R1K1 w - -",
    "8/8/8/8/8/2K5/7R/k7 w - -",
};
// With the 16 positions above, one pass makes 320000 evaluations.
constexpr int ROUNDS = 20000;

// Goes through the whole set in every round, so from the second round on the pawn structures are
// repeats. The copying of positions is timed too, equally in both passes.
double EvaluationsPerSecond(SearchBlock* tree, const std::vector<Position>& set, const std::vector<PlyStatus>& status,
                            const std::vector<int>& wtm, long long* checksum) {
  const auto start = std::chrono::steady_clock::now();
  long long sum = 0, count = 0;
  for (int round = 0; round < ROUNDS; round++)
    for (size_t i = 0; i < set.size(); i++) {
      tree->position = set[i];
      // The evaluation is asked for ply 1, so the saved status is put there as well as at ply 0.
      tree->ply_status[0] = tree->ply_status[1] = status[i];
      sum += Evaluate(tree, 1, wtm[i], -99999, 99999);
      count++;
    }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *checksum = sum;
  return count / seconds;
}

}  // namespace

int main() {
  InitializeMasks();
  InitializeMagic();
  InitializeAttackBoards();
  InitializePawnMasks();
  InitializeKingSafety();
  block[0] = AllocateSearchBlock();
  SearchBlock* tree = block[0];
  std::vector<Position> set;
  std::vector<PlyStatus> status;
  std::vector<int> wtm;
  for (const char* fen : positions) {
    char text[128];
    // strtok writes into its input, so it works on a copy of the constant FEN.
    std::snprintf(text, sizeof text, "%s", fen);
    char* fields[4];
    int n = 0;
    // Splits off at most four fields. They point into text and are valid just for this iteration.
    for (char* t = std::strtok(text, " "); t && n < 4; t = std::strtok(nullptr, " ")) fields[n++] = t;
    SetBoard(tree, n, fields, 0);
    // SetBoard leaves its result in the tree and in game_wtm, which the next FEN overwrites, so
    // all three parts are copied out now.
    set.push_back(tree->position);
    status.push_back(tree->ply_status[0]);
    wtm.push_back(game_wtm);
  }
  long long checksum = 0;
  if (!InitializePawnHash(PAWN_HASH_DEFAULT_ENTRIES)) return 1;
  const double hashed = EvaluationsPerSecond(tree, set, status, wtm, &checksum);
  std::printf("with pawn hash:    %.0f evaluations/second (checksum %lld)\n", hashed, checksum);
  // Pointer, size and mask are cleared together so that they agree. Everything else stays as in
  // the first pass, which keeps the two speeds comparable.
  pawn_hash_table = nullptr;
  pawn_hash_table_size = pawn_hash_mask = 0;
  const double fresh = EvaluationsPerSecond(tree, set, status, wtm, &checksum);
  std::printf("without pawn hash: %.0f evaluations/second (checksum %lld)\n", fresh, checksum);
  return 0;
}
