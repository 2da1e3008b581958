/*
 * Writes an HTML page piece by piece to a stream that the caller opens and closes.
 * AnnotateHeaderHTML opens the HTML and BODY elements that AnnotateFooterHTML closes, so diagrams
 * and other text belong between those two calls. AnnotatePositionHTML reads the board in the given
 * tree without changing it, and no state is kept from one call to the next.
 */
#include "shell/annotatehtml.h"

#include <cstdlib>

#include "engine/searchblock.h"
#include "engine/types.h"

namespace {

// Both strings are indexed by the absolute piece value, 1 for a pawn up to 6 for a king; the blank
// fills index 0.
constexpr const char PIECE_LETTERS[] = " PNBRQK";
constexpr const char PIECE_CODES[] = " pnbrqk";

// The corner a1 has rank 0 and file 0, an even sum, and is dark.
bool DarkSquare(int square) { return (Rank(square) + File(square)) % 2 == 0; }

}  // namespace

// One pass over the input, so the ampersand of an inserted entity is not escaped again: R&D
// becomes R&amp;D. The text must not be null.
std::string HtmlEscape(const char* text) {
  std::string out;
  for (; *text; text++) {
    switch (*text) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += *text;
    }
  }
  return out;
}

void AnnotateHeaderHTML(const char* title, FILE* file) {
  std::fprintf(file, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"\n");
  std::fprintf(file, "          \"http://www.w3.org/TR/REC-html40/loose.dtd\">\n");
  std::fprintf(file, "<HTML>\n");
  std::fprintf(file, "<HEAD><TITLE>%s</TITLE>\n", HtmlEscape(title).c_str());
  std::fprintf(file, "<LINK rev=\"made\" href=\"%s\"></HEAD>\n", ANNOTATE_CONTACT);
  std::fprintf(file,
               "<BODY BGColor=\"#ffffff\" text=\"#000000\" link=\"#0000ee\" vlink=\"#551a8b\">\n");
}

void AnnotatePositionHTML(SearchBlock* tree, int wtm, FILE* file) {
  std::fprintf(file, "<br>\n");
  std::fprintf(file, "<TABLE Border=1 CellSpacing=0 CellPadding=0>\n\n");
  // Table rows run downward, so rank 8 comes first, starting with square 56.
  for (int rank = 7; rank >= 0; rank--) {
    std::fprintf(file, "<TR>\n");
    for (int file_index = 0; file_index < 8; file_index++) {
      const int square = rank * 8 + file_index;
      const int piece = tree->position.board[square];
      const int type = std::abs(piece);
      // Room for a star, a letter and the terminator: a black knight (-2) on a dark square gets
      // the text *N and the image bbn.gif.
      char alt[3] = " ";
      char image[32];
      const char square_colour = DarkSquare(square) ? 'b' : 'w';
      if (piece == 0) {
        std::snprintf(image, sizeof image, "bitmaps/%csq.gif", square_colour);
      } else {
        const char side = piece > 0 ? 'w' : 'b';
        std::snprintf(image, sizeof image, "bitmaps/%c%c%c.gif", square_colour, side,
                      PIECE_CODES[type]);
        if (piece > 0) {
          alt[0] = PIECE_LETTERS[type];
        } else {
          alt[0] = '*';
          alt[1] = PIECE_LETTERS[type];
        }
      }
      std::fprintf(file, "<TD><IMG ALT=\"%s\" SRC=\"%s\"></TD>\n", alt, image);
    }
    std::fprintf(file, "</TR>\n\n");
  }
  std::fprintf(file, "</TABLE>\n");
  std::fprintf(file, wtm ? "<H2>White to move.</H2>\n" : "<H2>Black to move.</H2>\n");
  std::fprintf(file, "<BR>\n");
}

void AnnotateFooterHTML(FILE* file) {
  std::fprintf(file, "</BODY>\n");
  std::fprintf(file, "</HTML>\n");
}
