/*
 * Turns a command line into a call of one glue command and reports how it went. EGDispatch copies
 * the line's tokens, looks the first one up in the command table and hands the row to Run, which
 * checks the token count before calling the row's function. Commands with a fixed count can
 * therefore index their tokens without a test of their own. EGStartup has to come first, since it
 * stores the host's callbacks and creates the default game that the tag and PGN commands work on.
 */
#include "epd/glue.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "epd/game.h"
#include "epd/tokens.h"
#include "epd/gluehelp.h"
#include "epd/gluepgn.h"
#include "epd/glueprocess.h"
#include "epd/gluereferee.h"
#include "epd/gluetransfer.h"

EGHost eg_host;
EPDGame* EGDefaultGame = nullptr;

namespace {

constexpr int ANY_COUNT = -1;  // the command takes any number of parameters
constexpr int HELP_PAGE_LINES = 10;
constexpr int HELP_RULE_LENGTH = 31;

struct GlueCommand {
  const char* name;
  int tokens;  // the command word included
  const char* description;
  EGCommand run;
};

bool NoOperation(const EGTokens&) { return true; }

bool NotImplemented(const EGTokens&) {
  std::printf("This command is not yet implemented.\n");
  return false;
}

// Declared ahead because the table names both functions while their bodies read the table.
bool Help(const EGTokens&);
bool More(const EGTokens&);

// The order of the rows matters: More passes a row's index to EGHelpFor, so a row that is moved or
// inserted here needs the same change among the help paragraphs. The assertion below notices a
// wrong number of rows, but not a wrong order.
constexpr GlueCommand commands[] = {
    {"epdapgn", 2, "Append PGN game to <file>", EGAppendPGN},
    {"epdbfix", 3, "Fix <file1> data for Bookup input <file2>", EGStripToCePv},
    {"epdcert", ANY_COUNT, "Display certain score for the current position", NoOperation},
    {"epdcics", 3, "Slave to ICS at <hostname> and <portnumber>", NotImplemented},
    {"epdcomm", 2, "Slave to Duplex using <pipefile-basename>", EGSlaveToDuplex},
    {"epddpgn", 1, "Display game using PGN", EGDisplayPGN},
    {"epddsml", 1, "Display SAN move list", EGDisplayMoveList},
    {"epddstr", 1, "Display PGN Seven Tag Roster", EGDisplayRoster},
    {"epddtpv", 2, "Display PGN tag pair <tag-name> value", EGDisplayTag},
    {"epdenum", 4, "Enumerate to <depth> from <file1> to <file2>", EGEnumerateFile},
    {"epdhelp", 1, "Display EPD glue command descriptions", Help},
    {"epdlink", 3, "Slave to Argus at <hostname> and <portnumber>", NotImplemented},
    {"epdlpgn", 2, "Load PGN game from <file>", NotImplemented},
    {"epdlrec", 3, "Load EPD record from <file> <line-number>", EGLoadNthRecord},
    {"epdmore", 2, "Display more help for <command>", More},
    {"epdnoop", ANY_COUNT, "No operation", NoOperation},
    {"epdpfdn", 3, "Normalize EPD data from <file1> to <file2>", EGNormalizeFile},
    {"epdpfdr", 3, "Repair EPD data from <file1> to <file2>", EGRepairFile},
    {"epdpfga", 3, "Analyze EPD data from <file1> to <file2>", EGAnalyzeFile},
    {"epdpflc", 2, "Locate mating cooks in result <file>", EGLocateCooks},
    {"epdpfop", 4, "Purge EPD <opcode> from <file1> to <file2>", EGPurgeFile},
    {"epdscor", 2, "Score benchmark EPD results from <file>", EGScoreFile},
    {"epdshow", 1, "Show EPD four fields for the current position", EGShowFourFields},
    {"epdspgn", 2, "Save PGN game to <file>", EGSavePGN},
    {"epdstpv", 3, "Set PGN tag pair <tag-name> to <value>", EGSetTag},
    {"epdtest", 1, "EPD glue developer testing", NotImplemented},
};
static_assert(std::size(commands) == EG_COMMAND_COUNT);

// A copy of the line's tokens, so that the command's work may use the toolkit's token list.
EGTokens Split(const char* line) {
  EPDSplitTokens(line);
  EGTokens tokens;
  for (int i = 0; i < EPDTokenTotal(); i++) tokens.emplace_back(EPDTokenAt(i));
  return tokens;
}

// The table index of a command name, or -1.
int Find(const std::string& name) {
  for (int i = 0; i < EG_COMMAND_COUNT; i++)
    if (name == commands[i].name) return i;
  return -1;
}

// Takes the count from the table, command word included, so it must lie from 1 to 4. For epdstpv
// it is 3, which selects messages[2], the text for two parameters.
void PrintCountMessage(int tokens) {
  static constexpr const char* messages[] = {
      "This command takes no parameters.", "This command takes one parameter.",
      "This command takes two parameters", "This command takes three parameters"};
  std::printf("%s\n", messages[tokens - 1]);
}

void PrintHelpHeader() {
  std::printf("Available EPD glue command list\n%s\n", std::string(HELP_RULE_LENGTH, '-').c_str());
}

bool Help(const EGTokens&) {
  eg_host.wait_for_line();
  PrintHelpHeader();
  for (int i = 0; i < EG_COMMAND_COUNT; i++) {
    std::printf("%s: %s\n", commands[i].name, commands[i].description);
    // With 26 commands the pauses fall after the 10th and the 20th. The second test prevents a
    // pause with nothing to follow when the last command also fills a page.
    if ((i + 1) % HELP_PAGE_LINES == 0 && i + 1 < EG_COMMAND_COUNT) {
      std::printf("\nPress <return> for more command help\n");
      std::fflush(stdout);
      eg_host.wait_for_line();
      std::printf("\n");
      PrintHelpHeader();
    }
  }
  return true;
}

// Run has already matched the line against this row's count of 2, so tokens[1] exists.
bool More(const EGTokens& tokens) {
  const int index = Find(tokens[1]);
  if (index < 0) {
    std::printf("Unknown command: %s\n", tokens[1].c_str());
    return false;
  }
  const EGHelpParagraph& paragraph = EGHelpFor(index);
  std::printf("%s\n\n%s", paragraph.title, paragraph.body);
  return true;
}

bool Run(const GlueCommand& command, const EGTokens& tokens) {
  const int count = static_cast<int>(tokens.size());
  if (command.tokens != ANY_COUNT && count != command.tokens) {
    PrintCountMessage(command.tokens);
    return false;
  }
  return command.run(tokens);
}

}  // namespace

// The toolkit is built before EPDGameCreate, which takes its memory and strings from it.
void EGStartup(const EGHost& host) {
  eg_host = host;
  std::printf("EPD Kit revision date: 1996.04.21\n");
  EPDKitStartup();
  EGDefaultGame = EPDGameCreate();
}

// The test goes through Split as well, so it replaces the toolkit's current token list even when
// the answer is false.
bool EGIsGlueCommand(const char* line) {
  const EGTokens tokens = Split(line);
  return !tokens.empty() && Find(tokens[0]) >= 0;
}

// For example, "epdstpv White" has two tokens where the table wants three: Run prints the count
// message without calling EGSetTag, the fault line follows and the result is 0.
int EGDispatch(const char* line) {
  const EGTokens tokens = Split(line);
  const int index = tokens.empty() ? -1 : Find(tokens[0]);
  if (index < 0) {
    std::printf("EG fault: can't locate valid EG command\n");
    return 0;
  }
  const bool done = Run(commands[index], tokens);
  if (!done) std::printf("EG fault: a problem occurred during %s processing\n", tokens[0].c_str());
  std::fflush(stdout);
  return done ? 1 : 0;
}
