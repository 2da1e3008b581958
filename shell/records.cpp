/*
 * Writes the game position as FEN text and hands it to the user. FormatFen builds the text from
 * the board, the side to move, the castling rights and the en passant square; OptionSavepos then
 * prints it, saves it as a command file or keeps it in `initial_position`.
 */
#include "shell/records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/gamestate.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "platform/wholefile.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/option.h"

namespace {

// Negative codes are Black's: -6 gives index 0, 'k', and 6 gives index 12, 'K'. The dot only fills
// the place of code 0, which is counted as an empty square instead.
constexpr char kPieceLetters[] = "kqrbnp.PNBRQK";  // index: board code + 6
// The unchecked writes rely on this size. The longest text is 71 characters of placement, 3 for
// the side, 4 for castling and 3 for en passant, 81 plus the terminator.
constexpr int FEN_SIZE = 100;

}  // namespace

void FormatFen(const SearchBlock* tree, char* text, std::size_t size) {
  // A running search moves pieces on the root block; the game position is the shell's copy.
  const Position& pos = thinking || pondering ? display : tree->position;
  const PlyStatus& status = tree->ply_status[0];
  char fen[FEN_SIZE];
  int n = 0;
  for (int rank = 7; rank >= 0; rank--) {
    int empties = 0;
    for (int file = 0; file < 8; file++) {
      const int code = pos.board[MakeSquare(rank, file)];
      if (!code) {
        empties++;
        continue;
      }
      // A run of empty squares is written once a piece or the rank's end stops it: four empties, a
      // white pawn and three empties become "4P3".
      if (empties) fen[n++] = char('0' + empties);
      empties = 0;
      fen[n++] = kPieceLetters[code + 6];
    }
    if (empties) fen[n++] = char('0' + empties);
    if (rank) fen[n++] = '/';
  }
  n += std::snprintf(fen + n, sizeof fen - n, " %c ", game_wtm ? 'w' : 'b');
  // A negative value must count as no rights, because its bits would pass the tests below: -1 has
  // both set and would print both letters.
  const int white_rights = std::max<int>(status.castle_rights[white], 0);
  const int black_rights = std::max<int>(status.castle_rights[black], 0);
  if (white_rights & 1) fen[n++] = 'K';
  if (white_rights & 2) fen[n++] = 'Q';
  if (black_rights & 1) fen[n++] = 'k';
  if (black_rights & 2) fen[n++] = 'q';
  if (!white_rights && !black_rights) fen[n++] = '-';
  if (status.ep_square)
    std::snprintf(fen + n, sizeof fen - n, " %c%c", 'a' + File(status.ep_square), '1' + Rank(status.ep_square));
  else
    std::snprintf(fen + n, sizeof fen - n, " -");
  std::snprintf(text, size, "%s", fen);
}

int OptionSavepos(SearchBlock* tree) {
  nargs = ReadParse(buffer, args, PATH_DELIMITERS);  // a file name keeps its slashes
  char fen[FEN_SIZE];
  FormatFen(tree, fen, sizeof fen);
  if (nargs > 1 && !std::strcmp(args[1], "*")) {
    // A FEN that does not fit is refused rather than kept cut short.
    if (std::strlen(fen) >= sizeof initial_position) {
      initial_position[0] = 0;
      std::printf("ERROR: position too long to keep as the start position\n");
    } else {
      std::memcpy(initial_position, fen, std::strlen(fen) + 1);
    }
    return OPTION_DONE;
  }
  if (nargs < 2) {
    std::printf("setboard %s\n", fen);
  } else {
    WholeFile file;
    if (!OpenWholeFile(&file, args[1])) {
      std::printf("unable to open %s for write.\n", args[1]);
      return OPTION_DONE;
    }
    std::fprintf(file.stream, "setboard %s\nexit\n", fen);
    // Success is reported only after the commit; a failed one prints its error and returns before
    // the closing message.
    if (!CommitWholeFile(&file)) {
      Print(DISPLAY_ERROR, "%s", WholeFileError(&file));
      return OPTION_DONE;
    }
  }
  std::printf("FEN save complete.\n");
  return OPTION_DONE;
}
