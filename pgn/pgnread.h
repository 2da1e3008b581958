// The PGN pull reader shared by game reading, the annotator and the book builder: one item per
// call (a tag line or a move token), with comments, variations, move numbers, NAGs and results
// skipped. It reads one file at a time and keeps its place in pgn_reader. It hands back what it
// read in pgn_reader.text; a FEN tag's position is for the caller to set up.
#pragma once

#include <cstdio>

#include "pgn/tags.h"

struct SearchBlock;

// ReadPGN's answers.
constexpr int PGN_END = -1;           // end of file (also inside a comment or variation)
constexpr int PGN_MOVE = 0;           // a move token
constexpr int PGN_TAG = 1;            // a tag line, whole
constexpr int PGN_COMMENT_MOVE = 2;   // mode 1: the first move-like word of a skipped group
constexpr int PGN_FEN = 3;            // the position of a FEN tag, for the caller to set up

// ReadPGN's modes.
constexpr int PGN_READ = 0;           // normal reading
constexpr int PGN_READ_COMMENTS = 1;  // also report moves found in comments and variations
constexpr int PGN_SKIP_LINE = -1;     // drop the rest of the line, then read as PGN_READ

constexpr int PGN_COMMENT_LINE_LIMIT = 100;  // a group open this long is ended with a message
constexpr int PGN_LINE_SIZE = 4096;          // a longer line is read as several

struct PgnReaderState {
  char input_buffer[PGN_LINE_SIZE];  // the rest of the current line
  char text[PGN_LINE_SIZE];          // the item handed back last
  int data;        // 1 while the line is cut into movetext tokens, 0 when a new line is due
  int lines_read;  // lines read from the current file, for the callers' messages
  int next;        // offset of the rest of the line in input_buffer
  int movetext;    // movetext has been read since the last tag line
  int fen_game;    // the game being read has handed back a FEN tag
};

extern PgnReaderState pgn_reader;
// The N of a comment {... play N ...} right after the move just returned; 0 otherwise.
extern int pgn_suggested_percent;

// Starts the reader on a new file: its line, its line count and the suggested percent.
void ResetPGN();

int ReadPGN(FILE* file, int mode);

// How a caller sets up the start of a game: from the position of its FEN tag, or, given null,
// forgets such a start when a game without one follows.
using PgnSetUp = void (*)(const char* fen);
// ReadPGN for the callers that replay the games: each FEN tag goes to set_up as soon as it is
// read, and null once the next game's tags begin, so that the caller meets tags and moves only.
int ReadPGNSettingUp(FILE* file, int mode, PgnSetUp set_up);
// The packed move that the text names for wtm at ply, 0 when it is no legal move, -1 for "exit".
int ReadNextMove(SearchBlock* tree, char* text, int ply, int wtm);
// Reads words from the file until a legal move for wtm at ply 0 (single: after one word, 0 for
// a word that is no move); -1 at end of file and for "exit".
int ReadChessMove(SearchBlock* tree, FILE* file, int wtm, int single);
