#include "shell/help.h"

#include <cstdio>
#include <cstring>

#include "shell/input.h"
#include "shell/option.h"

namespace {

constexpr const char* HELP_FILE = "brenik.hlp";
constexpr const char* END_OF_TOPIC = "<end>";
constexpr int HELP_LINE_SIZE = 128;
constexpr int PAGE_LINES = 23;

bool NextLine(FILE* file, char* line) {
  if (!std::fgets(line, HELP_LINE_SIZE, file)) return false;
  line[std::strcspn(line, "\n")] = 0;
  return true;
}

// A topic header: '<' and the names of the commands it covers, blank-separated, then '>'.
bool IsHeader(const char* line) { return line[0] == '<' && std::strcmp(line, END_OF_TOPIC); }

bool NamesTopic(const char* header, const char* topic) {
  char names[HELP_LINE_SIZE];
  std::snprintf(names, sizeof names, "%s", header + 1);
  for (char* name = std::strtok(names, " >"); name; name = std::strtok(nullptr, " >"))
    if (!std::strcmp(name, topic)) return true;
  return false;
}

// Leaves the file after the header of the topic: one that names it, else the first header
// that holds its text anywhere.
bool FindTopic(FILE* file, const char* topic) {
  char line[HELP_LINE_SIZE];
  for (const bool exact : {true, false}) {
    std::rewind(file);
    while (NextLine(file, line))
      if (IsHeader(line) && (exact ? NamesTopic(line, topic) : std::strstr(line, topic) != nullptr))
        return true;
  }
  return false;
}

// Prints up to the end of the topic, pausing after every page.
void ShowTopic(FILE* file) {
  char line[HELP_LINE_SIZE];
  int shown = 0;
  while (NextLine(file, line) && std::strcmp(line, END_OF_TOPIC)) {
    std::puts(line);
    if (++shown % PAGE_LINES) continue;
    std::printf("<return> for more...");
    std::fflush(stdout);
    Read(1, buffer);
    // The answer to the pager is no command line.
    LineFromTerminal();
  }
}

}  // namespace

int OptionHelp(SearchBlock*) {
  FILE* file = std::fopen(HELP_FILE, "r");
  if (!file) {
    std::printf("ERROR.  Unable to open \"%s\" -- help unavailable\n", HELP_FILE);
    return OPTION_DONE;
  }
  if (nargs > 1 && !FindTopic(file, args[1]))
    std::printf("Sorry, no help available for \"%s\"\n", args[1]);
  else
    ShowTopic(file);
  std::fclose(file);
  return OPTION_DONE;
}
