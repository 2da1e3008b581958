/*
 * Handles the console commands that build and query the opening book, weigh its move choice and
 * switch learning. Each handler reads the words already split into nargs and args and changes the
 * engine's globals directly; OptionBook alone splits the line again and hands it on to Bookup.
 */
#include "shell/bookcommands.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/bookup.h"
#include "book/learn.h"
#include "book/probe.h"
#include "engine/gamestate.h"
#include "engine/print.h"
#include "shell/gameread.h"
#include "shell/input.h"
#include "shell/option.h"
#include "shell/protocol.h"

namespace {

// A book line keeps its '/', '=' and marks: only blanks, tabs and ';' separate its words.
constexpr const char* BOOK_DELIMITERS = " \t;";

// A whole number that fits an int.
bool IsNumber(const char* text) {
  // strtol stops at the first character it cannot use, so "12x" fails on *end, while an empty text
  // fails on *text. errno is cleared first because a successful call leaves an old ERANGE in
  // place.
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  return *text && !*end && errno != ERANGE && value >= INT_MIN && value <= INT_MAX;
}

}  // namespace

int OptionBook(SearchBlock* tree) {
  // Needs buffer to still hold the whole command line. With these delimiters e8=Q remains one
  // word.
  nargs = ReadParse(buffer, args, BOOK_DELIMITERS);
  // A build replays games on the root position, which a running search owns.
  if ((pondering || thinking) && nargs > 1 && !std::strcmp(args[1], "create")) return OPTION_BUSY;
  Bookup(tree, nargs, args, SetUpPGNGame);
  return OPTION_DONE;
}

// A word that matches none of the three names changes nothing.
int OptionBookw(SearchBlock*) {
  if (nargs < 2) {
    Print(DISPLAY_INFO, "frequency (freq)..............%4.2f\n", book_weight_freq);
    Print(DISPLAY_INFO, "static evaluation (eval)......%4.2f\n", book_weight_eval);
    Print(DISPLAY_INFO, "learning (learn)..............%4.2f\n", book_weight_learn);
    return OPTION_DONE;
  }
  if (OptionMatch("frequency", args[1]))
    book_weight_freq = std::atof(args[2]);
  else if (OptionMatch("evaluation", args[1]))
    book_weight_eval = std::atof(args[2]);
  else if (OptionMatch("learning", args[1]))
    book_weight_learn = std::atof(args[2]);
  return OPTION_DONE;
}

int OptionLearn(SearchBlock*) {
  if (nargs == 2 && OptionMatch("clear", args[1])) {
    LearnClear();
    return OPTION_DONE;
  }
  if (nargs != 2 || !IsNumber(args[1])) {
    std::printf("usage:  learn <n>|clear\n");
    return OPTION_DONE;
  }
  learning = std::atoi(args[1]);
  learn = learning > 0;
  if (learning)
    Print(DISPLAY_INFO, "book learning enabled {-%d,+%d}\n", learning, learning);
  else
    Print(DISPLAY_INFO, "book learning disabled\n");
  return OPTION_DONE;
}

int OptionShow(SearchBlock*) {
  if (nargs < 2) {
    std::printf("usage:  show book\n");
    return OPTION_DONE;
  }
  if (!OptionMatch("book", args[1])) return OPTION_DONE;
  // A toggle: giving the command twice restores the former setting.
  show_book = !show_book;
  Print(DISPLAY_INFO, show_book ? "show book statistics\n" : "don't show book statistics\n");
  return OPTION_DONE;
}
