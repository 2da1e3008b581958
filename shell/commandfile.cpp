#include "shell/commandfile.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/gamestate.h"
#include "engine/print.h"
#include "shell/history.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/numbers.h"
#include "shell/openfiles.h"
#include "shell/option.h"

namespace {

constexpr int TITLE_SIZE = 64;
constexpr int MAX_LOG_ID = INT_MAX / 2;  // the numbering counts on from it
constexpr const char* FIRST_TOKEN_DELIMITERS = " \t;\n";

// Whether the line's first token (split at blanks, tabs and semicolons) is `word`.
bool FirstTokenIs(const char* line, const char* word) {
  const char* start = line + std::strspn(line, FIRST_TOKEN_DELIMITERS);
  const std::size_t length = std::strcspn(start, FIRST_TOKEN_DELIMITERS);
  return length == std::strlen(word) && !std::strncmp(start, word, length);
}

// The next line of a position file, without its line feed, a carriage return as a blank.
bool NextLine(FILE* file, char* line) {
  if (!std::fgets(line, BUFFER_SIZE, file)) return false;
  line[std::strcspn(line, "\n")] = 0;
  if (char* cr = std::strchr(line, '\r')) *cr = ' ';
  return true;
}

// Runs the first setboard line after the entry whose title line holds `title`.
bool LoadTitled(SearchBlock* tree, FILE* file, const char* title) {
  char line[BUFFER_SIZE];
  bool found = false;
  while (NextLine(file, line)) {
    if (!found) {
      found = FirstTokenIs(line, "title") && std::strstr(line, title);
    } else if (FirstTokenIs(line, "setboard")) {
      std::strcpy(buffer, line);
      Option(tree);
      return true;
    }
  }
  return false;
}

std::string ReadWhole(FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[BUFFER_SIZE];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
  return text;
}

// A new log and game file pair; the game so far is carried over into the new game file. The
// old pair stays open (and locked) until the new one is, so the numbering never hands out the
// old pair again.
void LogOn() {
  // Before start-up has opened the first pair there is nothing to replace.
  if (!history_file) return;
  FILE* old_log = log_file;
  FILE* old_game = history_file;
  const std::string game = ReadWhole(old_game);
  InitializeLogFiles();
  if (old_log) std::fclose(old_log);
  std::fclose(old_game);
  if (std::fwrite(game.data(), 1, game.size(), history_file) != game.size() ||
      std::fflush(history_file) != 0)
    Print(DISPLAY_ALWAYS, "ERROR, unable to copy the game into %s\n", history_filename);
}

// Closes the log and deletes the open pair; the game file stays open and in use.
void LogOff() {
  if (!log_file) return;
  std::fclose(log_file);
  log_file = nullptr;
  std::remove(log_filename);
  std::remove(history_filename);
  log_filename[0] = history_filename[0] = 0;
}

}  // namespace

int OptionInput(SearchBlock*) {
  nargs = ReadParse(buffer, args, PATH_DELIMITERS);
  if (nargs < 2) {
    std::printf("usage:  input <filename>\n");
    return OPTION_DONE;
  }
  FILE* file = std::fopen(args[1], "r");
  if (!file) {
    std::printf("file does not exist.\n");
    return OPTION_DONE;
  }
  if (AdmitCommandFile(file, args[1])) InputPush(file);
  return OPTION_DONE;
}

int OptionLoad(SearchBlock* tree) {
  nargs = ReadParse(buffer, args, PATH_DELIMITERS);
  if (nargs < 3) {
    std::printf("usage:  input <filename> title\n");
    return OPTION_DONE;
  }
  if (std::strlen(args[2]) >= static_cast<std::size_t>(TITLE_SIZE)) {
    Print(DISPLAY_ALWAYS, "ERROR.  a title holds at most %d characters\n", TITLE_SIZE - 1);
    return OPTION_DONE;
  }
  char title[TITLE_SIZE];
  std::strcpy(title, args[2]);
  char name[FILENAME_SIZE];
  std::snprintf(name, sizeof name, "%s", args[1]);
  FILE* file = std::fopen(name, "r");
  if (!file) {
    std::printf("file does not exist.\n");
    return OPTION_DONE;
  }
  if (!AdmitCommandFile(file, name)) return OPTION_DONE;
  if (!LoadTitled(tree, file, title))
    Print(DISPLAY_ALWAYS, "ERROR.  no position titled \"%s\" in %s\n", title, name);
  CloseCommandFile(file);
  return OPTION_DONE;
}

int OptionLog(SearchBlock*) {
  if (nargs < 2) {
    std::printf("usage:  log on|off|n [filename]\n");
    return OPTION_DONE;
  }
  const bool on = !std::strcmp(args[1], "on"), off = !std::strcmp(args[1], "off");
  // The search writes into the log while it runs.
  if ((on || off) && (thinking || pondering)) return OPTION_BUSY;
  if (on)
    LogOn();
  else if (off)
    LogOff();
  else if (std::isdigit(static_cast<unsigned char>(args[1][0])))
    ReadInteger(args[1], 0, MAX_LOG_ID, "the log number", &log_id);
  return OPTION_DONE;
}

int OptionNoop(SearchBlock*) { return OPTION_DONE; }
