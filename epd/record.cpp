/*
 * Builds, searches, edits and frees EPD records held on the heap. A record is a packed board with
 * three state values and a linked list of operations, and each operation owns its opcode string
 * and a linked list of operands. Strings passed in are copied, whereas the append functions link
 * the given object itself, which then belongs to the list. Release follows the same ownership
 * downwards, from record to operations to operands. Table indices are turned into mnemonics here,
 * and lookups by index end as string comparisons.
 */
#include "epd/record.h"

#include <charconv>
#include <cstring>

#include "epd/text.h"

namespace {

// The position of each entry must agree with the EPD_OP_ constants in the header: "fmvn" stands at
// index 23, "v0" at 41. An insertion shifts every later index.
constexpr const char* kOpcodes[EPD_OPCODE_COUNT] = {
    "acd",    "acn",    "acs",         "am",         "bm",         "c0",          "c1",   "c2",
    "c3",     "c4",     "c5",          "c6",         "c7",         "c8",          "c9",   "cc",
    "ce",     "dm",     "draw_accept", "draw_claim", "draw_offer", "draw_reject", "eco",  "fmvn",
    "hmvc",   "id",     "nic",         "noop",       "pm",         "ptp",         "pv",   "rc",
    "refcom", "refreq", "resign",      "sm",         "sv",         "tcgs",        "tcri", "tcsi",
    "ts",     "v0",     "v1",          "v2",         "v3",         "v4",          "v5",   "v6",
    "v7",     "v8",     "v9"};

constexpr const char* kRefcoms[EPD_REFCOM_COUNT] = {"conclude", "disconnect", "execute", "fault",
                                                    "inform",   "respond",    "reset"};
constexpr const char* kRefreqs[EPD_REFREQ_COUNT] = {"fault", "reply", "sign_on", "sign_off"};

// The vacant code in both halves of a byte, so that a plain memset can empty the whole packed
// board.
constexpr std::uint8_t kVacantPair = EPD_VACANT | (EPD_VACANT << 4);

// Takes ownership of the operand. The deletion has to come before the append: it removes the first
// operation with this opcode, which could otherwise be the new one. Later duplicates stay in the
// record.
void SetOperation(EPDRecord* record, int index, EPDOperand* operand) {
  EPDOperation* operation = EPDOperationFromIndex(index);
  EPDOperandAppend(operation, operand);
  EPDOperationDelete(record, index);
  EPDOperationAppend(record, operation);
}

}  // namespace

// Both halves of all 32 bytes are overwritten, so nothing of the former contents survives.
void EPDPackBoard(const EPDColorPiece board[EPD_SQUARES], std::uint8_t packed[EPD_PACKED_BOARD]) {
  for (int square = 0; square < EPD_SQUARES; square++)
    EPDPackedSetSquare(packed, square, board[square]);
}

// Even squares sit in the low four bits, odd ones in the high four. Square 13 is in byte 6,
// shifted down by 4.
EPDColorPiece EPDPackedSquare(const std::uint8_t packed[EPD_PACKED_BOARD], int square) {
  return static_cast<EPDColorPiece>((packed[square / 2] >> ((square & 1) * 4)) & 15);
}

void EPDPackedSetSquare(std::uint8_t packed[EPD_PACKED_BOARD], int square, EPDColorPiece code) {
  const int shift = (square & 1) * 4;
  std::uint8_t& byte = packed[square / 2];
  // Clears one half and keeps the neighbour square. Storing code 3 on square 5 when byte 2 holds
  // 0x21 gives 0x01 | 0x30 = 0x31.
  byte = static_cast<std::uint8_t>((byte & ~(15 << shift)) | ((code & 15) << shift));
}

// The index is not checked; it must lie between 0 and EPD_OPCODE_COUNT - 1.
const char* EPDOpcodeName(int index) { return kOpcodes[index]; }

const char* EPDRefcomName(int index) { return kRefcoms[index]; }

const char* EPDRefreqName(int index) { return kRefreqs[index]; }

int EPDRefcomIndex(const char* name) {
  for (int index = 0; index < EPD_REFCOM_COUNT; index++)
    if (std::strcmp(name, kRefcoms[index]) == 0) return index;
  return -1;
}

int EPDRecordRefcom(const EPDRecord* record) {
  const EPDOperation* refcom =
      record != nullptr ? EPDOperationFindIndex(record, EPD_OP_REFCOM) : nullptr;
  // An operand can exist without a value, so this too is tested before the name comparison.
  if (refcom == nullptr || refcom->first == nullptr || refcom->first->value == nullptr) return -1;
  return EPDRefcomIndex(refcom->first->value);
}

EPDOperand* EPDOperandCreate() {
  EPDOperand* operand = static_cast<EPDOperand*>(EPDMemoryGrab(sizeof(EPDOperand)));
  *operand = EPDOperand{EPD_OPERAND_UNSET, nullptr, nullptr, nullptr};
  return operand;
}

EPDOperand* EPDOperandFromSymbol(const char* text) {
  EPDOperand* operand = EPDOperandCreate();
  operand->kind = EPD_OPERAND_SYMBOL;
  operand->value = EPDStringCopy(text);
  return operand;
}

EPDOperand* EPDOperandFromLong(long long number) {
  // The longest value, -9223372036854775808, takes 20 characters. to_chars writes no terminator,
  // so one byte is held back for it.
  char text[24];
  *std::to_chars(text, text + sizeof(text) - 1, number).ptr = '\0';
  return EPDOperandFromSymbol(text);
}

// The copy has its own string and empty links, so it can be appended to another operation.
EPDOperand* EPDOperandCopy(const EPDOperand* operand) {
  EPDOperand* copy = EPDOperandCreate();
  copy->kind = operand->kind;
  copy->value = operand->value == nullptr ? nullptr : EPDStringCopy(operand->value);
  return copy;
}

// The old string is released before the new one is copied, so text must not point into the
// operand's current value. A null text clears the value; the kind is unchanged.
void EPDOperandSetValue(EPDOperand* operand, const char* text) {
  EPDMemoryRelease(operand->value);
  operand->value = text == nullptr ? nullptr : EPDStringCopy(text);
}

EPDOperand* EPDOperandFind(const EPDOperation* operation, const char* text) {
  for (EPDOperand* operand = operation->first; operand != nullptr; operand = operand->next)
    if (operand->value != nullptr && std::strcmp(operand->value, text) == 0) return operand;
  return nullptr;
}

void EPDOperandAppend(EPDOperation* operation, EPDOperand* operand) {
  EPDLinkLast(operation->first, operation->last, operand);
}

// Does not unlink the operand; neighbours in a list would keep pointing at it.
void EPDOperandRelease(EPDOperand* operand) {
  if (operand == nullptr) return;
  EPDMemoryRelease(operand->value);
  EPDMemoryRelease(operand);
}

EPDOperation* EPDOperationCreate() {
  EPDOperation* operation = static_cast<EPDOperation*>(EPDMemoryGrab(sizeof(EPDOperation)));
  *operation = EPDOperation{nullptr, nullptr, nullptr, nullptr, nullptr};
  return operation;
}

// The opcode is not checked against the table, so unknown mnemonics are accepted.
EPDOperation* EPDOperationFromOpcode(const char* text) {
  EPDOperation* operation = EPDOperationCreate();
  operation->opcode = EPDStringCopy(text);
  return operation;
}

EPDOperation* EPDOperationFromIndex(int index) { return EPDOperationFromOpcode(kOpcodes[index]); }

// A deep copy with the operands in the same order, linked to no record.
EPDOperation* EPDOperationCopy(const EPDOperation* operation) {
  EPDOperation* copy = EPDOperationCreate();
  copy->opcode = operation->opcode == nullptr ? nullptr : EPDStringCopy(operation->opcode);
  for (const EPDOperand* operand = operation->first; operand != nullptr; operand = operand->next)
    EPDOperandAppend(copy, EPDOperandCopy(operand));
  return copy;
}

// Exact, case-sensitive match; with duplicate opcodes the earliest in the list is returned.
EPDOperation* EPDOperationFind(const EPDRecord* record, const char* text) {
  for (EPDOperation* operation = record->first; operation != nullptr; operation = operation->next)
    if (operation->opcode != nullptr && std::strcmp(operation->opcode, text) == 0) return operation;
  return nullptr;
}

EPDOperation* EPDOperationFindIndex(const EPDRecord* record, int index) {
  return EPDOperationFind(record, kOpcodes[index]);
}

void EPDOperationAppend(EPDRecord* record, EPDOperation* operation) {
  EPDLinkLast(record->first, record->last, operation);
}

void EPDOperationDelete(EPDRecord* record, int index) {
  EPDOperation* operation = EPDOperationFindIndex(record, index);
  if (operation == nullptr) return;
  // Unlinking needs the operation's own links, so it comes before the release. A missing opcode
  // has already returned without any change.
  EPDUnlink(record->first, record->last, operation);
  EPDOperationRelease(operation);
}

void EPDOperationSetLong(EPDRecord* record, int index, long long number) {
  // The operand is complete before the old operation is deleted.
  SetOperation(record, index, EPDOperandFromLong(number));
}

void EPDOperationSetSymbol(EPDRecord* record, int index, const char* text) {
  SetOperation(record, index, EPDOperandFromSymbol(text));
}

void EPDSetRefreq(EPDRecord* record, const char* value) {
  EPDOperationSetSymbol(record, EPD_OP_REFREQ, value);
}

// Frees the operands, the opcode and the operation itself, but does not detach it from a record;
// callers unlink it first.
void EPDOperationRelease(EPDOperation* operation) {
  if (operation == nullptr) return;
  while (operation->first != nullptr) {
    // Read before the release, since the link lies inside the operand being freed.
    EPDOperand* next = operation->first->next;
    EPDOperandRelease(operation->first);
    operation->first = next;
  }
  EPDMemoryRelease(operation->opcode);
  EPDMemoryRelease(operation);
}

// Every field is set here: empty board, no side to move, no castling, no en passant square, no
// operations.
EPDRecord* EPDRecordCreate() {
  EPDRecord* record = static_cast<EPDRecord*>(EPDMemoryGrab(sizeof(EPDRecord)));
  std::memset(record->board, kVacantPair, sizeof(record->board));
  record->actc = EPD_NO_COLOR;
  record->cast = 0;
  record->ep = EPD_NO_SQUARE;
  record->first = record->last = nullptr;
  return record;
}

// Copies the four position fields only; the new record starts without operations.
EPDRecord* EPDRecordCopyFields(const EPDRecord* record) {
  EPDRecord* copy = EPDRecordCreate();
  std::memcpy(copy->board, record->board, sizeof(copy->board));
  copy->actc = record->actc;
  copy->cast = record->cast;
  copy->ep = record->ep;
  return copy;
}

EPDRecord* EPDRecordFromArray(const EPDColorPiece board[EPD_SQUARES], int actc, int cast, int ep) {
  EPDRecord* record = EPDRecordCreate();
  EPDPackBoard(board, record->board);
  record->actc = static_cast<std::int16_t>(actc);
  record->cast = static_cast<std::int16_t>(cast);
  record->ep = static_cast<std::int16_t>(ep);
  return record;
}

// The move counters of the position are not carried over; a record holds them only as hmvc and
// fmvn operations.
EPDRecord* EPDRecordFromPosition() {
  return EPDRecordFromArray(epd_position.board, epd_position.actc, epd_position.cast,
                            epd_position.ep);
}

// The board and state values stay, so the record can be filled again.
void EPDRecordClearOperations(EPDRecord* record) {
  if (record == nullptr) return;
  while (record->first != nullptr) {
    EPDOperation* operation = record->first;
    EPDUnlink(record->first, record->last, operation);
    EPDOperationRelease(operation);
  }
}

void EPDRecordRelease(EPDRecord* record) {
  if (record == nullptr) return;
  // The operations are reachable only through the record, so they go first.
  EPDRecordClearOperations(record);
  EPDMemoryRelease(record);
}
