// Shared types, sizes and the packed move encoding.
#pragma once

#include <cstdint>

using uint64 = std::uint64_t;
using uint32 = std::uint32_t;
using uint8 = std::uint8_t;
using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;

#if defined(_WIN32)
constexpr int CPUS = 24;
#else
constexpr int CPUS = 12;
#endif

// Data that one thread writes all the time goes on a line of its own, so that other threads'
// reads of neighbouring data do not miss each time.
constexpr int CACHE_LINE = 64;

constexpr int MAXPLY = 129;           // per-ply arrays; ply 127 is the deepest searched
constexpr int PLY_STATUS_SIZE = 132;  // entries 129 and 130 are scratch for notation
constexpr int SCRATCH_PLY = 129;
constexpr int MOVE_BUFFER_SIZE = 5120;
constexpr int REPETITION_KEYS = 256;
constexpr int MAX_ROOT_MOVES = 256;
// Room for every pseudo-legal move of a position: a king and 15 other men (the most a position
// may hold) generate at most 10 + 15 * 27 = 415.
constexpr int MAX_POSITION_MOVES = 512;

enum Color : int { black = 0, white = 1 };

enum PieceType : int { empty = 0, pawn = 1, knight = 2, bishop = 3, rook = 4, queen = 5, king = 6 };

// clang-format off
enum Square : int {
  A1, B1, C1, D1, E1, F1, G1, H1,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A8, B8, C8, D8, E8, F8, G8, H8
};
// clang-format on

constexpr int Rank(int square) { return square >> 3; }
constexpr int File(int square) { return square & 7; }
constexpr int MakeSquare(int rank, int file) { return rank * 8 + file; }

// Move, packed in 32 bits:
//   bits  0- 5  from square
//   bits  6-11  to square
//   bits 12-14  moving piece type
//   bits 15-17  captured piece type (pawn for en passant, 0 none)
//   bits 18-20  promotion piece type (0 none)
//   bits 21-31  sort key inside move lists (0 as generated)
// 0 is "no move".
constexpr int From(int move) { return move & 63; }
constexpr int To(int move) { return (move >> 6) & 63; }
constexpr int Piece(int move) { return (move >> 12) & 7; }
constexpr int Captured(int move) { return (move >> 15) & 7; }
constexpr int Promote(int move) { return (move >> 18) & 7; }
constexpr int CaptureOrPromote(int move) { return (move >> 15) & 63; }
constexpr int MoveBits(int move) { return move & 0x1fffff; }
constexpr int PackMove(int from, int to, int piece, int captured, int promote) {
  return from | (to << 6) | (piece << 12) | (captured << 15) | (promote << 18);
}

// Scores, centipawns from the side to move.
constexpr int MATE = 32768;
constexpr int MATE_BOUND = 32000;  // any magnitude above is a mate score
constexpr int TBWIN = 31000;
