// The EPD file processors: each reads an EPD file record by record and writes a transformed copy
// or reports on it. Every line must be a record: the first that is not ends the processor with
// failure, after the records before it.
#pragma once

#include <string>

#include "epd/glue.h"

struct EPDRecord;

// The totals of epdscor; an operation missing from one counted record drops out of the report.
struct EPDScoreStats {
  bool have_acd = true, have_acn = true, have_acs = true;
  long long total_count = 0, solved_count = 0, unsolved_count = 0;
  long long total_acd = 0, solved_acd = 0, unsolved_acd = 0;
  long long total_acn = 0, solved_acn = 0, unsolved_acn = 0;
  long long total_acs = 0, solved_acs = 0, unsolved_acs = 0;
};

// The text of the first operand of the record's operation with the opcode table's `index`, or
// none.
const char* EGFirstOperand(const EPDRecord* record, int index);

// Each is true when it reached the end of its input.
bool EPDFileNormalize(const std::string& in, const std::string& out);
bool EPDFileRepair(const std::string& in, const std::string& out);
// The record's position into the toolkit, then its move operands in standard SAN; false, with
// a message naming the line, for an invalid position or a variation the toolkit cannot follow.
bool EPDLoadAndRepair(EPDRecord* record, long line_number);
bool EPDFilePurge(const std::string& opcode, const std::string& in, const std::string& out);
// Sets *total to the sum of the records' leaf counts.
bool EPDFileEnumerate(int depth, const std::string& in, const std::string& out,
                      unsigned long long* total);
bool EPDFileScore(const std::string& in, EPDScoreStats* stats);

bool EGNormalizeFile(const EGTokens& tokens);  // epdpfdn in out
bool EGRepairFile(const EGTokens& tokens);     // epdpfdr in out
bool EGPurgeFile(const EGTokens& tokens);      // epdpfop opcode in out
bool EGStripToCePv(const EGTokens& tokens);    // epdbfix in out
bool EGEnumerateFile(const EGTokens& tokens);  // epdenum depth in out, and its total
bool EGAnalyzeFile(const EGTokens& tokens);    // epdpfga in out
bool EGLocateCooks(const EGTokens& tokens);    // epdpflc file
bool EGScoreFile(const EGTokens& tokens);      // epdscor file, and its report
