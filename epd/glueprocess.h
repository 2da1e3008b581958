// The EPD file processors: each reads an EPD file record by record and writes a transformed copy
// or reports on it.
#pragma once

#include "epd/glue.h"

struct EPDRecord;

// The text of the first operand of the record's operation with the opcode table's `index`, or
// none.
const char* EGFirstOperand(const EPDRecord* record, int index);

bool EGNormalizeFile(const EGTokens& tokens);  // epdpfdn in out
bool EGRepairFile(const EGTokens& tokens);     // epdpfdr in out
bool EGPurgeFile(const EGTokens& tokens);      // epdpfop opcode in out
bool EGStripToCePv(const EGTokens& tokens);    // epdbfix in out
bool EGEnumerateFile(const EGTokens& tokens);  // epdenum depth in out
bool EGAnalyzeFile(const EGTokens& tokens);    // epdpfga in out
bool EGLocateCooks(const EGTokens& tokens);    // epdpflc file
bool EGScoreFile(const EGTokens& tokens);      // epdscor file
