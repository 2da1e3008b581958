#include "shell/evtest.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "engine/boarddisplay.h"
#include "engine/evaluate.h"
#include "engine/gamestate.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "shell/display.h"
#include "shell/input.h"
#include "shell/openfiles.h"
#include "shell/option.h"

namespace {

constexpr int EVTEST_LINE = 4096;
constexpr int EVTEST_TOKENS = 64;

// The position as it stands, each evaluation looking its pawn entry up afresh.
int EvaluateForTest(SearchBlock* tree) {
  tree->pawn_entry_copy.key = 0;
  root_wtm = game_wtm;
  return Evaluate(tree, 0, game_wtm, -99999, 99999);
}

// Runs a mirror command through the command interpreter.
void RunCommand(SearchBlock* tree, const char* command) {
  std::snprintf(buffer, sizeof buffer, "%s", command);
  Option(tree);
}

// The length of the file as opened; whatever is appended later stays unread.
long OpenedLength(FILE* file) {
  struct stat status;
  return fstat(fileno(file), &status) ? 0 : long(status.st_size);
}

// The next line that lies within the first `length` bytes.
bool ReadLineWithin(FILE* file, long length, char* line, int size) {
  const long at = std::ftell(file);
  if (at < 0 || at >= length || !std::fgets(line, size, file)) return false;
  if (std::ftell(file) > length) line[length - at] = 0;
  return true;
}

}  // namespace

void EVTest(SearchBlock* tree, const char* filename) {
  FILE* file = std::fopen(filename, "r");
  if (!file) {
    std::printf("file %s does not exist.\n", filename);
    return;
  }
  if (WrittenByProgram(file)) {
    Print(DISPLAY_ALWAYS, "ERROR.  %s is being written by this program\n", filename);
    std::fclose(file);
    return;
  }
  const long length = OpenedLength(file);
  char line[EVTEST_LINE], kept[EVTEST_LINE];
  while (ReadLineWithin(file, length, line, sizeof line)) {
    // 2. one line: its tokens, the end mark and the name after "id"
    line[std::strcspn(line, "\n")] = 0;
    if (char* cr = std::strchr(line, '\r')) *cr = ' ';
    std::memcpy(kept, line, sizeof kept);
    char* tokens[EVTEST_TOKENS];
    int ntokens = 0;
    char* rest = nullptr;
    for (char* t = strtok_r(line, " \t;", &rest); t && ntokens < EVTEST_TOKENS; t = strtok_r(nullptr, " \t;", &rest))
      tokens[ntokens++] = t;
    if (!ntokens) continue;
    if (!std::strcmp(tokens[0], "end")) break;
    const char* name = nullptr;
    for (int i = 2; i + 1 < ntokens && !name; i++)
      if (!std::strcmp(tokens[i], "id")) name = tokens[i + 1];
    // 3. the position, 4. without castling rights, which the mirrors could not keep
    SetBoard(tree, ntokens, tokens, 0);
    for (int ply = 0; ply <= 1; ply++) tree->ply_status[ply].castle_rights[0] = tree->ply_status[ply].castle_rights[1] = 0;
    // 5. the position and its three mirrors
    const int s1 = EvaluateForTest(tree);
    RunCommand(tree, "flop");
    const int s2 = EvaluateForTest(tree);
    RunCommand(tree, "flip");
    const int s3 = EvaluateForTest(tree);
    RunCommand(tree, "flop");
    const int s4 = EvaluateForTest(tree);
    if (s1 == s2 && s2 == s3 && s3 == s4) continue;
    // 6. report it, on the position as read
    RunCommand(tree, "flip");
    std::printf("FEN = %s\n", kept);
    DisplayChessBoard(stdout, tree->position);
    if (name) Print(DISPLAY_ALWAYS, "id=%s  ", name);
    Print(DISPLAY_ALWAYS, "wtm=%d  score=%d  %d (flop)  %d (flip)  %d (flop)\n", game_wtm, s1, s2, s3, s4);
  }
  std::fclose(file);
}

int OptionEvtest(SearchBlock* tree) {
  if (nargs < 2) {
    std::printf("usage:  evtest <filename>\n");
    return OPTION_DONE;
  }
  EVTest(tree, args[1]);
  return OPTION_DONE;
}
