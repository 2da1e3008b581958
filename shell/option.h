// The command interpreter: one table of commands matched by prefix.
#pragma once

struct SearchBlock;

// Result codes of Option and of every command handler.
constexpr int OPTION_NOT_COMMAND = 0;
constexpr int OPTION_DONE = 1;
constexpr int OPTION_BUSY = 2;
constexpr int OPTION_STOP_SEARCH = 3;
constexpr int OPTION_THINK = -1;

// A handler reads its tokens from args/nargs (shell/input.h).
using CommandHandler = int (*)(SearchBlock* tree);

int Option(SearchBlock* tree);
bool OptionMatch(const char* name, const char* token);
