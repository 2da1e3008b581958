#include "shell/testsuite.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "book/books.h"
#include "engine/boarddisplay.h"
#include "engine/format.h"
#include "engine/gamestate.h"
#include "engine/hash.h"
#include "engine/iterate.h"
#include "engine/notation.h"
#include "engine/output.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#include "platform/wholefile.h"
#include "shell/display.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/numbers.h"
#include "shell/openfiles.h"
#include "shell/option.h"

namespace {

constexpr int TEST_LINE_SIZE = 4096;
constexpr int SCREEN_NAME_SIZE = 256;
constexpr const char SCREEN_SUFFIX[] = ".screened";
constexpr const char TEST_DELIMITERS[] = " \t;";
constexpr const char RULE[] = "======================================================================\n";
constexpr int TITLE_WIDTH = 65;      // title words are printed until the width passes this
constexpr int TITLE_BOX = 67;        // blanks fill the title line to this width
constexpr int EPD_TITLE_BOX = 66;
constexpr int NO_EARLY_EXIT = 99;
constexpr int SCREEN_NOISE = 99999999;

struct TestRun {
  int right = 0;
  int wrong = 0;
  int positions = 0;
  int culled = 0;
  uint64 nodes = 0;
  uint64 time = 0;  // centiseconds
  double iterations = 0;
};

// What a run changes and puts back: the book stays out of the searches, and a depth set by
// the suite holds only inside it.
class RunSettings {
 public:
  RunSettings() : book_(book_file), books_(books_file), depth_(search_depth) {
    book_file = books_file = nullptr;
  }
  ~RunSettings() {
    book_file = book_;
    books_file = books_;
    search_depth = depth_;
    early_exit = NO_EARLY_EXIT;
  }
  RunSettings(const RunSettings&) = delete;
  RunSettings& operator=(const RunSettings&) = delete;
  int depth() const { return depth_; }

 private:
  FILE* book_;
  FILE* books_;
  int depth_;
};

// The next line without its newline, a carriage return made a blank. A line too long for the
// buffer is skipped with a message rather than read as two.
bool ReadTestLine(FILE* file, const char* filename, char* line) {
  while (std::fgets(line, TEST_LINE_SIZE, file)) {
    char* newline = std::strchr(line, '\n');
    if (!newline && !std::feof(file)) {
      int c;
      while ((c = std::fgetc(file)) != EOF && c != '\n') {
      }
      Print(DISPLAY_ERROR, "ERROR: a line of %s is longer than %d characters, skipped\n", filename,
            TEST_LINE_SIZE - 1);
      continue;
    }
    if (newline) *newline = 0;
    if (char* cr = std::strchr(line, '\r')) *cr = ' ';
    return true;
  }
  return false;
}

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') text++;
  return text;
}

// A suite's command line through the interpreter. A downloaded suite must not run programs, so
// shell escapes are refused.
void RunSuiteCommand(SearchBlock* tree, const char* line) {
  if (*SkipBlanks(line) == '!') {
    Print(DISPLAY_ERROR, "ERROR: test files run no shell commands, ignored: %s\n", line);
    return;
  }
  std::snprintf(buffer, sizeof buffer, "%s", line);
  if (Option(tree) == OPTION_NOT_COMMAND)
    Print(DISPLAY_ERROR, "ERROR: not a command: %s\n", line);
}

void ClearSolutions() {
  number_of_solutions = 0;
  solution_type = 0;
}

// One solution move: a trailing '?' makes the list moves to avoid, a trailing '!' moves to
// find. A move that does not parse shows the board instead.
void AddSolution(SearchBlock* tree, char* text) {
  const std::size_t length = std::strlen(text);
  if (length && text[length - 1] == '?') {
    solution_type = 1;
    text[length - 1] = 0;
  } else if (length && text[length - 1] == '!') {
    solution_type = 0;
    text[length - 1] = 0;
  }
  const int move = InputMove(tree, 0, game_wtm, 0, 0, text);
  if (!move) {
    DisplayChessBoard(stdout, tree->position);
    return;
  }
  if (number_of_solutions >= MAX_SOLUTIONS) {
    Print(DISPLAY_ERROR, "WARNING: at most %d solutions are kept, %s ignored\n", MAX_SOLUTIONS,
          text);
    return;
  }
  solutions[number_of_solutions++] = move;
  Print(DISPLAY_ALWAYS, "%d. %s", number_of_solutions, OutputMove(tree, 0, game_wtm, move));
  Print(DISPLAY_ALWAYS, solution_type ? "? " : "  ");
}

void SearchPosition(SearchBlock* tree, TestRun& run) {
  InitializeHashTables(0);
  last_pv.depth = 0;
  thinking = 1;
  tree->ply_status[1] = tree->ply_status[0];
  Iterate(game_wtm, SEARCH_NORMAL, 0);
  thinking = 0;
  run.positions++;
  run.nodes += tree->stats.nodes;
  run.iterations += iteration;
  run.time += program_end_time - program_start_time;
}

// Right or wrong, with the running count; true when right.
bool Verdict(SearchBlock* tree, TestRun& run) {
  const int found = MoveBits(tree->ply_pv[0].moves[1]);
  bool listed = false;
  for (int i = 0; i < number_of_solutions; i++)
    if (MoveBits(solutions[i]) == found) listed = true;
  const bool right = solution_type == 0 ? listed : !listed;
  if (right) run.right++;
  else run.wrong++;
  Print(DISPLAY_ALWAYS, "----------------------> solution %s (%d/%d).\n",
        right ? "correct" : "incorrect", run.right, run.positions);
  return right;
}

void PrintSummary(const TestRun& run, int screen) {
  const int p = run.positions;
  Print(DISPLAY_ALWAYS, "\n\n\n");
  Print(DISPLAY_ALWAYS, "test results summary:\n\n");
  Print(DISPLAY_ALWAYS, "total positions searched..........%12d\n", p);
  if (screen) {
    Print(DISPLAY_ALWAYS, "records excluded..................%12d\n", run.culled);
  } else {
    Print(DISPLAY_ALWAYS, "number right......................%12d\n", run.right);
    Print(DISPLAY_ALWAYS, "number wrong......................%12d\n", run.wrong);
    Print(DISPLAY_ALWAYS, "percentage right..................%12d\n", 100 * run.right / p);
    Print(DISPLAY_ALWAYS, "percentage wrong..................%12d\n", 100 * run.wrong / p);
  }
  Print(DISPLAY_ALWAYS, "total nodes searched..............%12llu\n",
        static_cast<unsigned long long>(run.nodes));
  Print(DISPLAY_ALWAYS, "average search depth..............%12.1f\n", run.iterations / p);
  const uint64 time = std::max<uint64>(run.time, 1);
  Print(DISPLAY_ALWAYS, "nodes per second..................%12llu\n",
        static_cast<unsigned long long>(100 * run.nodes / time));
  Print(DISPLAY_ALWAYS, "total time........................%12s\n",
        DisplayTime(static_cast<uint32>(run.time)));
}

// The title box of the own format: words until the width passes 65, padded to 67.
void PrintTitle(char* words[], int count) {
  Print(DISPLAY_ALWAYS, "%s", RULE);
  Print(DISPLAY_ALWAYS, "! ");
  int width = 0;
  for (int i = 1; i < count && width <= TITLE_WIDTH; i++) {
    Print(DISPLAY_ALWAYS, "%s ", words[i]);
    width += static_cast<int>(std::strlen(words[i])) + 1;
  }
  for (; width < TITLE_BOX; width++) std::printf(" ");
  Print(DISPLAY_ALWAYS, "!\n");
  Print(DISPLAY_ALWAYS, "%s", RULE);
}

void PrintEPDTitle(const std::string& title) {
  Print(DISPLAY_ALWAYS, "%s", RULE);
  Print(DISPLAY_ALWAYS, "! ");
  Print(DISPLAY_ALWAYS, "%s ", title.c_str());
  for (int i = static_cast<int>(title.size()); i < EPD_TITLE_BOX; i++) std::printf(" ");
  Print(DISPLAY_ALWAYS, "!\n");
  Print(DISPLAY_ALWAYS, "%s", RULE);
}

// The operation `name` (" bm ", " id " ...) of an EPD record: where it starts, and its operand
// text up to the ';' that ends it.
struct Operation {
  std::size_t start = std::string::npos;
  std::string operand;
};

Operation FindOperation(const std::string& record, const char* name) {
  Operation op;
  op.start = record.find(name);
  if (op.start == std::string::npos) return op;
  const std::size_t from = op.start + std::strlen(name);
  std::size_t end = from;
  bool quoted = false;
  for (; end < record.size() && (quoted || record[end] != ';'); end++)
    if (record[end] == '"') quoted = !quoted;
  op.operand = record.substr(from, end - from);
  return op;
}

// The title between the first two double quotes of an id operand.
std::string QuotedTitle(const std::string& operand) {
  const std::size_t open = operand.find('"');
  if (open == std::string::npos) return "";
  const std::size_t close = operand.find('"', open + 1);
  if (close == std::string::npos) return "";
  return operand.substr(open + 1, close - open - 1);
}

// The solution moves of a bm or am operand, up to a "c0" token.
void ReadEPDSolutions(SearchBlock* tree, const std::string& operand, int avoid) {
  ClearSolutions();
  solution_type = avoid;
  char text[TEST_LINE_SIZE];
  std::snprintf(text, sizeof text, "%s", operand.c_str());
  const int count = ReadParse(text, args, TEST_DELIMITERS);
  Print(DISPLAY_ALWAYS, "solution ");
  for (int i = 0; i < count && std::strcmp(args[i], "c0"); i++) AddSolution(tree, args[i]);
  solution_type = avoid;
}

// How an EPD run treats its records.
struct EPDRun {
  int screen;
  int margin;
  int depth;        // the depth limit outside the record's own sd
  FILE* unsolved;   // or null
  FILE* screened;   // screen mode only
  TestRun totals;
};

// One EPD record: set up, search, and judge or screen it. Blank and '#' lines hold none.
void RunEPDRecord(SearchBlock* tree, const std::string& record, EPDRun& epd) {
  const char* start = SkipBlanks(record.c_str());
  if (!*start || *start == '#') return;
  Print(DISPLAY_ALWAYS, "%s\n", record.c_str());
  // The FEN fields are what stands before the first operation.
  const Operation sd = FindOperation(record, " sd ");
  const Operation bm = FindOperation(record, " bm ");
  const Operation am = FindOperation(record, " am ");
  const Operation id = FindOperation(record, " id ");
  const Operation& moves = bm.start != std::string::npos ? bm : am;
  std::size_t fen_end = std::min({sd.start, bm.start, am.start, id.start, record.size()});
  while (fen_end > 0 && (record[fen_end - 1] == ' ' || record[fen_end - 1] == ';')) fen_end--;
  // An sd holds for this record only.
  search_depth = epd.depth;
  if (sd.start != std::string::npos) {
    search_depth = IntegerValue(sd.operand.c_str());
    Print(DISPLAY_ALWAYS, "search depth %d\n", search_depth);
  }
  if (moves.start == std::string::npos && !epd.screen)
    Print(DISPLAY_ALWAYS, "Warning. am/bm field missing, input string follows\n%s\n",
          record.c_str());
  if (id.start != std::string::npos) PrintEPDTitle(QuotedTitle(id.operand));
  RunSuiteCommand(tree, record.substr(0, fen_end).c_str());
  // A record without moves is judged against no solutions rather than the previous record's.
  if (moves.start != std::string::npos) {
    // A record whose move list lacks its ';' still ends the list where the next operation starts.
    std::string list = moves.operand;
    const std::size_t from = moves.start + std::strlen(" bm ");
    for (const Operation* other : {&sd, &id})
      if (other->start != std::string::npos && other->start >= from && other->start - from < list.size())
        list.resize(other->start - from);
    ReadEPDSolutions(tree, list, bm.start == std::string::npos);
  } else {
    ClearSolutions();
  }
  Print(DISPLAY_ALWAYS, "\n");
  TestRun& run = epd.totals;
  SearchPosition(tree, run);
  if (epd.screen) {
    const int v = last_root_value;
    if (std::abs(v) < epd.margin)
      std::fprintf(epd.screened, "%s\n", record.c_str());
    else
      run.culled++;
    std::printf("record #%d,  culled %d, score=%s          \r", run.positions, run.culled,
                DisplayEvaluation(v, game_wtm));
    std::fflush(stdout);
  } else if (!Verdict(tree, run) && epd.unsolved) {
    std::fprintf(epd.unsolved, "%s\n", record.c_str());
  }
}

// The own format's solution line: the moves, the search and the verdict; the lines of the
// problem go to the unsolved file when it is wrong.
void RunSolution(SearchBlock* tree, char* words[], int count, const std::string& kept,
                 FILE* unsolved, TestRun& run) {
  ClearSolutions();
  Print(DISPLAY_ALWAYS, "solution ");
  for (int i = 1; i < count; i++) AddSolution(tree, words[i]);
  Print(DISPLAY_ALWAYS, "\n");
  SearchPosition(tree, run);
  if (!Verdict(tree, run) && unsolved) std::fputs(kept.c_str(), unsolved);
}

// A run from the commands, false when the suite could not be run: the display settings come
// back afterwards, and the game's move to ponder and last line are forgotten. Screening runs
// quietly and to the end of every search. filename is a copy: the suite's own commands reuse
// args.
bool RunSuite(std::string filename, FILE* unsolved, int screen, int margin) {
  const uint64 saved_noise = noise_level;
  const int saved_display = display_options;
  if (screen) {
    early_exit = NO_EARLY_EXIT;
    noise_level = SCREEN_NOISE;
    display_options = DISPLAY_ERROR;
  }
  const bool ran = Test(filename.c_str(), unsolved, screen, margin);
  noise_level = saved_noise;
  display_options = saved_display;
  early_exit = NO_EARLY_EXIT;
  ponder_move = 0;
  ForgetLastPV();
  return ran;
}

}  // namespace

bool Test(const char* filename, FILE* unsolved, int screen, int margin) {
  FILE* file = std::fopen(filename, "r");
  if (!file) {
    std::printf("file %s does not exist.\n", filename);
    return false;
  }
  if (!AdmitCommandFile(file, filename)) return false;
  Print(DISPLAY_ALWAYS, "\n");
  char line[TEST_LINE_SIZE];
  const bool own = std::fgets(line, sizeof line, file) && std::strstr(line, "title");
  if (!own) {
    CloseCommandFile(file);
    return TestEPD(filename, unsolved, screen, margin);
  }
  std::rewind(file);
  SearchBlock* tree = block[0];
  RunSettings settings;
  TestRun run;
  std::string kept;  // the lines of the current problem
  while (ReadTestLine(file, filename, line)) {
    kept += line;
    kept += '\n';
    const int count = ReadParse(line, args, TEST_DELIMITERS);
    if (count == 0) continue;
    if (!std::strcmp(args[0], "end")) break;
    if (!std::strcmp(args[0], "title")) {
      PrintTitle(args, count);
    } else if (!std::strcmp(args[0], "solution")) {
      RunSolution(tree, args, count, kept, unsolved, run);
      kept.clear();
    } else {
      RunSuiteCommand(tree, line);
    }
  }
  if (run.positions) PrintSummary(run, 0);
  CloseCommandFile(file);
  return true;
}

bool TestEPD(const char* filename, FILE* unsolved, int screen, int margin) {
  FILE* file = std::fopen(filename, "r");
  if (!file) {
    std::printf("file %s does not exist.\n", filename);
    return false;
  }
  // Refused before the screened file is opened, which would cut short a run's own output.
  if (!AdmitCommandFile(file, filename)) return false;
  WholeFile whole;
  FILE* screened = nullptr;
  if (screen) {
    char name[SCREEN_NAME_SIZE];
    const int length = std::snprintf(name, sizeof name, "%s%s", filename, SCREEN_SUFFIX);
    if (length < 0 || length >= SCREEN_NAME_SIZE) {
      std::printf("file name %s is too long for the screened file (at most %d characters).\n",
                  filename, SCREEN_NAME_SIZE - 1 - static_cast<int>(std::strlen(SCREEN_SUFFIX)));
      CloseCommandFile(file);
      return false;
    }
    if (SameFile(filename, name)) {
      std::printf("%s is both the input and the output file\n", filename);
      CloseCommandFile(file);
      return false;
    }
    if (!OpenWholeFile(&whole, name)) {
      std::printf("file %s cannot be opened for write.\n", name);
      CloseCommandFile(file);
      return false;
    }
    screened = whole.stream;
  }
  SearchBlock* tree = block[0];
  RunSettings settings;
  EPDRun epd{screen, margin, settings.depth(), unsolved, screened, {}};
  char line[TEST_LINE_SIZE];
  while (ReadTestLine(file, filename, line)) RunEPDRecord(tree, line, epd);
  if (epd.totals.positions) PrintSummary(epd.totals, screen);
  if (screened && !CommitWholeFile(&whole)) Print(DISPLAY_ERROR, "%s", WholeFileError(&whole));
  CloseCommandFile(file);
  return true;
}

int OptionTest(SearchBlock*) {
  nargs = ReadParse(buffer, args, FEN_DELIMITERS);
  if (nargs < 2) {
    std::printf("usage:  test <filename> [exitcnt]\n");
    return OPTION_DONE;
  }
  WholeFile unsolved;
  if (nargs > 3) {
    if (SameFile(args[1], args[3])) {
      std::printf("%s is both the input and the output file\n", args[1]);
      return OPTION_DONE;
    }
    if (!OpenWholeFile(&unsolved, args[3])) {
      Print(DISPLAY_ERROR, "ERROR: unable to open %s for output\n", args[3]);
      return OPTION_DONE;
    }
  }
  if (nargs > 2) early_exit = IntegerValue(args[2]);
  // A suite that never ran leaves the old file as it was.
  if (RunSuite(args[1], unsolved.stream, 0, 0) && unsolved.stream && !CommitWholeFile(&unsolved))
    Print(DISPLAY_ERROR, "%s", WholeFileError(&unsolved));
  return OPTION_DONE;
}

int OptionScreen(SearchBlock*) {
  nargs = ReadParse(buffer, args, FEN_DELIMITERS);
  if (nargs < 3) {
    std::printf("usage:  screen <filename> score-margin\n");
    return OPTION_DONE;
  }
  RunSuite(args[1], nullptr, 1, IntegerValue(args[2]));
  return OPTION_DONE;
}
