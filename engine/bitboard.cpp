/*
 * Computes at startup the lookup tables that the rest of the engine reads: single-square masks,
 * step and ray attacks, magic sliding attacks with mobility values, and pawn-structure masks.
 * InitializeMasks has to run first because the other builders use its square, rank and file masks.
 * InitializePawnMasks also needs the pawn attacks from InitializeAttackBoards. The magic tables
 * are filled by walking rays square by square, and each entry is checked while it is written, so
 * unusable magic data ends the program instead of giving wrong attacks.
 */
#include "engine/bitboard.h"

#include <cstdlib>
#include <iterator>

#include "engine/print.h"

uint64 set_mask[65];
uint64 clear_mask[65];
uint64 rank_mask[8];
uint64 file_mask[8];
uint8 lsb_8bit[256];
uint8 msb_8bit[256];
uint8 pop_cnt_8bit[256];
int sqflip[2][64];

uint64 pawn_attacks[2][64];
uint64 knight_attacks[64];
uint64 king_attacks[64];
uint64 plus1dir[65], plus7dir[65], plus8dir[65], plus9dir[65];
uint64 minus1dir[65], minus7dir[65], minus8dir[65], minus9dir[65];
uint64 bishop_attacks[64];
uint64 rook_attacks[64];
// Pairs that share no rank, file or diagonal are never written and keep 0, here and in
// intervening.
int8 directions[64][64];
uint64 intervening[64][64];
uint64 distance_ring[64][8];

// The sub-tables of the 64 squares lie back to back in this storage; the indices arrays point to
// the start of each one.
uint64 magic_bishop_table[5248];
int16 magic_bishop_mobility_table[5248];
uint64 magic_rook_table[102400];
int16 magic_rook_mobility_table[102400];
uint64* magic_bishop_indices[64];
uint64* magic_rook_indices[64];
int16* magic_bishop_mobility_indices[64];
int16* magic_rook_mobility_indices[64];

uint64 mask_pawn_isolated[64];
uint64 mask_passed[2][64];
uint64 mask_pawn_connected[2][64];
uint64 mask_pattacks[2][64];
uint64 mask_eptest[64];
uint64 pawn_race[2][2][64];

const int32 mob_curve_r[48] = {-27, -23, -21, -19, -15, -10, -9, -8, -7, -6, -5, -4,
                               -3,  -2,  -1,  0,   1,   2,   3,  4,  5,  6,  7,  8,
                               9,   10,  11,  12,  13,  14,  15, 16, 17, 18, 19, 20,
                               21,  22,  23,  24,  25,  26,  27, 28, 29, 30, 31, 32};

namespace {

// Rank and file steps of the eight ray directions, in the order of `ray_tables`.
struct RayStep {
  // step equals 8 * dr + df and is the change in square number. The walks use dr and df, because a
  // bare step would wrap round the board edge.
  int step, dr, df;
};
// The ray constants below and ray_tables index this order: odd entries are diagonal, even ones run
// along ranks and files.
constexpr RayStep kRaySteps[8] = {{1, 0, 1},   {7, 1, -1},  {8, 1, 0},   {9, 1, 1},
                                  {-1, 0, -1}, {-7, -1, 1}, {-8, -1, 0}, {-9, -1, -1}};
uint64* const ray_tables[8] = {plus1dir,  plus7dir,  plus8dir,  plus9dir,
                               minus1dir, minus7dir, minus8dir, minus9dir};
constexpr int kBishopRays[4] = {1, 3, 5, 7};
constexpr int kRookRays[4] = {0, 2, 4, 6};

bool OnBoard(int rank, int file) { return rank >= 0 && rank < 8 && file >= 0 && file < 8; }

// The square at the given rank and file offsets from s, or -1 when that is off the board.
int Offset(int s, int dr, int df) {
  // Checking rank and file separately stops wrapping: one file right of h1 (7) is off the board,
  // not a2 (8).
  const int r = Rank(s) + dr, f = File(s) + df;
  return OnBoard(r, f) ? MakeSquare(r, f) : -1;
}

uint64 SquareIf(int s) { return s < 0 ? 0 : set_mask[s]; }

// Walks the rays outwards from square, each up to and including its first occupied square.
uint64 SlidingAttacks(int square, uint64 occupied, const int* rays) {
  uint64 attacks = 0;
  for (int d = 0; d < 4; d++) {
    const RayStep& ray = kRaySteps[rays[d]];
    for (int s = Offset(square, ray.dr, ray.df); s >= 0; s = Offset(s, ray.dr, ray.df)) {
      attacks |= set_mask[s];
      // The break comes after the square is added, so the blocker is part of the set whatever its
      // colour.
      if (occupied & set_mask[s]) break;
    }
  }
  return attacks;
}

// Counts the attacked squares plus the bishop's own and treats 10 as neutral, with shortfalls
// counting double. On an empty board a1 gives 8 squares and -4, d4 gives 14 and +4.
int BishopMobilityValue(int square, uint64 attacks) {
  const int m = PopCount(attacks | set_mask[square]) - 10;
  return m < 0 ? 2 * m : m;
}

// Weights each square from 1 on the edge files to 4 on the centre files, then maps the sum through
// mob_curve_r. An empty board gives at most 48, for a rook on the d or e file, which is the last
// curve entry; a1 gives 27 and thus 11.
int RookMobilityValue(int square, uint64 attacks) {
  const uint64 b = attacks | set_mask[square];
  const uint64 files_ah = file_mask[0] | file_mask[7], files_bg = file_mask[1] | file_mask[6];
  const uint64 files_cf = file_mask[2] | file_mask[5], files_de = file_mask[3] | file_mask[4];
  const int w = PopCount(b & files_ah) + 2 * PopCount(b & files_bg) + 3 * PopCount(b & files_cf) +
                4 * PopCount(b & files_de);
  return mob_curve_r[w - 1];
}

// Lets bishops and rooks share the filling code. InitializeMagic fills it by position, so the
// field order matters. capacity counts entries and holds for both table and mobility.
struct MagicFamily {
  const char* name;
  const uint64* mask;
  const uint64* multiplier;
  const int32* shift;
  uint64* table;
  int16* mobility;
  int capacity;
  uint64** indices;
  int16** mobility_indices;
  uint64 (*attacks)(int, uint64);
  int (*mobility_value)(int, uint64);
};

[[noreturn]] void MagicFailure(const MagicFamily& f, int square) {
  Print(DISPLAY_ALWAYS, "ERROR  InitializeMagic() %s tables of square %d are unusable\n", f.name,
        square);
  std::exit(1);
}

// Fills the sub-table of one square and stops the program when a lookup would be wrong:
// every occupancy must land inside the sub-table, and occupancies that share an entry must
// share the attack set.
void FillMagicSquare(const MagicFamily& f, int square, int offset) {
  constexpr int kMaxMaskSquares = 12;
  // Must precede the loop below, which would otherwise write past squares and later past filled.
  if (PopCount(f.mask[square]) > kMaxMaskSquares) MagicFailure(f, square);
  int squares[kMaxMaskSquares];
  int n = 0;
  for (uint64 m = f.mask[square]; m; m &= m - 1) squares[n++] = LowestBit(m);
  const unsigned size = 1u << n;
  if (offset + int(size) > f.capacity) MagicFailure(f, square);
  uint64* table = f.table + offset;
  int16* mobility = f.mobility + offset;
  f.indices[square] = table;
  f.mobility_indices[square] = mobility;
  bool filled[1 << kMaxMaskSquares] = {};
  // Each i selects one subset of the mask squares, so all 2^n relevant occupancies are tried.
  for (unsigned i = 0; i < size; i++) {
    const uint64 occupied = InitializeMagicOccupied(squares, n, i);
    const uint64 attacks = f.attacks(square, occupied);
    // The product wraps modulo 2^64 and the shift keeps its top bits as the index. No masking is
    // needed, as occupied holds mask squares only.
    const uint64 k = (occupied * f.multiplier[square]) >> f.shift[square];
    // The range test comes first because it guards filled[k] and table[k]. Two occupancies may
    // share an entry if their attacks agree, for example when they differ only behind a blocker.
    if (k >= size || (filled[k] && table[k] != attacks)) MagicFailure(f, square);
    filled[k] = true;
    table[k] = attacks;
    mobility[k] = int16(f.mobility_value(square, attacks));
  }
}

void FillMagicFamily(const MagicFamily& f) {
  int offset = 0;
  for (int square = 0; square < 64; square++) {
    FillMagicSquare(f, square, offset);
    // A square with 6 mask bits takes 64 entries, so the next square starts 64 further on.
    offset += 1 << PopCount(f.mask[square]);
  }
}

void InitializeRays() {
  for (int d = 0; d < 8; d++) {
    const RayStep& ray = kRaySteps[d];
    for (int s = 0; s < 64; s++) {
      uint64 b = 0;
      for (int t = Offset(s, ray.dr, ray.df); t >= 0; t = Offset(t, ray.dr, ray.df))
        b |= set_mask[t];
      ray_tables[d][s] = b;
    }
    // Index 64 stands for no square and gives an empty ray.
    ray_tables[d][64] = 0;
  }
}

void InitializeLines() {
  for (int a = 0; a < 64; a++) {
    for (int d = 0; d < 8; d++) {
      const int step = kRaySteps[d].step;
      for (uint64 ray = ray_tables[d][a]; ray; ray &= ray - 1) {
        const int b = LowestBit(ray);
        directions[a][b] = int8(step);
        // The ray from the square just before b begins at b, so the XOR leaves the squares
        // strictly between. From a1 (0) to d1 (3), squares 1-7 XOR 3-7 leave 1 and 2; neighbours
        // give an empty set.
        intervening[a][b] = ray_tables[d][a] ^ ray_tables[d][b - step];
      }
    }
  }
}

// Squares from which the defending king stops a pawn of colour c on s, side m to move.
uint64 PawnRace(int c, int m, int s) {
  const int rank = Rank(s);
  const int promotion = MakeSquare(rank8[c], File(s));
  // d is the number of king moves available: the pawn's moves to promotion, one less for the
  // double step, one more if the defender moves first. A white pawn on e5 gives 3 with White to
  // move and 4 with Black; on e2 it gives 5 and 6.
  int d = c == white ? 7 - rank : rank;
  if (rank == rank2[c]) d--;
  if (m != c) d++;
  uint64 b = 0;
  for (int k = 0; k < 64; k++)
    if (Distance(k, promotion) <= d) b |= set_mask[k];
  return b;
}

}  // namespace

// Bit j of index decides whether squares[j] is occupied, so index 5 takes squares[0] and
// squares[2].
uint64 InitializeMagicOccupied(const int* squares, int count, uint64 index) {
  uint64 occupied = 0;
  for (int j = 0; j < count; j++)
    if (index & (1ULL << j)) occupied |= set_mask[squares[j]];
  return occupied;
}

uint64 InitializeMagicBishop(int square, uint64 occupied) {
  return SlidingAttacks(square, occupied, kBishopRays);
}

uint64 InitializeMagicRook(int square, uint64 occupied) {
  return SlidingAttacks(square, occupied, kRookRays);
}

void InitializeMasks() {
  for (int s = 0; s < 64; s++) {
    set_mask[s] = 1ULL << s;
    clear_mask[s] = ~set_mask[s];
    // Mirrors the ranks for Black, a1 (0) to a8 (56), while White's squares map to themselves.
    sqflip[black][s] = MakeSquare(7 - Rank(s), File(s));
    sqflip[white][s] = s;
  }
  set_mask[64] = 0;
  // Entry 64 is zero here too, not the complement of set_mask[64], so masking with it leaves
  // nothing.
  clear_mask[64] = 0;
  for (int i = 0; i < 8; i++) {
    rank_mask[i] = 0xffULL << (8 * i);
    file_mask[i] = 0x0101010101010101ULL << i;
  }
  // A zero byte has no bit to find, so 8 marks it; the loop starts at 1 because the bit scans are
  // undefined for 0.
  lsb_8bit[0] = msb_8bit[0] = 8;
  pop_cnt_8bit[0] = 0;
  for (int i = 1; i < 256; i++) {
    lsb_8bit[i] = uint8(LowestBit(uint64(i)));
    msb_8bit[i] = uint8(HighestBit(uint64(i)));
    pop_cnt_8bit[i] = uint8(PopCount(uint64(i)));
  }
}

void InitializeMagic() {
  FillMagicFamily({"bishop", magic_bishop_mask, magic_bishop, magic_bishop_shift,
                   magic_bishop_table, magic_bishop_mobility_table,
                   int(std::size(magic_bishop_table)), magic_bishop_indices,
                   magic_bishop_mobility_indices, InitializeMagicBishop, BishopMobilityValue});
  FillMagicFamily({"rook", magic_rook_mask, magic_rook, magic_rook_shift, magic_rook_table,
                   magic_rook_mobility_table, int(std::size(magic_rook_table)), magic_rook_indices,
                   magic_rook_mobility_indices, InitializeMagicRook, RookMobilityValue});
}

void InitializeAttackBoards() {
  constexpr int kKnightJumps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2},
                                      {1, -2},  {1, 2},  {2, -1},  {2, 1}};
  for (int s = 0; s < 64; s++) {
    pawn_attacks[white][s] = SquareIf(Offset(s, 1, -1)) | SquareIf(Offset(s, 1, 1));
    pawn_attacks[black][s] = SquareIf(Offset(s, -1, -1)) | SquareIf(Offset(s, -1, 1));
    knight_attacks[s] = 0;
    for (const auto& jump : kKnightJumps)
      knight_attacks[s] |= SquareIf(Offset(s, jump[0], jump[1]));
  }
  // The rays must exist before bishop_attacks and InitializeLines, which are derived from them.
  InitializeRays();
  for (int s = 0; s < 64; s++) {
    bishop_attacks[s] = plus7dir[s] | plus9dir[s] | minus7dir[s] | minus9dir[s];
    // Unlike bishop_attacks, this set contains the square s itself.
    rook_attacks[s] = rank_mask[Rank(s)] | file_mask[File(s)];
    king_attacks[s] = 0;
    for (const RayStep& ray : kRaySteps) king_attacks[s] |= SquareIf(Offset(s, ray.dr, ray.df));
  }
  InitializeLines();
  for (int s = 0; s < 64; s++) {
    for (int d = 0; d < 8; d++) distance_ring[s][d] = 0;
    // Ring 0 is the square itself, and the eight rings together cover the board once.
    for (int t = 0; t < 64; t++) distance_ring[s][Distance(s, t)] |= set_mask[t];
  }
}

void InitializePawnMasks() {
  for (int s = 0; s < 64; s++) {
    const int r = Rank(s), f = File(s);
    const uint64 beside_files = (f > 0 ? file_mask[f - 1] : 0) | (f < 7 ? file_mask[f + 1] : 0);
    mask_pawn_isolated[s] = beside_files;
    const uint64 files = beside_files | file_mask[f];
    // The rank tests here and below avoid a shift by 64, which is undefined. For r = 3, north is
    // ranks 5-8 and south is ranks 1-3.
    const uint64 north = r < 7 ? ~0ULL << (8 * (r + 1)) : 0;
    const uint64 south = r > 0 ? ~0ULL >> (8 * (8 - r)) : 0;
    mask_passed[white][s] = files & north;
    mask_passed[black][s] = files & south;
    const uint64 beside = SquareIf(Offset(s, 0, -1)) | SquareIf(Offset(s, 0, 1));
    // A double pawn step lands on rank 4 or 5, so elsewhere the mask is empty.
    mask_eptest[s] = (r == 3 || r == 4) ? beside : 0;
    // No pawn stands on the first or last rank; the masks below stay zero there.
    if (r == 0 || r == 7) continue;
    // Black's attack pattern from s gives the two squares from which a white pawn defends s.
    mask_pawn_connected[white][s] = beside | pawn_attacks[black][s];
    mask_pawn_connected[black][s] = beside | pawn_attacks[white][s];
    // Squares on the neighbouring files from which a white pawn attacks s now or could after
    // advancing.
    mask_pattacks[white][s] = beside_files & south;
    mask_pattacks[black][s] = beside_files & north;
    for (int c = 0; c < 2; c++)
      for (int m = 0; m < 2; m++) pawn_race[c][m][s] = PawnRace(c, m, s);
  }
}
