/*
 * Turns moves into text and text into moves, and uses the reader to test the writer. Reading fills
 * a pattern from the text, runs it over the generated moves or the ponder list, and accepts a
 * result only when exactly one candidate remains. Writing builds the long form, then tries shorter
 * ones and keeps the first that the reader maps back to the same move. Trial moves are made and
 * unmade on the caller's tree at SCRATCH_PLY, whose status is overwritten, so the move in question
 * must not have been made yet.
 */
#include "engine/notation.h"

#include <cstdlib>
#include <cstring>

#include "engine/attacks.h"
#include "engine/bitboard.h"
#include "engine/makemove.h"
#include "engine/movegen.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "engine/validate.h"

int output_format = 0;
int ponder_moves[MAX_ROOT_MOVES];
int num_ponder_moves = 0;

namespace {

// The longest text is a capturing promotion with a check mark, such as e7xd8=Q+: eight characters
// and the terminator.
constexpr int MOVE_TEXT_SIZE = 10;
constexpr int WORK_SIZE = 128;  // a longer text is never a move
constexpr int ANY = -1;         // a part of the move the text leaves open
constexpr const char* piece_names = " PNBRQK";
// Each type takes two neighbouring places, so 'N' at 4 and 'n' at 5 both yield 2. The leading
// blanks fill type 0, which means that a blank yields 0 here, not ANY.
constexpr const char* pro_pieces = "  PpNnBbRrQqKk";    // index / 2 = piece type
constexpr const char* piece_letters = "  PpNnBBRrQqKk";  // a lower-case b is a file here

char text_move[MOVE_TEXT_SIZE];

// What a text says about a move; the open parts are ANY.
struct MovePattern {
  // Pawn moves carry no piece letter, so pawn stands until a letter is read.
  int piece = pawn;
  int from_file = ANY, from_rank = ANY, to_file = ANY, to_rank = ANY;
  int promote = ANY;
  bool capture = false;
  bool check = false;
  bool impossible = false;  // the text can match no move
};

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

// The piece type a letter names in one of the letter tables, ANY when none.
int LetterType(const char* table, char c) {
  // strchr also finds the terminator, so a null character is kept out; it would yield 14 / 2 = 7,
  // which is no piece type.
  const char* found = c ? std::strchr(table, c) : nullptr;
  return found ? static_cast<int>(found - table) / 2 : ANY;
}

bool IsOneOf(const char* text, const char* const* spellings, int count) {
  for (int i = 0; i < count; i++)
    if (!std::strcmp(text, spellings[i])) return true;
  return false;
}

// Castling spellings name the king's move from the e-file on the mover's first rank.
bool ParseCastling(const char* text, int wtm, MovePattern* p) {
  // A '+' is accepted here but not carried into the pattern, so it is not tested for castling.
  static constexpr const char* king_side[] = {"o-o", "O-O", "0-0", "o-o+", "O-O+", "0-0+"};
  static constexpr const char* queen_side[] = {"o-o-o",  "O-O-O",  "0-0-0",
                                               "o-o-o+", "O-O-O+", "0-0-0+"};
  const bool short_castle = IsOneOf(text, king_side, 6);
  if (!short_castle && !IsOneOf(text, queen_side, 6)) return false;
  p->piece = king;
  // From the e-file to the g- or c-file is two files, so the pattern fits castling and no ordinary
  // king step.
  p->from_file = File(E1);
  p->to_file = short_castle ? File(G1) : File(C1);
  p->from_rank = p->to_rank = rank1[wtm];
  return true;
}

// The origin: what is left of the text once piece, capture mark and destination are gone.
void ParseOrigin(const char* rest, MovePattern* p) {
  if (!*rest) return;
  // 'Nbd7' leaves "b" here, 'R1xd8' leaves "1" and 'Ng1f3' leaves "g1". An empty rest has already
  // returned with the origin open.
  if (IsFile(rest[0])) {
    p->from_file = rest[0] - 'a';
    if (std::strlen(rest) == 2) {
      if (IsRank(rest[1]))
        p->from_rank = rest[1] - '1';
      else
        p->impossible = true;
    }
  } else if (IsRank(rest[0])) {
    p->from_rank = rest[0] - '1';
  } else {
    p->impossible = true;
  }
}

// Reads the text from both ends: check mark, promotion, destination, piece, capture, origin.
void ParsePattern(char* text, MovePattern* p) {
  // piece_letters has no lower-case b, so 'bb5' would be read as a pawn from the b-file; the
  // capital makes it a bishop to b5.
  if (text[0] == 'b' && text[1] == 'b') text[0] = 'B';
  // The check mark goes first because it hides the end of the text: 'e8Q+' must lose it before the
  // Q can be seen as the last letter.
  if (char* plus = std::strchr(text, '+')) {
    p->check = true;
    *plus = 0;
  }
  std::size_t n = std::strlen(text);
  if (char* equals = std::strchr(text, '=')) {
    p->promote = LetterType(pro_pieces, equals[1]);
    // 'e8=' and 'e8=x' name no piece and can match nothing.
    p->impossible = p->promote == ANY;
    *equals = 0;
  } else if (n > 0 && LetterType(pro_pieces, text[n - 1]) != ANY) {
    // 'e8Q' gives the queen here, and removing the letter leaves 'e8' for the destination.
    p->promote = LetterType(pro_pieces, text[n - 1]);
    text[n - 1] = 0;
  }
  n = std::strlen(text);
  // The text is eaten from the right, so the rank comes before the file. Either may be absent:
  // 'exd' sets to_file to 3 and leaves the rank open.
  if (n > 0 && IsRank(text[n - 1])) p->to_rank = text[--n] - '1';
  if (n > 0 && IsFile(text[n - 1])) p->to_file = text[--n] - 'a';
  text[n] = 0;
  char* rest = text;
  // A blank is excluded because the table would give it type 0.
  if (*rest && *rest != ' ' && LetterType(piece_letters, *rest) != ANY)
    p->piece = LetterType(piece_letters, *rest++);
  n = std::strlen(rest);
  if (n > 0 && rest[n - 1] == 'x') {
    p->capture = true;
    rest[n - 1] = 0;
  }
  ParseOrigin(rest, p);
}

// The 'x' binds only when written: 'Nxd5' demands a capture, while 'Nd5' fits one too. An open
// promotion fits any piece, so a bare 'e8' is ambiguous when several promotions are generated
// there.
bool Matches(const MovePattern& p, int move) {
  const int from = From(move), to = To(move);
  return Piece(move) == p.piece && (p.from_file == ANY || File(from) == p.from_file) &&
         (p.from_rank == ANY || Rank(from) == p.from_rank) &&
         (p.to_file == ANY || File(to) == p.to_file) && (p.to_rank == ANY || Rank(to) == p.to_rank) &&
         (!p.capture || Captured(move)) && (p.promote == ANY || Promote(move) == p.promote);
}

// A candidate survives when it does not leave the mover's king attacked and, if asked,
// attacks the opponent's king.
bool Survives(SearchBlock* tree, int wtm, int move, bool check) {
  MakeMove(tree, SCRATCH_PLY, wtm, move);
  // Read after the move is made, so a king move is judged on its destination square.
  const int* kings = tree->position.king_square;
  const bool legal =
      !Attacks(tree, wtm ^ 1, kings[wtm]) && (!check || Attacks(tree, wtm, kings[wtm ^ 1]));
  UnmakeMove(tree, SCRATCH_PLY, wtm, move);
  return legal;
}

// Filters the candidates (the ponder list, or the moves generated at the scratch ply); counts
// the survivors into *found and returns the last.
template <typename Accept>
int SelectMove(SearchBlock* tree, int ply, int wtm, int ponder_list, bool check, int* found,
               Accept accept) {
  int32 list[LEGAL_LIST_SIZE];
  const int32* end = list;
  if (ponder_list) {
    // Ponder moves are matched by the text alone; they are not tried on the board, so a '+' in the
    // text has no effect on them.
    std::memcpy(list, ponder_moves, sizeof(int32) * num_ponder_moves);
    end = list + num_ponder_moves;
  } else {
    // Candidates are generated and tried at the scratch ply, which first needs the state of the
    // real one.
    tree->ply_status[SCRATCH_PLY] = tree->ply_status[ply];
    end = GenerateNoncaptures(tree, SCRATCH_PLY, wtm, GenerateCaptures(tree, SCRATCH_PLY, wtm, list));
  }
  int chosen = 0;
  *found = 0;
  for (const int32* move = list; move < end; move++) {
    // The cheap comparison comes first, so only moves that fit the text pay for a make and unmake.
    if (!accept(*move)) continue;
    if (!ponder_list && !Survives(tree, wtm, *move, check)) continue;
    chosen = *move;
    ++*found;
  }
  return chosen;
}

// Everything from the first '!' and from the first '?' is commentary.
void CutAnnotation(char* text) {
  if (char* mark = std::strpbrk(text, "!?")) *mark = 0;
}

bool IsCoordinate(const char* text) {
  return IsFile(text[0]) && IsRank(text[1]) && IsFile(text[2]) && IsRank(text[3]);
}

bool IsCastling(int move) { return Piece(move) == king && std::abs(File(From(move)) - File(To(move))) == 2; }

char* AppendSquare(char* out, int square) {
  *out++ = static_cast<char>('a' + File(square));
  *out++ = static_cast<char>('1' + Rank(square));
  return out;
}

// Ng1f3, Rd1xd8, e2e4, e5xd6, e7e8=Q.
void LongForm(int move, char* out) {
  if (Piece(move) != pawn) *out++ = piece_names[Piece(move)];
  out = AppendSquare(out, From(move));
  if (Captured(move)) *out++ = 'x';
  out = AppendSquare(out, To(move));
  if (Promote(move)) {
    *out++ = '=';
    *out++ = piece_names[Promote(move)];
  }
  *out = 0;
}

bool NamesOnlyThis(SearchBlock* tree, int ply, int wtm, int move, const char* text) {
  // InputMove may shorten its argument, so it gets a copy. An ambiguous text comes back as 0 and
  // fails the comparison.
  char copy[MOVE_TEXT_SIZE];
  std::strcpy(copy, text);
  return MoveBits(InputMove(tree, ply, wtm, 1, 0, copy)) == MoveBits(move);
}

// The first of the shorter forms that names this move alone replaces the long form.
void ShortForm(SearchBlock* tree, int ply, int wtm, int move) {
  char long_form[MOVE_TEXT_SIZE];
  LongForm(move, long_form);
  std::strcpy(text_move, long_form);
  const bool is_pawn = Piece(move) == pawn;
  // Skips the origin ('Ng1' or 'e2') and keeps the capture mark, destination and promotion.
  const char* after_from = long_form + (is_pawn ? 2 : 3);
  const char from_file = static_cast<char>('a' + File(From(move)));
  const char from_rank = static_cast<char>('1' + Rank(From(move)));
  char forms[3][MOVE_TEXT_SIZE];
  int count = 0;
  if (!is_pawn) {
    // For a knight from b1 to d2 the trials are 'Nd2', 'Nbd2' and 'N1d2'. When none of them is
    // unique, the long form 'Nb1d2' copied above stays.
    std::snprintf(forms[count++], MOVE_TEXT_SIZE, "%c%s", long_form[0], after_from);
    std::snprintf(forms[count++], MOVE_TEXT_SIZE, "%c%c%s", long_form[0], from_file, after_from);
    std::snprintf(forms[count++], MOVE_TEXT_SIZE, "%c%c%s", long_form[0], from_rank, after_from);
  } else {
    // A pawn capture keeps its file, as in 'exd5', so the bare destination is tried for quiet
    // moves only.
    if (!Captured(move)) std::snprintf(forms[count++], MOVE_TEXT_SIZE, "%s", after_from);
    std::snprintf(forms[count++], MOVE_TEXT_SIZE, "%c%s", from_file, after_from);
  }
  for (int i = 0; i < count; i++) {
    if (NamesOnlyThis(tree, ply, wtm, move, forms[i])) {
      std::strcpy(text_move, forms[i]);
      return;
    }
  }
}

bool HasLegalEvasion(SearchBlock* tree, int side) {
  // The checking move occupies SCRATCH_PLY, so the reply belongs to the ply after it.
  constexpr int ply = SCRATCH_PLY + 1;
  int32 list[LEGAL_LIST_SIZE];
  const int32* end = GenerateCheckEvasions(tree, ply, side, list);
  bool found = false;
  for (const int32* move = list; move < end && !found; move++) {
    MakeMove(tree, ply, side, *move);
    // A generated evasion may still leave the king attacked. The first legal one ends the loop,
    // but only after it has been unmade.
    found = !Attacks(tree, side ^ 1, tree->position.king_square[side]);
    UnmakeMove(tree, ply, side, *move);
  }
  return found;
}

void AppendCheckMark(SearchBlock* tree, int ply, int wtm, int move) {
  // ShortForm's trials have used the scratch ply and castling never set it up, so its state is
  // copied again.
  tree->ply_status[SCRATCH_PLY] = tree->ply_status[ply];
  MakeMove(tree, SCRATCH_PLY, wtm, move);
  // The replies must be tried before the unmake below, while the check stands on the board.
  if (Attacks(tree, wtm, tree->position.king_square[wtm ^ 1]))
    std::strcat(text_move, HasLegalEvasion(tree, wtm ^ 1) ? "+" : "#");
  UnmakeMove(tree, SCRATCH_PLY, wtm, move);
}

}  // namespace

const char* OutputMove(SearchBlock* tree, int ply, int wtm, int move) {
  if (!move) {
    std::strcpy(text_move, "null");
    return text_move;
  }
  if (IsCastling(move))
    std::strcpy(text_move, To(move) == csq[wtm] ? "O-O-O" : "O-O");
  else if (output_format == 1)
    LongForm(move, text_move);
  else
    ShortForm(tree, ply, wtm, move);
  if (output_format == 0) AppendCheckMark(tree, ply, wtm, move);
  return text_move;
}

int InputMove(SearchBlock* tree, int ply, int wtm, int silent, int ponder_list, char* text) {
  CutAnnotation(text);
  if (!text[0]) return 0;
  // Coordinates name no piece, and ParsePattern would take 'g1f3' for a pawn move, so they go to
  // the reader that compares squares.
  if (IsCoordinate(text)) return InputMoveICS(tree, ply, wtm, silent, ponder_list, text);
  MovePattern pattern;
  char work[WORK_SIZE];
  if (std::strlen(text) >= sizeof work) {
    pattern.impossible = true;
  } else {
    // Parsing cuts its text to pieces; the copy keeps the original whole for the message.
    std::strcpy(work, text);
    // A '#' is dropped without being verified, whereas a '+' on an ordinary move must really give
    // check.
    if (char* mate = std::strchr(work, '#')) *mate = 0;
    if (!ParseCastling(work, wtm, &pattern)) ParsePattern(work, &pattern);
  }
  int found = 0;
  const int move =
      pattern.impossible
          ? 0
          : SelectMove(tree, ply, wtm, ponder_list, pattern.check, &found,
                       [&](int candidate) { return Matches(pattern, candidate); });
  if (found == 1) return move;
  if (!silent)
    Print(DISPLAY_ALWAYS, found ? "Illegal move (ambiguous): %s\n" : "Illegal move: %s\n", text);
  return 0;
}

int InputMoveICS(SearchBlock* tree, int ply, int wtm, int silent, int ponder_list, char* text) {
  if (!text[0]) return 0;
  int promote = ANY;
  if (IsCoordinate(text)) {
    const char fifth = text[4];
    // 'e7e8q' and 'e7e8=q' both give 5, the queen. With nothing or a blank in fifth place promote
    // is 0, so plain 'e7e8' fits no promotion. Any other character that names no piece leaves ANY,
    // and no move is looked for.
    promote = (!fifth || fifth == ' ') ? 0 : LetterType(pro_pieces, fifth == '=' ? text[5] : fifth);
  }
  int found = 0;
  int move = 0;
  if (promote != ANY) {
    const int from = MakeSquare(text[1] - '1', text[0] - 'a');
    const int to = MakeSquare(text[3] - '1', text[2] - 'a');
    move = SelectMove(tree, ply, wtm, ponder_list, false, &found, [&](int candidate) {
      return From(candidate) == from && To(candidate) == to && Promote(candidate) == promote;
    });
  }
  if (found == 1) return move;
  if (!silent) Print(DISPLAY_ALWAYS, "Illegal move: %s\n", text);
  return 0;
}
