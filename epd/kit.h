// The kit's chess model: square codes and their tables, the one current position, the move
// record, the move tree with its two stacks, memory and the fatal-error exit.
#pragma once

#include <cstddef>
#include <cstdint>

using EPDColorPiece = std::int16_t;

// Square contents: white men 0..5, black men 6..11, then vacant and the border.
constexpr EPDColorPiece EPD_WHITE_PAWN = 0;
constexpr EPDColorPiece EPD_WHITE_KNIGHT = 1;
constexpr EPDColorPiece EPD_WHITE_BISHOP = 2;
constexpr EPDColorPiece EPD_WHITE_ROOK = 3;
constexpr EPDColorPiece EPD_WHITE_QUEEN = 4;
constexpr EPDColorPiece EPD_WHITE_KING = 5;
constexpr EPDColorPiece EPD_BLACK_PAWN = 6;
constexpr EPDColorPiece EPD_BLACK_KNIGHT = 7;
constexpr EPDColorPiece EPD_BLACK_BISHOP = 8;
constexpr EPDColorPiece EPD_BLACK_ROOK = 9;
constexpr EPDColorPiece EPD_BLACK_QUEEN = 10;
constexpr EPDColorPiece EPD_BLACK_KING = 11;
constexpr EPDColorPiece EPD_VACANT = 12;
constexpr EPDColorPiece EPD_EXTRA = 13;

// Kit colours and pieces (their own numbering, not the engine's).
enum : int { EPD_WHITE = 0, EPD_BLACK = 1, EPD_NO_COLOR = 2, EPD_EXTRA_COLOR = 3 };
enum : int {
  EPD_PAWN = 0,
  EPD_KNIGHT = 1,
  EPD_BISHOP = 2,
  EPD_ROOK = 3,
  EPD_QUEEN = 4,
  EPD_KING = 5,
  EPD_VACANT_PIECE = 6,
  EPD_EXTRA_PIECE = 7
};

constexpr int EPD_NO_SQUARE = -1;
constexpr int EPD_SQUARES = 64;

// Castling availability bits.
constexpr int EPD_CAST_WK = 1;
constexpr int EPD_CAST_WQ = 2;
constexpr int EPD_CAST_BK = 4;
constexpr int EPD_CAST_BQ = 8;
constexpr int EPD_CAST_ALL = 15;

// Move flags.
constexpr int EPD_FLAG_ILLEGAL = 0x0001;
constexpr int EPD_FLAG_CHECK = 0x0002;
constexpr int EPD_FLAG_MATE = 0x0004;
constexpr int EPD_FLAG_STALEMATE = 0x0008;
constexpr int EPD_FLAG_SHOW_FILE = 0x0040;
constexpr int EPD_FLAG_SHOW_RANK = 0x0080;

// Special kinds of a move.
enum : int {
  EPD_SPECIAL_NORMAL = 0,
  EPD_SPECIAL_EN_PASSANT = 1,
  EPD_SPECIAL_CASTLE_KING = 2,
  EPD_SPECIAL_CASTLE_QUEEN = 3,
  EPD_SPECIAL_PROMOTE_KNIGHT = 4,
  EPD_SPECIAL_PROMOTE_BISHOP = 5,
  EPD_SPECIAL_PROMOTE_ROOK = 6,
  EPD_SPECIAL_PROMOTE_QUEEN = 7
};

// Constant tables, indexed by code, colour, piece or special kind.
constexpr int epd_code_color[16] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 3, 3, 3};
constexpr int epd_code_piece[16] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7};
constexpr int epd_other_color[2] = {1, 0};
constexpr int epd_promotion_piece[8] = {-1, -1, -1, -1, 1, 2, 3, 4};
constexpr char epd_file_letters[] = "abcdefgh";
constexpr char epd_rank_chars[] = "12345678";
constexpr char epd_piece_letters[] = "PNBRQK";
constexpr char epd_color_letters[] = "wb";

constexpr EPDColorPiece EPDCode(int color, int piece) {
  return static_cast<EPDColorPiece>(color * 6 + piece);
}
constexpr int EPDSquareFile(int square) { return square & 7; }
constexpr int EPDSquareRank(int square) { return square >> 3; }
constexpr int EPDMakeSquare(int rank, int file) { return rank * 8 + file; }

// Directions: east, north, west, south, then the four diagonals. Rooks use 0..3, bishops 4..7.
constexpr int EPD_DIRECTIONS = 8;
constexpr int epd_square_step[EPD_DIRECTIONS] = {1, 8, -1, -8, 9, 7, -9, -7};
constexpr int epd_border_step[EPD_DIRECTIONS] = {1, 16, -1, -16, 17, 15, -17, -15};
constexpr int epd_knight_square_step[EPD_DIRECTIONS] = {10, 17, 15, 6, -10, -17, -15, -6};
constexpr int epd_knight_border_step[EPD_DIRECTIONS] = {18, 33, 31, 14, -18, -33, -31, -14};

// The 16 x 16 border map holds 12 on the 64 board cells and 13 around them; it only answers
// whether a step stays on the board.
constexpr int EPD_BORDER_CELLS = 256;
constexpr int EPDBorderIndex(int square) {
  return (EPDSquareRank(square) + 4) * 16 + EPDSquareFile(square) + 4;
}
bool EPDOnBoard(int border_index);

// The kit's one current position.
struct EPDPosition {
  EPDColorPiece board[EPD_SQUARES];
  std::int16_t actc;                    // 0 white to move, 1 black to move
  std::int16_t cast;                    // castling bits
  std::int16_t ep;                      // en-passant target square or -1
  std::int16_t hmvc;                    // half-move clock
  std::int16_t fmvn;                    // full-move number
  std::int16_t white_king, black_king;  // -1 without a king
};
extern EPDPosition epd_position;

// A move: six 16-bit fields. Two moves are the same move when all fields but the flags agree.
struct EPDMove {
  std::int16_t flags;
  std::int16_t from;
  std::int16_t to;
  std::int16_t moving;    // the pawn's code for a promotion
  std::int16_t captured;  // 12 when nothing is captured, also for en passant
  std::int16_t special;
};
static_assert(sizeof(EPDMove) == 12, "EPDMove is six 16-bit fields");
bool EPDSameMove(const EPDMove& a, const EPDMove& b);

// The state saved before each executed move.
struct EPDSavedState {
  std::int16_t actc, cast, ep, hmvc, fmvn, white_king, black_king;
};
static_assert(sizeof(EPDSavedState) == 14, "EPDSavedState is seven 16-bit values");

// One move list of the tree: its length, its first move and the move being played from it.
struct EPDGenerationEntry {
  std::int16_t count;
  EPDMove* base;
  EPDMove* current;
};

constexpr int EPD_TREE_MOVES = 16384;
constexpr int EPD_TREE_LIST_LIMIT = 16127;  // a list may start at most this far in (room for 257)
constexpr int EPD_STACK_ENTRIES = 512;
constexpr int EPD_MAX_PLY = 511;

// The move tree and its stacks, allocated by EPDKitStartup. Executing a move pushes the current
// generation entry (with the move as its current move) and the state before the move; each
// retraction pops both, so the move played at each ply is the saved entry's current move.
extern EPDMove* epd_move_tree;
extern EPDGenerationEntry epd_generation;
extern EPDGenerationEntry* epd_generation_stack;
extern EPDSavedState* epd_state_stack;
extern int epd_ply;

// Doubly linked lists with first and last pointers (records, operations, operands, games,
// played moves, tokens).
template <typename Node>
void EPDLinkLast(Node*& first, Node*& last, Node* node) {
  node->prev = last;
  node->next = nullptr;
  (last != nullptr ? last->next : first) = node;
  last = node;
}

template <typename Node>
void EPDUnlink(Node*& first, Node*& last, Node* node) {
  (node->prev != nullptr ? node->prev->next : first) = node->next;
  (node->next != nullptr ? node->next->prev : last) = node->prev;
  node->prev = node->next = nullptr;
}

// A block of `size` bytes (one byte for 0); exhausted memory is fatal.
void* EPDMemoryGrab(std::size_t size);
void EPDMemoryRelease(void* block);

// "EPD Fatal error: %s.\n" on standard error, exit status 1.
[[noreturn]] void EPDFatalError(const char* name);
// "Switch fault detected.\n", then the fatal error with the same name.
[[noreturn]] void EPDSwitchFaultReport(const char* name);

// Creates the tree and stacks, empties the game and token lists and sets the initial position
// with its legal moves; EPDKitShutdown frees every game, the tokens, the tree and the stacks.
void EPDKitStartup();
void EPDKitShutdown();
