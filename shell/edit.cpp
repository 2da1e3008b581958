#include "shell/edit.h"

#include <cstdio>
#include <cstring>

#include "engine/boarddisplay.h"
#include "engine/gamestate.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "shell/display.h"
#include "shell/input.h"

namespace {

constexpr char kPieces[] = "xXPpNnBbRrQqKk";  // index / 2 is the piece code
constexpr const char* EDIT_DELIMITERS = " \t;";
constexpr int kBackRank[8] = {rook, knight, bishop, queen, king, bishop, knight, rook};

enum EditStep { GO_ON, DONE };

// A square "e4" as its number, -1 when it is none.
int ParseSquare(const char* text) {
  if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8' || text[2]) return -1;
  return MakeSquare(text[1] - '1', text[0] - 'a');
}

// Puts the man of `code` (0 empties the square) of the colour on the square the text names.
void Place(SearchBlock* tree, const char* square_text, int code, int colour) {
  const int square = ParseSquare(square_text);
  if (square < 0) {
    std::printf("unrecognized square %s\n", square_text);
    return;
  }
  tree->position.board[square] = static_cast<int8>(colour == white ? code : -code);
}

EditStep EditToken(SearchBlock* tree, const char* token, int* colour) {
  if (!std::strcmp(token, "white")) {
    *colour = white;
  } else if (!std::strcmp(token, "black")) {
    *colour = black;
  } else if (!std::strcmp(token, "#")) {
    std::memset(tree->position.board, 0, sizeof tree->position.board);
  } else if (!std::strcmp(token, "c")) {
    *colour ^= 1;
  } else if (!std::strcmp(token, "end") || !std::strcmp(token, ".")) {
    return DONE;
  } else if (!std::strcmp(token, "d")) {
    DisplayChessBoard(stdout, tree->position);
  } else if (std::strlen(token) == 2) {
    Place(tree, token, pawn, *colour);
  } else if (std::strlen(token) == 3) {
    if (const char* piece = std::strchr(kPieces, token[0]))
      Place(tree, token + 1, int(piece - kPieces) / 2, *colour);
  } else {
    std::printf("unrecognized piece %s\n", token);
  }
  return GO_ON;
}

bool HasMan(const int8* board, int square, int code) { return board[square] == code; }

// Castling rights from where the kings and rooks stand.
void DeriveCastling(SearchBlock* tree) {
  const int8* board = tree->position.board;
  PlyStatus& status = tree->ply_status[0];
  status.castle_rights[white] = status.castle_rights[black] = 0;
  status.ep_square = 0;
  bool full = true, home = true;
  for (int file = 0; file < 8; file++) {
    for (int rank : {0, 1, 6, 7}) full = full && board[MakeSquare(rank, file)];
    home = home && HasMan(board, MakeSquare(0, file), kBackRank[file]) &&
           HasMan(board, MakeSquare(7, file), -kBackRank[file]);
  }
  if (full) {
    if (home) status.castle_rights[white] = status.castle_rights[black] = 3;
    return;
  }
  for (int side : {white, black}) {
    const int sign = side == white ? 1 : -1;
    const int rank = side == white ? 0 : 7;
    if (!HasMan(board, MakeSquare(rank, 4), sign * king)) continue;
    if (HasMan(board, MakeSquare(rank, 7), sign * rook)) status.castle_rights[side] |= 1;
    if (HasMan(board, MakeSquare(rank, 0), sign * rook)) status.castle_rights[side] |= 2;
  }
}

// The edited board as the position to play from, or the start position when it is no legal one.
void Adopt(SearchBlock* tree) {
  DeriveCastling(tree);
  SetChessBitBoards(tree);
  if (InvalidPosition(tree)) {
    initial_position[0] = 0;  // the standard position, not an earlier set-up one
    InitializeChessBoard(tree);
    Print(DISPLAY_ALWAYS, "Illegal position, using normal initial chess position\n");
    return;
  }
  if (log_file) DisplayChessBoard(log_file, tree->position);
  rep_index = 0;
  move_number = 1;
  tree->repetition_keys[0] = tree->position.hash_key;
  tree->ply_status[0].reversible_plies = 0;
  moves_out_of_book = 0;
}

}  // namespace

void Edit(SearchBlock* tree) {
  int colour = white;
  char line[BUFFER_SIZE];
  for (;;) {
    if (input_stream == stdin && !xboard) {
      std::printf("edit(%s): ", colour == white ? "white" : "black");
      std::fflush(stdout);
    }
    // The end of the input ends the editing as "end" does, so the position stays consistent.
    if (Read(1, line) < 0) break;
    if (ReadParse(line, args, EDIT_DELIMITERS) == 0) continue;
    if (xboard) Print(DISPLAY_INFO, "edit.command:%s\n", args[0]);
    if (EditToken(tree, args[0], &colour) == DONE) break;
  }
  Adopt(tree);
}
