// The command interpreter: one table of commands matched by prefix.
#pragma once

#include <span>

struct SearchBlock;

// Result codes of Option and of every command handler.
constexpr int OPTION_NOT_COMMAND = 0;
constexpr int OPTION_DONE = 1;
constexpr int OPTION_BUSY = 2;
constexpr int OPTION_STOP_SEARCH = 3;
constexpr int OPTION_THINK = -1;

// A handler reads its tokens from args/nargs (shell/input.h).
using CommandHandler = int (*)(SearchBlock* tree);

// What a command does while the engine thinks or ponders.
enum BusyRule : int {
  BUSY_ANY,        // runs at any time, also in the middle of a search
  BUSY_IDLE,       // answers OPTION_BUSY and does nothing
  BUSY_IDLE_GAME,  // answers OPTION_BUSY while a game file is open
  BUSY_STOP,       // answers OPTION_STOP_SEARCH and does nothing
  BUSY_OWN,        // the handler applies a rule of its own
};

struct Command {
  const char* name;  // null for the FEN shortcut, which matches a first token holding slashes
  BusyRule busy;
  CommandHandler handler;
};

// Token delimiters for lines that keep a FEN's or a path's slashes.
constexpr const char* FEN_DELIMITERS = " \t;=";
constexpr const char* PATH_DELIMITERS = " \t=";

int Option(SearchBlock* tree);
bool OptionMatch(const char* name, const char* token);
// The whole table in test order.
std::span<const Command> CommandTable();
// The table entry that a line with these first two tokens reaches, or null.
const Command* OptionFind(const char* first, const char* second);
