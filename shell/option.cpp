#include "shell/option.h"


#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/gamestate.h"
#include "engine/print.h"
#include "platform/system.h"
#include "shell/autotune.h"
#include "shell/bench.h"
#include "shell/clock.h"
#include "shell/display.h"
#include "shell/evtest.h"
#include "shell/files.h"
#include "shell/gamecommands.h"
#include "shell/gamecontrol.h"
#include "shell/history.h"
#include "shell/input.h"
#include "shell/perftcmd.h"
#include "shell/protocol.h"
#include "shell/records.h"
#include "shell/threadsettings.h"

namespace {

constexpr const char* DEFAULT_DELIMITERS = " \t;=/";
constexpr int FEN_LINE_SLASHES = 6;   // a line with more keeps its slashes
constexpr int FEN_TOKEN_SLASHES = 3;  // a first token with more is a FEN

// In test order: a token reaches the first entry whose name it abbreviates.
constexpr Command commands[] = {
    {".", BUSY_ANY, OptionStatus},
    {"accepted", BUSY_ANY, OptionAccepted},
    {"adaptive", BUSY_ANY, OptionNotAvailable},
    {"alarm", BUSY_ANY, OptionAlarm},
    {"analyze", BUSY_IDLE, OptionNotAvailable},
    {"annotate", BUSY_IDLE, OptionNotAvailable},
    {"annotateh", BUSY_IDLE, OptionNotAvailable},
    {"annotatet", BUSY_IDLE, OptionNotAvailable},
    {"autotune", BUSY_IDLE, OptionAutotune},
    {"batch", BUSY_ANY, OptionBatch},
    {"beep", BUSY_ANY, OptionXboardNoop},
    {"bench", BUSY_IDLE, OptionBench},
    {"bk", BUSY_ANY, OptionBookHint},
    {"white", BUSY_IDLE, OptionWhite},
    {"black", BUSY_IDLE, OptionBlack},
    {"bogus", BUSY_ANY, OptionXboardNoop},
    {"book", BUSY_ANY, OptionNotAvailable},
    {"bookw", BUSY_ANY, OptionNotAvailable},
    {"clock", BUSY_ANY, OptionClock},
    {"computer", BUSY_ANY, OptionComputer},
    {"display", BUSY_ANY, OptionDisplay},
    {"debug", BUSY_ANY, OptionNotAvailable},
    {"depth", BUSY_ANY, OptionDepth},
    {"draw", BUSY_ANY, OptionNotAvailable},
    {"easy", BUSY_IDLE, OptionNotAvailable},
    {"echo", BUSY_ANY, OptionNotAvailable},
    {"title", BUSY_ANY, OptionNotAvailable},
    {"edit", BUSY_IDLE, OptionNotAvailable},
    {"egtb", BUSY_ANY, OptionNotAvailable},
    {"egtbd", BUSY_ANY, OptionNotAvailable},
    {"end", BUSY_OWN, OptionQuit},
    {"quit", BUSY_OWN, OptionQuit},
    {"elo", BUSY_ANY, OptionNotAvailable},
    {"evtest", BUSY_IDLE, OptionEvtest},
    {"exit", BUSY_ANY, OptionExit},
    {"flag", BUSY_ANY, OptionFlag},
    {"flip", BUSY_IDLE, OptionFlip},
    {"flop", BUSY_IDLE, OptionFlop},
    {"force", BUSY_STOP, OptionForce},
    {"go", BUSY_IDLE, OptionGo},
    {"move", BUSY_IDLE, OptionGo},
    {"history", BUSY_ANY, OptionNotAvailable},
    {"hard", BUSY_ANY, OptionNotAvailable},
    {"hash", BUSY_IDLE, OptionNotAvailable},
    {"phash", BUSY_IDLE, OptionNotAvailable},
    {"hashp", BUSY_IDLE, OptionNotAvailable},
    {"help", BUSY_ANY, OptionNotAvailable},
    {"hint", BUSY_ANY, OptionHint},
    {"input", BUSY_IDLE, OptionNotAvailable},
    {"info", BUSY_ANY, OptionInfo},
    {"kibitz", BUSY_ANY, OptionKibitz},
    {"learn", BUSY_ANY, OptionNotAvailable},
    {"level", BUSY_ANY, OptionLevel},
    {"linelength", BUSY_ANY, OptionLinelength},
    {"list", BUSY_ANY, OptionList},
    {"lmp", BUSY_ANY, OptionNotAvailable},
    {"lmr", BUSY_ANY, OptionNotAvailable},
    {"load", BUSY_IDLE, OptionNotAvailable},
    {"log", BUSY_ANY, OptionNotAvailable},
    {"memory", BUSY_ANY, OptionNotAvailable},
    {"mode", BUSY_ANY, OptionMode},
    {"name", BUSY_ANY, OptionName},
    {"new", BUSY_ANY, OptionNew},
    {"noise", BUSY_ANY, OptionNoise},
    {"null", BUSY_ANY, OptionNotAvailable},
    {"otim", BUSY_ANY, OptionOtim},
    {"output", BUSY_ANY, OptionOutput},
    {"personality", BUSY_ANY, OptionNotAvailable},
    {"logpath", BUSY_ANY, OptionPath},
    {"bookpath", BUSY_ANY, OptionPath},
    {"tbpath", BUSY_ANY, OptionPath},
    {"perf", BUSY_IDLE, OptionPerf},
    {"perft", BUSY_IDLE, OptionPerftCommand},
    {"pgn", BUSY_ANY, OptionNotAvailable},
    {"ping", BUSY_ANY, OptionPing},
    {"playother", BUSY_ANY, OptionPlayother},
    {"ponder", BUSY_IDLE, OptionNotAvailable},
    {"post", BUSY_ANY, OptionPost},
    {"nopost", BUSY_ANY, OptionNopost},
    {"protover", BUSY_ANY, OptionProtover},
    {"random", BUSY_ANY, OptionXboardNoop},
    {"rating", BUSY_ANY, OptionRating},
    {"remove", BUSY_IDLE, OptionRemove},
    {"read", BUSY_IDLE, OptionNotAvailable},
    {"reada", BUSY_IDLE, OptionNotAvailable},
    {"rejected", BUSY_ANY, OptionRejected},
    {"reset", BUSY_IDLE_GAME, OptionReset},
    {"resign", BUSY_ANY, OptionNotAvailable},
    {"result", BUSY_ANY, OptionNotAvailable},
    {"safety", BUSY_ANY, OptionSafety},
    {"savegame", BUSY_ANY, OptionNotAvailable},
    {"savepos", BUSY_ANY, OptionSavepos},
    {"scale", BUSY_ANY, OptionNotAvailable},
    {"score", BUSY_IDLE, OptionScore},
    {"screen", BUSY_IDLE, OptionNotAvailable},
    {"sd", BUSY_ANY, OptionSearchDepth},
    {"search", BUSY_IDLE, OptionSearch},
    {"setboard", BUSY_IDLE, OptionSetboard},
    {nullptr, BUSY_IDLE, OptionFen},
    {"settc", BUSY_IDLE, OptionSettc},
    {"show", BUSY_ANY, OptionNotAvailable},
    {"smpaffinity", BUSY_ANY, OptionSmpAffinity},
    {"smpmin", BUSY_ANY, OptionSmpMin},
    {"smpgroup", BUSY_ANY, OptionSmpGroup},
    {"smpmt", BUSY_OWN, OptionSmpMt},
    {"mt", BUSY_OWN, OptionSmpMt},
    {"cores", BUSY_OWN, OptionSmpMt},
    {"smpnice", BUSY_ANY, OptionSmpNice},
    {"smpnuma", BUSY_ANY, OptionSmpNuma},
    {"smproot", BUSY_ANY, OptionSmpRoot},
    {"smpgsl", BUSY_ANY, OptionSmpGsl},
    {"smpgsd", BUSY_ANY, OptionSmpGsd},
    {"sn", BUSY_ANY, OptionSearchNodes},
    {"speech", BUSY_ANY, OptionSpeech},
    {"st", BUSY_ANY, OptionSearchTime},
    {"swindle", BUSY_ANY, OptionNotAvailable},
    {"tags", BUSY_ANY, OptionNotAvailable},
    {"test", BUSY_IDLE, OptionNotAvailable},
    {"time", BUSY_OWN, OptionTime},
    {"timebook", BUSY_ANY, OptionTimebook},
    {"trace", BUSY_ANY, OptionNotAvailable},
    {"undo", BUSY_IDLE, OptionUndo},
    {"usage", BUSY_ANY, OptionUsage},
    {"variant", BUSY_IDLE, OptionVariant},
    {"whisper", BUSY_ANY, OptionWhisper},
    {"wild", BUSY_ANY, OptionWild},
    {"xboard", BUSY_ANY, OptionXboard},
    {"winboard", BUSY_ANY, OptionXboard},
    {"?", BUSY_ANY, OptionMoveNow},
};

// The command being run, for the answer of those not offered yet.
const Command* running = nullptr;

bool EntryMatches(const Command& entry, const char* first, const char* second) {
  if (!entry.name) return StrCnt(first, '/') > FEN_TOKEN_SLASHES;
  if (!std::strcmp(entry.name, "scale")) return !std::strcmp(first, "scale");
  if (!std::strcmp(entry.name, "book") && !std::strcmp(second, "create")) return true;
  return OptionMatch(entry.name, first);
}

// "!" lines run through the system shell, except under a GUI.
void ShellEscape() {
  if (xboard) return;
  std::fflush(stdout);
  const int status = ShellCommand(buffer + 1);
  if (status == -1)
    std::fprintf(stderr, "Option() system() error: %s\n", std::strerror(errno));
  else if (status != 0)
    std::fprintf(stderr, "Option() system() error: exit status %d\n", status);
}

// What a command answers instead of running while the engine is busy; 0 when it may run.
int BusyAnswer(BusyRule rule) {
  if (!pondering && !thinking) return 0;
  if (rule == BUSY_IDLE || (rule == BUSY_IDLE_GAME && history_file)) return OPTION_BUSY;
  if (rule == BUSY_STOP) return OPTION_STOP_SEARCH;
  return 0;
}

}  // namespace

bool OptionMatch(const char* name, const char* token) {
  const std::size_t length = std::strlen(token);
  return length > 0 && length <= std::strlen(name) && !std::strncmp(name, token, length);
}

std::span<const Command> CommandTable() { return commands; }

const Command* OptionFind(const char* first, const char* second) {
  for (const Command& entry : commands)
    if (EntryMatches(entry, first, second)) return &entry;
  return nullptr;
}

int Option(SearchBlock* tree) {
  const bool fen_line = std::strlen(buffer) >= 2 && StrCnt(buffer, '/') > FEN_LINE_SLASHES;
  nargs = ReadParse(buffer, args, fen_line ? FEN_DELIMITERS : DEFAULT_DELIMITERS);
  if (nargs == 0 || args[0][0] == '#') return OPTION_DONE;
  if (buffer[0] == '!') {
    ShellEscape();
    return OPTION_DONE;
  }
  const Command* command = OptionFind(args[0], nargs > 1 ? args[1] : "");
  if (!command) return OPTION_NOT_COMMAND;
  if (const int busy = BusyAnswer(command->busy)) return busy;
  running = command;
  return command->handler(tree);
}

int OptionNotAvailable(SearchBlock*) {
  const char* name = !running ? "this" : running->name ? running->name : "FEN";
  Print(DISPLAY_ERROR, "ERROR: the %s command is not available yet\n", name);
  return OPTION_DONE;
}
