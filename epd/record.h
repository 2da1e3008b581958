// EPD records, operations and operands, and the kit's table of opcode mnemonics.
#pragma once

#include <cstdint>

#include "epd/kit.h"

// Operand kinds.
constexpr int EPD_OPERAND_UNSET = -1;
constexpr int EPD_OPERAND_STRING = 0;  // written between double quotes
constexpr int EPD_OPERAND_SYMBOL = 1;

struct EPDOperand {
  std::int16_t kind;
  char* value;  // heap string or none
  EPDOperand* prev;
  EPDOperand* next;
};

struct EPDOperation {
  char* opcode;  // any mnemonic, not only those of the table
  EPDOperand* first;
  EPDOperand* last;
  EPDOperation* prev;
  EPDOperation* next;
};

// Board packed two squares per byte: byte n holds square 2n low, 2n + 1 high.
constexpr int EPD_PACKED_BOARD = 32;
struct EPDRecord {
  std::uint8_t board[EPD_PACKED_BOARD];
  std::int16_t actc;  // 0 white, 1 black, 2 not set
  std::int16_t cast;
  std::int16_t ep;
  EPDOperation* first;
  EPDOperation* last;
};

void EPDPackBoard(const EPDColorPiece board[EPD_SQUARES], std::uint8_t packed[EPD_PACKED_BOARD]);
EPDColorPiece EPDPackedSquare(const std::uint8_t packed[EPD_PACKED_BOARD], int square);
void EPDPackedSetSquare(std::uint8_t packed[EPD_PACKED_BOARD], int square, EPDColorPiece code);

// Opcode table indices (ASCII order of the mnemonics).
constexpr int EPD_OPCODE_COUNT = 51;
enum : int {
  EPD_OP_ACD = 0,
  EPD_OP_ACN = 1,
  EPD_OP_ACS = 2,
  EPD_OP_AM = 3,
  EPD_OP_BM = 4,
  EPD_OP_C0 = 5,
  EPD_OP_CE = 16,
  EPD_OP_FMVN = 23,
  EPD_OP_HMVC = 24,
  EPD_OP_ID = 25,
  EPD_OP_PM = 28,
  EPD_OP_PTP = 29,
  EPD_OP_PV = 30,
  EPD_OP_REFCOM = 32,
  EPD_OP_REFREQ = 33,
  EPD_OP_SM = 35,
  EPD_OP_SV = 36,
  EPD_OP_V0 = 41
};
const char* EPDOpcodeName(int index);

// The referee's commands (operands of refcom) and the program's requests (operands of refreq).
constexpr int EPD_REFCOM_COUNT = 7;
enum : int {
  EPD_REFCOM_CONCLUDE = 0,
  EPD_REFCOM_DISCONNECT = 1,
  EPD_REFCOM_EXECUTE = 2,
  EPD_REFCOM_FAULT = 3,
  EPD_REFCOM_INFORM = 4,
  EPD_REFCOM_RESPOND = 5,
  EPD_REFCOM_RESET = 6
};
constexpr int EPD_REFREQ_COUNT = 4;
enum : int {
  EPD_REFREQ_FAULT = 0,
  EPD_REFREQ_REPLY = 1,
  EPD_REFREQ_SIGN_ON = 2,
  EPD_REFREQ_SIGN_OFF = 3
};
const char* EPDRefcomName(int index);
const char* EPDRefreqName(int index);
// The index of a refcom name (exact), or -1.
int EPDRefcomIndex(const char* name);
// The index of the record's first refcom operand; -1 for no record, no refcom operation, no
// operand or an unknown name.
int EPDRecordRefcom(const EPDRecord* record);

EPDOperand* EPDOperandCreate();
EPDOperand* EPDOperandFromSymbol(const char* text);
// The number in decimal; 64-bit on every build, so large counts do not wrap.
EPDOperand* EPDOperandFromLong(long long number);
EPDOperand* EPDOperandCopy(const EPDOperand* operand);
void EPDOperandSetValue(EPDOperand* operand, const char* text);
EPDOperand* EPDOperandFind(const EPDOperation* operation, const char* text);
void EPDOperandAppend(EPDOperation* operation, EPDOperand* operand);
void EPDOperandRelease(EPDOperand* operand);

EPDOperation* EPDOperationCreate();
EPDOperation* EPDOperationFromOpcode(const char* text);
EPDOperation* EPDOperationFromIndex(int index);
EPDOperation* EPDOperationCopy(const EPDOperation* operation);
EPDOperation* EPDOperationFind(const EPDRecord* record, const char* text);
EPDOperation* EPDOperationFindIndex(const EPDRecord* record, int index);
void EPDOperationAppend(EPDRecord* record, EPDOperation* operation);
void EPDOperationDelete(EPDRecord* record, int index);
// Replace the first operation of that mnemonic by a new one at the end of the record.
void EPDOperationSetLong(EPDRecord* record, int index, long long number);
void EPDOperationSetSymbol(EPDRecord* record, int index, const char* text);
void EPDSetRefreq(EPDRecord* record, const char* value);
void EPDOperationRelease(EPDOperation* operation);

EPDRecord* EPDRecordCreate();
EPDRecord* EPDRecordCopyFields(const EPDRecord* record);
EPDRecord* EPDRecordFromArray(const EPDColorPiece board[EPD_SQUARES], int actc, int cast, int ep);
EPDRecord* EPDRecordFromPosition();
void EPDRecordClearOperations(EPDRecord* record);
void EPDRecordRelease(EPDRecord* record);
