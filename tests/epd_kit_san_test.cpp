// SAN in its styles, the reader that tries every style, and the repair of move operands.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "epd/record.h"
#include "tests/epd_kit_support.h"
#include "tests/missing.h"
#include "tests/perft_table.h"

namespace {

// Checks move text in both directions: moves built by hand are written as SAN in many styles, and
// loosely written SAN is read back to a move of the current list. The writer tests need no running
// kit, because a move carries its own flags and pieces. The reader and repair tests start a fresh
// kit, load or keep its position, and list the moves before decoding. A decoded move is a pointer
// into that list, so results are compared by address as well as by text. The last suite walks the
// legal tree from each perft position, and the play and unplay calls must pair up to bring the kit
// back to ply 0.
EPDMove Move(int flags, int from, int to, EPDColorPiece moving, EPDColorPiece captured = EPD_VACANT,
             int special = EPD_SPECIAL_NORMAL) {
  // The casts are needed because brace initialisation rejects narrowing a non-constant int to a
  // 16-bit field.
  return EPDMove{static_cast<std::int16_t>(flags),
                 static_cast<std::int16_t>(from),
                 static_cast<std::int16_t>(to),
                 moving,
                 captured,
                 static_cast<std::int16_t>(special)};
}

// Starts from a style with all fields zero, which gives standard SAN, and overrides just the
// listed fields by index. The local buffer is copied into the returned string before it goes out
// of scope.
std::string Styled(const EPDMove& move, std::initializer_list<std::pair<int, int>> fields) {
  EPDSANStyle style{};
  for (const auto& [field, value] : fields) style.field[field] = static_cast<std::int16_t>(value);
  char san[EPD_SAN_SIZE];
  EPDSANEncodeStyled(&move, san, &style);
  return san;
}

// Squares count from a1 = 0 along the ranks, so a square is 8 * rank + file with both from 0: f3
// is 8 * 2 + 5 = 21.
constexpr int G1 = 6, F3 = 21, E1 = 4, E2 = 12, E4 = 28, D5 = 35, E5 = 36, D6 = 43, E7 = 52,
              E8 = 60, D8 = 59, C1 = 2, G8 = 62;

TEST(EPDKitSANWriter, StandardAndStyledTexts) {
  const EPDMove nf3 = Move(0, G1, F3, EPD_WHITE_KNIGHT);
  const EPDMove castle =
      Move(EPD_FLAG_CHECK, E1, G1, EPD_WHITE_KING, EPD_VACANT, EPD_SPECIAL_CASTLE_KING);
  const EPDMove promote =
      Move(EPD_FLAG_CHECK, E7, E8, EPD_WHITE_PAWN, EPD_VACANT, EPD_SPECIAL_PROMOTE_QUEEN);
  // Check marks and disambiguation come from the flags set here, not from a board. Mate takes
  // precedence when both check and mate are set, and stalemate leaves no mark in the standard
  // style.
  const struct {
    EPDMove move;
    std::string text;
  } standard[] = {
      {Move(0, E2, E4, EPD_WHITE_PAWN), "e4"},
      {Move(0, E4, D5, EPD_WHITE_PAWN, EPD_BLACK_PAWN), "exd5"},
      {nf3, "Nf3"},
      {Move(0, F3, E5, EPD_WHITE_KNIGHT, EPD_BLACK_PAWN), "Nxe5"},
      {Move(EPD_FLAG_SHOW_FILE, G1, F3, EPD_WHITE_KNIGHT), "Ngf3"},
      {Move(EPD_FLAG_SHOW_RANK, G1, F3, EPD_WHITE_KNIGHT), "N1f3"},
      {Move(EPD_FLAG_SHOW_FILE | EPD_FLAG_SHOW_RANK, G1, F3, EPD_WHITE_KNIGHT), "Ng1f3"},
      {Move(0, E1, E2, EPD_WHITE_KING, EPD_BLACK_QUEEN), "Kxe2"},
      {Move(0, E1, G1, EPD_WHITE_KING, EPD_VACANT, EPD_SPECIAL_CASTLE_KING), "O-O"},
      {Move(0, E1, C1, EPD_WHITE_KING, EPD_VACANT, EPD_SPECIAL_CASTLE_QUEEN), "O-O-O"},
      {Move(0, E7, E8, EPD_WHITE_PAWN, EPD_VACANT, EPD_SPECIAL_PROMOTE_QUEEN), "e8=Q"},
      {Move(0, E7, D8, EPD_WHITE_PAWN, EPD_BLACK_ROOK, EPD_SPECIAL_PROMOTE_KNIGHT), "exd8=N"},
      {Move(0, E5, D6, EPD_WHITE_PAWN, EPD_VACANT, EPD_SPECIAL_EN_PASSANT), "exd6"},
      {Move(EPD_FLAG_CHECK, G1, F3, EPD_WHITE_KNIGHT), "Nf3+"},
      {Move(EPD_FLAG_CHECK | EPD_FLAG_MATE, G1, F3, EPD_WHITE_KNIGHT), "Nf3#"},
      {Move(EPD_FLAG_ILLEGAL, G1, F3, EPD_WHITE_KNIGHT), "*Nf3"},
      {Move(EPD_FLAG_STALEMATE, G1, F3, EPD_WHITE_KNIGHT), "Nf3"},
  };
  for (const auto& c : standard) EXPECT_EQ(Styled(c.move, {}), c.text);
  EXPECT_EQ(Styled(Move(0, E4, D5, EPD_WHITE_PAWN, EPD_BLACK_PAWN), {{EPD_SAN_CAPTURE, 2}}),
            "e:d5");
  EXPECT_EQ(Styled(Move(0, F3, E5, EPD_WHITE_KNIGHT, EPD_BLACK_PAWN), {{EPD_SAN_CAPTURE, 2}}),
            "N:e5");
  // Three fields set together: lower-case piece letters, "ch" for check, and zeros for castling.
  // Each move shows the fields that apply to it.
  const std::initializer_list<std::pair<int, int>> lower = {
      {EPD_SAN_CASE, 1}, {EPD_SAN_CHECK, 2}, {EPD_SAN_CASTLING, 1}};
  EXPECT_EQ(Styled(Move(EPD_FLAG_CHECK, G1, F3, EPD_WHITE_KNIGHT), lower), "nf3ch");
  EXPECT_EQ(Styled(castle, lower), "0-0ch");
  EXPECT_EQ(Styled(promote, lower), "e8=qch");
  // The hyphen appears only where there is no capture, so e2-e4 has one while e4xd5 keeps its x.
  const std::initializer_list<std::pair<int, int>> coordinates = {
      {EPD_SAN_HYPHEN, 1}, {EPD_SAN_FROM_FILE, 1}, {EPD_SAN_FROM_RANK, 1}};
  EXPECT_EQ(Styled(Move(0, E2, E4, EPD_WHITE_PAWN), coordinates), "e2-e4");
  EXPECT_EQ(Styled(Move(0, E4, D5, EPD_WHITE_PAWN, EPD_BLACK_PAWN), coordinates), "e4xd5");
  EXPECT_EQ(Styled(Move(0, E2, E4, EPD_WHITE_PAWN), {{EPD_SAN_FROM_FILE, 1}}), "ee4");
  EXPECT_EQ(Styled(Move(0, E2, E4, EPD_WHITE_PAWN), {{EPD_SAN_FROM_RANK, 1}}), "e24");
  EXPECT_EQ(Styled(Move(0, E4, D5, EPD_WHITE_PAWN, EPD_BLACK_PAWN), {{EPD_SAN_PAWN_CAPTURE, 1}}),
            "exd");
  // Castling can also be written as a plain king move. The plus sign comes from the check flag on
  // the move, which is why it remains below when the castling value is undefined.
  EXPECT_EQ(Styled(castle, {{EPD_SAN_CASTLING, 4}}), "Kg1+");
  EXPECT_EQ(Styled(castle, {{EPD_SAN_CASTLING, 9}}), "+");  // undefined values write nothing
  // Check style 1 suppresses the plus sign although the move has the check flag.
  EXPECT_EQ(Styled(promote, {{EPD_SAN_PROMOTION, 3}, {EPD_SAN_CHECK, 1}}), "e8(Q)");
  EXPECT_EQ(Styled(Move(0, E5, D6, EPD_WHITE_PAWN, EPD_VACANT, EPD_SPECIAL_EN_PASSANT),
                   {{EPD_SAN_EN_PASSANT, 1}}),
            "exd6ep");
  EXPECT_EQ(
      Styled(Move(EPD_FLAG_CHECK | EPD_FLAG_MATE, G1, F3, EPD_WHITE_KNIGHT), {{EPD_SAN_MATE, 3}}),
      "Nf3++");
  EXPECT_EQ(Styled(Move(EPD_FLAG_STALEMATE, G1, F3, EPD_WHITE_KNIGHT), {{EPD_SAN_STALEMATE, 1}}),
            "Nf3=");
  // From-file value 2 writes the file only when the rank is shown. Squares 8 and 24 are a2 and a4,
  // so the text is Na4 without the rank flag and Na2a4 with it. The move need not be a legal
  // knight move, since the writer does not test that.
  EXPECT_EQ(Styled(Move(0, 8, 24, EPD_BLACK_KNIGHT), {{EPD_SAN_FROM_FILE, 2}}), "Na4");
  EXPECT_EQ(Styled(Move(EPD_FLAG_SHOW_RANK, 8, 24, EPD_BLACK_KNIGHT), {{EPD_SAN_FROM_FILE, 2}}),
            "Na2a4");
}

struct Decoding {
  const char* fields;
  const char* input;
  const char* decoded;  // standard SAN of the answer, or "" for none
};

TEST_F(EPDKit, FlexibleReaderFindsEveryVariant) {
  // A piece move needs its letter, so g1f3 finds nothing while the pawn move e2e4 is found. A
  // missing check mark is accepted (b8Q gives b8=Q+), but a false one is refused (Nf3+). With
  // pawns on e4 and e5 both able to capture on the d-file, exd still gives an answer, exd5.
  const Decoding cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "Nf3", "Nf3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "nf3", "Nf3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "Ng1f3", "Nf3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "N-f3", "Nf3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "ng1-f3", "Nf3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "g1f3", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2-e4", "e4"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4", "e4"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "Nf3+", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "Nf3abcdefghijklm", ""},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "ed5", "exd5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "e:d5", "exd5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "exd", "exd5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "ed", "exd5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "EXD5", "exd5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "exd5+", ""},
      {"8/8/1k6/2p5/3P4/8/8/4K3 w - -", "dxc5+", "dxc5+"},
      {"4k3/8/8/8/8/8/8/4K2R w K -", "0-0", "O-O"},
      {"4k3/8/8/8/8/8/8/4K2R w K -", "OO", "O-O"},
      {"4k3/8/8/8/8/8/8/4K2R w K -", "00", "O-O"},
      {"4k3/8/8/8/8/8/8/4K2R w K -", "Kg1", "O-O"},
      {"4k3/8/3p4/3pP3/4P3/8/8/4K3 w - -", "exd", "exd5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "exd6ep", "exd6"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b8Q", "b8=Q+"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b8(N)", "b8=N"},
  };
  for (const Decoding& c : cases) {
    ASSERT_TRUE(LoadFields(c.fields)) << c.fields;
    // The list must be built after loading, because the reader picks its answer from the current
    // list.
    EPDListMoves();
    const EPDMove* move = EPDSANDecodeFlex(c.input);
    EXPECT_EQ(move == nullptr ? "" : Standard(move), c.decoded) << c.fields << " " << c.input;
    // With 0 as second argument the finder must agree with the flexible reader, down to the null
    // result.
    EXPECT_EQ(EPDSANFind(c.input, 0), move);
  }
}

// An operation of symbol operands.
EPDOperation* Operation(EPDRecord* record, const char* opcode, std::vector<std::string> operands) {
  EPDOperation* operation = EPDOperationFromOpcode(opcode);
  for (const std::string& operand : operands)
    EPDOperandAppend(operation, EPDOperandFromSymbol(operand.c_str()));
  // The record takes over the operation: tests release just the record, and the returned pointer
  // must not be used after that.
  EPDOperationAppend(record, operation);
  return operation;
}

std::vector<std::string> Values(const EPDOperation* operation) {
  std::vector<std::string> values;
  for (const EPDOperand* operand = operation->first; operand != nullptr; operand = operand->next)
    values.push_back(operand->value);
  return values;
}

TEST_F(EPDKit, RepairRewritesMoveOperandsAndReturnsToPlyZero) {
  // No position is loaded, so the moves are read from the one the kit starts with.
  EPDRecord* record = EPDRecordFromPosition();
  const EPDOperation* pv = Operation(record, "pv", {"e2e4", "e7e5", "Ng1f3"});
  const EPDOperation* sv = Operation(record, "sv", {"d2d4", "zz", "c2c4"});
  const EPDOperation* bm = Operation(record, "bm", {"e2-e4", "zz", "d2d4"});
  const EPDOperation* pm = Operation(record, "pm", {"ng1-f3"});
  const EPDOperation* c0 = Operation(record, "c0", {"e2e4"});
  // An unreadable operand does not make the repair fail; it stays as written and the result is
  // still 1.
  EXPECT_EQ(EPDRepairRecord(record), 1);
  // The operands of pv form a line, so each move is read in the position left by the one before:
  // e7e5 is Black's reply to e4.
  EXPECT_EQ(Values(pv), (std::vector<std::string>{"e4", "e5", "Nf3"}));
  EXPECT_EQ(Values(sv), (std::vector<std::string>{"d4", "zz", "c2c4"}));
  // The moves of bm are alternatives from the same position, so d2d4 is still rewritten after the
  // unreadable zz. In the sv line above, what follows zz stays as it was.
  EXPECT_EQ(Values(bm), (std::vector<std::string>{"e4", "zz", "d4"}));
  EXPECT_EQ(Values(pm), (std::vector<std::string>{"Nf3"}));
  // An opcode that does not hold moves keeps its operands, even if they look like moves.
  EXPECT_EQ(Values(c0), (std::vector<std::string>{"e2e4"}));
  EXPECT_EQ(epd_ply, 0);
  // Square 12 is e2: the pawn is back, so the board was restored along with the ply counter.
  EXPECT_EQ(EPDBoardAt(12), EPD_WHITE_PAWN);
  EPDRecordRelease(record);
}

TEST_F(EPDKit, VariationTooLongForTheTreeFailsTheRecordNotTheProgram) {
  ASSERT_TRUE(LoadFields("k7/8/8/8/8/8/8/7K w - -"));
  EPDRecord* record = EPDRecordFromPosition();
  std::vector<std::string> shuffle;
  // These four king moves lead back to the starting position, so the line can be repeated to any
  // length with each move legal, and length alone makes the repair fail.
  const char* cycle[4] = {"Kh1g1", "Ka8b8", "Kg1h1", "Kb8a8"};
  for (int i = 0; i < 600; i++) shuffle.push_back(cycle[i % 4]);
  const EPDOperation* pv = Operation(record, "pv", shuffle);
  EXPECT_EQ(EPDRepairRecord(record), 0);
  EXPECT_EQ(epd_ply, 0);
  // A failed repair is not rolled back: the first operand is already rewritten, while the last
  // (599 % 4 = 3, Kb8a8) was never reached.
  EXPECT_EQ(Values(pv)[0], "Kg1");
  EXPECT_EQ(Values(pv)[599], "Kb8a8");
  EPDRecordRelease(record);
}

// Every move of the legal tree to `depth` must read back from its standard SAN.
void RoundTrip(int depth, int& moves, std::vector<std::string>& faults) {
  EPDListMoves();
  // Base and count are saved because the recursion lists moves of its own. The loop also relies on
  // the unplay making this list current again, as the next decode must point into it.
  EPDMove* const list = epd_generation.base;
  const int count = epd_generation.count;
  for (int i = 0; i < count; i++) {
    const std::string san = Standard(&list[i]);
    moves++;
    // Comparing addresses also catches two moves that share one text, since a text can lead back
    // to only one of them. At most five faults are kept for the message.
    if (EPDSANDecodeFlex(san.c_str()) != &list[i] || EPDSANFind(san.c_str(), 1) != &list[i])
      if (faults.size() < 5) faults.push_back(san);
    if (depth > 1) {
      EPDExecute(&list[i]);
      RoundTrip(depth - 1, moves, faults);
      EPDUnplay(&list[i]);
    }
  }
}

std::vector<std::string> PerftPositions() {
  std::vector<std::string> positions;
  std::set<std::string> seen;
  for (const PerftRow& row : PerftRows()) {
    const std::string fields = FourFields(row.fen);
    // Rows that differ only beyond the first four fields give one test; the table's order is kept.
    if (seen.insert(fields).second) positions.push_back(fields);
  }
  // A suite without values would have no test left to report the absent table, so one entry is
  // always supplied.
  if (positions.empty()) positions.push_back("");
  return positions;
}

// Gives each position a freshly started kit, as EPDKit does, with the parameter support TEST_P
// requires.
class EPDKitSANRoundTrip : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { EPDKitStartup(); }
  void TearDown() override { EPDKitShutdown(); }
};

TEST_P(EPDKitSANRoundTrip, EveryMoveToDepthThreeReadsBack) {
  if (GetParam().empty()) PEER_OR_DATA_MISSING() << "no perft table at " << PerftTablePath();
  ASSERT_TRUE(LoadFields(GetParam()));
  int moves = 0;
  std::vector<std::string> faults;
  RoundTrip(3, moves, faults);
  // Without this a walk that found no moves would pass with no faults.
  EXPECT_GT(moves, 0);
  // The streamed message is evaluated only on failure, so faults[0] is not touched when the vector
  // is empty.
  EXPECT_TRUE(faults.empty()) << faults.size() << " moves fail, first " << faults[0];
  EXPECT_EQ(epd_ply, 0);
}

// The positions are collected when tests are registered, before any kit has been started.
INSTANTIATE_TEST_SUITE_P(Positions, EPDKitSANRoundTrip, testing::ValuesIn(PerftPositions()));

}  // namespace
