// The position record, per-ply status, and setting a position up.
#pragma once

#include "engine/types.h"

struct SearchBlock;

struct Position {
  uint64 color_bitboards[2][7];  // [colour][0 all, 1 pawns .. 6 king]
  uint64 hash_key;               // Zobrist key, side to move excluded
  uint64 pawn_hash_key;
  int32 material;                // White minus Black, centipawns
  int32 king_square[2];
  int8 board[64];                // +type white, -type black, 0 empty
  uint8 piece_counts[2][7];      // [c][0] non-pawn material in pawn units, [c][t] count of type t
  uint8 total_pieces;
};

struct PlyStatus {
  int8 castle_rights[2];  // bit 1 king side, bit 2 queen side, -1 has castled
  uint8 ep_square;        // 0 = none
  uint8 reversible_plies;
};
static_assert(sizeof(PlyStatus) == 4);

constexpr int INITIAL_POSITION_SIZE = 80;

extern const int32 piece_values[2][7];
extern int game_wtm;
extern int rep_index;
extern char initial_position[INITIAL_POSITION_SIZE];

inline uint64 Occupancy(const Position& pos) {
  return pos.color_bitboards[0][0] | pos.color_bitboards[1][0];
}

void InitializeChessBoard(SearchBlock* tree);
// Returns 1 when the FEN was taken, 0 when it was rejected and the start position set instead.
int SetBoard(SearchBlock* tree, int nargs, char* args[], int special);
// Drops the root's castling rights whose king or rook has left its square, and an en-passant
// target that `wtm` cannot capture onto, so that an edited board stays one the generator can play.
void DropUnfitRights(SearchBlock* tree, int wtm);
void SetChessBitBoards(SearchBlock* tree);
int InvalidPosition(SearchBlock* tree);
