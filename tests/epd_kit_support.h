// A fresh kit per test and small helpers to set positions and read move lists.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "epd/kit.h"
#include "epd/moves.h"
#include "epd/parse.h"
#include "epd/record.h"
#include "epd/san.h"

class EPDKit : public testing::Test {
 protected:
  void SetUp() override { EPDKitStartup(); }
  void TearDown() override { EPDKitShutdown(); }
};

// The first four fields of a FEN or EPD line.
inline std::string FourFields(const std::string& line) {
  std::istringstream in(line);
  std::string field, fields;
  for (int i = 0; i < 4 && in >> field; i++) fields += (i ? " " : "") + field;
  return fields;
}

// Sets the kit position from the four fields of `line` at ply 0; false when they do not parse.
inline bool LoadFields(const std::string& line) {
  EPDRecord* record = EPDParseRecord(FourFields(line).c_str());
  if (record == nullptr) return false;
  EPDDropPlyStacks();
  EPDLoadPosition(record);
  EPDRecordRelease(record);
  return true;
}

inline std::string Standard(const EPDMove* move) {
  char san[EPD_SAN_SIZE];
  EPDSANEncodeStandard(move, san);
  return san;
}

// Standard SAN of the current list, in list order.
inline std::vector<std::string> ListText() {
  std::vector<std::string> moves;
  for (int i = 0; i < epd_generation.count; i++) moves.push_back(Standard(&epd_generation.base[i]));
  return moves;
}

// The canonical text of a record, the record released.
inline std::string EncodeAndRelease(EPDRecord* record) {
  char* text = EPDEncode(record);
  std::string result = text;
  EPDMemoryRelease(text);
  EPDRecordRelease(record);
  return result;
}
