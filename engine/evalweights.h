// Evaluation weights: every term of the frame, the pawn, piece and king evaluation.
// Square tables are written from White's side, rank 1 first, files a..h; the Black
// half of each [colour][square] table is the White half mirrored by rank.
#pragma once

#include <array>

#include "engine/types.h"

using SquareTable = std::array<int32, 64>;
using ColourTable = std::array<SquareTable, 2>;  // [colour][square]
using FileTable = std::array<int32, 8>;
using PhaseFileTable = std::array<FileTable, 2>;  // [mg/eg][file]

constexpr int MG = 0;
constexpr int EG = 1;

constexpr ColourTable ByColour(const SquareTable& white_half) {
  ColourTable t{};
  for (int s = 0; s < 64; s++) {
    t[1][s] = white_half[s];
    t[0][s ^ 56] = white_half[s];
  }
  return t;
}

// ---- Frame ----
constexpr int wtm_bonus[2] = {5, 8};  // [mg/eg], for the side to move
constexpr int bad_trade = 90;
constexpr int lazy_margin_pieces = 305;     // first lazy exit, both sides have pieces
constexpr int lazy_margin_no_pieces = 490;  // first lazy exit otherwise
constexpr int lazy_margin_per_diff = 16;    // second lazy exit, per unit of piece difference
constexpr int lazy_margin_per_piece = 8;
constexpr int lazy_margin_base = 72;
constexpr int lazy_margin_base_dangerous = 107;
constexpr int phase_max = 62;
constexpr int winning_chances_material = 12;  // both sides at most this: test the winning chances
constexpr int opposite_bishops_material = 9;  // both sides below this: opposite-bishop scaling
constexpr int draw_divisor = 16;              // a side that cannot win keeps 1/16 of its score
constexpr int fifty_fade_start = 80;          // reversible plies before the score fades
constexpr int fifty_fade_end = 101;
constexpr int fifty_fade_divisor = 20;
constexpr int mate_king_distance = 10;  // per square of king distance in the mate drive
constexpr int dangerous_queen_material = 10;
constexpr int dangerous_rooks_material = 15;

constexpr SquareTable MakeMateTable() {
  SquareTable t{};
  for (int s = 0; s < 64; s++) {
    const int f = File(s), r = Rank(s);
    const int ef = f < 4 ? f : 7 - f, er = r < 4 ? r : 7 - r;
    const int v = 200 - 20 * (ef + er);
    t[s] = v > 100 ? v : 100;
  }
  return t;
}
constexpr SquareTable mate = MakeMateTable();

constexpr SquareTable MakeBNMateTable(bool dark) {
  SquareTable t{};
  for (int s = 0; s < 64; s++) {
    const int d = dark ? File(s) + Rank(s) - 7 : File(s) - Rank(s);
    const int v = 30 + 10 * (d < 0 ? -d : d);
    t[s] = v < 99 ? v : 99;
  }
  return t;
}
constexpr SquareTable b_n_mate_dark_squares = MakeBNMateTable(true);
constexpr SquareTable b_n_mate_light_squares = MakeBNMateTable(false);

constexpr SquareTable MakeSquareColor() {
  SquareTable t{};
  for (int s = 0; s < 64; s++) t[s] = (File(s) + Rank(s)) % 2 == 0;
  return t;
}
constexpr SquareTable square_color = MakeSquareColor();  // 1 dark (a1), 0 light

// Files of the promotion corner that a bishop of each square colour covers, [colour].
constexpr int dark_corner[2] = {0, 7};
constexpr int light_corner[2] = {7, 0};

// ---- Pawns ----
// clang-format off
constexpr ColourTable pval = ByColour({
   0,  0,  0,  0,  0,  0,  0,  0,
  -5,  0,  0,  0,  0,  0,  0, -5,
  -5,  0,  3,  5,  5,  3,  0, -5,
  -5,  0,  5, 10, 10,  5,  0, -5,
  -5,  0,  3,  5,  5,  3,  0, -5,
  -5,  0,  0,  0,  0,  0,  0, -5,
  -5,  0,  0,  0,  0,  0,  0, -5,
   0,  0,  0,  0,  0,  0,  0,  0});

constexpr PhaseFileTable pawn_isolated = {{{14, 21, 23, 23, 23, 23, 21, 14},
                                           { 5,  7,  8,  8,  8,  8,  7,  5}}};
constexpr PhaseFileTable pawn_doubled = {{{ 7,  8,  9,  9,  9,  9,  8,  7},
                                          {22, 19, 19, 19, 19, 19, 19, 22}}};
constexpr PhaseFileTable pawn_backward = {{{ 8, 12, 14, 14, 14, 14, 12,  8},
                                           { 2,  3,  3,  3,  3,  3,  3,  2}}};
constexpr int pawn_unsupported[2] = {-8, -4};

// [mg/eg][relative rank][file]
constexpr std::array<std::array<FileTable, 8>, 2> pawn_connected = {{
  {{{ 0,  0,  0,  0,  0,  0,  0,  0},
    { 0,  1,  1,  2,  2,  1,  1,  0},
    { 1,  2,  2,  3,  3,  2,  2,  1},
    { 3,  5,  6, 10, 10,  6,  5,  3},
    {12, 14, 17, 22, 22, 17, 14, 12},
    {27, 29, 31, 35, 35, 31, 29, 27},
    {54, 63, 65, 70, 70, 65, 63, 54},
    { 0,  0,  0,  0,  0,  0,  0,  0}}},
  {{{ 0,  0,  0,  0,  0,  0,  0,  0},
    { 1,  3,  3,  3,  3,  3,  1,  1},
    { 3,  6,  6,  6,  6,  6,  6,  1},
    { 6, 10, 10, 10, 10, 10, 10,  3},
    {13, 17, 17, 17, 17, 17, 17, 13},
    {32, 38, 38, 38, 38, 38, 38, 32},
    {76, 87, 87, 87, 87, 87, 87, 76},
    { 0,  0,  0,  0,  0,  0,  0,  0}}}}};
// clang-format on

constexpr std::array<std::array<int32, 8>, 2> passed_pawn_candidate = {{{0, 2, 2, 6, 13, 32, 0, 0},
                                                                        {0, 5, 5, 11, 27, 65, 0, 0}}};
constexpr int passed_pawn[8] = {0, 0, 0, 2, 6, 12, 21, 0};  // [relative rank]
constexpr int passed_pawn_far_back = 4;      // endgame bonus of a passer on its 2nd or 3rd rank
constexpr int passed_pawn_mg = 4;            // middlegame bonus per unit of passed_pawn
constexpr int passed_pawn_free_advance = 8;  // advance bonuses, per unit of passed_pawn
constexpr int passed_pawn_free_advance_1 = 5;
constexpr int passed_pawn_defended = 3;
constexpr int passed_pawn_defended_1 = 2;
constexpr int pawn_file_width = 8;
constexpr int pawn_defects[2][8] = {{0, 0, 0, 1, 2, 3, 0, 0}, {0, 0, 3, 2, 1, 0, 0, 0}};
constexpr FileTable open_file = {6, 5, 4, 4, 4, 4, 5, 6};
constexpr FileTable half_open_file = {4, 4, 3, 3, 3, 3, 4, 4};
constexpr int pawn_can_promote = 525;
constexpr int pawn_race_step = 10;  // per move the winning passer is ahead of five
constexpr int pawn_race_blocked_rook_pawn = 100;

// ---- Pieces ----
// clang-format off
constexpr ColourTable nval = ByColour({
  -31, -29, -27, -25, -25, -27, -29, -31,
   -9,  -6,  -2,   0,   0,  -2,  -6,  -9,
   -7,  -2,  19,  19,  19,  19,  -2,  -7,
   -5,  10,  23,  28,  28,  23,  10,  -5,
   -5,  12,  25,  32,  32,  25,  12,  -5,
   -7,  10,  23,  29,  29,  23,  10,  -7,
   -9,   4,  14,  20,  20,  14,   4,  -9,
  -41, -29, -27, -15, -15, -27, -29, -41});

constexpr ColourTable bval = ByColour({
  -15, -15, -15, -15, -15, -15, -15, -15,
    0,   4,   4,   4,   4,   4,   4,   0,
    0,   4,   8,   8,   8,   8,   4,   0,
    0,   4,   8,  12,  12,   8,   4,   0,
    0,   4,   8,  12,  12,   8,   4,   0,
    0,   4,   8,   8,   8,   8,   4,   0,
    0,   4,   4,   4,   4,   4,   4,   0,
    0,   0,   0,   0,   0,   0,   0,   0});

constexpr ColourTable qval = ByColour({
    0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   4,   4,   4,   4,   0,   0,
    0,   4,   4,   6,   6,   4,   4,   0,
    0,   4,   6,   8,   8,   6,   4,   0,
    0,   4,   6,   8,   8,   6,   4,   0,
    0,   4,   4,   6,   6,   4,   4,   0,
    0,   0,   4,   4,   4,   4,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0});

constexpr ColourTable kval = ByColour({  // endgame only
  -40, -40, -40, -40, -40, -40, -40, -40,
  -40, -10, -10, -10, -10, -10, -10, -40,
  -40, -10,  20,  20,  20,  20, -10, -40,
  -40, -10,  40,  40,  40,  40, -10, -40,
  -40, -10,  60,  60,  60,  60, -10, -40,
  -40, -10,  60,  60,  60,  60, -10, -40,
  -40, -10, -10, -10, -10, -10, -10, -40,
  -40, -40, -40, -40, -40, -40, -40, -40});

constexpr ColourTable knight_outpost = ByColour({
  0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0,
  0, 1, 4, 4, 4, 4, 1, 0,
  0, 2, 6, 8, 8, 6, 2, 0,
  0, 1, 4, 4, 4, 4, 1, 0,
  0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0});

constexpr ColourTable bishop_outpost = ByColour({
  0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 1, 1, 1, 1, 0, 0,
  0, 1, 2, 2, 2, 2, 1, 0,
  0, 3, 5, 5, 5, 5, 3, 0,
  0, 1, 3, 3, 3, 3, 1, 0,
  0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0});
// clang-format on

// King tropism by king distance 0..7.
constexpr int king_tropism_n[8] = {3, 3, 3, 2, 1, 0, 0, 0};
constexpr int king_tropism_b[8] = {2, 2, 2, 1, 0, 0, 0, 0};
constexpr int king_tropism_r[8] = {4, 4, 3, 2, 1, 1, 1, 1};
constexpr int king_tropism_q[8] = {6, 6, 5, 4, 3, 2, 2, 2};

constexpr int rook_open_file[2] = {35, 20};
constexpr int rook_half_open_file[2] = {10, 10};
constexpr int rook_on_7th[2] = {25, 35};
constexpr int rook_connected_7th[2] = {6, 10};  // added to rook_on_7th
constexpr int rook_trapped_factor = 3;          // a trapped rook pays its mobility this much more
constexpr int bishop_pair[2] = {38, 56};
constexpr int bishop_wing_pawns[2] = {18, 36};
constexpr int bishop_pawns_on_color[2] = {4, 6};  // per own pawn on the bishop's colour
constexpr int bishop_trapped = 8;                 // mobility penalty of a hemmed-in edge bishop
constexpr int queen_king_closeness = 8;           // minus file and rank distance to the enemy king
constexpr int castle_not_castled = 20;            // times 3 with an enemy queen
constexpr int castle_right_lost = 10;
constexpr int castle_queen_factor = 3;
constexpr int min_castle_defects = 3;  // a king that may still castle counts at least this

// King safety, indexed by shelter defects and by tropism.
constexpr int safety_vector[16] = {0, 7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 77, 84, 91, 98, 105};
constexpr int tropism_vector[16] = {0, 1, 2, 3, 4, 5, 11, 20, 32, 47, 65, 86, 110, 137, 167, 200};
constexpr int king_safety_scale = 180;  // percent
