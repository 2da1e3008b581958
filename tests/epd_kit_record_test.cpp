// EPD records, operations, games, the line parser and canonical encoder, tokens and strings.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "epd/game.h"
#include "epd/text.h"
#include "epd/tokens.h"
#include "tests/epd_kit_support.h"
#include "tests/missing.h"

namespace {

// Takes EPD text through the kit and back: a line is parsed into a record, its operations are
// changed or loaded as the current position, and the encoder writes canonical text. Records,
// operands and encoded strings are heap objects that the tests release, and EncodeAndRelease ends
// the life of the record it is given. The canonical text is ordered by opcode whatever the order
// of the record's list, so tests about the list itself read it through Opcodes. Games, tokens and
// the small text helpers are checked in the same way.
std::vector<std::string> Opcodes(const EPDRecord* record) {
  std::vector<std::string> opcodes;
  // Follows the links from first, so the result shows the order of the list and not that of the
  // encoded text.
  for (const EPDOperation* operation = record->first; operation != nullptr;
       operation = operation->next)
    opcodes.push_back(operation->opcode);
  return opcodes;
}

// Canonical text of a line, or "none".
std::string Normalized(const std::string& line) {
  // A rejected line becomes "none", so a failed comparison prints text instead of stopping on a
  // null record.
  EPDRecord* record = EPDParseRecord(line.c_str());
  return record == nullptr ? "none" : EncodeAndRelease(record);
}

TEST_F(EPDKit, OpcodeTableIsInAsciiOrderWithItsNamedIndices) {
  // Strictly smaller neighbours also rule out duplicates in the table.
  for (int i = 1; i < EPD_OPCODE_COUNT; i++)
    EXPECT_LT(std::strcmp(EPDOpcodeName(i - 1), EPDOpcodeName(i)), 0) << i;
  // Order alone would not notice an opcode added or removed, which shifts later indices; these
  // rows tie the constants to their names.
  const struct {
    int index;
    const char* name;
  } named[] = {{EPD_OP_ACD, "acd"}, {EPD_OP_ACN, "acn"},       {EPD_OP_ACS, "acs"},
               {EPD_OP_AM, "am"},   {EPD_OP_BM, "bm"},         {EPD_OP_C0, "c0"},
               {EPD_OP_CE, "ce"},   {EPD_OP_FMVN, "fmvn"},     {EPD_OP_HMVC, "hmvc"},
               {EPD_OP_ID, "id"},   {EPD_OP_PM, "pm"},         {EPD_OP_PTP, "ptp"},
               {EPD_OP_PV, "pv"},   {EPD_OP_REFCOM, "refcom"}, {EPD_OP_REFREQ, "refreq"},
               {EPD_OP_SM, "sm"},   {EPD_OP_SV, "sv"},         {EPD_OP_V0, "v0"},
               {50, "v9"}};
  for (const auto& n : named) EXPECT_STREQ(EPDOpcodeName(n.index), n.name);
}

TEST_F(EPDKit, RefereeNamesAndTheRefcomOfARecord) {
  // The position in each array is the expected index, so the names are checked in both directions.
  const char* refcoms[] = {"conclude", "disconnect", "execute", "fault",
                           "inform",   "respond",    "reset"};
  for (int i = 0; i < EPD_REFCOM_COUNT; i++) {
    EXPECT_STREQ(EPDRefcomName(i), refcoms[i]);
    EXPECT_EQ(EPDRefcomIndex(refcoms[i]), i);
  }
  EXPECT_EQ(EPD_REFCOM_RESET, 6);
  EXPECT_EQ(EPDRefcomIndex("Reset"), -1);
  // Unlike the refcom names these are not alphabetical: sign_on comes before sign_off, at index 2.
  const char* refreqs[] = {"fault", "reply", "sign_on", "sign_off"};
  for (int i = 0; i < EPD_REFREQ_COUNT; i++) EXPECT_STREQ(EPDRefreqName(i), refreqs[i]);
  EXPECT_EQ(EPD_REFREQ_SIGN_ON, 2);
  // The first operand decides, so "disconnect reset" is a disconnect. A missing operand, an
  // unknown name and a record without refcom all give -1.
  const struct {
    const char* operations;
    int refcom;
  } records[] = {{"refcom respond; sm e4;", EPD_REFCOM_RESPOND},
                 {"refcom disconnect reset;", EPD_REFCOM_DISCONNECT},
                 {"refcom;", -1},
                 {"refcom resign;", -1},
                 {"refreq reply;", -1}};
  for (const auto& r : records) {
    const std::string text = std::string("8/8/8/8/8/8/8/K6k w - - ") + r.operations;
    EPDRecord* record = EPDParseRecord(text.c_str());
    ASSERT_NE(record, nullptr) << r.operations;
    EXPECT_EQ(EPDRecordRefcom(record), r.refcom) << r.operations;
    EPDRecordRelease(record);
  }
  EXPECT_EQ(EPDRecordRefcom(nullptr), -1);
}

TEST_F(EPDKit, OperationsAreReplacedAtTheEndAndDeletedOneAtATime) {
  EPDRecord* record = EPDParseRecord("4k3/8/8/8/8/8/8/4K3 w - - acd 3; bm e4;");
  ASSERT_NE(record, nullptr);
  // The old acd is dropped and the new one put at the end of the list, behind bm. The canonical
  // text below still starts with acd because the encoder orders by opcode.
  EPDOperationSetLong(record, EPD_OP_ACD, 12);
  EXPECT_EQ(Opcodes(record), (std::vector<std::string>{"bm", "acd"}));
  // Numbers are held as decimal text in a symbol operand, not as integers.
  EXPECT_STREQ(record->last->first->value, "12");
  EXPECT_EQ(record->last->first->kind, EPD_OPERAND_SYMBOL);
  // The operand is stored as given: "respond" is a refcom name, not one of the refreq names.
  EPDSetRefreq(record, "respond");
  EXPECT_EQ(EncodeAndRelease(record), "4k3/8/8/8/8/8/8/4K3 w - - acd 12; bm e4; refreq respond;");

  // The first record was released by EncodeAndRelease above, so the variable is free to take a new
  // one.
  record = EPDParseRecord("4k3/8/8/8/8/8/8/4K3 w - - pv e4; pv d4; id x;");
  ASSERT_NE(record, nullptr);
  // Removes one pv only: the one with e4 goes and d4 stays. The list then has id first although
  // the line named it last.
  EPDOperationDelete(record, EPD_OP_PV);
  EPDOperationDelete(record, EPD_OP_AM);  // absent: nothing
  EXPECT_EQ(Opcodes(record), (std::vector<std::string>{"id", "pv"}));
  EXPECT_STREQ(EPDOperationFindIndex(record, EPD_OP_PV)->first->value, "d4");
  // Opcodes are matched with their case, as operands are below.
  EXPECT_EQ(EPDOperationFind(record, "PV"), nullptr);

  // Takes the position without its operations and leaves the source record usable.
  EPDRecord* fields = EPDRecordCopyFields(record);
  EXPECT_EQ(fields->first, nullptr);
  EXPECT_EQ(EncodeAndRelease(fields), "4k3/8/8/8/8/8/8/4K3 w - -");
  // The copied operation does not belong to the record, so it is released on its own.
  EPDOperation* copy = EPDOperationCopy(EPDOperationFindIndex(record, EPD_OP_ID));
  EXPECT_EQ(copy->prev, nullptr);
  EXPECT_NE(EPDOperandFind(copy, "x"), nullptr);
  EXPECT_EQ(EPDOperandFind(copy, "X"), nullptr);
  EPDOperationRelease(copy);
  EPDRecordRelease(record);
}

TEST_F(EPDKit, NewObjectsStartEmpty) {
  EPDRecord* record = EPDRecordCreate();
  for (std::uint8_t byte : record->board) EXPECT_EQ(byte, 0xCC);
  // A new record has no side to move, which differs from both White and Black, so it is no
  // position until it is filled.
  EXPECT_EQ(record->actc, EPD_NO_COLOR);
  EXPECT_EQ(record->cast, 0);
  EXPECT_EQ(record->ep, EPD_NO_SQUARE);
  EPDRecordRelease(record);
  EPDRecordRelease(nullptr);
  EPDOperand* operand = EPDOperandCreate();
  EXPECT_EQ(operand->kind, EPD_OPERAND_UNSET);
  // An operand without a value can be copied; the copy's value stays null and does not become an
  // empty string.
  EPDOperand* copy = EPDOperandCopy(operand);
  EXPECT_EQ(copy->value, nullptr);
  EPDOperandSetValue(copy, "x");
  EXPECT_STREQ(copy->value, "x");
  EPDOperandRelease(copy);
  EPDOperandRelease(operand);
  // The number is above 2147483647, the largest 32-bit signed value, so it comes out right only if
  // it stays 64 bits wide all the way.
  EPDOperand* number = EPDOperandFromLong(3195901860LL);
  EXPECT_STREQ(number->value, "3195901860");
  EPDOperandRelease(number);
}

TEST_F(EPDKit, GamesKeepTheirMovesWithTheStateBeforeEach) {
  EPDGame* first = EPDGameCreate();
  EPDGame* second = EPDGameCreate();
  // Creation links each game at the end of the global list, so the order of creation is the order
  // of the games.
  EXPECT_EQ(epd_first_game, first);
  EXPECT_EQ(epd_last_game, second);
  for (const char* tag : first->tags) EXPECT_STREQ(tag, "");
  EXPECT_EQ(EPDGameGetResult(first), EPD_RESULT_NONE);
  EPDGameSetResult(first, EPD_RESULT_DRAW);
  EXPECT_EQ(EPDGameGetResult(first), EPD_RESULT_DRAW);
  EPDListMoves();
  EPDMove* e4 = EPDSANFind("e4", 1);
  // The move is added before it is executed, because the game stores the position as it stands at
  // that moment. In the other order the stored state would be the one after the move.
  EPDGameAddMove(first, e4);
  EPDExecute(e4);
  EPDListMoves();
  EPDMove* e5 = EPDSANFind("e5", 1);
  const EPDPlayedMove* played = EPDGameAddMove(first, e5);
  EXPECT_EQ(first->first->next, played);
  // The state before e5 is the one that e4 left: Black to move, en passant square 20 (e3), the
  // pawn on 28 (e4) and 12 (e2) empty.
  EXPECT_EQ(played->state.actc, EPD_BLACK);
  EXPECT_EQ(played->state.ep, 20);
  EXPECT_EQ(EPDPackedSquare(played->board, 28), EPD_WHITE_PAWN);
  EXPECT_EQ(EPDPackedSquare(played->board, 12), EPD_VACANT);
  EXPECT_EQ(Standard(&played->move), "e5");
  // Releasing the head of the list makes the second game the new head with no predecessor.
  EPDGameRelease(first);
  EXPECT_EQ(epd_first_game, second);
  EXPECT_EQ(second->prev, nullptr);
  EPDGameRelease(nullptr);
}

TEST_F(EPDKit, ParserAcceptsAndNormalizes) {
  // Letter case of color and en passant square is folded, while opcodes keep theirs: BM is not bm
  // and sorts by ASCII between 1x and _x. Digits in a rank add up, so 44 and 11111111 are both
  // written as 8. The operands of am and bm are sorted, but those of pv keep their order, since a
  // line of moves depends on it. A closing quote ends an operand, so "ab"cd gives two, while a
  // quote inside a symbol belongs to it. In the last row 0 becomes an opcode and the rest its
  // operands.
  const struct {
    const char* line;
    const char* canonical;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 bm e5;",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 bm e5;"},
      {"  \t4k3/8/8/8/8/8/8/4K3\tw\t-\t-", "4k3/8/8/8/8/8/8/4K3 w - -"},
      {"4k3/8/8/8/8/8/8/4K3 W - -", "4k3/8/8/8/8/8/8/4K3 w - -"},
      {"4k3/8/8/8/4P3/8/8/4K3 b - E3", "4k3/8/8/8/4P3/8/8/4K3 b - e3"},
      {"44/11111111/8/8/8/8/8/4K2k w - -", "8/8/8/8/8/8/8/4K2k w - -"},
      {"4k3/8/8/8/8/8/8/4K3 w Qk - bm e5 ;", "4k3/8/8/8/8/8/8/4K3 w Qk - bm e5;"},
      {"4k3/8/8/8/8/8/8/4K3 w - - noop;", "4k3/8/8/8/8/8/8/4K3 w - - noop;"},
      {"4k3/8/8/8/8/8/8/4K3 w - - x_1; 1x; _x; BM a;",
       "4k3/8/8/8/8/8/8/4K3 w - - 1x; BM a; _x; x_1;"},
      {"4k3/8/8/8/8/8/8/4K3 w - - c0 \"a; b\";", "4k3/8/8/8/8/8/8/4K3 w - - c0 \"a; b\";"},
      {"4k3/8/8/8/8/8/8/4K3 w - - c0 \"ab\"cd;", "4k3/8/8/8/8/8/8/4K3 w - - c0 \"ab\" cd;"},
      {"4k3/8/8/8/8/8/8/4K3 w - - c0 a\"b\";", "4k3/8/8/8/8/8/8/4K3 w - - c0 a\"b\";"},
      {"4k3/8/8/8/8/8/8/4K3 w - - b-m e5;", "4k3/8/8/8/8/8/8/4K3 w - - b -m e5;"},
      {"4k3/8/8/8/8/8/8/4K3 w - - bm e5 d5 c5; c0 z; am b5 a5;",
       "4k3/8/8/8/8/8/8/4K3 w - - am a5 b5; bm c5 d5 e5; c0 z;"},
      {"4k3/8/8/8/8/8/8/4K3 w - - pv e5 d5; c1 z; c0 y;",
       "4k3/8/8/8/8/8/8/4K3 w - - c0 y; c1 z; pv e5 d5;"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 bm e4;\r\n", "4k3/8/8/8/8/8/8/4K3 w - - 0 1 bm e4;"},
  };
  for (const auto& c : cases) EXPECT_EQ(Normalized(c.line), c.canonical) << c.line;
}

TEST_F(EPDKit, ParserRejects) {
  // Most rows break one rule of a line that would otherwise parse. Castling letters must come in
  // the order KQkq without repeats, so Qk passes above and qk fails here. A space must stand
  // between the fields and the first opcode, an operation needs an opcode, and a missing last
  // semicolon rejects the whole line even when earlier operations are complete.
  const char* cases[] = {
      "",
      "   ",
      "4k3/8/8/8/8/8/4K3 w - -",      // seven ranks
      "4k3/8/8/8/8/8/8/8/4K3 w - -",  // nine ranks
      "4k2/8/8/8/8/8/8/4K3 w - -",    // seven squares
      "4k4/8/8/8/8/8/8/4K3 w - -",    // nine squares
      "4k3//8/8/8/8/8/8/4K3 w - -",
      "4k3/9/8/8/8/8/8/4K3 w - -",
      "4k3/8/8/8/8/8/8/4X3 w - -",
      "4k3/8/8/8/8/8/8/4K3w - -",
      "4k3/8/8/8/8/8/8/4K3 w - -bm e4;",
      "4k3/8/8/8/8/8/8/4K3 w - -;",
      "4k3/8/8/8/8/8/8/4K3",
      "4k3/8/8/8/8/8/8/4K3 w",
      "4k3/8/8/8/8/8/8/4K3 w -",
      "4k3/8/8/8/8/8/8/4K3 x - -",
      "4k3/8/8/8/8/8/8/4K3 w qk -",
      "4k3/8/8/8/8/8/8/4K3 w QK -",
      "4k3/8/8/8/8/8/8/4K3 w kK -",
      "4k3/8/8/8/8/8/8/4K3 w KQkqK -",
      "4k3/8/8/8/8/8/8/4K3 w - e9",
      "4k3/8/8/8/8/8/8/4K3 w - i3",
      "4k3/8/8/8/8/8/8/4K3 w - e",
      "4k3/8/8/8/8/8/8/4K3 w - - bm e4",
      "4k3/8/8/8/8/8/8/4K3 w - - bm e4;;",
      "4k3/8/8/8/8/8/8/4K3 w - - ;",
      "4k3/8/8/8/8/8/8/4K3 w - - c0 \"open;",
      "4k3/8/8/8/8/8/8/4K3 w - - bm e4; id",
      "# a comment line",
  };
  for (const char* line : cases) EXPECT_EQ(EPDParseRecord(line), nullptr) << line;
}

TEST_F(EPDKit, LoadPositionTakesClocksFromOperations) {
  EPDRecord* record = EPDParseRecord("4k3/8/8/8/8/8/8/R3K3 b Q - id x;");
  ASSERT_NE(record, nullptr);
  EPDLoadPosition(record);
  // Without hmvc and fmvn the clocks start at 0 and 1.
  EXPECT_EQ(EPDGetHalfMoveClock(), 0);
  EXPECT_EQ(EPDGetFullMoveNumber(), 1);
  EXPECT_EQ(EPDGetActiveColor(), EPD_BLACK);
  EXPECT_EQ(EPDGetCastling(), EPD_CAST_WQ);
  EXPECT_EQ(epd_position.white_king, 4);
  EXPECT_EQ(epd_position.black_king, 60);
  EPDOperationSetLong(record, EPD_OP_HMVC, 7);
  EPDOperationSetLong(record, EPD_OP_FMVN, 30);
  // Changing the record does not touch the current position; the new clocks count only after
  // loading again.
  EPDLoadPosition(record);
  EXPECT_EQ(EPDGetHalfMoveClock(), 7);
  EXPECT_EQ(EPDGetFullMoveNumber(), 30);
  char* fields = EPDEncodeCurrent();
  // The clocks of 7 and 30 do not appear, since the text holds just the four fields.
  EXPECT_STREQ(fields, "4k3/8/8/8/8/8/8/R3K3 b Q -");
  EPDMemoryRelease(fields);
  EPDRecordRelease(record);
  // The record is already released, and the board is still there to encode. The arguments are
  // written as given: e3 appears although no pawn stands on e4.
  fields = EPDEncodeFourFields(EPDBoardSnapshot(), EPD_WHITE, 0, 20);
  EXPECT_STREQ(fields, "4k3/8/8/8/8/8/8/R3K3 w - e3");
  EPDMemoryRelease(fields);
}

TEST_F(EPDKit, EncodingAnUnsetOperandIsASwitchFault) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EPDRecord* record = EPDParseRecord("4k3/8/8/8/8/8/8/4K3 w - - c0;");
  ASSERT_NE(record, nullptr);
  // The parser never produced this state: c0 has no operands in the line, and the one added here
  // has no kind for the encoder to write.
  EPDOperandAppend(record->first, EPDOperandCreate());
  // Not anchored at the end: the fatal exit leaves the half-built text behind, which a leak
  // checker reports after the message.
  EXPECT_EXIT(EPDEncode(record), testing::ExitedWithCode(1),
              "^Switch fault detected\\.\nEPD Fatal error: EPDEncode\\.\n");
  // The fatal exit took place in the child process, so this process still owns the record.
  EPDRecordRelease(record);
}

// Every suite: each record line parses, its canonical text parses back to the same text; comment
// and empty lines do not parse; only the two kaufman records that lost a ';' hold a quoted move.
TEST_F(EPDKit, SuitesRoundTripThroughTheCanonicalText) {
  const std::string dir = std::string(BRENIK_SHARED_DIR) + "/data/epd/";
  const struct {
    const char* file;
    int records;
  } suites[] = {{"wac.epd", 300}, {"bk.epd", 24},   {"ecm.epd", 879},    {"sts.epd", 1500},
                {"sbd.epd", 134}, {"lct2.epd", 35}, {"kaufman.epd", 25}, {"nolot.epd", 11}};
  // One suite stands for the whole folder; if it opens, a missing other file shows up as a wrong
  // record count.
  if (!std::ifstream(dir + "wac.epd")) PEER_OR_DATA_MISSING() << "no EPD suites in " << dir;
  for (const auto& suite : suites) {
    // Binary mode keeps a carriage return before the line end on every platform, so the parser
    // meets it, and a line holding nothing else counts as empty below.
    std::ifstream in(dir + suite.file, std::ios::binary);
    std::string line;
    int records = 0;
    std::vector<std::string> quoted;  // the operands of best moves that hold a quoted one
    while (std::getline(in, line)) {
      const bool comment = line.empty() || line[0] == '#' || line == "\r";
      EPDRecord* record = EPDParseRecord(line.c_str());
      // Works both ways: a record that fails to parse and a comment that parses are both errors.
      ASSERT_EQ(record == nullptr, comment) << suite.file << ": " << line;
      if (record == nullptr) continue;
      records++;
      const EPDOperation* bm = EPDOperationFindIndex(record, EPD_OP_BM);
      // A record without bm starts the loop with null and is passed over.
      for (const EPDOperand* operand = bm ? bm->first : nullptr; operand; operand = operand->next)
        if (operand->kind == EPD_OPERAND_STRING) {
          // Joins all operands of bm, not just the quoted one, so the expected text shows what the
          // missing semicolon pulled in.
          std::string operands;
          for (const EPDOperand* each = bm->first; each; each = each->next)
            operands += std::string(operands.empty() ? "" : " ") + each->value;
          quoted.push_back(operands);
        }
      // Comes after the operands have been read, because their text belongs to the record released
      // here.
      const std::string canonical = EncodeAndRelease(record);
      EXPECT_EQ(Normalized(canonical), canonical) << suite.file;
    }
    EXPECT_EQ(records, suite.records) << suite.file;
    // Two of kaufman's records lack the ';' after bm: their id and its text are best moves.
    if (std::string(suite.file) == "kaufman.epd")
      EXPECT_EQ(quoted, (std::vector<std::string>{"Nxd4 id position 02", "Bxe4 id position 07"}));
    else
      EXPECT_TRUE(quoted.empty()) << suite.file;
  }
}

TEST_F(EPDKit, TokensSplitAtWhiteSpace) {
  // A run of white space counts as one separator, and the line end at the close adds no empty
  // token.
  EPDSplitTokens("epdlrec  wac.epd\t3\r\n");
  EXPECT_EQ(EPDTokenTotal(), 3);
  EXPECT_STREQ(EPDTokenAt(0), "epdlrec");
  EXPECT_STREQ(EPDTokenAt(1), "wac.epd");
  EXPECT_STREQ(EPDTokenAt(2), "3");
  // An index past the end or below zero gives null, so callers can probe for optional tokens.
  EXPECT_EQ(EPDTokenAt(3), nullptr);
  EXPECT_EQ(EPDTokenAt(-1), nullptr);
  // A new split replaces the earlier tokens, even when it finds none.
  EPDSplitTokens(" \t ");
  EXPECT_EQ(EPDTokenTotal(), 0);
  EXPECT_EQ(epd_first_token, nullptr);
  // A token far longer than any usual command must arrive whole, so no fixed line buffer may cut
  // it.
  const std::string long_line = std::string(40000, 'a') + " b";
  EPDSplitTokens(long_line.c_str());
  EXPECT_EQ(EPDTokenTotal(), 2);
  EXPECT_EQ(std::strlen(EPDTokenAt(0)), 40000u);
}

TEST(EPDKitText, LettersAndStrings) {
  EXPECT_EQ(EPDPieceLetterIndex('q'), 4);
  EXPECT_EQ(EPDPieceLetterIndex('x'), -1);
  EXPECT_EQ(EPDColorLetterIndex('B'), 1);
  EXPECT_EQ(EPDColorLetterIndex('x'), -1);
  EXPECT_EQ(EPDFileCharIndex('H'), 7);
  EXPECT_EQ(EPDRankCharIndex('9'), -1);
  EXPECT_EQ(EPDRankCharIndex('1'), 0);
  EXPECT_TRUE(EPDCharEqualFolded('K', 'k'));
  // The null character deserves its own check: a search with strchr would match the end of the
  // letter string.
  EXPECT_FALSE(EPDIsPieceLetter('\0'));
  EXPECT_EQ(EPDPieceOfCode(EPD_BLACK_QUEEN), EPD_QUEEN);
  EXPECT_EQ(EPDPieceOfCode(EPD_VACANT), EPD_VACANT_PIECE);
  char* text = EPDStringCopy("ab");
  // The returned pointer replaces the one passed in, so it has to be assigned back; the one
  // release at the end then covers the whole string.
  text = EPDStringAddChar(text, 'c');
  text = EPDStringAddString(text, "def");
  EXPECT_STREQ(text, "abcdef");
  EPDMemoryRelease(text);
}

}  // namespace
