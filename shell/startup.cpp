#include "shell/startup.h"

#include <cstdlib>
#include <cstring>

#include "book/books.h"
#include "engine/gamestate.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "engine/smp.h"
#include "platform/system.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/openfiles.h"
#include "shell/option.h"

namespace {

constexpr const char* DEFAULT_PERSONALITY = "brenik.cpf";
constexpr const char* STARTUP_FILE = "the start-up file";

bool Contains(const char* text, const char* word) { return std::strstr(text, word) != nullptr; }

// Arguments are command lines; one that could never be a token is refused whole.
bool ArgumentFits(const char* argument) {
  if (std::strlen(argument) < static_cast<std::size_t>(ARG_SIZE)) return true;
  Print(DISPLAY_PROTOCOL, "ERROR ignoring token %s, %d character max\n", argument, ARG_SIZE - 1);
  return false;
}

void RunArgument(SearchBlock* tree, const char* argument) {
  std::strcpy(buffer, argument);
  if (!Option(tree))
    Print(DISPLAY_ERROR, "ERROR \"%s\" is unknown command-line option\n", argument);
}

// Pass 1: the arguments that set directories or the log run before anything is opened.
void ArgumentPass1(SearchBlock* tree, int argc, char* argv[]) {
  for (int i = 1; i < argc; i++) {
    const char* argument = argv[i];
    if (!Contains(argument, "path") && !Contains(argument, "log") && !Contains(argument, "affinity"))
      continue;
    if (ArgumentFits(argument)) RunArgument(tree, argument);
    display = tree->position;
  }
}

void ArgumentPass2(SearchBlock* tree, int argc, char* argv[]) {
  for (int i = 1; i < argc; i++) {
    const char* argument = argv[i];
    if (!std::strcmp(argument, "c") || Contains(argument, "path") || !ArgumentFits(argument))
      continue;
    Print(DISPLAY_INFO, "(info) command line option \"%s\"\n", argument);
    RunArgument(tree, argument);
  }
}

// Runs the start-up file's lines that hold "path" (pass 1) or all others (pass 2), with the
// lines of the command files it runs. The pass ends with the file or as soon as a command
// ("exit") returns input to standard input.
void StartupFilePass(SearchBlock* tree, bool path_lines) {
  FILE* file = OpenStartupFile(rc_path);
  if (!file || !AdmitCommandFile(file, STARTUP_FILE)) return;
  const int depth = InputDepth();
  InputPush(file);
  while (InputDepth() > depth) {
    if (Read(1, buffer) < 1 || Contains(buffer, "path") != path_lines) continue;
    char line[BUFFER_SIZE];
    std::strcpy(line, buffer);
    if (!Option(tree)) Print(DISPLAY_ERROR, "ERROR \"%s\" is unknown rc-file option\n", line);
  }
}

void Banner() {
  if (smp_max_threads)
    Print(DISPLAY_INFO, "\nBrenik v%s (%d threads)\n\n", version, smp_max_threads);
  else
    Print(DISPLAY_INFO, "\nBrenik v%s\n\n", version);
  if (hardware_processors > 0)
    Print(DISPLAY_INFO, "machine has %d processors\n\n", hardware_processors);
}

void LoadDefaultPersonality(SearchBlock* tree) {
  FILE* file = std::fopen(DEFAULT_PERSONALITY, "r");
  if (!file) return;
  std::fclose(file);
  Print(DISPLAY_PROTOCOL, "using default personality file \"%s\"\n", DEFAULT_PERSONALITY);
  std::snprintf(buffer, sizeof buffer, "personality load %s", DEFAULT_PERSONALITY);
  Option(tree);
}

}  // namespace

void StartUp(int argc, char* argv[]) {
  InitializeEngineHost();
  // The GUI hears first that it must wait for the feature list. A "done=1" before protover's
  // list would end its wait early, and a GUI that acts on it then misses the features
  // (memory, smp) that follow.
  if (std::getenv("BRENIK_XBOARD") || (argc > 1 && !std::strcmp(argv[1], "xboard"))) {
    Print(DISPLAY_PROTOCOL, "feature done=0\n");
    xboard_done = XBOARD_DONE_AWAITS_PROTOVER;
  }
  hardware_processors = ProcessorCount();
  InitializePath(book_path, "BRENIK_BOOK_PATH");
  InitializePath(log_path, "BRENIK_LOG_PATH");
  InitializePath(tb_path, "BRENIK_TB_PATH");
  InitializePath(rc_path, "BRENIK_RC_PATH");
  block[0] = AllocateSearchBlock();
  if (!block[0]) {
    Print(DISPLAY_ALWAYS, "ERROR, not enough memory for the search block, exiting\n");
    BrenikExit(1);
  }
  SearchBlock* tree = block[0];
  tree->ply = 1;
  input_stream = stdin;
  InitializeInput();
  ArgumentPass1(tree, argc, argv);
  StartupFilePass(tree, true);
  Initialize();
  ArgumentPass2(tree, argc, argv);
  display = tree->position;
  initialized = 1;
  move_actually_played = 0;
  StartupFilePass(tree, false);
  if (xboard) IgnoreInterruptSignal();
  Banner();
  LoadDefaultPersonality(tree);
}
