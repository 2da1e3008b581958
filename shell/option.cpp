/*
 * Turns the line waiting in `buffer` into a call of a command handler. Option splits the line into
 * the shared args and nargs, deals with blank, '#' and '!' lines itself, and looks the first word
 * up in an ordered table. The entry's busy rule is weighed against pondering and thinking before
 * its handler runs. The result code tells the caller, either the idle main loop or the input poll
 * inside a search, whether to carry on, stop the search, think, or read the line as a move.
 */
#include "shell/option.h"


#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/gamestate.h"
#include "engine/print.h"
#include "platform/system.h"
#include "shell/analyze.h"
#include "shell/annotate.h"
#include "shell/autotune.h"
#include "shell/bench.h"
#include "shell/bookcommands.h"
#include "shell/clock.h"
#include "shell/commandfile.h"
#include "shell/display.h"
#include "shell/evtest.h"
#include "shell/files.h"
#include "shell/gamecommands.h"
#include "shell/gamecontrol.h"
#include "shell/gameread.h"
#include "shell/gamerecord.h"
#include "shell/hashsize.h"
#include "shell/help.h"
#include "shell/history.h"
#include "shell/input.h"
#include "shell/perftcmd.h"
#include "shell/personality.h"
#include "shell/pgn.h"
#include "shell/protocol.h"
#include "shell/records.h"
#include "shell/results.h"
#include "shell/settings.h"
#include "shell/skill.h"
#include "shell/testsuite.h"
#include "shell/threadsettings.h"
#if BRENIK_EPD
#include "epd/glue.h"
#include "shell/init.h"
#endif

namespace {

// The slash is a delimiter here, so a FEN split with this set would fall apart into its ranks;
// Option switches to FEN_DELIMITERS for such lines.
constexpr const char* DEFAULT_DELIMITERS = " \t;=/";
constexpr int FEN_LINE_SLASHES = 6;   // a line with more keeps its slashes
constexpr int FEN_TOKEN_SLASHES = 3;  // a first token with more is a FEN

// In test order: a token reaches the first entry whose name it abbreviates.
constexpr Command commands[] = {
    {".", BUSY_ANY, OptionStatus},
    {"accepted", BUSY_ANY, OptionAccepted},
    {"adaptive", BUSY_ANY, OptionAdaptive},
    {"alarm", BUSY_ANY, OptionAlarm},
    {"analyze", BUSY_IDLE, OptionAnalyze},
    {"annotate", BUSY_IDLE, OptionAnnotate},
    {"annotateh", BUSY_IDLE, OptionAnnotate},
    {"annotatet", BUSY_IDLE, OptionAnnotate},
    {"autotune", BUSY_IDLE, OptionAutotune},
    {"batch", BUSY_ANY, OptionBatch},
    {"beep", BUSY_ANY, OptionXboardNoop},
    {"bench", BUSY_IDLE, OptionBench},
    {"bk", BUSY_ANY, OptionBookHint},
    {"white", BUSY_IDLE, OptionWhite},
    {"black", BUSY_IDLE, OptionBlack},
    {"bogus", BUSY_ANY, OptionXboardNoop},
    {"book", BUSY_OWN, OptionBook},
    {"bookw", BUSY_ANY, OptionBookw},
    {"clock", BUSY_ANY, OptionClock},
    {"computer", BUSY_ANY, OptionComputer},
    {"display", BUSY_ANY, OptionDisplay},
    {"debug", BUSY_ANY, OptionDebug},
    {"depth", BUSY_ANY, OptionDepth},
    {"draw", BUSY_ANY, OptionDraw},
    {"easy", BUSY_IDLE, OptionEasy},
    {"echo", BUSY_ANY, OptionNoop},
    {"title", BUSY_ANY, OptionNoop},
    {"edit", BUSY_IDLE, OptionEdit},
    {"egtb", BUSY_ANY, OptionEgtb},
    {"egtbd", BUSY_ANY, OptionEgtbd},
    {"end", BUSY_OWN, OptionQuit},
    {"quit", BUSY_OWN, OptionQuit},
#if !defined(_WIN32)  // the skill setting belongs to the POSIX build
    {"elo", BUSY_ANY, OptionElo},
#endif
    {"evtest", BUSY_IDLE, OptionEvtest},
    {"exit", BUSY_ANY, OptionExit},
    {"flag", BUSY_ANY, OptionFlag},
    {"flip", BUSY_IDLE, OptionFlip},
    {"flop", BUSY_IDLE, OptionFlop},
    {"force", BUSY_STOP, OptionForce},
    {"go", BUSY_IDLE, OptionGo},
    {"move", BUSY_IDLE, OptionGo},
    {"history", BUSY_ANY, OptionHistory},
    {"hard", BUSY_ANY, OptionHard},
    {"hash", BUSY_IDLE, OptionHash},
    {"phash", BUSY_IDLE, OptionPhash},
    {"hashp", BUSY_IDLE, OptionHashp},
    {"help", BUSY_ANY, OptionHelp},
    {"hint", BUSY_ANY, OptionHint},
    {"input", BUSY_IDLE, OptionInput},
    {"info", BUSY_ANY, OptionInfo},
    {"kibitz", BUSY_ANY, OptionKibitz},
    {"learn", BUSY_ANY, OptionLearn},
    {"level", BUSY_ANY, OptionLevel},
    {"linelength", BUSY_ANY, OptionLinelength},
    {"list", BUSY_ANY, OptionList},
    {"lmp", BUSY_ANY, OptionLmp},
    {"lmr", BUSY_ANY, OptionLmr},
    {"load", BUSY_IDLE, OptionLoad},
    {"log", BUSY_ANY, OptionLog},
    {"memory", BUSY_ANY, OptionMemory},
    {"mode", BUSY_ANY, OptionMode},
    {"name", BUSY_ANY, OptionName},
    {"new", BUSY_ANY, OptionNew},
    {"noise", BUSY_ANY, OptionNoise},
    {"null", BUSY_ANY, OptionNull},
    {"otim", BUSY_ANY, OptionOtim},
    {"output", BUSY_ANY, OptionOutput},
    {"personality", BUSY_ANY, OptionPersonality},
    {"logpath", BUSY_ANY, OptionPath},
    {"bookpath", BUSY_ANY, OptionPath},
    {"tbpath", BUSY_ANY, OptionPath},
    {"perf", BUSY_IDLE, OptionPerf},
    {"perft", BUSY_IDLE, OptionPerftCommand},
    {"pgn", BUSY_ANY, OptionPgn},
    {"ping", BUSY_ANY, OptionPing},
    {"playother", BUSY_ANY, OptionPlayother},
    {"ponder", BUSY_IDLE, OptionPonder},
    {"post", BUSY_ANY, OptionPost},
    {"nopost", BUSY_ANY, OptionNopost},
    {"protover", BUSY_ANY, OptionProtover},
    {"random", BUSY_ANY, OptionXboardNoop},
    {"rating", BUSY_ANY, OptionRating},
    {"remove", BUSY_IDLE, OptionRemove},
    {"read", BUSY_IDLE, OptionRead},
    {"reada", BUSY_IDLE, OptionRead},
    {"rejected", BUSY_ANY, OptionRejected},
    {"reset", BUSY_IDLE_GAME, OptionReset},
    {"resign", BUSY_ANY, OptionResign},
    {"result", BUSY_ANY, OptionResult},
    {"safety", BUSY_ANY, OptionSafety},
    {"savegame", BUSY_ANY, OptionSavegame},
    {"savepos", BUSY_ANY, OptionSavepos},
    {"scale", BUSY_ANY, OptionScale},
    {"score", BUSY_IDLE, OptionScore},
    {"screen", BUSY_IDLE, OptionScreen},
    {"sd", BUSY_ANY, OptionSearchDepth},
    {"search", BUSY_IDLE, OptionSearch},
    {"setboard", BUSY_IDLE, OptionSetboard},
    {nullptr, BUSY_IDLE, OptionFen},
    {"settc", BUSY_IDLE, OptionSettc},
    {"show", BUSY_ANY, OptionShow},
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
    {"swindle", BUSY_ANY, OptionSwindle},
    {"tags", BUSY_ANY, OptionTags},
    {"test", BUSY_IDLE, OptionTest},
    {"time", BUSY_OWN, OptionTime},
    {"timebook", BUSY_ANY, OptionTimebook},
    {"trace", BUSY_ANY, OptionTrace},
    {"undo", BUSY_IDLE, OptionUndo},
    {"usage", BUSY_ANY, OptionUsage},
    {"variant", BUSY_IDLE, OptionVariant},
    {"whisper", BUSY_ANY, OptionWhisper},
    {"wild", BUSY_ANY, OptionWild},
    {"xboard", BUSY_ANY, OptionXboard},
    {"winboard", BUSY_ANY, OptionXboard},
    {"?", BUSY_ANY, OptionMoveNow},
};

// Three entries depart from plain abbreviation. The nameless one recognises a bare FEN by its
// slashes. "book" also matches when the second word is "create", whatever the first word is:
// "games create" gets there because no earlier entry takes "games".
bool EntryMatches(const Command& entry, const char* first, const char* second) {
  if (!entry.name) return StrCnt(first, '/') > FEN_TOKEN_SLASHES;
  // "scale" must be spelled out, which leaves its short forms to later entries: "sc" passes it by
  // and reaches "score".
  if (!std::strcmp(entry.name, "scale")) return !std::strcmp(first, "scale");
  if (!std::strcmp(entry.name, "book") && !std::strcmp(second, "create")) return true;
  return OptionMatch(entry.name, first);
}

// "!" lines run through the system shell when typed at the keyboard: never under a GUI, and
// never from a command, personality or start-up file, which must not start programs.
void ShellEscape(bool typed) {
  // Under xboard the line is dropped without a message, but Option still reports it as done.
  if (xboard) return;
  if (!typed) {
    Print(DISPLAY_ALWAYS, "WARNING - shell commands run only when typed at a terminal\n");
    return;
  }
  // Buffered output has to go out first, or the text of the started program could appear ahead of
  // it.
  std::fflush(stdout);
  // The command comes from `buffer` past the '!', not from args, whose tokens were split at
  // slashes and equals signs.
  const int status = ShellCommand(buffer + 1);
  // -1 is explained through errno, so no other library call may come between; any other non-zero
  // value is printed as an exit status.
  if (status == -1)
    std::fprintf(stderr, "Option() system() error: %s\n", std::strerror(errno));
  else if (status != 0)
    std::fprintf(stderr, "Option() system() error: exit status %d\n", status);
}

// What a command answers instead of running while the engine is busy; 0 when it may run.
int BusyAnswer(BusyRule rule) {
  if (!pondering && !thinking) return 0;
  // BUSY_IDLE_GAME refuses only while a history file is open. During pondering the caller reacts
  // to OPTION_BUSY by ending the search and keeping the line for the idle main loop; during the
  // engine's own search it rejects the command.
  if (rule == BUSY_IDLE || (rule == BUSY_IDLE_GAME && history_file)) return OPTION_BUSY;
  // The handler does not run yet: the caller aborts the search, and the main loop passes the same
  // line to Option again once the engine is idle.
  if (rule == BUSY_STOP) return OPTION_STOP_SEARCH;
  // BUSY_OWN gets no separate treatment here and runs just as BUSY_ANY does.
  return 0;
}

}  // namespace

// True when the token is a prefix of the name, case included. "an" matches "analyze"; "annotateh"
// has 9 characters against the 8 of "annotate", so it passes that entry and finds its own.
bool OptionMatch(const char* name, const char* token) {
  const std::size_t length = std::strlen(token);
  // An empty token needs the length test, since comparing zero characters would match every name.
  return length > 0 && length <= std::strlen(name) && !std::strncmp(name, token, length);
}

std::span<const Command> CommandTable() { return commands; }

// The first match wins, so the table order settles ambiguous abbreviations: "b" gives "batch", not
// "bench" or "book". Moving or inserting an entry can change what a short form means. `second`
// must be a string, never null.
const Command* OptionFind(const char* first, const char* second) {
  for (const Command& entry : commands)
    if (EntryMatches(entry, first, second)) return &entry;
  return nullptr;
}

// Works on `buffer` and overwrites args and nargs. A caller that gets OPTION_NOT_COMMAND therefore
// splits the line again with its own delimiters before trying it as a move.
int Option(SearchBlock* tree) {
  // Asked for every line, not just for '!' lines, because the answer is given once: left unasked,
  // it could be credited to a later line composed inside the program.
  const bool typed = LineFromTerminal();
  // A full FEN board has 7 slashes between its 8 ranks, which exceeds 6, with or without a command
  // word in front.
  const bool fen_line = std::strlen(buffer) >= 2 && StrCnt(buffer, '/') > FEN_LINE_SLASHES;
  nargs = ReadParse(buffer, args, fen_line ? FEN_DELIMITERS : DEFAULT_DELIMITERS);
  // nargs is tested first so that args[0] is not examined when the line held no token.
  if (nargs == 0 || args[0][0] == '#') return OPTION_DONE;
#if BRENIK_EPD
  // The toolkit's commands, once start-up is over; they need an idle engine.
  if (initialized && EGIsGlueCommand(buffer)) {
    if (thinking || pondering) return OPTION_BUSY;
    EGDispatch(buffer);
    return OPTION_DONE;
  }
#endif
  if (buffer[0] == '!') {
    ShellEscape(typed);
    return OPTION_DONE;
  }
  // A one-word line passes an empty string, so args[1] is not read without a second token.
  const Command* command = OptionFind(args[0], nargs > 1 ? args[1] : "");
  if (!command) return OPTION_NOT_COMMAND;
  if (const int busy = BusyAnswer(command->busy)) return busy;
  // The handler's own result goes back unchanged; OPTION_THINK, for one, makes the main loop stop
  // waiting for the opponent and start the engine's turn.
  return command->handler(tree);
}
