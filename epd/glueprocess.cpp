#include "epd/glueprocess.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#include "epd/gluetransfer.h"
#include "epd/kit.h"
#include "epd/moves.h"
#include "epd/parse.h"
#include "epd/record.h"
#include "epd/san.h"
#include "platform/wholefile.h"

namespace {

constexpr long COOK_CE_BOUND = 30719;  // a ce above counts as a forced mate
// Search values beyond these are mates; they map onto the EPD ce scale.
constexpr int CE_MATE_THRESHOLD = 32638;
constexpr int CE_MATE_BASE = 16384;
constexpr int CE_MATED_BASE = 32767;
constexpr int CE_LIMIT = 32767;

// One record's work: it may change the record or replace it; false fails the processor.
using RecordWork = std::function<bool(EPDRecord*& record, long line_number)>;

struct Files {
  FILE* in = nullptr;
  WholeFile output;     // replaces the old output at the end of the input
  FILE* out = nullptr;  // output's stream, or null without an output
  Files() = default;
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  ~Files() {
    if (in) std::fclose(in);
  }
};

// The output would replace the input it was made from.
bool InputIsOutput(const std::string& in, const std::string& out) {
  return in == out || SameFile(in.c_str(), out.c_str());
}

// Opens the input and, when `out` is given, the output; with `report` the open failures say
// which file could not be opened.
bool OpenFiles(const std::string& in, const std::string* out, bool report, Files* files) {
  if (out && InputIsOutput(in, *out)) {
    std::printf("%s is both the input and the output file\n", in.c_str());
    return false;
  }
  files->in = std::fopen(in.c_str(), "r");
  if (!files->in) {
    if (report) std::printf("Can't open %s for reading\n", in.c_str());
    return false;
  }
  if (!out) return true;
  if (!OpenWholeFile(&files->output, out->c_str())) {
    if (report) std::printf("Can't open %s for writing\n", out->c_str());
    return false;
  }
  files->out = files->output.stream;
  return true;
}

void RefuseLine(long line_number, const char* why) {
  std::printf("line %ld %s\n", line_number, why);
}

bool WriteRecord(FILE* out, EPDRecord* record) {
  char* text = EPDEncode(record);
  const bool written =
      std::fputs(text, out) >= 0 && std::fputc('\n', out) != EOF && std::fflush(out) == 0;
  EPDMemoryRelease(text);
  return written;
}

// Every record of the input through `work`, and into the output when there is one. The first
// line that is no record ends the run.
bool EachRecord(Files& files, const RecordWork& work) {
  char line[EG_LINE_SIZE];
  long line_number = 0;
  while (std::fgets(line, sizeof line, files.in)) {
    line_number++;
    EPDRecord* record = EPDParseRecord(line);
    if (!record) return false;
    bool done = work(record, line_number);
    if (done && files.out) done = WriteRecord(files.out, record);
    EPDRecordRelease(record);
    if (!done) return false;
  }
  return !std::ferror(files.in);
}

// The records written before a line that fails are kept; a failed write keeps the old output.
bool Process(const std::string& in, const std::string* out, bool report, const RecordWork& work) {
  Files files;
  if (!OpenFiles(in, out, report, &files)) return false;
  const bool done = EachRecord(files, work);
  if (files.out && !CommitWholeFile(&files.output)) {
    std::printf("%s", WholeFileError(&files.output));
    return false;
  }
  return done;
}

// The record's position in the toolkit, at ply 0; false with a message when it is invalid.
bool LoadValidPosition(const EPDRecord* record, long line_number) {
  EPDDropPlyStacks();
  EPDLoadPosition(record);
  if (EPDPositionIsValid()) return true;
  RefuseLine(line_number, "is no valid position");
  return false;
}

void Unlink(EPDRecord* record, EPDOperation* operation) {
  (operation->prev ? operation->prev->next : record->first) = operation->next;
  (operation->next ? operation->next->prev : record->last) = operation->prev;
  EPDOperationRelease(operation);
}

EPDRecord* CePvOnly(const EPDRecord* record) {
  EPDRecord* stripped = EPDRecordCopyFields(record);
  for (int index : {EPD_OP_CE, EPD_OP_PV})
    if (const EPDOperation* operation = EPDOperationFindIndex(record, index))
      EPDOperationAppend(stripped, EPDOperationCopy(operation));
  return stripped;
}

// The search value on the ce scale; a mate for the side to move never turns into being mated.
long CentipawnEvaluation(int value) {
  int ce = value;
  if (value > CE_MATE_THRESHOLD) ce = 2 * (CE_MATE_BASE - (MATE - value) / 2);
  if (value < -CE_MATE_THRESHOLD) ce = 2 * ((value + MATE) / 2) - CE_MATED_BASE;
  return ce > CE_LIMIT ? CE_LIMIT : ce;
}

// The toolkit's move for an engine move on the toolkit position.
EPDMove KitMove(int move) {
  EPDMove kit = {};
  kit.from = static_cast<std::int16_t>(From(move));
  kit.to = static_cast<std::int16_t>(To(move));
  kit.moving = EPDBoardAt(kit.from);
  kit.captured = EPDBoardAt(kit.to);
  const bool king = kit.moving == EPD_WHITE_KING || kit.moving == EPD_BLACK_KING;
  const bool pawn = kit.moving == EPD_WHITE_PAWN || kit.moving == EPD_BLACK_PAWN;
  const int home = kit.moving == EPD_WHITE_KING ? E1 : E8;
  if (king && kit.from == home && kit.to == home + 2)
    kit.special = EPD_SPECIAL_CASTLE_KING;
  else if (king && kit.from == home && kit.to == home - 2)
    kit.special = EPD_SPECIAL_CASTLE_QUEEN;
  else if (pawn && kit.to == EPDGetEnPassant())
    kit.special = EPD_SPECIAL_EN_PASSANT;
  else if (Promote(move))
    kit.special = static_cast<std::int16_t>(EPD_SPECIAL_PROMOTE_KNIGHT + Promote(move) - knight);
  return kit;
}

// The engine's line as a pv operation in standard SAN, played out on the toolkit position and
// taken back; false when a move is not in the toolkit's list or the line outgrows its tree.
bool LineToPV(const SearchPath& line, EPDRecord* record) {
  EPDOperation* pv = EPDOperationFromIndex(EPD_OP_PV);
  bool followed = true;
  for (int i = 1; i < line.pathl && followed; i++) {
    EPDListMoves();
    const EPDMove wanted = KitMove(line.moves[i]);
    EPDMove* found = nullptr;
    for (int k = 0; k < EPDMoveCount() && !found; k++)
      if (EPDSameMove(epd_generation.base[k], wanted)) found = &epd_generation.base[k];
    followed = found && EPDTreeHasRoom();
    if (!followed) break;
    char san[EPD_SAN_SIZE];
    EPDSANEncodeStandard(found, san);
    EPDOperandAppend(pv, EPDOperandFromSymbol(san));
    EPDExecute(found);
  }
  EPDUndoAll();
  if (!followed) {
    EPDOperationRelease(pv);
    return false;
  }
  EPDOperationDelete(record, EPD_OP_PV);
  EPDOperationAppend(record, pv);
  return true;
}

void AnnounceRecord(long number, const EPDRecord* record) {
  const char* id = EGFirstOperand(record, EPD_OP_ID);
  std::printf("PFGA: EPD record: %ld", number);
  if (id) std::printf(" ID: %s", id);
  std::printf("\n");
  std::fflush(stdout);
  if (!log_file) return;
  std::fprintf(log_file, "PFGA: EPD record: %ld", number);
  if (id) std::fprintf(log_file, "   ID: %s", id);
  std::fprintf(log_file, "\n");
}

// One engine search of the record's position; its results replace the analysis operations.
bool Analyze(EPDRecord*& record, long line_number, long* counter) {
  if (!LoadValidPosition(record, line_number) || !EGKitPositionToHost()) return false;
  AnnounceRecord(++*counter, record);
  SearchBlock* tree = block[0];
  iteration = 0;
  ponder = 0;
  tree->ply_status[1] = tree->ply_status[0];
  const std::time_t start = std::time(nullptr);
  // Marked as the engine's own search, so that input during it cannot change the position
  // being searched (commands that need an idle engine are refused, "?" ends the search).
  thinking = 1;
  const int value = Iterate(game_wtm, SEARCH_NORMAL, 0);
  thinking = 0;
  const long long elapsed = std::time(nullptr) - start;
  last_pv = tree->ply_pv[0];
  last_value = value;
  EGHostPositionToKit(tree, game_wtm);
  EPDOperationSetLong(record, EPD_OP_ACD, iteration ? iteration : 1);
  EPDOperationSetLong(record, EPD_OP_ACN,
                      tree->stats.nodes ? static_cast<long long>(tree->stats.nodes) : 1);
  EPDOperationSetLong(record, EPD_OP_ACS, elapsed ? elapsed : 1);
  EPDOperationSetLong(record, EPD_OP_CE, CentipawnEvaluation(value));
  EPDOperationDelete(record, EPD_OP_PM);
  if (LineToPV(last_pv, record)) return true;
  RefuseLine(line_number, "gave a line that the toolkit cannot follow");
  return false;
}

bool Enumerate(EPDRecord*& record, long line_number, int depth, unsigned long long* total) {
  if (!LoadValidPosition(record, line_number)) return false;
  const std::time_t start = std::time(nullptr);
  const unsigned long long count = depth == 0 ? 1 : EPDCountLeaves(depth);
  *total += count;
  EPDOperationSetLong(record, EPD_OP_ACD, depth);
  EPDOperationSetLong(record, EPD_OP_ACN, static_cast<long long>(count));
  EPDOperationSetLong(record, EPD_OP_ACS, std::time(nullptr) - start);
  return true;
}

// A record whose search result is a mate that the best moves do not hold.
bool ReportCook(EPDRecord*& record, long* counter) {
  const long number = ++*counter;
  const char* ce = EGFirstOperand(record, EPD_OP_CE);
  const char* result = EGFirstOperand(record, EPD_OP_PV);
  const EPDOperation* bm = EPDOperationFindIndex(record, EPD_OP_BM);
  if (!ce || std::atol(ce) <= COOK_CE_BOUND || !result || !bm || EPDOperandFind(bm, result))
    return true;
  std::printf("PFLC: record %ld:   cook: %s", number, result);
  if (const char* id = EGFirstOperand(record, EPD_OP_ID)) std::printf("   ID: %s", id);
  std::printf("\n");
  return true;
}

// The analysis operations that epdscor sums, in the order of its report, with their flag and
// their sums over all, solved and unsolved records.
enum ScoreGroup : int { ALL_RECORDS, SOLVED_RECORDS, UNSOLVED_RECORDS, SCORE_GROUPS };
struct ScoredOperation {
  int opcode;
  bool EPDScoreStats::*have;
  long long EPDScoreStats::*sums[SCORE_GROUPS];
};
constexpr ScoredOperation scored_operations[] = {
    {EPD_OP_ACD,
     &EPDScoreStats::have_acd,
     {&EPDScoreStats::total_acd, &EPDScoreStats::solved_acd, &EPDScoreStats::unsolved_acd}},
    {EPD_OP_ACN,
     &EPDScoreStats::have_acn,
     {&EPDScoreStats::total_acn, &EPDScoreStats::solved_acn, &EPDScoreStats::unsolved_acn}},
    {EPD_OP_ACS,
     &EPDScoreStats::have_acs,
     {&EPDScoreStats::total_acs, &EPDScoreStats::solved_acs, &EPDScoreStats::unsolved_acs}},
};
constexpr const ScoredOperation& SCORED_ACN = scored_operations[1];
constexpr const ScoredOperation& SCORED_ACS = scored_operations[2];

// The move a record's analysis settled on: pv, else pm, else sv, else sm.
const char* ResultMove(const EPDRecord* record) {
  for (int index : {EPD_OP_PV, EPD_OP_PM, EPD_OP_SV, EPD_OP_SM})
    if (const char* move = EGFirstOperand(record, index)) return move;
  return nullptr;
}

// The counts come from a file: a sum beyond 64 bits stays at the largest.
long long SaturatedSum(long long sum, long long value) {
  long long result = 0;
  if (__builtin_add_overflow(sum, value, &result)) return value < 0 ? LLONG_MIN : LLONG_MAX;
  return result;
}

bool Score(EPDRecord*& record, EPDScoreStats* stats) {
  const EPDOperation* am = EPDOperationFindIndex(record, EPD_OP_AM);
  const EPDOperation* bm = EPDOperationFindIndex(record, EPD_OP_BM);
  const char* result = ResultMove(record);
  if ((!am && !bm) || !result) return true;
  const bool solved = (!am || !EPDOperandFind(am, result)) && (!bm || EPDOperandFind(bm, result));
  const ScoreGroup group = solved ? SOLVED_RECORDS : UNSOLVED_RECORDS;
  stats->total_count++;
  for (const ScoredOperation& scored : scored_operations) {
    const char* value = EGFirstOperand(record, scored.opcode);
    if (!value) stats->*scored.have = false;
    if (!(stats->*scored.have)) continue;
    const long long number = std::strtoll(value, nullptr, 10);
    long long& all = stats->*scored.sums[ALL_RECORDS];
    long long& part = stats->*scored.sums[group];
    all = SaturatedSum(all, number);
    part = SaturatedSum(part, number);
  }
  (solved ? stats->solved_count : stats->unsolved_count)++;
  return true;
}

// The sums of one group over its count.
void PrintGroup(const char* name, const EPDScoreStats& stats, ScoreGroup group, long long count) {
  for (const ScoredOperation& scored : scored_operations) {
    if (!(stats.*scored.have)) continue;
    const char* opcode = EPDOpcodeName(scored.opcode);
    const long long sum = stats.*scored.sums[group];
    std::printf("%s %s: %lld   mean %s %s: %.2f\n", name, opcode, sum, name, opcode,
                static_cast<double>(sum) / count);
  }
  const long long nodes = stats.*SCORED_ACN.sums[group];
  const long long seconds = stats.*SCORED_ACS.sums[group];
  if (stats.*SCORED_ACS.have && stats.*SCORED_ACN.have && seconds != 0)
    std::printf("%s mean node frequency: %.2f Hz\n", name, static_cast<double>(nodes) / seconds);
}

void PrintScore(const EPDScoreStats& stats) {
  std::printf("total: %lld\n", stats.total_count);
  if (stats.total_count == 0) return;
  PrintGroup("total", stats, ALL_RECORDS, stats.total_count);
  const double count = static_cast<double>(stats.total_count);
  std::printf("solve: %lld   solve percent: %.2f\n", stats.solved_count,
              stats.solved_count * 100 / count);
  if (stats.solved_count) PrintGroup("solve", stats, SOLVED_RECORDS, stats.solved_count);
  std::printf("unsol: %lld   unsol percent: %.2f\n", stats.unsolved_count,
              stats.unsolved_count * 100 / count);
  if (stats.unsolved_count) PrintGroup("unsol", stats, UNSOLVED_RECORDS, stats.unsolved_count);
}

}  // namespace

const char* EGFirstOperand(const EPDRecord* record, int index) {
  const EPDOperation* operation = EPDOperationFindIndex(record, index);
  return operation && operation->first ? operation->first->value : nullptr;
}

bool EPDFileNormalize(const std::string& in, const std::string& out) {
  return Process(in, &out, false, [](EPDRecord*&, long) { return true; });
}

bool EPDLoadAndRepair(EPDRecord* record, long line_number) {
  if (!LoadValidPosition(record, line_number)) return false;
  if (EPDRepairRecord(record)) return true;
  RefuseLine(line_number, "holds a variation too long to follow");
  return false;
}

bool EPDFileRepair(const std::string& in, const std::string& out) {
  return Process(in, &out, false, [](EPDRecord*& record, long line_number) {
    return EPDLoadAndRepair(record, line_number);
  });
}

bool EPDFilePurge(const std::string& opcode, const std::string& in, const std::string& out) {
  return Process(in, &out, false, [&opcode](EPDRecord*& record, long) {
    if (EPDOperation* operation = EPDOperationFind(record, opcode.c_str()))
      Unlink(record, operation);
    return true;
  });
}

bool EGStripToCePv(const EGTokens& tokens) {
  return Process(tokens[1], &tokens[2], true, [](EPDRecord*& record, long) {
    EPDRecord* stripped = CePvOnly(record);
    EPDRecordRelease(record);
    record = stripped;
    return true;
  });
}

bool EPDFileEnumerate(int depth, const std::string& in, const std::string& out,
                      unsigned long long* total) {
  *total = 0;
  return Process(in, &out, false, [depth, total](EPDRecord*& record, long line_number) {
    return Enumerate(record, line_number, depth, total);
  });
}

bool EGAnalyzeFile(const EGTokens& tokens) {
  long counter = 0;
  return Process(tokens[1], &tokens[2], true, [&counter](EPDRecord*& record, long line_number) {
    return Analyze(record, line_number, &counter);
  });
}

bool EGLocateCooks(const EGTokens& tokens) {
  long counter = 0;
  return Process(tokens[1], nullptr, true,
                 [&counter](EPDRecord*& record, long) { return ReportCook(record, &counter); });
}

bool EPDFileScore(const std::string& in, EPDScoreStats* stats) {
  *stats = EPDScoreStats{};
  return Process(in, nullptr, false,
                 [stats](EPDRecord*& record, long) { return Score(record, stats); });
}

bool EGNormalizeFile(const EGTokens& tokens) { return EPDFileNormalize(tokens[1], tokens[2]); }

bool EGRepairFile(const EGTokens& tokens) { return EPDFileRepair(tokens[1], tokens[2]); }

bool EGPurgeFile(const EGTokens& tokens) { return EPDFilePurge(tokens[1], tokens[2], tokens[3]); }

bool EGEnumerateFile(const EGTokens& tokens) {
  const long depth = std::atol(tokens[1].c_str());
  if (depth < 0 || depth >= EPD_MAX_PLY) {
    std::printf("The depth must be a whole number from 0 to %d.\n", EPD_MAX_PLY - 1);
    return false;
  }
  unsigned long long total = 0;
  const bool done = EPDFileEnumerate(static_cast<int>(depth), tokens[2], tokens[3], &total);
  if (done) std::printf("Enumeration to depth %ld totals %llu\n", depth, total);
  return done;
}

bool EGScoreFile(const EGTokens& tokens) {
  EPDScoreStats stats;
  const bool done = EPDFileScore(tokens[1], &stats);
  if (done) PrintScore(stats);
  return done;
}
