// Start-up: the settings from the environment, the one-time initialisation, the log and game
// file pair, and the one way the program ends.
#pragma once

#include <cstdio>

#include "engine/position.h"
#include "engine/version.h"

constexpr int PATH_SIZE = 128;
constexpr int FILENAME_SIZE = 256;

extern int hardware_processors;
extern char log_path[PATH_SIZE];
extern char tb_path[PATH_SIZE];
extern char rc_path[PATH_SIZE];
extern Position display;  // the root position as the display commands show it
extern int initialized;   // the command-line arguments of the second pass have run
extern int move_actually_played;
// "feature done=1": 0 not sent, 1 sent, XBOARD_DONE_AWAITS_PROTOVER when the GUI was told
// "feature done=0" and hears "done=1" only at the end of the feature list that protover sends.
extern int xboard_done;
constexpr int XBOARD_DONE_AWAITS_PROTOVER = -1;
extern int log_id;        // number of the next log/game pair
extern char log_filename[FILENAME_SIZE];
extern char history_filename[FILENAME_SIZE];

// Copies an environment variable into a path setting; a value that does not fit is refused.
void InitializePath(char* path, const char* variable);
// Gives the engine the shell's input polling, its handler for lines during a search, and its exit.
void InitializeEngineHost();
void Initialize();
int InitializeGetLogID();
// Opens the next free log/game pair under log_path and holds a lock on it while it is open, so
// that another running copy never takes the same numbers. Ends the program when the game file
// cannot be opened.
void InitializeLogFiles();
[[noreturn]] void BrenikExit(int status);
