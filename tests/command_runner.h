// Command lines run through the interpreter on the root block, the way the main loop runs them,
// and a small game driver for the commands that work on the game record.
#pragma once

#include <initializer_list>
#include <string>

struct CommandOutput {
  int result;        // the interpreter's OptionResult
  std::string text;  // what the command printed on standard output
};

CommandOutput RunCommand(const std::string& line);

// A fresh game at the console: start position, white to move at move 1, an empty game file,
// no force mode and the default display.
void NewGame();

// Plays the moves (SAN or coordinates) for the side to move in turn, recording each in the game
// file as the main loop does.
void PlayMoves(std::initializer_list<const char*> moves);

// The word in record `index` of the game file, or "" when there is none.
std::string GameRecord(int index);
