#include "epd/glueprocess.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace {

constexpr long COOK_MATE_BOUND = 32000;  // a ce above is a mate, not a tablebase win
// Search values beyond these are mates; they map onto the EPD ce scale.
constexpr int CE_MATE_THRESHOLD = 32638;
constexpr int CE_MATE_BASE = 16384;
constexpr int CE_MATED_BASE = 32767;
constexpr int CE_LIMIT = 32767;

// One record's work: it may change the record or replace it; false fails the processor.
using RecordWork = std::function<bool(EPDRecord*& record, long line_number)>;

struct Files {
  FILE* in = nullptr;
  FILE* out = nullptr;
  Files() = default;
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  ~Files() {
    if (in) std::fclose(in);
    if (out) std::fclose(out);
  }
};

// Writing would empty the input before it is read.
bool SameFile(const std::string& in, const std::string& out) {
  struct stat a, b;
  return in == out || (stat(in.c_str(), &a) == 0 && stat(out.c_str(), &b) == 0 &&
                       a.st_dev == b.st_dev && a.st_ino == b.st_ino);
}

// Opens the input and, when `out` is given, the output; with `report` the open failures say
// which file could not be opened.
bool OpenFiles(const std::string& in, const std::string* out, bool report, Files* files) {
  if (out && SameFile(in, *out)) {
    std::printf("%s is both the input and the output file\n", in.c_str());
    return false;
  }
  files->in = std::fopen(in.c_str(), "r");
  if (!files->in) {
    if (report) std::printf("Can't open %s for reading\n", in.c_str());
    return false;
  }
  if (!out) return true;
  files->out = std::fopen(out->c_str(), "w");
  if (!files->out && report) std::printf("Can't open %s for writing\n", out->c_str());
  return files->out != nullptr;
}

bool IsComment(const char* line) {
  const char* p = line + std::strspn(line, " \t");
  return *p == '#';
}

void RefuseLine(long line_number, const char* why) {
  std::printf("line %ld %s\n", line_number, why);
}

// The line as a record; none, with a message, when it is none or has lost a ';' after a move.
EPDRecord* ParseLine(const char* line, long line_number) {
  EPDRecord* record = EPDParseRecord(line);
  if (record && EPDQuotedMoveOperation(record)) {
    EPDRecordRelease(record);
    record = nullptr;
  }
  if (!record) RefuseLine(line_number, "is no EPD record");
  return record;
}

bool WriteText(FILE* out, const char* text, bool newline) {
  return std::fputs(text, out) >= 0 && (!newline || std::fputc('\n', out) != EOF) &&
         std::fflush(out) == 0;
}

bool WriteRecord(FILE* out, EPDRecord* record) {
  char* text = EPDEncode(record);
  const bool written = WriteText(out, text, true);
  EPDMemoryRelease(text);
  return written;
}

// Every record of the input through `work`, and into the output when there is one. Comment
// lines are copied as they stand.
bool EachRecord(Files& files, const RecordWork& work) {
  char line[EG_LINE_SIZE];
  long line_number = 0;
  while (std::fgets(line, sizeof line, files.in)) {
    line_number++;
    if (IsComment(line)) {
      const bool ended = std::strchr(line, '\n') != nullptr;
      if (files.out && !WriteText(files.out, line, !ended)) return false;
      continue;
    }
    EPDRecord* record = ParseLine(line, line_number);
    if (!record) return false;
    bool done = work(record, line_number);
    if (done && files.out) done = WriteRecord(files.out, record);
    EPDRecordRelease(record);
    if (!done) return false;
  }
  return !std::ferror(files.in);
}

bool Process(const std::string& in, const std::string* out, bool report, const RecordWork& work) {
  Files files;
  return OpenFiles(in, out, report, &files) && EachRecord(files, work);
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

bool Repair(EPDRecord*& record, long line_number) {
  if (!LoadValidPosition(record, line_number)) return false;
  if (EPDRepairRecord(record)) return true;
  RefuseLine(line_number, "holds a variation too long to follow");
  return false;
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
  if (!ce || std::atol(ce) <= COOK_MATE_BOUND || !result || !bm || EPDOperandFind(bm, result))
    return true;
  std::printf("PFLC: record %ld:   cook: %s", number, result);
  if (const char* id = EGFirstOperand(record, EPD_OP_ID)) std::printf("   ID: %s", id);
  std::printf("\n");
  return true;
}

// The analysis operations that epdscor sums, in the order of its report.
enum Scored : int { ACD, ACN, ACS, SCORED_COUNT };
constexpr int scored_opcodes[SCORED_COUNT] = {EPD_OP_ACD, EPD_OP_ACN, EPD_OP_ACS};

// The totals of epdscor; an operation missing from one counted record drops out of the report.
struct ScoreStats {
  bool have[SCORED_COUNT] = {true, true, true};
  long long total_count = 0, solved_count = 0, unsolved_count = 0;
  long long total[SCORED_COUNT] = {}, solved[SCORED_COUNT] = {}, unsolved[SCORED_COUNT] = {};
};

// The move a record's analysis settled on: pv, else pm, else sv, else sm.
const char* ResultMove(const EPDRecord* record) {
  for (int index : {EPD_OP_PV, EPD_OP_PM, EPD_OP_SV, EPD_OP_SM})
    if (const char* move = EGFirstOperand(record, index)) return move;
  return nullptr;
}

bool Score(EPDRecord*& record, ScoreStats* stats) {
  const EPDOperation* am = EPDOperationFindIndex(record, EPD_OP_AM);
  const EPDOperation* bm = EPDOperationFindIndex(record, EPD_OP_BM);
  const char* result = ResultMove(record);
  if ((!am && !bm) || !result) return true;
  const bool solved = (!am || !EPDOperandFind(am, result)) && (!bm || EPDOperandFind(bm, result));
  const char* values[SCORED_COUNT];
  for (int i = 0; i < SCORED_COUNT; i++) {
    values[i] = EGFirstOperand(record, scored_opcodes[i]);
    if (!values[i]) stats->have[i] = false;
  }
  stats->total_count++;
  for (int i = 0; i < SCORED_COUNT; i++) {
    if (!stats->have[i]) continue;
    const long long value = std::atoll(values[i]);
    stats->total[i] += value;
    (solved ? stats->solved : stats->unsolved)[i] += value;
  }
  (solved ? stats->solved_count : stats->unsolved_count)++;
  return true;
}

// The sums of one group (total, solved or unsolved) over its count.
void PrintGroup(const char* name, const ScoreStats& stats, const long long* sums, long long count) {
  for (int i = 0; i < SCORED_COUNT; i++) {
    if (!stats.have[i]) continue;
    const char* opcode = EPDOpcodeName(scored_opcodes[i]);
    std::printf("%s %s: %lld   mean %s %s: %.2f\n", name, opcode, sums[i], name, opcode,
                static_cast<double>(sums[i]) / count);
  }
  if (stats.have[ACS] && stats.have[ACN] && sums[ACS] != 0)
    std::printf("%s mean node frequency: %.2f Hz\n", name,
                static_cast<double>(sums[ACN]) / sums[ACS]);
}

void PrintScore(const ScoreStats& stats) {
  std::printf("total: %lld\n", stats.total_count);
  if (stats.total_count == 0) return;
  PrintGroup("total", stats, stats.total, stats.total_count);
  const double count = static_cast<double>(stats.total_count);
  std::printf("solve: %lld   solve percent: %.2f\n", stats.solved_count,
              stats.solved_count * 100 / count);
  if (stats.solved_count) PrintGroup("solve", stats, stats.solved, stats.solved_count);
  std::printf("unsol: %lld   unsol percent: %.2f\n", stats.unsolved_count,
              stats.unsolved_count * 100 / count);
  if (stats.unsolved_count) PrintGroup("unsol", stats, stats.unsolved, stats.unsolved_count);
}

}  // namespace

const char* EGFirstOperand(const EPDRecord* record, int index) {
  const EPDOperation* operation = EPDOperationFindIndex(record, index);
  return operation && operation->first ? operation->first->value : nullptr;
}

bool EGNormalizeFile(const EGTokens& tokens) {
  return Process(tokens[1], &tokens[2], false, [](EPDRecord*&, long) { return true; });
}

bool EGRepairFile(const EGTokens& tokens) { return Process(tokens[1], &tokens[2], false, Repair); }

bool EGPurgeFile(const EGTokens& tokens) {
  const std::string& opcode = tokens[1];
  return Process(tokens[2], &tokens[3], false, [&opcode](EPDRecord*& record, long) {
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

bool EGEnumerateFile(const EGTokens& tokens) {
  const long depth = std::atol(tokens[1].c_str());
  if (depth < 0 || depth >= EPD_MAX_PLY) {
    std::printf("The depth must be a whole number from 0 to %d.\n", EPD_MAX_PLY - 1);
    return false;
  }
  unsigned long long total = 0;
  const bool done =
      Process(tokens[2], &tokens[3], false, [depth, &total](EPDRecord*& record, long line_number) {
        return Enumerate(record, line_number, static_cast<int>(depth), &total);
      });
  if (done) std::printf("Enumeration to depth %ld totals %llu\n", depth, total);
  return done;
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

bool EGScoreFile(const EGTokens& tokens) {
  ScoreStats stats;
  const bool done = Process(tokens[1], nullptr, false,
                            [&stats](EPDRecord*& record, long) { return Score(record, &stats); });
  if (done) PrintScore(stats);
  return done;
}
