/*
 * Runs commands and moves on the root block through the globals that the interpreter works with.
 * RunCommand puts its line into the shared input buffer and captures what Option prints. NewGame
 * resets board and game state, and PlayMoves then advances the side to move and move number that
 * later commands see.
 */
#include "tests/command_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/gamestate.h"
#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/position.h"
#include "engine/print.h"
#include "shell/history.h"
#include "shell/input.h"
#include "shell/option.h"
#include "tests/support.h"

CommandOutput RunCommand(const std::string& line) {
  std::snprintf(buffer, BUFFER_SIZE, "%s", line.c_str());
  testing::internal::CaptureStdout();
  const int result = Option(RootBlock());
  std::fflush(stdout);
  return {result, testing::internal::GetCapturedStdout()};
}

void NewGame() {
  SearchBlock* tree = RootBlock();
  InitializeInput();
  if (!history_file) history_file = std::tmpfile();
  ASSERT_NE(history_file, nullptr);
  // The same file serves game after game, so it is emptied and its position set back to the start.
  ASSERT_EQ(ftruncate(fileno(history_file), 0), 0);
  std::rewind(history_file);
  initial_position[0] = 0;
  InitializeChessBoard(tree);
  game_wtm = 1;
  move_number = 1;
  force = 0;
  over = 0;
  xboard = 0;
  display_options = 2107;
}

void PlayMoves(std::initializer_list<const char*> moves) {
  SearchBlock* tree = RootBlock();
  for (const char* text : moves) {
    char copy[64];
    std::snprintf(copy, sizeof copy, "%s", text);
    const int move = InputMove(tree, 0, game_wtm, 0, 0, copy);
    ASSERT_NE(move, 0) << text;
    // The text must be made before MakeMoveRoot, while the board still shows the position the move
    // is played from.
    WriteHistoryRecord(HistoryIndex(move_number, game_wtm), OutputMove(tree, 0, game_wtm, move));
    MakeMoveRoot(tree, game_wtm, move);
    game_wtm ^= 1;
    if (game_wtm) move_number++;
  }
}

std::string GameRecord(int index) {
  char text[HISTORY_TEXT_SIZE];
  return ReadHistoryRecord(index, text) ? text : "";
}
