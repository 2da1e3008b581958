/*
 * Converts between EPD text and records, and moves positions between records and the board of the
 * rules code. Parsing walks a single cursor through the board, colour, castling and en passant
 * fields and then the operations, filling the record as it goes; a failure releases the whole
 * record. Parsing and encoding both put the record in canonical order, so encoding also changes
 * the record it is given. The text helpers return the string to go on with, so their result must
 * be assigned each time.
 */
#include "epd/parse.h"

#include <cstdlib>
#include <cstring>

#include "epd/moves.h"
#include "epd/text.h"

namespace {

// Letter i belongs to bit i of kCastlingBits. The parser and the encoder both rely on this pairing
// and on the K, Q, k, q order.
constexpr char kCastlingLetters[] = "KQkq";
constexpr int kCastlingBits[4] = {EPD_CAST_WK, EPD_CAST_WQ, EPD_CAST_BK, EPD_CAST_BQ};
constexpr int kRanks = 8;

const char* SkipBlanks(const char* cursor) {
  while (*cursor != '\0' && EPDIsBlank(*cursor)) cursor++;
  return cursor;
}

bool IsOpcodeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// A heap copy of [start, end).
char* CopyRange(const char* start, const char* end) {
  const std::size_t length = static_cast<std::size_t>(end - start);
  char* text = static_cast<char*>(EPDMemoryGrab(length + 1));
  std::memcpy(text, start, length);
  text[length] = '\0';
  return text;
}

// Reads from rank 8 down to rank 1. `file` counts the squares filled so far in the rank: "4P3"
// takes it to 4, 5 and 8. On success the cursor rests on the blank after the field.
bool ParseBoard(EPDRecord* record, const char*& cursor) {
  int rank = kRanks - 1, file = 0;
  for (;; cursor++) {
    const char c = *cursor;
    if (EPDIsPieceLetter(c)) {
      // Tested before the write, since a ninth man would get a square number belonging to another
      // rank.
      if (file == kRanks) return false;
      const int color = IsUpper(c) ? EPD_WHITE : EPD_BLACK;
      EPDPackedSetSquare(record->board, EPDMakeSquare(rank, file++),
                         EPDCode(color, EPDPieceLetterIndex(c)));
    } else if (EPDIsRankChar(c)) {
      file += c - '0';
      if (file > kRanks) return false;
    } else if (c == '/') {
      // A rank must be exactly full before the next begins, and no slash may follow the last one.
      if (file != kRanks || rank == 0) return false;
      rank--;
      file = 0;
    } else {
      // Another character ends the field, which is complete only if that is a blank and the last
      // rank is full.
      return EPDIsBlank(c) && rank == 0 && file == kRanks;
    }
  }
}

bool ParseCastling(EPDRecord* record, const char*& cursor) {
  if (*cursor == '-') {
    cursor++;
  } else {
    // `next` is the lowest letter index still allowed, which enforces the order and forbids
    // repeats. "Kq" passes with indexes 0 and 3; "qK" sets `next` to 4 and then fails on index 0.
    int next = 0;
    // The end of the text must be excluded here, because strchr would find the terminating null in
    // kCastlingLetters and return a match.
    for (; *cursor != '\0' && !EPDIsBlank(*cursor); cursor++) {
      const char* letter = std::strchr(kCastlingLetters, *cursor);
      if (letter == nullptr) return false;
      const int index = static_cast<int>(letter - kCastlingLetters);
      if (index < next) return false;
      record->cast = static_cast<std::int16_t>(record->cast | kCastlingBits[index]);
      next = index + 1;
    }
    if (next == 0) return false;
  }
  return EPDIsBlank(*cursor);
}

bool ParseEnPassant(EPDRecord* record, const char*& cursor) {
  if (*cursor == '-') {
    cursor++;
  } else {
    // The second character is read only when the first is a file letter, so the read never goes
    // past the end of the text. Whether the square suits the position is not examined here.
    if (!EPDIsFileChar(cursor[0]) || !EPDIsRankChar(cursor[1])) return false;
    record->ep = static_cast<std::int16_t>(
        EPDMakeSquare(EPDRankCharIndex(cursor[1]), EPDFileCharIndex(cursor[0])));
    cursor += 2;
  }
  // The text may end here, unlike after the castling field, because operations are optional.
  return *cursor == '\0' || EPDIsBlank(*cursor);
}

// One operation, the cursor on its first character; appended to the record even when it fails,
// so the caller's release frees it.
bool ParseOperation(EPDRecord* record, const char*& cursor) {
  if (!IsOpcodeChar(*cursor)) return false;
  const char* start = cursor;
  while (IsOpcodeChar(*cursor)) cursor++;
  EPDOperation* operation = EPDOperationCreate();
  operation->opcode = CopyRange(start, cursor);
  EPDOperationAppend(record, operation);
  while (true) {
    cursor = SkipBlanks(cursor);
    if (*cursor == ';') {
      cursor++;
      return true;
    }
    // An operation must be closed by a semicolon, so reaching the end of the text first is an
    // error.
    if (*cursor == '\0') return false;
    EPDOperand* operand = EPDOperandCreate();
    // Linked in before its value is known, so that a failure below leaves no operand outside the
    // record.
    EPDOperandAppend(operation, operand);
    if (*cursor == '"') {
      // The next quote ends the string, with no escape for a quote inside it. Blanks and
      // semicolons within are kept, and the string may be empty.
      const char* end = std::strchr(cursor + 1, '"');
      if (end == nullptr) return false;
      operand->kind = EPD_OPERAND_STRING;
      operand->value = CopyRange(cursor + 1, end);
      cursor = end + 1;
    } else {
      // A symbol runs to a blank or a semicolon. The semicolon is not consumed, so the next pass
      // of the loop sees it and ends the operation.
      start = cursor;
      while (*cursor != '\0' && *cursor != ';' && !EPDIsBlank(*cursor)) cursor++;
      if (*cursor == '\0') return false;
      operand->kind = EPD_OPERAND_SYMBOL;
      operand->value = CopyRange(start, cursor);
    }
  }
}

bool ParseInto(EPDRecord* record, const char* cursor) {
  cursor = SkipBlanks(cursor);
  if (*cursor == '\0' || !ParseBoard(record, cursor)) return false;
  cursor = SkipBlanks(cursor);
  if (!EPDIsColorLetter(*cursor)) return false;
  record->actc = static_cast<std::int16_t>(EPDColorLetterIndex(*cursor++));
  if (!EPDIsBlank(*cursor)) return false;
  cursor = SkipBlanks(cursor);
  if (!ParseCastling(record, cursor)) return false;
  cursor = SkipBlanks(cursor);
  if (!ParseEnPassant(record, cursor)) return false;
  // Blanks are skipped before the end is tested, so trailing blanks are not taken for another
  // operation.
  for (cursor = SkipBlanks(cursor); *cursor != '\0'; cursor = SkipBlanks(cursor))
    if (!ParseOperation(record, cursor)) return false;
  return true;
}

// A missing opcode counts as an empty key, so it can be compared and sorts ahead of the others.
const char* KeyOf(const EPDOperation* operation) {
  return operation->opcode ? operation->opcode : "";
}
const char* KeyOf(const EPDOperand* operand) { return operand->value ? operand->value : ""; }

// Exchange sort of a doubly linked list by byte order of the keys; equal keys keep their order.
template <typename Node>
void ExchangeSort(Node*& first, Node*& last) {
  // Passes repeat until one makes no swap. With c, a, b the first pass carries c past a and then
  // past b, and the second finds nothing to do.
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (Node* a = first; a != nullptr && a->next != nullptr;) {
      Node* b = a->next;
      // Equal keys must not be swapped: that would lose their order, and `swapped` would be set on
      // each pass so the loop would never end.
      if (std::strcmp(KeyOf(a), KeyOf(b)) <= 0) {
        a = b;
        continue;
      }
      // Both outer neighbours are read before relinking. Where one is absent, `first` or `last` is
      // updated instead, so the list's ends stay right. `a` is not advanced and is compared with
      // its new successor next.
      Node* before = a->prev;
      Node* after = b->next;
      (before ? before->next : first) = b;
      (after ? after->prev : last) = a;
      b->prev = before;
      b->next = a;
      a->prev = b;
      a->next = after;
      swapped = true;
    }
  }
}

char* AddBoard(char* text, const EPDRecord* record) {
  for (int rank = kRanks - 1; rank >= 0; rank--) {
    // Vacant squares are counted and written as one digit before the next man or at the end of the
    // rank. A lone white pawn on the e-file gives 4, P, 3.
    int vacant = 0;
    for (int file = 0; file < kRanks; file++) {
      const EPDColorPiece code = EPDPackedSquare(record->board, EPDMakeSquare(rank, file));
      if (code == EPD_VACANT) {
        vacant++;
        continue;
      }
      if (vacant > 0) text = EPDStringAddChar(text, static_cast<char>('0' + vacant));
      vacant = 0;
      const char letter = epd_piece_letters[epd_code_piece[code]];
      text = EPDStringAddChar(
          text, epd_code_color[code] == EPD_WHITE ? letter : static_cast<char>(letter - 'A' + 'a'));
    }
    if (vacant > 0) text = EPDStringAddChar(text, static_cast<char>('0' + vacant));
    if (rank > 0) text = EPDStringAddChar(text, '/');
  }
  return text;
}

char* AddFields(char* text, const EPDRecord* record) {
  text = AddBoard(text, record);
  text = EPDStringAddChar(text, ' ');
  // The mask keeps the index at 0 or 1 even when the record's colour is neither White nor Black.
  text = EPDStringAddChar(text, epd_color_letters[record->actc & 1]);
  text = EPDStringAddChar(text, ' ');
  if (record->cast == 0) text = EPDStringAddChar(text, '-');
  for (int i = 0; i < 4; i++)
    if (record->cast & kCastlingBits[i]) text = EPDStringAddChar(text, kCastlingLetters[i]);
  text = EPDStringAddChar(text, ' ');
  if (record->ep == EPD_NO_SQUARE) return EPDStringAddChar(text, '-');
  text = EPDStringAddChar(text, epd_file_letters[EPDSquareFile(record->ep)]);
  return EPDStringAddChar(text, epd_rank_chars[EPDSquareRank(record->ep)]);
}

// The first operand of the record's operation `index` read as a decimal integer, else `missing`.
int OperationNumber(const EPDRecord* record, int index, int missing) {
  const EPDOperation* operation = EPDOperationFindIndex(record, index);
  if (operation == nullptr || operation->first == nullptr || operation->first->value == nullptr)
    return missing;
  // Text that does not start with a number reads as 0 and not as `missing`, which stands for an
  // absent operation, operand or value.
  return static_cast<int>(std::strtol(operation->first->value, nullptr, 10));
}

}  // namespace

EPDRecord* EPDParseRecord(const char* text) {
  EPDRecord* record = EPDRecordCreate();
  if (!ParseInto(record, text)) {
    // The operations and operands read before the failure are already linked to the record, so
    // this one call covers them.
    EPDRecordRelease(record);
    return nullptr;
  }
  EPDCanonicalize(record);
  return record;
}

void EPDOrderOperands(EPDOperation* operation) { ExchangeSort(operation->first, operation->last); }

void EPDCanonicalize(EPDRecord* record) {
  // Sorts the operations by opcode. Operands are sorted just for the two opcodes tested below;
  // elsewhere their order is kept.
  ExchangeSort(record->first, record->last);
  for (EPDOperation* operation = record->first; operation != nullptr; operation = operation->next)
    if (operation->opcode != nullptr &&
        (std::strcmp(operation->opcode, EPDOpcodeName(EPD_OP_AM)) == 0 ||
         std::strcmp(operation->opcode, EPDOpcodeName(EPD_OP_BM)) == 0))
      EPDOrderOperands(operation);
}

char* EPDEncode(EPDRecord* record) {
  EPDCanonicalize(record);
  char* text = AddFields(EPDStringCopy(""), record);
  for (const EPDOperation* operation = record->first; operation != nullptr;
       operation = operation->next) {
    // A single blank precedes each operation and operand and the semicolon follows directly, so
    // the spacing of the parsed text is not preserved.
    text = EPDStringAddChar(text, ' ');
    text = EPDStringAddString(text, KeyOf(operation));
    for (const EPDOperand* operand = operation->first; operand != nullptr;
         operand = operand->next) {
      text = EPDStringAddChar(text, ' ');
      switch (operand->kind) {
        case EPD_OPERAND_STRING:
          // The parser stores strings without their quotes, so they are added again here; `kind`
          // is what tells a string from a symbol.
          text = EPDStringAddChar(text, '"');
          text = EPDStringAddString(text, KeyOf(operand));
          text = EPDStringAddChar(text, '"');
          break;
        case EPD_OPERAND_SYMBOL:
          text = EPDStringAddString(text, KeyOf(operand));
          break;
        default:
          EPDSwitchFaultReport("EPDEncode");
      }
    }
    text = EPDStringAddChar(text, ';');
  }
  return text;
}

char* EPDEncodeFourFields(const EPDColorPiece board[EPD_SQUARES], int actc, int cast, int ep) {
  // The record is a temporary that exists just to reuse EPDEncode, and it is released once the
  // text has been built.
  EPDRecord* record = EPDRecordFromArray(board, actc, cast, ep);
  char* text = EPDEncode(record);
  EPDRecordRelease(record);
  return text;
}

char* EPDEncodeCurrent() {
  // The half-move clock and the full move number are not passed on, so the text does not carry
  // them.
  return EPDEncodeFourFields(epd_position.board, epd_position.actc, epd_position.cast,
                             epd_position.ep);
}

void EPDLoadPosition(const EPDRecord* record) {
  EPDColorPiece board[EPD_SQUARES];
  for (int square = 0; square < EPD_SQUARES; square++)
    board[square] = EPDPackedSquare(record->board, square);
  // Both counters come from operations, and when these are absent the defaults 0 and 1 match those
  // of the initial position. Validity is not tested here; EPDPositionIsValid does that on the
  // position once set.
  EPDSetPosition(board, record->actc, record->cast, record->ep,
                 OperationNumber(record, EPD_OP_HMVC, 0), OperationNumber(record, EPD_OP_FMVN, 1));
}
