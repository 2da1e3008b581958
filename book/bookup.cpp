/*
 * Carries out the book commands: building a book from a PGN file, closing and reopening the books,
 * and setting the probe's options. Bookup picks the handler from the second word. For a build,
 * Create checks its arguments, ParseGames replays the games on the root block's board, RecordMove
 * passes each move to BookBuildAdd, and BookBuildFinish writes the file. The handles from books.h
 * are shared with the build, so a finished main book is reopened through AdoptBook. A build leaves
 * the board set up afresh, as the replay overwrites it.
 */
#include "book/bookup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "book/bookbuild.h"
#include "book/bookfile.h"
#include "book/books.h"
#include "book/probe.h"
#include "engine/boarddisplay.h"
#include "engine/format.h"
#include "engine/makemove.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#include "engine/version.h"
#include "pgn/pgnread.h"
#include "platform/wholefile.h"

namespace {

constexpr int PARSE_PLY = 2;            // the games are replayed at ply 2 of the root block
constexpr int PARSE_DOT = 100000;       // moves per progress mark
constexpr int PARSE_LINE = 6000000;     // moves per progress line
constexpr int MAX_SUGGESTED_PERCENT = 100;
constexpr int SEARCH_ALL_WIDTH = 99;
// Room for the longest name, an added ".bin" and the terminating null.
constexpr int NAME_SIZE = BOOK_NAME_LIMIT + 8;

// The games being read, and how their FEN tags set up the position.
struct GameSource {
  FILE* file;
  PgnSetUp set_up;
};

int NextItem(const GameSource& pgn, int mode) { return ReadPGNSettingUp(pgn.file, mode, pgn.set_up); }

struct GameCounters {
  int games;
  int errors;
  int ignored_maxply;
  int deepest;
  int percents_capped;
};

// The result bits a game's tags give its moves.
int TagResult(const char* line, int result) {
  // The Site tag starts a game here, so the result goes back to unknown and a game without a
  // Result tag does not inherit the previous one.
  if (std::strstr(line, "Site")) return BOOK_UNKNOWN_RESULT;
  // Matches "Result" and "result" alike; other tags leave the result as it was.
  if (!std::strstr(line, "esult")) return result;
  if (std::strstr(line, "1-0")) return BOOK_WHITE_WON;
  if (std::strstr(line, "0-1")) return BOOK_BLACK_WON;
  if (std::strstr(line, "1/2-1/2")) return BOOK_DRAWN;
  if (std::strchr(line, '*')) return BOOK_UNKNOWN_RESULT;
  return result;
}

bool OnlyResultCharacters(const char* token) {
  // Accepts move numbers such as "12." and results such as "1-0". An empty token passes too, as is
  // left when a token held nothing but marks.
  return std::strspn(token, "0123456789/-.*") == std::strlen(token);
}

// Skips the rest of a game after an illegal move; the item that ends it.
int SkipGame(const GameSource& pgn) {
  // The item returned is the first that is not a move, so ParseGames can go on from it without
  // reading again.
  int item = NextItem(pgn, PGN_SKIP_LINE);
  DisplayChessBoard(stdout, block[0]->position);
  while (item == PGN_MOVE) item = NextItem(pgn, PGN_READ);
  return item;
}

void Progress(BookBuild* build, char* mark) {
  // Called once after each recorded move, so no multiple of PARSE_DOT is passed over or printed
  // twice. PARSE_LINE is itself a multiple, 60 marks to a line.
  if (build->moves_parsed % PARSE_DOT == 0) {
    std::printf("%c", *mark);
    *mark = '.';
    if (build->moves_parsed % PARSE_LINE == 0) std::printf(" (%dk)\n", build->moves_parsed / 1000);
    std::fflush(stdout);
  }
}

// Makes the move at the parse ply and hands its record to the build.
void RecordMove(SearchBlock* tree, BookBuild* build, GameCounters* counters, int wtm, int move,
                int status, char* mark) {
  int percent = pgn_suggested_percent;
  // The percentage shares a byte with BOOK_WHITE_MOVED. Uncapped, 130 (0x82) would set that bit
  // and turn a black move into a white one; 100 for white gives 0xE4.
  if (percent > MAX_SUGGESTED_PERCENT) {
    percent = MAX_SUGGESTED_PERCENT;
    counters->percents_capped++;
  }
  // BookKey needs the hash from both sides of the move, and MakeMove changes it in place.
  const uint64 before = tree->position.hash_key;
  MakeMove(tree, PARSE_PLY, wtm, move);
  // MakeMove leaves the new status one ply deeper. Copying it back lets the next move be made at
  // the same ply, so a game of any length stays within the block.
  tree->ply_status[PARSE_PLY] = tree->ply_status[PARSE_PLY + 1];
  const int runs = build->runs;
  BookBuildAdd(build, BookKey(before, tree->position.hash_key, wtm), status,
               (wtm ? BOOK_WHITE_MOVED : 0) | percent);
  // A changed run count means that a run was just written; the next progress mark shows it as S.
  if (build->runs != runs) *mark = 'S';
  Progress(build, mark);
}

// One game's movetext, from its first token; the item that follows the game.
int ParseGame(SearchBlock* tree, const GameSource& pgn, BookBuild* build, GameCounters* counters, int maxply,
              int result, char* mark) {
  InitializeChessBoard(tree);
  tree->ply_status[1] = tree->ply_status[2] = tree->ply_status[0];
  int wtm = game_wtm, ply = 0, number = 1;
  // The caller has already read the first token, so the loop starts on it before asking for
  // another.
  int item = PGN_MOVE;
  for (; item == PGN_MOVE && !build->failed; item = NextItem(pgn, PGN_READ)) {
    char* token = pgn_reader.text;
    int marks = 0;
    // The marks are read before the text is cut at the first of them: "Nf3!?" becomes "Nf3" with
    // BOOK_MARK_GOOD | BOOK_MARK_MISTAKE.
    if (char* mark_text = std::strpbrk(token, "?!")) {
      marks = BookMask(mark_text);
      *mark_text = 0;
    }
    // Numeric annotations such as "$1" and the "*" result are not moves.
    if (std::strpbrk(token, "$*")) continue;
    // From maxply on, tokens are not parsed as moves, so an illegal one there is not reported as
    // an error.
    const int move = ply < maxply ? ReadNextMove(tree, token, PARSE_PLY, wtm) : 0;
    if (move > 0) {
      RecordMove(tree, build, counters, wtm, move, marks | result, mark);
      counters->deepest = std::max(counters->deepest, ++ply);
      wtm ^= 1;
      // White to move again means that both sides have moved. The number serves the error message.
      if (wtm) number++;
      continue;
    }
    if (ply >= maxply) {
      counters->ignored_maxply++;
      continue;
    }
    // This has to come before the error count, as move numbers and results also fail to parse as
    // moves.
    if (OnlyResultCharacters(token)) continue;
    counters->errors++;
    pgn_suggested_percent = 0;
    Print(DISPLAY_ALWAYS, "ERROR!  move %d: %s is illegal (line %d)\n", number, token,
          pgn_reader.lines_read);
    // Moves recorded before the illegal one stay in the build; only the rest of the game is
    // dropped.
    return SkipGame(pgn);
  }
  return item;
}

// Reads every game of the file into the build.
void ParseGames(SearchBlock* tree, const GameSource& pgn, BookBuild* build, GameCounters* counters,
                int maxply) {
  // Kept outside the games so that an S still waiting to be printed survives from one game to the
  // next.
  char mark = '.';
  int result = BOOK_UNKNOWN_RESULT;
  // Movetext ahead of the first tag is passed over.
  int item = NextItem(pgn, PGN_READ);
  while (item == PGN_MOVE) item = NextItem(pgn, PGN_READ);
  // A failed build stops the reading at once, since BookBuildAdd would ignore the remaining moves.
  while (item != PGN_END && !build->failed) {
    if (item == PGN_TAG) {
      if (std::strstr(pgn_reader.text, "Site")) counters->games++;
      result = TagResult(pgn_reader.text, result);
      item = NextItem(pgn, PGN_READ);
    } else {
      item = ParseGame(tree, pgn, build, counters, maxply, result, &mark);
    }
  }
  if (item == PGN_END) Print(DISPLAY_ALWAYS, "end-of-file reached\n");
}

// The output file's name from the command word; false (with a message) when it cannot be one.
bool OutputName(const char* word, char* name) {
  if (std::strpbrk(word, "/\\:")) {
    Print(DISPLAY_ALWAYS, "ERROR!  %s: a book is written in the current directory, give a name without a directory\n",
          word);
    return false;
  }
  if (std::strlen(word) > BOOK_NAME_LIMIT) {
    Print(DISPLAY_ALWAYS, "ERROR!  book file name longer than %d characters\n", BOOK_NAME_LIMIT);
    return false;
  }
  // "small" becomes "small.bin", while a name that already contains ".bin" is kept as it is.
  std::snprintf(name, NAME_SIZE, "%s%s", word, std::strstr(word, ".bin") ? "" : ".bin");
  return true;
}

void ShowStatistics(const BookBuild& build, const GameCounters& counters, int maxply, uint32 start) {
  Print(DISPLAY_ALWAYS, "\n\nparsed %d moves (%d games).\n", build.moves_parsed, counters.games);
  Print(DISPLAY_ALWAYS, "found %d errors during parsing.\n", counters.errors);
  Print(DISPLAY_ALWAYS, "ignored %d moves (maxply=%d).\n", counters.ignored_maxply, maxply);
  Print(DISPLAY_ALWAYS, "ignored %d moves (minplayed=%d).\n", build.ignored_minplay, build.minplay);
  Print(DISPLAY_ALWAYS, "ignored %d moves (win/lose=%.1f%%).\n", build.ignored_win_lose,
        build.win_lose_ratio * 100);
  Print(DISPLAY_ALWAYS, "book contains %d unique positions.\n", build.unique_positions);
  Print(DISPLAY_ALWAYS, "deepest book line was %d plies.\n", counters.deepest);
  Print(DISPLAY_ALWAYS, "longest cluster of moves was %d.\n", build.longest_cluster);
  Print(DISPLAY_ALWAYS, "time used:  %s elapsed.\n", DisplayTime(ReadClock() - start));
}

// A new main book replaces the open one; a selection book is not read as the main book. A
// book that had to be closed for a failed build is the unchanged output again.
void AdoptBook(const BookBuild& build, bool built) {
  // A failed build gets past this line only when Install had closed the old book, or none was
  // open.
  if (!build.main_book || (!built && book_file)) return;
  if (book_file) std::fclose(book_file);
  book_file = std::fopen(build.output, "rb+");
  // After a failed build there may be no earlier book to reopen, so that case stays silent.
  if (!book_file && built) Print(DISPLAY_ALWAYS, "ERROR!  unable to open the new book %s\n", build.output);
}

void Create(SearchBlock* tree, int nwords, char* words[], PgnSetUp set_up) {
  char output[NAME_SIZE];
  if (!OutputName(words[0], output)) return;
  // No ply below 1 takes a move: the book would be empty.
  const long long plies = std::strtoll(words[3], nullptr, 10);
  // Tested as a long long, so that 3000000000 is refused and not wrapped into an int.
  if (plies < 1 || plies > INT_MAX) {
    Print(DISPLAY_ALWAYS, "ERROR.  maxply must be from 1 to %d\n", INT_MAX);
    return;
  }
  // The finished book takes the place of the output file, which would destroy the games if they
  // were the same file.
  if (SameFile(words[2], output)) {
    std::printf("%s is both the input and the output file\n", words[2]);
    return;
  }
  FILE* pgn = std::fopen(words[2], "r");
  if (!pgn) {
    std::printf("file %s does not exist.\n", words[2]);
    return;
  }
  ResetPGN();
  const int maxply = static_cast<int>(plies);
  BookBuild build;
  // Below 0 a minimum admits every move, as 0 does.
  const long long minplay = nwords >= 5 ? std::strtoll(words[4], nullptr, 10) : 0;
  // The last argument is a percentage: 50 becomes the ratio 0.5.
  BookBuildStart(&build, output, static_cast<int>(std::clamp<long long>(minplay, 0, INT_MAX)),
                 nwords >= 6 ? std::atof(words[5]) / 100 : 0.0);
  // Set after BookBuildStart, which clears the field. Install closes the book through this pointer
  // and nulls book_file, which AdoptBook then relies on.
  if (build.main_book) build.open_output = &book_file;
  GameCounters counters = {};
  std::printf("parsing pgn move file (100k moves/dot)\n");
  const uint32 start = ReadClock();
  ParseGames(tree, {pgn, set_up}, &build, &counters, maxply);
  std::fclose(pgn);
  std::printf("S  <done>\n");
  if (counters.percents_capped)
    Print(DISPLAY_ALWAYS, "WARNING: %d suggested percentages above %d were taken as %d\n",
          counters.percents_capped, MAX_SUGGESTED_PERCENT, MAX_SUGGESTED_PERCENT);
  if (build.moves_parsed == 0) {
    Print(DISPLAY_ALWAYS, "ERROR - empty input PGN file\n");
    BookBuildAbandon(&build);
  } else if (BookBuildFinish(&build, BookVersionWord(version))) {
    AdoptBook(build, true);
    ShowStatistics(build, counters, maxply, start);
  } else {
    AdoptBook(build, false);
    Print(DISPLAY_ALWAYS, "ERROR!  %s was not built; any earlier file of that name is unchanged\n", output);
  }
  initial_position[0] = 0;
  InitializeChessBoard(tree);
}

// Closes every book file that is open, each handle once.
void CloseBookHandles() {
  FILE* files[] = {book_file, books_file, normal_bs_file, computer_bs_file};
  for (int i = 0; i < 4; i++) {
    if (!files[i]) continue;
    bool closed_before = false;
    // books_file normally equals normal_bs_file, and closing one stream twice is undefined. The
    // second of an equal pair is skipped here.
    for (int j = 0; j < i; j++) closed_before |= files[j] == files[i];
    if (!closed_before) std::fclose(files[i]);
  }
  book_file = books_file = normal_bs_file = computer_bs_file = nullptr;
}

void CloseBooks() {
  CloseBookHandles();
  Print(DISPLAY_ALWAYS, "book file disabled.\n");
}

void OpenBooks() {
  if (book_file) return;
  CloseBookHandles();  // selection books still open are opened afresh with book.bin
  OpenBookFiles();
  if (book_file) Print(DISPLAY_ALWAYS, "book file enabled.\n");
}

void Mask(int nwords, char* words[]) {
  const bool accept = nwords >= 4 && !std::strcmp(words[2], "accept");
  const bool reject = nwords >= 4 && !std::strcmp(words[2], "reject");
  if (!accept && !reject) {
    std::printf("usage:  book mask accept|reject value\n");
    return;
  }
  const int mask = BookMask(words[3]);
  if (accept) {
    // The same marks leave the other mask, so no mark is both accepted and rejected after this
    // command. The value "!=" gives 0x08 | 0x04 = 0x0C.
    book_accept_mask = mask;
    book_reject_mask &= ~mask;
  } else {
    book_reject_mask = mask;
    book_accept_mask &= ~mask;
  }
}

void Random(int nwords, char* words[]) {
  if (nwords < 3) {
    std::printf("usage:  book random <n>\n");
    return;
  }
  // atoi gives 0 for a word that is not a number, which selects the search.
  book_random = std::atoi(words[2]);
  if (book_random == 0) {
    book_selection_width = SEARCH_ALL_WIDTH;
    Print(DISPLAY_ALWAYS, "play best book line after search.\n");
    Print(DISPLAY_ALWAYS, "  ..book selection width set to 99.\n");
  } else if (book_random == 1) {
    Print(DISPLAY_ALWAYS, "choose from book moves randomly (using weights.)\n");
  } else {
    Print(DISPLAY_ALWAYS, "valid options are 0-1.\n");
  }
}

void Trigger(int nwords, char* words[]) {
  if (nwords < 3) {
    std::printf("usage:  book trigger <n>\n");
    return;
  }
  book_search_trigger = std::atoi(words[2]);
  Print(DISPLAY_ALWAYS, "search book moves if the most popular was not played\n");
  Print(DISPLAY_ALWAYS, "at least %d times.\n", book_search_trigger);
}

void Width(int nwords, char* words[]) {
  if (nwords < 3) {
    std::printf("usage:  book width <n>\n");
    return;
  }
  book_selection_width = std::atoi(words[2]);
  // Goes with the width, as random 0 comes with a width of its own.
  book_random = 1;
  Print(DISPLAY_ALWAYS, "choose from %d best moves.\n", book_selection_width);
  Print(DISPLAY_ALWAYS, "  ..book random set to 1.\n");
}

}  // namespace

// Reads left to right and takes a doubled mark as one. "!!" gives 0x10, "!?" gives 0x08 | 0x02,
// and "!!!" gives 0x10 | 0x08. Other characters are ignored.
int BookMask(const char* text) {
  int mask = 0;
  for (const char* c = text; *c; c++) {
    if (*c == '!' || *c == '?') {
      // On the last character this reads the terminating null, which never equals a mark.
      const bool doubled = c[1] == *c;
      if (*c == '!') mask |= doubled ? BOOK_MARK_BRILLIANT : BOOK_MARK_GOOD;
      else mask |= doubled ? BOOK_MARK_BLUNDER : BOOK_MARK_MISTAKE;
      // Steps over the second half of the pair, which would otherwise count again as a single
      // mark.
      if (doubled) c++;
    } else if (*c == '=') {
      mask |= BOOK_MARK_EVEN;
    }
  }
  return mask;
}

void Bookup(SearchBlock* tree, int nwords, char* words[], PgnSetUp set_up) {
  // With a single word, sub matches no command and the general usage line is printed.
  const char* sub = nwords > 1 ? words[1] : "";
  if (!std::strcmp(sub, "create")) {
    // Create reads words[2] and words[3] without a check of its own; the two after them are
    // optional.
    if (nwords < 4) {
      std::printf("usage:  <binfile> create <pgn-filename> ");
      std::printf("maxply [minplay] [win/lose %%]\n");
    } else {
      Create(tree, nwords, words, set_up);
    }
  } else if (!std::strcmp(sub, "off")) {
    CloseBooks();
  } else if (!std::strcmp(sub, "on")) {
    OpenBooks();
  } else if (!std::strcmp(sub, "mask")) {
    Mask(nwords, words);
  } else if (!std::strcmp(sub, "random")) {
    Random(nwords, words);
  } else if (!std::strcmp(sub, "trigger")) {
    Trigger(nwords, words);
  } else if (!std::strcmp(sub, "width")) {
    Width(nwords, words);
  } else {
    std::printf("usage:  book [option] [filename] [maxply] [minplay]\n");
  }
}
