// The one-line text of an EPD record: parsing, the canonical encoder, the four data fields, and
// loading a record's position into the kit.
#pragma once

#include "epd/kit.h"
#include "epd/record.h"

// A new record in canonical order, or none when the text is no record.
EPDRecord* EPDParseRecord(const char* text);
// Canonical order (changing the record), then the text as a new heap string without line end.
char* EPDEncode(EPDRecord* record);
// Operations sorted by opcode, am and bm operands by value; equal keys keep their order.
void EPDCanonicalize(EPDRecord* record);
void EPDOrderOperands(EPDOperation* operation);
// Heap strings of the four data fields.
char* EPDEncodeFourFields(const EPDColorPiece board[EPD_SQUARES], int actc, int cast, int ep);
char* EPDEncodeCurrent();
// The four fields, hmvc (default 0) and fmvn (default 1); the ply and stacks are left alone.
void EPDLoadPosition(const EPDRecord* record);
