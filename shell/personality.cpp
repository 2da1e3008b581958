/*
 * Lists, saves, loads and sets search settings through one table whose entries point at the
 * engine's variables. A saved file is a list of personality commands, so loading it means passing
 * its lines through the global buffer to Option, which comes back to OptionPersonality and SetTerm
 * for the terms. Such a line may also load another file, so Load can be entered again before it
 * ends. A counter and a flag shared with PersonalityExit let an exit command end the innermost
 * load.
 */
#include "shell/personality.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/kingsafety.h"
#include "engine/print.h"
#include "engine/reductions.h"
#include "platform/wholefile.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/numbers.h"
#include "shell/openfiles.h"
#include "shell/option.h"

namespace {

enum TermType { TERM_HEADING, TERM_INTEGER, TERM_REAL };

// An integer term has only its integer pointer set, a real term only its real pointer and a
// heading neither, so type must be tested before either is followed.
struct PersonalityTerm {
  const char* description;
  TermType type;
  int* integer;
  double* real;
  int minimum;  // the range an integer term accepts
  int maximum;
};

constexpr int PERSONALITY_TERMS = 256;
constexpr const char* EXTENSION = ".cpf";
constexpr const char* RULE = "==================================================";

// A term's position here is its number in commands and saved files: "personality 3 2" sets
// null_divisor to 2. An entry inserted in the middle would make existing files set other terms.
constexpr PersonalityTerm personality_packet[] = {
    {"search options", TERM_HEADING, nullptr, nullptr, 0, 0},
    {"check extension", TERM_INTEGER, &check_depth, nullptr, -MAX_DEPTH_SETTING,
     MAX_CHECK_EXTENSION},
    {"null-move reduction", TERM_INTEGER, &null_depth, nullptr, -MAX_DEPTH_SETTING,
     MAX_DEPTH_SETTING},
    // The search divides the depth by it.
    {"null-move adaptive divisor", TERM_INTEGER, &null_divisor, nullptr, 1, INT_MAX},
    {"LMR min distance to frontier", TERM_INTEGER, &LMR_rdepth, nullptr, -MAX_DEPTH_SETTING,
     MAX_DEPTH_SETTING},
    {"LMR min reduction", TERM_INTEGER, &LMR_min, nullptr, INT_MIN, INT_MAX},
    {"LMR max reduction", TERM_INTEGER, &LMR_max, nullptr, INT_MIN, INT_MAX},
    {"LMR formula depth bias", TERM_REAL, nullptr, &LMR_db, 0, 0},
    {"LMR formula moves searched bias", TERM_REAL, nullptr, &LMR_mb, 0, 0},
    {"LMR scale factor", TERM_REAL, nullptr, &LMR_s, 0, 0},
    {"search options (continued)", TERM_HEADING, nullptr, nullptr, 0, 0},
};
constexpr int DEFINED_TERMS = sizeof personality_packet / sizeof personality_packet[0];
static_assert(DEFINED_TERMS <= PERSONALITY_TERMS);

int loading = 0;            // personality files being loaded
bool exit_loading = false;  // the file being loaded ran exit

// The name with the personality extension unless it holds one already.
std::string FileName(const char* argument) {
  std::string name = argument;
  if (name.find(EXTENSION) == std::string::npos) name += EXTENSION;
  return name;
}

void List() {
  std::printf("\n");
  for (int i = 0; i < DEFINED_TERMS; i++) {
    const PersonalityTerm& term = personality_packet[i];
    if (term.type == TERM_HEADING)
      std::printf("%s\n=         %-40s  =\n%s\n", RULE, term.description, RULE);
    else if (term.type == TERM_INTEGER)
      std::printf("%3d  %-40s %7d\n", i, term.description, *term.integer);
    else
      std::printf("%3d  %-40s %7.2f\n", i, term.description, *term.real);
  }
  std::printf("\n");
}

// A real in the list's form when that form reads back as the same value, else in full.
void WriteReal(FILE* file, int index, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%7.2f", value);
  // 0.25 reads back equal and stays short; 0.125 prints as 0.12, so it is written again with 17
  // significant digits, enough to restore any finite double.
  if (std::strtod(text, nullptr) != value) std::snprintf(text, sizeof text, "%7.17g", value);
  std::fprintf(file, "personality %3d %s\n", index, text);
}

void Save(const char* argument) {
  const std::string name = FileName(argument);
  WholeFile whole;
  if (!OpenWholeFile(&whole, name.c_str())) {
    Print(DISPLAY_ALWAYS, "ERROR.  Unable to open %s for writing\n", argument);
    return;
  }
  FILE* file = whole.stream;
  Print(DISPLAY_INFO, "saving to file \"%s\"\n", name.c_str());
  std::fprintf(file, "# Brenik v%s personality file\n", version);
  for (int i = 0; i < DEFINED_TERMS; i++) {
    const PersonalityTerm& term = personality_packet[i];
    if (term.type == TERM_INTEGER) std::fprintf(file, "personality %3d %7d\n", i, *term.integer);
    if (term.type == TERM_REAL) WriteReal(file, i, *term.real);
  }
  std::fprintf(file, "exit\n");
  if (!CommitWholeFile(&whole)) Print(DISPLAY_ALWAYS, "%s", WholeFileError(&whole));
}

// A line of a personality file as a command: cut at its comment, a carriage return as a blank.
void PrepareLine(char* line) {
  line[std::strcspn(line, "\n")] = 0;
  if (char* comment = std::strstr(line, "->")) *comment = 0;
  if (char* cr = std::strchr(line, '\r')) *cr = ' ';
}

void Load(SearchBlock* tree, const char* argument) {
  const std::string name = FileName(argument);
  Print(DISPLAY_INFO, "Loading personality file %s\n", name.c_str());
  FILE* file = std::fopen(name.c_str(), "r");
  if (!file) {
    Print(DISPLAY_ALWAYS, "ERROR.  Unable to open personality file %s\n", name.c_str());
    return;
  }
  // A refused file is already closed by AdmitCommandFile, and loading has not been raised yet, so
  // nothing is left to undo.
  if (!AdmitCommandFile(file, name.c_str())) return;
  loading++;
  char line[BUFFER_SIZE];
  while (!exit_loading && std::fgets(line, sizeof line, file)) {
    PrepareLine(line);
    std::strcpy(buffer, line);
    Option(tree);
  }
  // Cleared once the loop ends, so an exit in an inner file ends that file alone and the outer
  // Load reads on.
  exit_loading = false;
  loading--;
  CloseCommandFile(file);
}

// "personality <term> <values...>"
void SetTerm(const char* index_text) {
  const int index = IntegerValue(index_text);
  // Text without digits reads as 0, which is a heading, so a misspelt subcommand is refused here
  // too.
  if (index < 0 || index >= DEFINED_TERMS || personality_packet[index].type == TERM_HEADING) {
    Print(DISPLAY_ALWAYS, "ERROR.  evaluation term %d is not defined\n", index);
    return;
  }
  const PersonalityTerm& term = personality_packet[index];
  if (nargs != 3) {
    Print(DISPLAY_ALWAYS, "this eval term requires exactly 1 value.\n");
    return;
  }
  if (term.type == TERM_REAL) {
    *term.real = std::atof(args[2]);
  } else {
    int value = 0;
    if (!ReadInteger(args[2], term.minimum, term.maximum, term.description, &value)) return;
    *term.integer = value;
  }
  // Called after the store, so that both run with the new setting in place; refused input has
  // returned before this point.
  InitializeKingSafety();
  InitializeLMR();
}

}  // namespace

// Load and save split the line again and take the token count anew: "personality save a/b" is then
// three tokens, which save requires exactly, while load ignores further words.
int OptionPersonality(SearchBlock* tree) {
  if (nargs == 2 && !std::strcmp(args[1], "list")) {
    List();
  } else if (nargs >= 3 && (!std::strcmp(args[1], "load") || !std::strcmp(args[1], "save"))) {
    // File names keep their slashes.
    nargs = ReadParse(buffer, args, PATH_DELIMITERS);
    char argument[ARG_SIZE];
    std::strcpy(argument, args[2]);
    if (!std::strcmp(args[1], "load"))
      Load(tree, argument);
    else if (nargs == 3)
      Save(argument);
    else
      std::printf("usage:  personality save <file>\n");
  } else if (nargs >= 2) {
    SetTerm(args[1]);
  } else {
    std::printf("usage:  personality list|load <file>|save <file>|<term> <value>\n");
  }
  return OPTION_DONE;
}

// Only raises the flag; Load tests it before reading its next line. With no load running the flag
// stays down, or the next load would end before its first line.
bool PersonalityExit() {
  if (!loading) return false;
  exit_loading = true;
  return true;
}

int PersonalityDepth() { return loading; }
