#include "shell/files.h"

#include <cstdio>
#include <cstring>

#include "book/books.h"
#include "engine/gamestate.h"
#include "engine/print.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/option.h"
#include "shell/personality.h"

namespace {

static_assert(BOOK_PATH_SIZE == PATH_SIZE, "every path setting holds the same length");

// The directory that a path command's word names in full; null for an abbreviation.
char* PathTarget(const char* word) {
  if (!std::strcmp(word, "bookpath")) return book_path;
  if (!std::strcmp(word, "logpath")) return log_path;
  if (!std::strcmp(word, "tbpath")) return tb_path;
  return nullptr;
}

}  // namespace

int OptionExit(SearchBlock*) {
  if (analyze_mode) return OPTION_NOT_COMMAND;
  // A personality file's closing exit ends that file only.
  if (PersonalityExit()) return OPTION_DONE;
  InputExit();
  Print(DISPLAY_INFO, "\n");
  return OPTION_DONE;
}

int OptionPath(SearchBlock*) {
  // The log and the books are open already under the old directories: the new one counts only
  // for files opened from now on.
  if (log_file && (OptionMatch("logpath", args[0]) || OptionMatch("bookpath", args[0])))
    Print(DISPLAY_ALWAYS, "ERROR -- this must be used on command line only\n");
  nargs = ReadParse(buffer, args, PATH_DELIMITERS);
  if (nargs < 2) {
    std::printf("usage:  bookpath|perspath|logpath|tbpath <path>\n");
    return OPTION_DONE;
  }
  const char* value = args[1];
  std::size_t length = std::strlen(value);
  if (const char* open = std::strchr(value, '(')) {
    const char* close = std::strchr(open, ')');
    if (!close) {
      Print(DISPLAY_ALWAYS, "ERROR multiple paths must be enclosed in ( and )\n");
      return OPTION_DONE;
    }
    value = open + 1;
    length = static_cast<std::size_t>(close - value);
  }
  if (length >= static_cast<std::size_t>(PATH_SIZE)) {
    Print(DISPLAY_ALWAYS, "ERROR, a path holds at most %d characters\n", PATH_SIZE - 1);
    return OPTION_DONE;
  }
  if (char* target = PathTarget(args[0])) {
    std::memcpy(target, value, length);
    target[length] = 0;
  }
  return OPTION_DONE;
}
