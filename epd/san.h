// Moves in SAN and its non-standard variants, the reader that tries every variant, and the
// repair of a record's move operands into standard SAN.
#pragma once

#include <cstdint>

#include "epd/kit.h"
#include "epd/record.h"

// Style fields; all 0 is standard SAN.
enum : int {
  EPD_SAN_CAPTURE,       // 0 "x", 1 none, 2 ":", 3 "*", 4 "-"
  EPD_SAN_CASE,          // 1 the whole text in lower case
  EPD_SAN_CHECK,         // 0 "+", 1 none, 2 "ch"
  EPD_SAN_CASTLING,      // 0 O-O, 1 0-0, 2 OO, 3 00, 4 as the king's move
  EPD_SAN_PROMOTION,     // 0 "=Q", 1 "Q", 2 "/Q", 3 "(Q)"
  EPD_SAN_PAWN_CAPTURE,  // 1 destination file only
  EPD_SAN_MATE,          // 0 "#", 1 none, 2 "+", 3 "++"
  EPD_SAN_EN_PASSANT,    // 1 "ep" after the destination
  EPD_SAN_STALEMATE,     // 1 "=" at the end
  EPD_SAN_HYPHEN,        // 1 "-" before the destination of a non-capture
  EPD_SAN_FROM_FILE,     // 0 when flagged, 1 always, 2 when either flag is set
  EPD_SAN_FROM_RANK,     // 0 when flagged, 1 always, 2 when either flag is set
  EPD_SAN_FIELDS
};

struct EPDSANStyle {
  std::int16_t field[EPD_SAN_FIELDS];
};

constexpr int EPD_SAN_SIZE = 16;  // at most 15 characters and a NUL

void EPDSANEncodeStyled(const EPDMove* move, char out[EPD_SAN_SIZE], const EPDSANStyle* style);
void EPDSANEncodeStandard(const EPDMove* move, char out[EPD_SAN_SIZE]);
// Appends the capture mark of a field-0 value to the text being written.
void EPDSANCaptureMark(int value);

// The first move of the current list that some style writes as `text`, or none.
EPDMove* EPDSANDecodeFlex(const char* text);
// exact: the first move whose standard SAN is `text`; otherwise EPDSANDecodeFlex.
EPDMove* EPDSANFind(const char* text, int exact);

// Rewrites the am, bm, pm, pv, sm and sv operands of `record` in standard SAN against the
// current position (set from the record, at ply 0). Returns 0, leaving the rest of a line as
// written, when a pv or sv is too long for the tree; else 1.
int EPDRepairRecord(EPDRecord* record);
void EPDRepairMoveList(EPDOperand* first);
void EPDRepairMove(EPDOperand* operand);
int EPDRepairVariation(EPDOperand* first);
