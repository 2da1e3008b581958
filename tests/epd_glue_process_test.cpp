// The EPD file processors on the shared suites and on small files that show their edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "epd/glueprocess.h"
#include "epd/kit.h"
#include "epd/moves.h"
#include "epd/parse.h"
#include "epd/record.h"
#include "epd/san.h"
#include "tests/epd_glue_support.h"
#include "tests/missing.h"
#include "tests/perft_table.h"

namespace {

// Runs the EPD file commands on suites and small written files, then checks both what is printed
// and what the output files hold. Most tests go through Run with command lines as input; a few
// call the processor functions directly to see their return values and results. Files written by
// the commands are parsed again in the test process, which is why the fixture starts the toolkit
// there too. Tests that need the shared suites or the perft table first check for them and report
// through PEER_OR_DATA_MISSING.
const std::string SUITES = std::string(BRENIK_SHARED_DIR) + "/data/epd/";

std::string ReadFile(const std::string& name) {
  // Binary mode keeps line ends as they are in the file. A file that can't be opened gives an
  // empty string, so callers check for the suites first.
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t LineCount(const std::string& text) { return Lines(text).size(); }

// Null stands both for a missing operation and for one without operands. The text belongs to the
// record, so it must not be used after the record is released.
const char* FirstOperand(const EPDRecord* record, int index) {
  const EPDOperation* operation = EPDOperationFindIndex(record, index);
  return operation && operation->first ? operation->first->value : nullptr;
}

class EpdProcess : public GlueRun {
 protected:
  void SetUp() override { EPDKitStartup(); }
  void TearDown() override { EPDKitShutdown(); }

  // Every record line parses back to itself; returns the records.
  std::vector<EPDRecord*> Records(const std::string& text) {
    // The caller owns the records and hands them to Release. The round trip is exact, so this
    // suits text that a processor has written; hand-written input with its operations in another
    // order would fail, since encoding sorts them.
    std::vector<EPDRecord*> records;
    for (const std::string& line : Lines(text)) {
      if (line[0] == '#') continue;
      EPDRecord* record = EPDParseRecord(line.c_str());
      EXPECT_NE(record, nullptr) << line;
      // EXPECT_NE lets the test go on, so a null record has to be skipped here. The result can
      // then be shorter than the text, which is why callers that need a count assert it.
      if (!record) continue;
      char* encoded = EPDEncode(record);
      EXPECT_EQ(encoded, line);
      EPDMemoryRelease(encoded);
      records.push_back(record);
    }
    return records;
  }
  void Release(std::vector<EPDRecord*>& records) {
    for (EPDRecord* record : records) EPDRecordRelease(record);
    // Clearing leaves no dangling pointers behind, so the same vector can take the next file's
    // records.
    records.clear();
  }
};

// The name serves as the stem of the suite file and as the suffix of the outputs: wac.epd becomes
// n.wac when normalized and r.wac when repaired.
struct Suite {
  const char* name;
  bool commented;        // begins with a '#' line
  std::size_t repaired;  // records written by epdpfdr without the comment, 0 for all
};

// lct2's record 20 grants castling without the rook: it stops epdpfdr after the records before.
constexpr Suite suites[] = {{"wac", false, 0}, {"bk", true, 0},    {"ecm", false, 0},
                            {"sts", false, 0}, {"sbd", true, 0},   {"lct2", true, 19},
                            {"kaufman", true, 0}, {"nolot", true, 0}};

// A '#' line is no record: a suite that begins with one stops every processor at once.
TEST_F(EpdProcess, ACommentLineEndsTheProcessor) {
  if (!std::filesystem::exists(SUITES + "wac.epd"))
    PEER_OR_DATA_MISSING() << "no shared EPD suites in " << SUITES;
  std::string input;
  for (const Suite& suite : suites)
    input += "epdpfdn " + SUITES + suite.name + ".epd n." + suite.name + "\n";
  const std::string output = Run(input);
  // Five of the eight suites are marked as commented: bk, sbd, lct2, kaufman and nolot. The other
  // three must end without a failure line.
  EXPECT_EQ(Count(output, FailureLine("epdpfdn")), 5u) << output;
  for (const Suite& suite : suites) {
    SCOPED_TRACE(suite.name);
    const std::size_t lines = LineCount(ReadFile(SUITES + suite.name + ".epd"));
    // The comment comes first, so a commented suite yields no record at all. For the others the
    // output has as many lines as the input, one for each record.
    EXPECT_EQ(LineCount(folder.Read(std::string("n.") + suite.name)), suite.commented ? 0 : lines);
  }
}

// The suites' records without their comment lines, kaufman's two records without the ';' after
// bm included (their id is read as more best moves).
TEST_F(EpdProcess, NormalizeAndRepairEverySuite) {
  if (!std::filesystem::exists(SUITES + "wac.epd"))
    PEER_OR_DATA_MISSING() << "no shared EPD suites in " << SUITES;
  std::string input;
  for (const Suite& suite : suites) {
    std::string records;
    for (const std::string& line : Lines(ReadFile(SUITES + suite.name + ".epd")))
      if (line[0] != '#') records += line + "\n";
    // The stripped copy takes the suite's own name in the test folder, so the commands below read
    // this copy and not the shared file.
    folder.Write(std::string(suite.name) + ".epd", records);
    input += std::string("epdpfdn ") + suite.name + ".epd n." + suite.name + "\nepdpfdr " +
             suite.name + ".epd r." + suite.name + "\n";
  }
  const std::string output = Run(input);
  EXPECT_FALSE(Has(output, FailureLine("epdpfdn"))) << output;
  // The single failure belongs to lct2. Its record 20 is refused after 19 have been written, which
  // is the count in the table; normalizing the same record succeeds, as it doesn't need a valid
  // position.
  EXPECT_EQ(Count(output, FailureLine("epdpfdr")), 1u) << output;
  EXPECT_TRUE(Has(output, "line 20 is no valid position\n" + FailureLine("epdpfdr")));
  for (const Suite& suite : suites) {
    SCOPED_TRACE(suite.name);
    const std::size_t lines = LineCount(folder.Read(std::string(suite.name) + ".epd"));
    const std::string normalized = folder.Read(std::string("n.") + suite.name);
    const std::string repaired = folder.Read(std::string("r.") + suite.name);
    EXPECT_EQ(LineCount(normalized), lines);
    EXPECT_EQ(LineCount(repaired), suite.repaired ? suite.repaired : lines);
    // These records are parsed for the round trip checks inside Records alone, so they are
    // released at once.
    std::vector<EPDRecord*> records = Records(normalized);
    Release(records);
    // Repaired best moves are the standard SAN of legal moves.
    records = Records(repaired);
    for (EPDRecord* record : records) {
      // The toolkit has one current board, so each record starts by dropping the plies of the one
      // before. The move list must be made after the position is loaded, because the search for
      // the SAN below goes through that list.
      EPDDropPlyStacks();
      EPDLoadPosition(record);
      EPDListMoves();
      if (const char* bm = FirstOperand(record, EPD_OP_BM)) {
        EXPECT_NE(EPDSANFind(bm, 1), nullptr) << bm;
      }
    }
    Release(records);
  }
}

TEST_F(EpdProcess, PurgeStripAndTheirEdges) {
  // The third line is empty and counts as a line that is no record. Each processor reading this
  // file therefore stops after two records, and the last one must appear in no output.
  folder.Write("in.epd",
               "4k3/8/8/8/8/8/8/4K3 w - - id \"one\"; bm Kd2 Ke2; ce 15; pv Ke2 Kd7; hmvc 3;\n"
               "4k3/8/8/8/8/8/8/4K3 b - - bm Kd7;\n"
               "\n"
               "4k3/8/8/8/8/8/8/4K3 w - - bm Kd1;\n");
  const std::string output =
      Run("epdbfix in.epd fix.epd\nepdpfop zz in.epd same.epd\nepdpfop bm in.epd purged.epd\n"
          "epdpfdn in.epd in.epd\nepdbfix missing.epd x.epd\n");
  // epdbfix keeps ce and pv here and drops id, bm and hmvc. The second record had only bm, so its
  // four position fields are all that remain.
  EXPECT_EQ(folder.Read("fix.epd"),
            "4k3/8/8/8/8/8/8/4K3 w - - ce 15; pv Ke2 Kd7;\n"
            "4k3/8/8/8/8/8/8/4K3 b - -\n");
  // No record has an operation zz, so nothing is purged, yet the text still changes: the
  // operations come out in alphabetical order, with hmvc moved from last place to third.
  EXPECT_EQ(folder.Read("same.epd"),
            "4k3/8/8/8/8/8/8/4K3 w - - bm Kd2 Ke2; ce 15; hmvc 3; id \"one\"; pv Ke2 Kd7;\n"
            "4k3/8/8/8/8/8/8/4K3 b - - bm Kd7;\n");
  EXPECT_EQ(folder.Read("purged.epd"),
            "4k3/8/8/8/8/8/8/4K3 w - - ce 15; hmvc 3; id \"one\"; pv Ke2 Kd7;\n"
            "4k3/8/8/8/8/8/8/4K3 b - -\n");
  // One epdbfix failure comes from the empty line and the other from the missing file. Both
  // epdpfop failures come from the empty line.
  EXPECT_EQ(Count(output, FailureLine("epdbfix")), 2u) << output;
  EXPECT_EQ(Count(output, FailureLine("epdpfop")), 2u) << output;
  EXPECT_TRUE(
      Has(output, "in.epd is both the input and the output file\n" + FailureLine("epdpfdn")));
  // The refusal has to come before the output is opened, since opening it for writing would empty
  // the input. All four lines, the empty one included, are still there.
  EXPECT_EQ(LineCount(folder.Read("in.epd")), 4u);
  EXPECT_TRUE(Has(output, "Can't open missing.epd for reading\n" + FailureLine("epdbfix")));
}

// Every line is parsed as a record, CRLF ends included; the first that is none (here a comment)
// ends each processor with its failure line, after the records before it.
TEST_F(EpdProcess, EveryProcessorStopsAtTheFirstLineThatIsNoRecord) {
  // Both records are already in their encoded form, so normalizing and repairing must return them
  // unchanged apart from the CR. The second lacks a ';' after Nxd4, which makes id and its text
  // further operands of bm.
  const std::string first = "4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; ce 32767; pv Ke2;";
  const std::string second =
      "3r2k1/p2r1p1p/1p2p1p1/q4n2/3P4/PQ5P/1P1RNPP1/3R2K1 b - - bm Nxd4 id \"position 02\";";
  folder.Write("in.epd", first + "\r\n" + second +
                             "\r\n# a comment\r\n4k3/8/8/8/8/8/8/4K3 b - - bm Kd7;\r\n");
  const char* commands[] = {"epdpfdn in.epd n.epd", "epdpfdr in.epd r.epd",
                            "epdpfop ce in.epd o.epd", "epdbfix in.epd b.epd",
                            "epdenum 1 in.epd e.epd", "epdpflc in.epd",
                            "epdscor in.epd",         "epdpfga in.epd a.epd"};
  // epdpfga searches each position, and the depth of 1 keeps that short.
  std::string input = "sd 1\n";
  for (const char* command : commands) input += std::string(command) + "\n";
  const std::string output = Run(input);
  for (const char* command : commands) {
    // Each of these command names is seven letters long, so the first seven characters give the
    // name without its arguments.
    const std::string name(command, 7);
    EXPECT_EQ(Count(output, FailureLine(name)), 1u) << name << "\n" << output;
  }
  EXPECT_EQ(folder.Read("n.epd"), first + "\n" + second + "\n");
  EXPECT_EQ(folder.Read("r.epd"), first + "\n" + second + "\n");
  EXPECT_EQ(LineCount(folder.Read("o.epd")), 2u);
  EXPECT_EQ(LineCount(folder.Read("b.epd")), 2u);
  EXPECT_EQ(LineCount(folder.Read("e.epd")), 2u);
  EXPECT_EQ(LineCount(folder.Read("a.epd")), 2u);
  // The first record is a cook because its pv move Ke2 is not its best move Kd2 and its ce is high
  // enough. It is reported before the comment line stops the command.
  EXPECT_TRUE(Has(output, "PFLC: record 1:   cook: Ke2\n" + FailureLine("epdpflc"))) << output;
  EXPECT_TRUE(Has(output, "PFGA: EPD record: 2\n"));
  EXPECT_FALSE(Has(output, "PFGA: EPD record: 3"));
  // epdscor prints its totals only after reading the whole file, so a stop in the middle leaves no
  // partial statistics.
  EXPECT_FALSE(Has(output, "total: "));
  EXPECT_FALSE(Has(output, "no EPD record"));
  // The processors themselves.
  folder.Write("two.epd", first + "\r\n" + second + "\r\n");
  EXPECT_TRUE(EPDFileNormalize(File("two.epd"), File("n2.epd")));
  // A false return doesn't mean an empty output: the two records before the comment are in n3.epd,
  // just as the command left them in n.epd.
  EXPECT_FALSE(EPDFileNormalize(File("in.epd"), File("n3.epd")));
  EXPECT_EQ(folder.Read("n2.epd"), folder.Read("n.epd"));
  EXPECT_EQ(folder.Read("n3.epd"), folder.Read("n.epd"));
  EXPECT_TRUE(EPDFileRepair(File("two.epd"), File("r2.epd")));
  EXPECT_EQ(folder.Read("r2.epd"), folder.Read("r.epd"));
  EXPECT_TRUE(EPDFilePurge("ce", File("two.epd"), File("o2.epd")));
  EXPECT_EQ(folder.Read("o2.epd"), folder.Read("o.epd"));
}

TEST_F(EpdProcess, LoadAndRepairNeedsAValidPosition) {
  EPDRecord* record =
      EPDParseRecord("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e2e4 Ng1f3;");
  ASSERT_NE(record, nullptr);
  // The capture spans both calls, so the comparison at the end also shows that the successful
  // repair prints nothing.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(EPDLoadAndRepair(record, 1));
  const EPDOperation* bm = EPDOperationFindIndex(record, EPD_OP_BM);
  // The long forms e2e4 and Ng1f3 have been rewritten as e4 and Nf3 in the record itself.
  EXPECT_TRUE(EPDOperandFind(bm, "Nf3") && EPDOperandFind(bm, "e4"));
  EPDRecordRelease(record);
  record = EPDParseRecord("8/8/8/8/8/8/8/4K3 w - - bm Kd2;");
  ASSERT_NE(record, nullptr);
  // Black has no king, so the position is refused. The second argument is the line number that the
  // message names.
  EXPECT_FALSE(EPDLoadAndRepair(record, 7));
  EPDRecordRelease(record);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "line 7 is no valid position\n");
}

// A variation longer than the toolkit's stacks fails its record, not the program.
TEST_F(EpdProcess, RepairRefusesAVariationTooLongToFollow) {
  std::string shuffle;
  // Each round brings the knights out and back to the starting position, so every move is legal
  // and only the length can fail: 130 rounds of 4 plies make 520.
  for (int i = 0; i < 130; i++) shuffle += " Ng1f3 Ng8f6 Nf3g1 Nf6g8";
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
  folder.Write("long.epd", start + " pv e2e4;\n" + start + " pv" + shuffle + ";\n");
  const std::string output = Run("epdpfdr long.epd out.epd\nepdshow\n");
  EXPECT_TRUE(Has(output, "line 2 holds a variation too long to follow\n" +
                              FailureLine("epdpfdr")));
  // The first record was repaired and written before the second failed, with e2e4 shortened to e4.
  EXPECT_EQ(folder.Read("out.epd"), start + " pv e4;\n");
  // epdshow runs after the failure and must still find a usable board, here the starting position.
  EXPECT_TRUE(Has(output, ": " + start + "\n"));
}

TEST_F(EpdProcess, EnumerateCountsLeavesToADepth) {
  folder.Write("in.epd",
               "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - acn 7; id \"start\";\n"
               "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - id \"kiwi\";\n");
  const std::string output =
      Run("epdenum 0 in.epd d0.epd\nepdenum 2 in.epd d2.epd\nepdenum 3 in.epd d3.epd\n"
          "epdenum -1 in.epd x.epd\n");
  // At depth 0 each position is its own single leaf, so two records give 2. At depth 2 the sum is
  // 400 + 2039 = 2439.
  EXPECT_TRUE(Has(output, "Enumeration to depth 0 totals 2\n"));
  EXPECT_TRUE(Has(output, "Enumeration to depth 2 totals 2439\n"));
  EXPECT_TRUE(Has(output, "Enumeration to depth 3 totals 106764\n"));
  // The depth of -1 is refused, which gives the one failure line expected here.
  EXPECT_TRUE(Has(output, FailureLine("epdenum")));
  const std::string d2 = folder.Read("d2.epd");
  // The old acn 7 is replaced by the new count and not kept beside it, while the id stays.
  EXPECT_TRUE(Has(d2, "KQkq - acd 2; acn 400; acs 0; id \"start\";\n")) << d2;
  EXPECT_TRUE(Has(d2, "KQkq - acd 2; acn 2039; acs 0; id \"kiwi\";\n")) << d2;
  EXPECT_TRUE(Has(folder.Read("d0.epd"), "acd 0; acn 1; acs 0; id \"start\""));
  unsigned long long total = 0;
  EXPECT_TRUE(EPDFileEnumerate(1, File("in.epd"), File("d1.epd"), &total));
  // One ply from the two positions gives 20 + 48 = 68 moves.
  EXPECT_EQ(total, 68u);
  EXPECT_FALSE(EPDFileEnumerate(1, File("missing.epd"), File("d1.epd"), &total));
}

struct PerftRecord {
  std::string fields;
  unsigned long long nodes;
};

// The rows of the perft table with at most `most` leaves, by depth, as four-field records.
std::map<int, std::vector<PerftRecord>> PerftRecords(unsigned long long most) {
  // Rows of one depth stay in the order of the table; the comparison of output lines with records
  // by index relies on it.
  std::map<int, std::vector<PerftRecord>> rows;
  for (const PerftRow& row : PerftRows(most)) {
    std::istringstream fields(row.fen);
    std::string field, four;
    // A perft row may carry move counters after the en passant field. An EPD record has four
    // fields, so reading stops there.
    for (int i = 0; i < 4 && fields >> field; i++) {
      if (i) four += ' ';
      four += field;
    }
    rows[row.depth].push_back({four, row.nodes});
  }
  return rows;
}

// "d<depth>", built so that gcc 12 sees no overlapping copy.
std::string DepthName(int depth) {
  std::string name = "d";
  return name.append(std::to_string(depth));
}

// The counts of epdenum against the perft table (the toolkit's own tests take the larger rows).
TEST_F(EpdProcess, EnumerateMatchesThePerftTable) {
  const auto rows = PerftRecords(100000);
  if (rows.empty()) PEER_OR_DATA_MISSING() << "no perft table at " << PerftTablePath();
  std::string input;
  // epdenum applies one depth to a whole file, so each depth gets a file of its own, and all of
  // them are counted in a single run.
  for (const auto& [depth, records] : rows) {
    std::string text;
    for (const PerftRecord& record : records) text += record.fields + "\n";
    const std::string name = DepthName(depth);
    folder.Write(name + ".epd", text);
    input += "epdenum " + std::to_string(depth) + " " + name + ".epd " + name + ".out\n";
  }
  const std::string output = Run(input);
  for (const auto& [depth, records] : rows) {
    unsigned long long total = 0;
    const std::vector<std::string> lines = Lines(folder.Read(DepthName(depth) + ".out"));
    // The loop below indexes both lists together, so a difference in length has to stop the test
    // here.
    ASSERT_EQ(lines.size(), records.size());
    for (std::size_t i = 0; i < records.size(); i++) {
      total += records[i].nodes;
      // The ';' is part of the search so that a count can't match as the beginning of a longer
      // one: "acn 20;" is not found in "acn 200;".
      EXPECT_TRUE(Has(lines[i], "acn " + std::to_string(records[i].nodes) + ";"))
          << lines[i] << " " << records[i].nodes;
    }
    EXPECT_TRUE(Has(output, "Enumeration to depth " + std::to_string(depth) + " totals " +
                                std::to_string(total) + "\n"));
  }
}

// The verdict of epdscor on each record of the analysed file, from the records themselves.
std::vector<bool> ScoreVerdicts(const std::vector<EPDRecord*>& records) {
  std::vector<bool> solved;
  for (const EPDRecord* record : records) {
    // The first pv move is the engine's answer. It must not be among the am moves, and must be
    // among the bm moves where there are any; a record without a pv is unsolved.
    const char* move = FirstOperand(record, EPD_OP_PV);
    const EPDOperation* am = EPDOperationFindIndex(record, EPD_OP_AM);
    const EPDOperation* bm = EPDOperationFindIndex(record, EPD_OP_BM);
    solved.push_back(move && (!am || !EPDOperandFind(am, move)) &&
                     (!bm || EPDOperandFind(bm, move)));
  }
  return solved;
}

// The verdicts that the test command printed, in the order of its positions.
std::vector<bool> TestVerdicts(const std::string& output) {
  std::vector<bool> right;
  for (const std::string& line : Lines(output))
    if (line.rfind("----------------------> solution ", 0) == 0)
      right.push_back(Has(line, " correct ("));
  return right;
}

// The analysis of every record, scored, judges each position as the test command does at the
// same depth.
TEST_F(EpdProcess, AnalyzeWinAtChessAndScoreIt) {
  if (!std::filesystem::exists(SUITES + "wac.epd"))
    PEER_OR_DATA_MISSING() << "no shared EPD suites in " << SUITES;
  const std::string output = Run("sd 3\nepdpfga " + SUITES + "wac.epd wac.out\nepdscor wac.out\n");
  // The suite has 300 records, each announced once; at a fixed depth of 3 their acd values must
  // add up to 900, as checked further down.
  EXPECT_EQ(Count(output, "PFGA: EPD record: "), 300u);
  EXPECT_TRUE(Has(output, "PFGA: EPD record: 300 ID: WAC.300\n"));
  std::vector<EPDRecord*> records = Records(folder.Read("wac.out"));
  ASSERT_EQ(records.size(), 300u);
  for (const EPDRecord* record : records) {
    EXPECT_EQ(std::atoi(FirstOperand(record, EPD_OP_ACD)), 3);
    EXPECT_GE(std::atol(FirstOperand(record, EPD_OP_ACN)), 1);
    // Even a search that takes no measurable time is reported as at least one second.
    EXPECT_GE(std::atol(FirstOperand(record, EPD_OP_ACS)), 1);
    ASSERT_NE(FirstOperand(record, EPD_OP_CE), nullptr);
    EXPECT_LE(std::atol(FirstOperand(record, EPD_OP_CE)), 32767);
    EXPECT_NE(FirstOperand(record, EPD_OP_PV), nullptr);
  }
  EXPECT_TRUE(Has(output, "total: 300\ntotal acd: 900   mean total acd: 3.00\n")) << output;
  // The verdicts are worked out here from the written records, independently of epdscor, whose
  // printed count is then compared with them.
  const std::vector<bool> scored = ScoreVerdicts(records);
  const auto solved = std::count(scored.begin(), scored.end(), true);
  EXPECT_TRUE(Has(output, "solve: " + std::to_string(solved) + "   solve percent: "));
  Release(records);

  const std::string tested = Run("sd 3\ntest " + SUITES + "wac.epd\n");
  char right[64];
  // The field is padded to twelve places, as in the line that the test command prints, so the
  // number must match together with its padding.
  std::snprintf(right, sizeof right, "number right......................%12ld\n",
                static_cast<long>(solved));
  EXPECT_TRUE(Has(tested, right)) << tested;
  // Comparing position by position catches two runs that solve the same number of positions but
  // not the same ones.
  EXPECT_EQ(TestVerdicts(tested), scored);
}

// A mate in one for the side to move is the top even value of the ce scale.
TEST_F(EpdProcess, AnalyzeReplacesPredictionsAndMatesStayMates) {
  folder.Write("in.epd", "6k1/5ppp/8/8/8/8/8/R5K1 w - - pm Kf2; acd 99; id \"mate\";\n");
  Run("sd 3\nepdpfga in.epd out.epd\n");
  const std::string out = folder.Read("out.epd");
  // Only the beginning is compared because acn and acs vary with the search. The old acd 99 must
  // already have given way to 3.
  EXPECT_EQ(out.rfind("6k1/5ppp/8/8/8/8/8/R5K1 w - - acd 3; acn ", 0), 0u) << out;
  EXPECT_TRUE(Has(out, "; ce 32766; id \"mate\"; pv Ra8#;\n")) << out;
  EXPECT_FALSE(Has(out, "pm"));
}

// A cook is a ce above 30719 whose pv move is not among the best moves.
TEST_F(EpdProcess, LocateCooksFromCe30720) {
  // Records 1, 5 and 6 are cooks. The second misses the limit by one, the third has its pv move
  // among the best moves, and the fourth has no bm to contradict. Record 5 has no id, so its line
  // ends after the move.
  folder.Write("cooks.epd",
               "4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; ce 32767; id \"cook\"; pv Ke2;\n"
               "4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; ce 30719; id \"below\"; pv Ke2;\n"
               "4k3/8/8/8/8/8/8/4K3 w - - bm Ke2; ce 32767; id \"found\"; pv Ke2;\n"
               "4k3/8/8/8/8/8/8/4K3 w - - ce 32767; pv Ke2;\n"
               "4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; ce 30720; pv Kf2;\n"
               "4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; ce 31000; id \"tablebase\"; pv Kf1;\n");
  const std::string output = Run("epdpflc cooks.epd\n");
  EXPECT_TRUE(Has(output, "PFLC: record 1:   cook: Ke2   ID: cook\n"));
  EXPECT_TRUE(Has(output, "PFLC: record 5:   cook: Kf2\n"));
  EXPECT_TRUE(Has(output, "PFLC: record 6:   cook: Kf1   ID: tablebase\n"));
  EXPECT_EQ(Count(output, "PFLC"), 3u) << output;
}

// Counts read from the file are summed without overflowing: a sum past 64 bits stays there.
TEST_F(EpdProcess, ScoreSumsBeyondSixtyFourBitsStayAtTheLargest) {
  // The first count is already the largest signed 64-bit value and the second doesn't fit in 64
  // bits at all. The sum stays at that largest value, and the mean is half of it, rounded to
  // 4611686018427387904.
  folder.Write("big.epd",
               "4k3/8/8/8/8/8/8/4K3 w - - acn 9223372036854775807; bm Ke2; pv Ke2;\n"
               "4k3/8/8/8/8/8/8/4K3 w - - acn 99999999999999999999; bm Ke2; pv Ke2;\n");
  const std::string output = Run("epdscor big.epd\n");
  EXPECT_TRUE(Has(output, "total acn: 9223372036854775807   mean total acn: "
                          "4611686018427387904.00\n"))
      << output;
}

TEST_F(EpdProcess, ScoreReportsOnlyWhatTheRecordsHold) {
  folder.Write("none.epd", "4k3/8/8/8/8/8/8/4K3 w - - pv Ke2;\n");
  folder.Write("some.epd",
               "4k3/8/8/8/8/8/8/4K3 w - - acd 4; acn 100; acs 2; bm Ke2; pv Ke2;\n"
               "4k3/8/8/8/8/8/8/4K3 w - - acd 6; acn 300; acs 4; am Ke2; pv Ke2;\n");
  folder.Write("noacs.epd",
               "4k3/8/8/8/8/8/8/4K3 w - - acd 4; acn 100; acs 2; bm Ke2; pv Ke2;\n"
               "4k3/8/8/8/8/8/8/4K3 w - - acd 6; acn 300; bm Kd2; pm Kd2;\n");
  const std::string output = Run("epdscor none.epd\nepdscor some.epd\nepdscor noacs.epd\n");
  // A record with a pv but no am or bm poses no question, so it isn't counted. The prompt follows
  // the zero total directly, with no further lines.
  EXPECT_TRUE(Has(output, ": total: 0\nWhite(1): ")) << output;
  // Ke2 solves the first record and is the move to avoid in the second. Frequencies are summed
  // nodes over summed seconds, so the total is 400 / 6 = 66.67 and not the mean of 50 and 75.
  EXPECT_TRUE(Has(output,
                  "total: 2\n"
                  "total acd: 10   mean total acd: 5.00\n"
                  "total acn: 400   mean total acn: 200.00\n"
                  "total acs: 6   mean total acs: 3.00\n"
                  "total mean node frequency: 66.67 Hz\n"
                  "solve: 1   solve percent: 50.00\n"
                  "solve acd: 4   mean solve acd: 4.00\n"
                  "solve acn: 100   mean solve acn: 100.00\n"
                  "solve acs: 2   mean solve acs: 2.00\n"
                  "solve mean node frequency: 50.00 Hz\n"
                  "unsol: 1   unsol percent: 50.00\n"
                  "unsol acd: 6   mean unsol acd: 6.00\n"
                  "unsol acn: 300   mean unsol acn: 300.00\n"
                  "unsol acs: 4   mean unsol acs: 4.00\n"
                  "unsol mean node frequency: 75.00 Hz\n"))
      << output;
  // The second record has no acs, so the acs and frequency lines disappear for the whole file,
  // although the first record has one. It also has no pv; its pm move Kd2 is judged instead and
  // matches bm, which makes both solved.
  EXPECT_TRUE(Has(output,
                  "total: 2\n"
                  "total acd: 10   mean total acd: 5.00\n"
                  "total acn: 400   mean total acn: 200.00\n"
                  "solve: 2   solve percent: 100.00\n"
                  "solve acd: 10   mean solve acd: 5.00\n"
                  "solve acn: 400   mean solve acn: 200.00\n"
                  "unsol: 0   unsol percent: 0.00\n"))
      << output;
  EPDScoreStats stats;
  // The statistics are read only after a successful return, hence the assertion before the fields
  // are looked at.
  ASSERT_TRUE(EPDFileScore(File("noacs.epd"), &stats));
  EXPECT_TRUE(stats.have_acd && stats.have_acn);
  EXPECT_FALSE(stats.have_acs);
  EXPECT_EQ(stats.total_count, 2);
  EXPECT_EQ(stats.solved_count, 2);
  EXPECT_EQ(stats.unsolved_count, 0);
  EXPECT_EQ(stats.total_acn, 400);
  EXPECT_EQ(stats.solved_acd, 10);
  EXPECT_EQ(stats.unsolved_acd, 0);
  EXPECT_FALSE(EPDFileScore(File("missing.epd"), &stats));
}

}  // namespace
