// The game file: one fixed record per half-move, the move right-aligned in nine characters and a
// newline ("%9s\n"); record 2 * move_number - wtm - 1 holds the half-move of side wtm.
#pragma once

#include <cstdio>

constexpr int HISTORY_RECORD_SIZE = 10;
constexpr int HISTORY_TEXT_SIZE = 10;  // a record's word and its terminator

extern FILE* history_file;  // game.NNN, opened "w+" at start-up

constexpr int HistoryIndex(int move_number, int wtm) { return 2 * move_number - wtm - 1; }

// Writes and flushes record `index`; 0 (with a message) when the text does not fit or the write
// fails.
int WriteHistoryRecord(int index, const char* text);
// Reads record `index` as one blank-delimited word into text[HISTORY_TEXT_SIZE]; 0 when there is
// no such record.
int ReadHistoryRecord(int index, char* text);
// ReadHistoryRecord for a record the game must have: a failure is reported ("Option() fscanf
// error: ...") and 0 returned, so that the caller stops rather than use a stale text.
int ReadGameRecord(int index, char* text);
