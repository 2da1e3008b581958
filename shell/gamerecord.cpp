#include "shell/gamerecord.h"

#include <cstring>
#include <ctime>

#include "engine/gamestate.h"
#include "engine/position.h"
#include "engine/print.h"
#include "platform/wholefile.h"
#include "shell/history.h"
#include "shell/input.h"
#include "shell/option.h"
#include "shell/pgn.h"

namespace {

constexpr int PGN_LINE_LENGTH = 60;  // a move-text line is written once it is this long
constexpr const char* PASS_RECORD = "pass";
constexpr const char* BLACK_FIRST_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1";
constexpr char FEN_CLOCKS[] = " 0 1";  // the kept start position has none
constexpr const char* kTerminations[] = {"1-0", "0-1", "1/2-1/2", "*"};

// A tag line, with '"' and '\' in the value escaped as PGN wants them.
void WriteTag(FILE* out, const char* name, const char* value) {
  std::fprintf(out, "[%s \"", name);
  for (const char* c = value; *c; c++) {
    if (*c == '"' || *c == '\\') std::fputc('\\', out);
    std::fputc(*c, out);
  }
  std::fprintf(out, "\"]\n");
}

// The result as the game's termination marker; anything else stands as an unfinished game, so
// that the tag and the marker agree.
const char* GameResult() {
  for (const char* termination : kTerminations)
    if (!std::strcmp(pgn_result, termination)) return pgn_result;
  return "*";
}

// The last record of the game: 2 * move_number - 2 - game_wtm.
int LastRecord() { return HistoryIndex(move_number, game_wtm) - 1; }

bool StartsWithBlack() {
  if (move_number <= 1 && game_wtm) return false;
  char text[HISTORY_TEXT_SIZE];
  return ReadGameRecord(0, text) && !std::strcmp(text, PASS_RECORD);
}

void WriteSetUp(FILE* out, bool black_first) {
  if (initial_position[0]) {
    char fen[INITIAL_POSITION_SIZE + sizeof FEN_CLOCKS];
    std::snprintf(fen, sizeof fen, "%s%s", initial_position, FEN_CLOCKS);
    WriteTag(out, "FEN", fen);
    WriteTag(out, "SetUp", "1");
  } else if (black_first) {
    WriteTag(out, "FEN", BLACK_FIRST_FEN);
    WriteTag(out, "SetUp", "1");
  }
}

// The move text, broken into lines of at least 60 characters; false when a record is lost.
bool WriteMoves(FILE* out, bool black_first) {
  char line[BUFFER_SIZE] = "";
  std::size_t length = 0;
  if (black_first) length = std::strlen(std::strcpy(line, "1... "));
  char text[HISTORY_TEXT_SIZE];
  for (int i = black_first ? 1 : 0; i <= LastRecord(); i++) {
    if (!ReadGameRecord(i, text)) return false;
    if (i % 2 == 0) length += std::snprintf(line + length, sizeof line - length, "%d. ", i / 2 + 1);
    length += std::snprintf(line + length, sizeof line - length, "%s ", text);
    if (length >= PGN_LINE_LENGTH) {
      std::fprintf(out, "%s\n", line);
      length = 0;
      line[0] = 0;
    }
  }
  std::fprintf(out, "%s%s\n", line, GameResult());
  return true;
}

}  // namespace

void WriteTags(FILE* out) {
  const std::time_t now = std::time(nullptr);
  const std::tm* today = std::localtime(&now);
  char date[PGN_TAG_SIZE];
  std::snprintf(date, sizeof date, "%4d.%02d.%02d", today->tm_year + 1900, today->tm_mon + 1, today->tm_mday);
  WriteTag(out, "Event", pgn_event);
  WriteTag(out, "Site", pgn_site);
  WriteTag(out, "Date", date);
  WriteTag(out, "Round", pgn_round);
  WriteTag(out, "White", pgn_white);
  WriteTag(out, "WhiteElo", pgn_white_elo);
  WriteTag(out, "Black", pgn_black);
  WriteTag(out, "BlackElo", pgn_black_elo);
  WriteTag(out, "Result", GameResult());
}

int OptionHistory(SearchBlock*) {
  if (!history_file) return OPTION_DONE;
  std::printf("    white       black\n");
  char text[HISTORY_TEXT_SIZE];
  for (int i = 0; i <= LastRecord(); i++) {
    if (!ReadGameRecord(i, text)) return OPTION_DONE;
    if (i % 2 == 0)
      std::printf("%3d  %-10s", i / 2 + 1, text);
    else
      std::printf("  %-10s\n", text);
  }
  if (!game_wtm) std::printf("  ...\n");
  return OPTION_DONE;
}

int OptionSavegame(SearchBlock*) {
  nargs = ReadParse(buffer, args, PATH_DELIMITERS);  // a file name keeps its directories
  WholeFile file;
  if (nargs > 1 && !OpenWholeFile(&file, args[1])) {
    std::printf("unable to open %s for write.\n", args[1]);
    return OPTION_DONE;
  }
  FILE* out = file.stream ? file.stream : stdout;
  WriteTags(out);
  const bool black_first = StartsWithBlack();
  WriteSetUp(out, black_first);
  std::fprintf(out, "\n");
  // A game with a lost record is not saved over an earlier file.
  if (!WriteMoves(out, black_first)) return OPTION_DONE;
  if (file.stream && !CommitWholeFile(&file)) {
    Print(DISPLAY_ERROR, "%s", WholeFileError(&file));
    return OPTION_DONE;
  }
  std::printf("PGN save complete.\n");
  return OPTION_DONE;
}

int OptionTags(SearchBlock*) {
  WriteTags(stdout);
  return OPTION_DONE;
}
