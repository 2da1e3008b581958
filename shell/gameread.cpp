#include "shell/gameread.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/gamestate.h"
#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#include "pgn/pgnread.h"
#include "shell/history.h"
#include "shell/input.h"
#include "shell/option.h"
#include "shell/pgn.h"

namespace {

constexpr int MOVES_PER_LINE = 8;  // black's moves per printed line

// What a game's tags left behind: put back when the tags of a following game were read.
char* const kTagValues[] = {pgn_event, pgn_site,      pgn_round, pgn_date,  pgn_white,
                            pgn_white_elo, pgn_black, pgn_black_elo, pgn_result};
constexpr std::size_t TAG_COUNT = std::size(kTagValues);

struct GameTags {
  char values[TAG_COUNT][PGN_TAG_SIZE];
  char start[INITIAL_POSITION_SIZE];
};

void SaveTags(GameTags* saved) {
  for (std::size_t i = 0; i < TAG_COUNT; i++) std::memcpy(saved->values[i], kTagValues[i], PGN_TAG_SIZE);
  std::memcpy(saved->start, initial_position, INITIAL_POSITION_SIZE);
}

void RestoreTags(const GameTags& saved) {
  for (std::size_t i = 0; i < TAG_COUNT; i++) std::memcpy(kTagValues[i], saved.values[i], PGN_TAG_SIZE);
  std::memcpy(initial_position, saved.start, INITIAL_POSITION_SIZE);
}

// Where the moves come from: a PGN file, or the keyboard, whose lines are handed to the reader
// one at a time through a scratch file as it asks for them.
struct MoveSource {
  FILE* file;
  bool keyboard;
  long end;  // keyboard: length of the scratch file so far
};

// Asks for the next typed line with its prompt; false at the end of the input.
bool TypeLine(MoveSource* source) {
  std::printf("read.%s(%d): ", game_wtm ? "White" : "Black", move_number);
  std::fflush(stdout);
  char line[BUFFER_SIZE];
  if (Read(1, line) < 0) return false;
  std::fseek(source->file, source->end, SEEK_SET);
  std::fprintf(source->file, "%s\n", line);
  std::fflush(source->file);
  std::fseek(source->file, source->end, SEEK_SET);
  source->end += static_cast<long>(std::strlen(line) + 1);
  return true;
}

int NextItem(MoveSource* source) {
  for (;;) {
    const int item = ReadPGNSettingUp(source->file, PGN_READ, SetUpPGNGame);
    if (item != PGN_END || !source->keyboard || !TypeLine(source)) return item;
  }
}

// Records and makes one move of the game read.
void PlayReadMove(SearchBlock* tree, int move, bool echo) {
  const char* san = OutputMove(tree, 0, game_wtm, move);
  if (echo) {
    std::printf("%s ", san);
    if (!game_wtm && move_number % MOVES_PER_LINE == 0) std::printf("\n");
  }
  WriteHistoryRecord(HistoryIndex(move_number, game_wtm), san);
  MakeMoveRoot(tree, game_wtm, move);
  TimeAdjust(game_wtm, 0);
  game_wtm ^= 1;
  if (game_wtm) move_number++;
}

// Plays the moves of one game, up to the end of the text, "exit" or the next game's tags.
void ReadMoves(SearchBlock* tree, MoveSource* source) {
  int item;
  do item = NextItem(source);
  while (item == PGN_TAG);
  GameTags tags;
  SaveTags(&tags);
  for (; item != PGN_END; item = NextItem(source)) {
    if (item == PGN_TAG) {
      RestoreTags(tags);
      return;
    }
    const int move = ReadNextMove(tree, pgn_reader.text, 0, game_wtm);
    if (move < 0) return;
    if (move) PlayReadMove(tree, move, !source->keyboard);
  }
}

}  // namespace

void SetUpPGNGame(const char* fen) {
  if (!fen) {
    initial_position[0] = 0;
    return;
  }
  std::snprintf(buffer, BUFFER_SIZE, "setboard %s", fen);
  Option(block[0]);
}

int OptionRead(SearchBlock* tree) {
  nargs = ReadParse(buffer, args, PATH_DELIMITERS);  // a file name keeps its directories
  const bool append = !std::strcmp(args[0], "reada");
  ponder_move = 0;
  ForgetLastPV();
  MoveSource source = {nullptr, nargs < 2, 0};
  if (source.keyboard) {
    std::printf("type \"exit\" to terminate.\n");
    if (!(source.file = std::tmpfile())) {
      std::printf("ERROR: no scratch file for the moves typed\n");
      return OPTION_DONE;
    }
  } else if (!(source.file = std::fopen(args[1], "r"))) {
    std::printf("file %s does not exist.\n", args[1]);
    return OPTION_DONE;
  }
  if (!append) {
    // A start position set up by an earlier game's FEN tag does not carry over.
    initial_position[0] = 0;
    InitializeChessBoard(tree);
    move_number = 1;
    tc_moves_remaining[white] = tc_moves_remaining[black] = tc_moves;
    game_wtm = 1;
  }
  ResetPGN();
  ReadMoves(tree, &source);
  if (!source.keyboard) std::printf("\n");  // ends the line of moves shown
  std::fclose(source.file);
  moves_out_of_book = 0;
  Print(DISPLAY_INFO, "NOTICE: %d moves to next time control\n", tc_moves_remaining[root_wtm]);
  root_wtm = game_wtm ? 0 : 1;
  return OPTION_DONE;
}
