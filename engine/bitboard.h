// Bitboards, attack tables, masks and the magic sliding-attack lookups.
#pragma once

#include "engine/types.h"

// The argument must not be 0: both bit scans are undefined then. PopCount accepts 0.
inline int LowestBit(uint64 b) { return __builtin_ctzll(b); }
// The builtin counts leading zeros, 0 to 63, and the XOR with 63 turns that into a bit number: for
// b = 1, 63 zeros give bit 0.
inline int HighestBit(uint64 b) { return 63 ^ __builtin_clzll(b); }
inline int PopCount(uint64 b) { return __builtin_popcountll(b); }

// Built by InitializeMasks.
extern uint64 set_mask[65];
extern uint64 clear_mask[65];
extern uint64 rank_mask[8];
extern uint64 file_mask[8];
extern uint8 lsb_8bit[256];
extern uint8 msb_8bit[256];
extern uint8 pop_cnt_8bit[256];

// Built by InitializeAttackBoards.
extern uint64 pawn_attacks[2][64];
extern uint64 knight_attacks[64];
extern uint64 king_attacks[64];
extern uint64 plus1dir[65], plus7dir[65], plus8dir[65], plus9dir[65];
extern uint64 minus1dir[65], minus7dir[65], minus8dir[65], minus9dir[65];
extern uint64 bishop_attacks[64];
extern uint64 rook_attacks[64];
// directions[a][b] is the signed step from a towards b: 9 from a1 to h8, -9 the other way.
extern int8 directions[64][64];
extern uint64 intervening[64][64];
extern uint64 distance_ring[64][8];

// Built by InitializeMagic.
extern uint64 magic_bishop_table[5248];
extern int16 magic_bishop_mobility_table[5248];
extern uint64 magic_rook_table[102400];
extern int16 magic_rook_mobility_table[102400];
extern uint64* magic_bishop_indices[64];
extern uint64* magic_rook_indices[64];
extern int16* magic_bishop_mobility_indices[64];
extern int16* magic_rook_mobility_indices[64];

// Constant data (engine/tables_data.cpp holds the generated numbers).
extern const uint64 magic_bishop_mask[64];
extern const uint64 magic_rook_mask[64];
extern const uint64 magic_bishop[64];
extern const uint64 magic_rook[64];
extern const int32 magic_bishop_shift[64];
extern const int32 magic_rook_shift[64];
extern const int32 mob_curve_r[48];

// Built by InitializePawnMasks.
extern uint64 mask_pawn_isolated[64];
extern uint64 mask_passed[2][64];
extern uint64 mask_pawn_connected[2][64];
extern uint64 mask_pattacks[2][64];
extern uint64 mask_eptest[64];
// Indexed by pawn colour, side to move and pawn square.
extern uint64 pawn_race[2][2][64];

// Leaves out file a, as the next mask leaves out file h, so that sideways shifts can drop men that
// would wrap to the other side.
constexpr uint64 mask_left_edge = 0xfefefefefefefefeULL;
constexpr uint64 mask_right_edge = 0x7f7f7f7f7f7f7f7fULL;
// Rank 3, where a white pawn stands after a single step from rank 2 and so may still take the
// second one; the black mask is rank 6.
constexpr uint64 mask_advance_2_w = 0xff0000ULL;
constexpr uint64 mask_advance_2_b = 0xff0000000000ULL;
constexpr uint64 mask_abc = 0x0707070707070707ULL;
constexpr uint64 mask_fgh = 0xe0e0e0e0e0e0e0e0ULL;
constexpr uint64 mask_abcd = 0x0f0f0f0f0f0f0f0fULL;
constexpr uint64 mask_efgh = 0xf0f0f0f0f0f0f0f0ULL;
constexpr uint64 mask_rook_files = 0x8181818181818181ULL;
constexpr uint64 mask_not_edge = 0x007e7e7e7e7e7e00ULL;
constexpr uint64 not_rook_pawns[2] = {0x007e7e7e7e7e7e00ULL, 0};
// a1 is bit 0 and dark, so the lowest byte is 0x55 and the pattern alternates by rank.
constexpr uint64 dark_squares = 0xaa55aa55aa55aa55ULL;

// Per-colour constants, indexed [black, white].
constexpr int rank1[2] = {7, 0};
constexpr int rank2[2] = {6, 1};
constexpr int rank3[2] = {5, 2};
constexpr int rank4[2] = {4, 3};
constexpr int rank5[2] = {3, 4};
constexpr int rank6[2] = {2, 5};
constexpr int rank7[2] = {1, 6};
constexpr int rank8[2] = {0, 7};
// These offsets lead from a destination back to the origin, hence the minus for White: a white
// pawn arriving on e4 (28) by a single step came from 28 - 8 = 20.
constexpr int pawnadv1[2] = {8, -8};
constexpr int pawnadv2[2] = {16, -16};
// Added to the en-passant target, this gives the captured pawn: White taking on d6 (43) removes
// the pawn on 35.
constexpr int epsq[2] = {8, -8};
// Left means towards file a for both colours. White's capture e4-d5 ends on 35, and 35 - 7 = 28;
// Black's e5-d4 ends on 27, and 27 + 9 = 36.
constexpr int capleft[2] = {9, -7};
constexpr int capright[2] = {7, -9};
// Multiplying a side's own score by this turns it into White's point of view.
constexpr int sign[2] = {-1, 1};
constexpr int OOto[2] = {62, 6};
constexpr int OOOto[2] = {58, 2};
constexpr int OOfrom[2] = {60, 4};
constexpr int rook_A[2] = {56, 0};
constexpr int rook_D[2] = {59, 3};
constexpr int rook_F[2] = {61, 5};
constexpr int rook_G[2] = {62, 6};
constexpr int rook_H[2] = {63, 7};
constexpr int csq[2] = {58, 2};
constexpr int dsq[2] = {59, 3};
constexpr int esq[2] = {60, 4};
constexpr int fsq[2] = {61, 5};
constexpr int gsq[2] = {62, 6};
constexpr uint64 OO[2] = {(1ULL << 61) | (1ULL << 62), (1ULL << 5) | (1ULL << 6)};
// Queenside castling includes the b-file square: the king does not cross it, but the rook does, so
// it must be empty too.
constexpr uint64 OOO[2] = {(1ULL << 57) | (1ULL << 58) | (1ULL << 59),
                           (1ULL << 1) | (1ULL << 2) | (1ULL << 3)};
constexpr int pieces[2][7] = {{0, -1, -2, -3, -4, -5, -6}, {0, 1, 2, 3, 4, 5, 6}};
// Gives a rank as its own side sees it: Black's rank index 6 becomes 1.
constexpr int rankflip[2][8] = {{7, 6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 7}};
constexpr int p_vals[7] = {0, 1, 3, 3, 5, 9, 99};

extern int sqflip[2][64];  // built by InitializeMasks

void InitializeMasks();
void InitializeMagic();
void InitializeAttackBoards();
void InitializePawnMasks();
uint64 InitializeMagicOccupied(const int* squares, int count, uint64 index);
uint64 InitializeMagicBishop(int square, uint64 occupied);
uint64 InitializeMagicRook(int square, uint64 occupied);

// The mask drops men that cannot affect the attacks; without it they would disturb the product and
// the index could leave the sub-table.
inline unsigned MagicBishopIndex(int s, uint64 occ) {
  return unsigned(((occ & magic_bishop_mask[s]) * magic_bishop[s]) >> magic_bishop_shift[s]);
}
inline unsigned MagicRookIndex(int s, uint64 occ) {
  return unsigned(((occ & magic_rook_mask[s]) * magic_rook[s]) >> magic_rook_shift[s]);
}
// The result includes the first man met on each ray, own men too, so callers generating moves must
// mask those out.
inline uint64 BishopAttacks(int s, uint64 occ) { return magic_bishop_indices[s][MagicBishopIndex(s, occ)]; }
inline uint64 RookAttacks(int s, uint64 occ) { return magic_rook_indices[s][MagicRookIndex(s, occ)]; }
inline uint64 QueenAttacks(int s, uint64 occ) { return BishopAttacks(s, occ) | RookAttacks(s, occ); }
// Returns the precomputed weighted value, not a count of squares, and it can be negative.
inline int BishopMobility(int s, uint64 occ) { return magic_bishop_mobility_indices[s][MagicBishopIndex(s, occ)]; }
inline int RookMobility(int s, uint64 occ) { return magic_rook_mobility_indices[s][MagicRookIndex(s, occ)]; }

// King distance, looked up: the evaluation asks for it for most men.
struct DistanceTable {
  int8 d[64][64];
  // Evaluated at compile time, so Distance works before any of the Initialize functions has run.
  constexpr DistanceTable() : d() {
    for (int a = 0; a < 64; a++)
      for (int b = 0; b < 64; b++) {
        const int dr = Rank(a) > Rank(b) ? Rank(a) - Rank(b) : Rank(b) - Rank(a);
        const int df = File(a) > File(b) ? File(a) - File(b) : File(b) - File(a);
        // A king covers a rank and a file step in one move, so the larger difference counts: a1 to
        // b7 differs by 6 and 1 and gives 6.
        d[a][b] = int8(dr > df ? dr : df);
      }
  }
};
inline constexpr DistanceTable kDistance;
inline int Distance(int a, int b) { return kDistance.d[a][b]; }
