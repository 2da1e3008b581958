/*
 * Draws a position as a framed text grid, rank 8 at the top, with rank and file labels.
 */
#include "engine/boarddisplay.h"

void DisplayChessBoard(FILE* stream, Position pos) {
  static const char* const cells[13] = {"<K>", "<Q>", "<R>", "<B>", "<N>", "<P>", "   ",
                                        "-P-", "-N-", "-B-", "-R-", "-Q-", "-K-"};
  static const char border[] = "       +---+---+---+---+---+---+---+---+\n";
  std::fprintf(stream, "\n%s", border);
  for (int rank = 7; rank >= 0; rank--) {
    std::fprintf(stream, "   %2d  ", rank + 1);
    for (int file = 0; file < 8; file++) {
      const int piece = pos.board[MakeSquare(rank, file)];
      // Codes -6..6 shift to cells 0..12, so an empty square picks cell 6; empty dark squares such
      // as a1 show a dot.
      std::fprintf(stream, "|%s", !piece && (file + rank) % 2 == 0 ? " . " : cells[piece + 6]);
    }
    std::fprintf(stream, "|\n%s", border);
  }
  std::fprintf(stream, "         a   b   c   d   e   f   g   h\n\n");
}
