/*
 * Writes moves as text in many styles, and reads text by the reverse route: it writes the listed
 * moves in one style after another until a result equals the input. WriteMove serves both and
 * fills the shared san_text, so a result must be copied or compared before the next is written.
 * Reading works on the current move list in epd_generation, which has to be made for the right
 * position beforehand. EPDRepairRecord makes that list itself, then replaces operands by standard
 * SAN, playing and undoing moves along the lines.
 */
#include "epd/san.h"

#include <cstring>

#include "epd/moves.h"

namespace {

// The text being written: at most 15 characters.
char san_text[EPD_SAN_SIZE];
int san_length = 0;

// The last byte is kept for the NUL, so a 16th character goes to EPDFatalError.
void AddChar(char character) {
  if (san_length == EPD_SAN_SIZE - 1) EPDFatalError("EPDSANEncodeChar: overflow");
  san_text[san_length++] = character;
}

void AddText(const char* text) {
  for (; *text != '\0'; text++) AddChar(*text);
}

void AddFile(int square) { AddChar(epd_file_letters[EPDSquareFile(square)]); }
void AddRank(int square) { AddChar(epd_rank_chars[EPDSquareRank(square)]); }

// En passant counts as a capture whatever the captured field holds.
bool IsCapture(const EPDMove* move) {
  return move->captured != EPD_VACANT || move->special == EPD_SPECIAL_EN_PASSANT;
}

bool IsCastling(const EPDMove* move) {
  return move->special == EPD_SPECIAL_CASTLE_KING || move->special == EPD_SPECIAL_CASTLE_QUEEN;
}

// Needs the promotion codes to be the highest special values.
bool IsPromotion(const EPDMove* move) { return move->special >= EPD_SPECIAL_PROMOTE_KNIGHT; }

// Whether a from-file (or from-rank) field shows the coordinate: 0 (or any undefined value) when
// the move's own flag asks, 1 always, 2 when either flag is set.
bool ShowFrom(int value, int flags, int own_flag) {
  if (value == 1) return true;
  // Either flag brings out the coordinate: with both fields at 2, a knight move flagged for the
  // file alone becomes Nb1d2 instead of Nbd2.
  if (value == 2) return (flags & (EPD_FLAG_SHOW_FILE | EPD_FLAG_SHOW_RANK)) != 0;
  return (flags & own_flag) != 0;
}

// Each row is padded with zeros and so is a terminated string; a value outside 0 to 3 writes
// nothing.
void AddPromotion(const EPDMove* move, int value) {
  const char letter = epd_piece_letters[epd_promotion_piece[move->special]];
  const char text[4][5] = {{'=', letter}, {letter}, {'/', letter}, {'(', letter, ')'}};
  if (value >= 0 && value < 4) AddText(text[value]);
}

// The from-file always comes first and doubles as the destination file of a plain push: "e" and
// "4" give e4. With hyphen, from-file and from-rank all 1 the same push becomes e2-e4. A capture
// gives exd5, or exd when the pawn-capture field is not 0.
void AddPawnMove(const EPDMove* move, const std::int16_t* field) {
  AddFile(move->from);
  if (field[EPD_SAN_FROM_RANK] == 1) AddRank(move->from);
  if (IsCapture(move)) {
    EPDSANCaptureMark(field[EPD_SAN_CAPTURE]);
    AddFile(move->to);
    if (field[EPD_SAN_PAWN_CAPTURE] == 0) AddRank(move->to);
  } else {
    if (field[EPD_SAN_HYPHEN] == 1) AddChar('-');
    if (field[EPD_SAN_FROM_FILE] == 1) AddFile(move->to);
    AddRank(move->to);
  }
  if (IsPromotion(move)) AddPromotion(move, field[EPD_SAN_PROMOTION]);
}

void AddPieceMove(const EPDMove* move, const std::int16_t* field) {
  AddChar(epd_piece_letters[epd_code_piece[move->moving]]);
  if (ShowFrom(field[EPD_SAN_FROM_FILE], move->flags, EPD_FLAG_SHOW_FILE)) AddFile(move->from);
  if (ShowFrom(field[EPD_SAN_FROM_RANK], move->flags, EPD_FLAG_SHOW_RANK)) AddRank(move->from);
  if (IsCapture(move))
    EPDSANCaptureMark(field[EPD_SAN_CAPTURE]);
  else if (field[EPD_SAN_HYPHEN] == 1)
    AddChar('-');
  AddFile(move->to);
  AddRank(move->to);
}

void AddMarks(const EPDMove* move, const std::int16_t* field) {
  constexpr const char* kCheck[3] = {"+", "", "ch"};
  constexpr const char* kMate[4] = {"#", "", "+", "++"};
  if (move->special == EPD_SPECIAL_EN_PASSANT && field[EPD_SAN_EN_PASSANT] == 1) AddText("ep");
  const int check = field[EPD_SAN_CHECK], mate = field[EPD_SAN_MATE];
  // Mate is tested first, so a mating move never gets the check mark, even when its mate style is
  // to write nothing.
  if (move->flags & EPD_FLAG_MATE) {
    if (mate >= 0 && mate < 4) AddText(kMate[mate]);
  } else if (move->flags & EPD_FLAG_CHECK) {
    if (check >= 0 && check < 3) AddText(kCheck[check]);
  }
  if ((move->flags & EPD_FLAG_STALEMATE) && field[EPD_SAN_STALEMATE] == 1) AddChar('=');
}

void WriteMove(const EPDMove* move, const std::int16_t* field) {
  constexpr const char* kCastling[4][2] = {
      {"O-O", "O-O-O"}, {"0-0", "0-0-0"}, {"OO", "OOO"}, {"00", "000"}};
  san_length = 0;
  if (move->flags & EPD_FLAG_ILLEGAL) AddChar('*');
  const int castling = field[EPD_SAN_CASTLING];
  // Style 4 falls through to the piece branch, which writes castling as a king move such as Kg1.
  if (IsCastling(move) && castling != 4) {
    if (castling >= 0 && castling < 4)
      AddText(kCastling[castling][move->special == EPD_SPECIAL_CASTLE_QUEEN]);
  } else if (epd_code_piece[move->moving] == EPD_PAWN) {
    AddPawnMove(move, field);
  } else {
    AddPieceMove(move, field);
  }
  AddMarks(move, field);
  if (field[EPD_SAN_CASE] == 1)
    for (int i = 0; i < san_length; i++)
      if (san_text[i] >= 'A' && san_text[i] <= 'Z')
        san_text[i] = static_cast<char>(san_text[i] - 'A' + 'a');
  // Ends the string and clears the rest, so the 16-byte copy in EPDSANEncodeStyled carries nothing
  // over from a longer earlier move.
  std::memset(san_text + san_length, 0, EPD_SAN_SIZE - san_length);
}

// How many values of each style field can matter for the current list.
void VariantLimits(int limit[EPD_SAN_FIELDS]) {
  // A limit of 1 pins a field to 0. Fields are opened only when some listed move can react to
  // them, because the limits multiply: all open would be 345600 styles, while quiet unflagged
  // moves including a pawn's need 2*2*2*3*3 = 72.
  for (int i = 0; i < EPD_SAN_FIELDS; i++) limit[i] = 1;
  limit[EPD_SAN_CASE] = 2;
  for (int i = 0; i < epd_generation.count; i++) {
    const EPDMove* move = &epd_generation.base[i];
    if (IsCapture(move)) limit[EPD_SAN_CAPTURE] = 5;
    if (move->flags & EPD_FLAG_CHECK) limit[EPD_SAN_CHECK] = 3;
    if (IsCastling(move)) limit[EPD_SAN_CASTLING] = 5;
    if (IsPromotion(move)) limit[EPD_SAN_PROMOTION] = 4;
    if (epd_code_piece[move->moving] == EPD_PAWN) limit[EPD_SAN_PAWN_CAPTURE] = 2;
    if (move->flags & EPD_FLAG_MATE) limit[EPD_SAN_MATE] = 4;
    if (move->special == EPD_SPECIAL_EN_PASSANT) limit[EPD_SAN_EN_PASSANT] = 2;
    if (move->flags & EPD_FLAG_STALEMATE) limit[EPD_SAN_STALEMATE] = 2;
    if (!IsCapture(move)) limit[EPD_SAN_HYPHEN] = 2;
    if (!(move->flags & EPD_FLAG_SHOW_FILE)) limit[EPD_SAN_FROM_FILE] = 3;
    if (!(move->flags & EPD_FLAG_SHOW_RANK)) limit[EPD_SAN_FROM_RANK] = 3;
  }
}

// Advances the style like an odometer, field 0 fastest; false after the last combination.
bool NextStyle(EPDSANStyle& style, const int limit[EPD_SAN_FIELDS]) {
  for (int i = 0; i < EPD_SAN_FIELDS; i++) {
    if (++style.field[i] < limit[i]) return true;
    // This field has run out: it returns to 0 and the next one advances, as capture 4 is followed
    // by capture 0 with case 1.
    style.field[i] = 0;
  }
  return false;
}

// Replaces the operand's value by the standard SAN of `move` when the two differ.
void RepairValue(EPDOperand* operand, const EPDMove* move) {
  char san[EPD_SAN_SIZE];
  EPDSANEncodeStandard(move, san);
  if (std::strcmp(operand->value, san) != 0) EPDOperandSetValue(operand, san);
}

EPDOperand* FirstOperand(EPDRecord* record, int index) {
  const EPDOperation* operation = EPDOperationFindIndex(record, index);
  return operation == nullptr ? nullptr : operation->first;
}

}  // namespace

// Value 1 maps to NUL, meaning no mark.
void EPDSANCaptureMark(int value) {
  constexpr char kMarks[5] = {'x', '\0', ':', '*', '-'};
  if (value >= 0 && value < 5 && kMarks[value] != '\0') AddChar(kMarks[value]);
}

void EPDSANEncodeStyled(const EPDMove* move, char out[EPD_SAN_SIZE], const EPDSANStyle* style) {
  WriteMove(move, style->field);
  std::memcpy(out, san_text, EPD_SAN_SIZE);
}

void EPDSANEncodeStandard(const EPDMove* move, char out[EPD_SAN_SIZE]) {
  const EPDSANStyle standard{};
  EPDSANEncodeStyled(move, out, &standard);
}

EPDMove* EPDSANDecodeFlex(const char* text) {
  const std::size_t length = std::strlen(text);
  // No style writes more than 15 characters, so longer text cannot match.
  if (length >= EPD_SAN_SIZE) return nullptr;
  char folded[EPD_SAN_SIZE];
  for (std::size_t i = 0; i <= length; i++)
    folded[i] = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
  int limit[EPD_SAN_FIELDS];
  VariantLimits(limit);
  EPDSANStyle style{};
  // Styles form the outer loop, so every move is tried in standard SAN before any variant. Thus
  // bxc3 finds the pawn capture before lower-casing could let Bxc3 match.
  do {
    const char* wanted = style.field[EPD_SAN_CASE] == 1 ? folded : text;
    for (int i = 0; i < epd_generation.count; i++) {
      WriteMove(&epd_generation.base[i], style.field);
      if (std::strcmp(san_text, wanted) == 0) return &epd_generation.base[i];
    }
  } while (NextStyle(style, limit));
  return nullptr;
}

EPDMove* EPDSANFind(const char* text, int exact) {
  if (!exact) return EPDSANDecodeFlex(text);
  const EPDSANStyle standard{};
  for (int i = 0; i < epd_generation.count; i++) {
    WriteMove(&epd_generation.base[i], standard.field);
    if (std::strcmp(san_text, text) == 0) return &epd_generation.base[i];
  }
  return nullptr;
}

// The operands are alternatives in one position, so nothing is played between them.
void EPDRepairMoveList(EPDOperand* first) {
  for (EPDOperand* operand = first; operand != nullptr; operand = operand->next)
    EPDRepairMove(operand);
}

// Text that matches no listed move is left as written.
void EPDRepairMove(EPDOperand* operand) {
  if (operand == nullptr || operand->value == nullptr) return;
  const EPDMove* move = EPDSANDecodeFlex(operand->value);
  if (move != nullptr) RepairValue(operand, move);
}

// Each operand is read in the position after the ones before it. An unreadable move ends the work
// but still returns 1; only a full tree returns 0.
int EPDRepairVariation(EPDOperand* first) {
  int played = 0;
  int result = 1;
  for (EPDOperand* operand = first; operand != nullptr; operand = operand->next) {
    if (operand->value == nullptr) break;
    EPDMove* move = EPDSANDecodeFlex(operand->value);
    if (move == nullptr) break;
    RepairValue(operand, move);
    if (operand->next == nullptr) break;  // the last move need not be played
    if (!EPDTreeHasRoom()) {
      result = 0;
      break;
    }
    EPDExecute(move);
    played++;
    // The next operand needs the replies to the move just played.
    EPDListMoves();
  }
  // Takes back exactly the moves played, two for a line of three, on every way out of the loop.
  // EPDRepairRecord goes on to sm and sv without listing again, so it relies on the earlier list
  // being current here.
  for (; played > 0; played--) EPDUndoLast();
  return result;
}

int EPDRepairRecord(EPDRecord* record) {
  EPDListMoves();
  EPDRepairMoveList(FirstOperand(record, EPD_OP_AM));
  EPDRepairMoveList(FirstOperand(record, EPD_OP_BM));
  EPDRepairMove(FirstOperand(record, EPD_OP_PM));
  // Both results are stored before they are combined, so a pv that is too long does not keep sv
  // from being repaired.
  const int pv = EPDRepairVariation(FirstOperand(record, EPD_OP_PV));
  EPDRepairMove(FirstOperand(record, EPD_OP_SM));
  const int sv = EPDRepairVariation(FirstOperand(record, EPD_OP_SV));
  return pv && sv;
}
