/*
 * Finds the tag named by the first argument, in exact case, and stores one word or the joined rest
 * of the line through SetTagValue; an unknown tag changes nothing.
 */
#include "shell/pgn.h"

#include <cstdio>
#include <cstring>

#include "shell/input.h"
#include "shell/option.h"

namespace {

struct PgnTag {
  const char* name;
  char* value;
  bool whole;  // takes every remaining word, each followed by a blank; else the first only
};

const PgnTag kPgnTags[] = {
    {"Event", pgn_event, true},        {"Site", pgn_site, true},
    {"Round", pgn_round, false},       {"White", pgn_white, true},
    {"WhiteElo", pgn_white_elo, false}, {"Black", pgn_black, true},
    {"BlackElo", pgn_black_elo, false},
};

}  // namespace

int OptionPgn(SearchBlock*) {
  nargs = ReadParse(buffer, args, PATH_DELIMITERS);  // a value keeps its slashes
  if (nargs < 3) {
    std::printf("usage:  pgn <tag> <value>\n");
    return OPTION_DONE;
  }
  for (const PgnTag& tag : kPgnTags) {
    if (std::strcmp(args[1], tag.name)) continue;
    if (!tag.whole) {
      SetTagValue(tag.value, args[2]);
      return OPTION_DONE;
    }
    char value[BUFFER_SIZE];
    std::size_t length = 0;
    // snprintf returns the length it wanted, not what fitted, so length can pass the buffer's
    // size; the test then ends the loop before the subtraction could wrap around. "pgn Event Club
    // Open" builds "Club Open " with its last blank.
    for (int i = 2; i < nargs && length < sizeof value; i++)
      length += std::snprintf(value + length, sizeof value - length, "%s ", args[i]);
    SetTagValue(tag.value, value);
    return OPTION_DONE;
  }
  return OPTION_DONE;
}
