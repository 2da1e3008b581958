/*
 * Moves are stored and fetched by seeking to a fixed offset in one shared stream, so a half-move
 * can be overwritten or reread without disturbing its neighbours.
 */
#include "shell/history.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/print.h"

int WriteHistoryRecord(int index, const char* text) {
  if (!history_file || index < 0) return 0;
  // A longer text would run into the next record.
  if (std::strlen(text) >= HISTORY_TEXT_SIZE) {
    Print(DISPLAY_ERROR, "ERROR, move text %s does not fit a game file record\n", text);
    return 0;
  }
  // Record 3 starts at byte 30. The seek also lets the stream switch from reading to writing,
  // which C requires on an update stream.
  if (std::fseek(history_file, static_cast<long>(index) * HISTORY_RECORD_SIZE, SEEK_SET) != 0 ||
      std::fprintf(history_file, "%9s\n", text) != HISTORY_RECORD_SIZE ||
      std::fflush(history_file) != 0) {
    Print(DISPLAY_ERROR, "ERROR, unable to write record %d of the game file\n", index);
    return 0;
  }
  return 1;
}

int ReadHistoryRecord(int index, char* text) {
  text[0] = 0;
  if (!history_file || index < 0) return 0;
  char record[HISTORY_RECORD_SIZE + 1];
  if (std::fseek(history_file, static_cast<long>(index) * HISTORY_RECORD_SIZE, SEEK_SET) != 0 ||
      std::fread(record, 1, HISTORY_RECORD_SIZE, history_file) != HISTORY_RECORD_SIZE)
    return 0;
  record[HISTORY_RECORD_SIZE] = 0;
  // Skips the padding blanks; a record of blanks alone yields no word and counts as missing.
  return std::sscanf(record, "%9s", text) == 1;
}

int ReadGameRecord(int index, char* text) {
  if (ReadHistoryRecord(index, text)) return 1;
  // The error flag tells a failed read from a record past the end; it is cleared so that later
  // misses aren't reported as errors.
  if (history_file && std::ferror(history_file)) {
    std::printf("Option() fscanf error: %s\n", std::strerror(errno));
    std::clearerr(history_file);
  } else {
    std::printf("Option() fscanf error: record %d is missing from the game file\n", index);
  }
  return 0;
}
