// The glue between the engine and the EPD toolkit: its start-up and the 26 commands whose names
// begin with "epd", recognised by the command interpreter and dispatched here.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct EPDGame;

// Lines of EPD files and of the referee are read into buffers of this size; a longer line is
// read as several.
constexpr int EG_LINE_SIZE = 4095;

// A half-move of the engine's game file: a word of up to 9 characters and its terminator.
constexpr int EG_GAME_RECORD_TEXT = 10;

// What the glue takes from the program above it; start-up hands it over.
struct EGHost {
  FILE** game_file;  // the slot of the engine's game file (none: no game file)
  // Record `index` of the game file into text[EG_GAME_RECORD_TEXT]; 0 when there is none.
  int (*read_game_record)(int index, char* text);
  // Writes record `index`; 0, with a message, when it cannot.
  int (*write_game_record)(int index, const char* text);
  void (*wait_for_line)();  // reads and drops one line through the program's line reader
};

// A command line's tokens, the command word first.
using EGTokens = std::vector<std::string>;
// A command's work, given its tokens (their count already checked): true on success.
using EGCommand = bool (*)(const EGTokens& tokens);

extern EGHost eg_host;
// The game whose tags the PGN commands write; slave mode puts its own game in the slot.
extern EPDGame* EGDefaultGame;

// Prints the toolkit's banner and builds the toolkit.
void EGStartup(const EGHost& host);
// True when the line's first token is one of the glue command names (exact, case-sensitive).
bool EGIsGlueCommand(const char* line);
// Runs the glue command of the line: 1 when it succeeded, 0 after its failure line.
int EGDispatch(const char* line);
