#include "engine/see.h"

#include "engine/attacks.h"
#include "engine/bitboard.h"
#include "engine/searchblock.h"

const int pcval[8] = {0, 100, 300, 300, 500, 900, 9900, 0};

namespace {

// An exchange never involves more than the 32 men.
constexpr int kSwapListSize = 32;

// The sliders of both colours that now see `to` through the squares left in occupied.
inline uint64 XRays(const Position& pos, int to, uint64 occupied, bool diagonal, bool straight) {
  const uint64(*men)[7] = pos.color_bitboards;
  uint64 found = 0;
  if (diagonal)
    found |= BishopAttacks(to, occupied) &
             (men[0][bishop] | men[0][queen] | men[1][bishop] | men[1][queen]);
  if (straight)
    found |=
        RookAttacks(to, occupied) & (men[0][rook] | men[0][queen] | men[1][rook] | men[1][queen]);
  return found;
}

// The square of side's least valuable man among attackers (knight before bishop, lowest
// square first), or -1; its type goes to *type.
inline int LeastValuable(const Position& pos, uint64 attackers, int side, int* type) {
  if (!(attackers & pos.color_bitboards[side][0])) return -1;
  for (int t = pawn; t <= king; t++) {
    const uint64 b = attackers & pos.color_bitboards[side][t];
    if (b) {
      *type = t;
      return LowestBit(b);
    }
  }
  return -1;
}

inline uint64 RemoveCapturer(const Position& pos, int to, int square, int type, uint64* occupied) {
  *occupied &= clear_mask[square];
  return XRays(pos, to, *occupied, type == pawn || type == bishop || type == queen,
               type == rook || type == queen);
}

// Alternate captures on `to`, side capturing first, while each one still pays; fills
// swap[1..] and returns the number of entries.
int Exchange(const Position& pos, int to, uint64 occupied, uint64 attackers, int side,
             int on_square, int* swap) {
  int n = 1;
  for (;; side ^= 1) {
    int type;
    const int square = LeastValuable(pos, attackers, side, &type);
    if (square < 0) break;
    attackers |= RemoveCapturer(pos, to, square, type, &occupied);
    swap[n] = on_square - swap[n - 1];
    on_square = pcval[type];
    n++;
    if (swap[n - 1] > on_square) break;
    attackers &= occupied;
    if (!attackers) break;
  }
  return n;
}

// Each side may stop capturing when going on would lose.
int BackUp(int* swap, int n) {
  for (int k = n - 1; k > 0; k--)
    if (-swap[k] < swap[k - 1]) swap[k - 1] = -swap[k];
  return swap[0];
}

}  // namespace

int SEE(SearchBlock* tree, int wtm, int move) {
  const Position& pos = tree->position;
  const int from = From(move), to = To(move), piece = Piece(move);
  int swap[kSwapListSize];
  // 1-2. The first capture, and the sliders the moving man uncovers: seen through its square,
  // which lies on a line to `to` only for a pawn, bishop, rook or queen (a king uncovers none).
  const uint64 occupied = Occupancy(pos) & clear_mask[from];
  const uint64 attackers =
      AttacksTo(pos, to, piece == king ? Occupancy(pos) : occupied) & occupied;
  swap[0] = pcval[Captured(move)];
  if (!attackers) return swap[0];
  // 3-4. The opponent answers first.
  return BackUp(swap, Exchange(pos, to, occupied, attackers, 1 - wtm, pcval[piece], swap));
}

int SEEO(SearchBlock* tree, int wtm, int move) {
  const Position& pos = tree->position;
  const int to = To(move);
  int swap[kSwapListSize];
  // 1. The moved man stands on to.
  uint64 occupied = Occupancy(pos);
  uint64 attackers = AttacksTo(tree, to);
  swap[0] = pcval[Piece(move)];
  // 2. The opponent must capture first.
  int type;
  const int square = LeastValuable(pos, attackers, 1 - wtm, &type);
  if (square < 0) return 0;
  attackers |= RemoveCapturer(pos, to, square, type, &occupied);
  attackers &= occupied;
  if (!attackers) return swap[0];
  // 3-4. The mover recaptures first.
  return BackUp(swap, Exchange(pos, to, occupied, attackers, wtm, pcval[type], swap));
}
