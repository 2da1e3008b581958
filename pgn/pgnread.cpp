#include "pgn/pgnread.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/notation.h"
#include "engine/position.h"
#include "engine/print.h"

PgnReaderState pgn_reader;
int pgn_suggested_percent;

namespace {

constexpr int NO_ITEM = -2;  // nothing to hand back yet: read on
constexpr const char* WHITE_SPACE = " \t\n\v\f\r";
constexpr const char* MOVE_NUMBER_CHARS = "0123456789.";
constexpr const char* NUMBER_CHARS = "0123456789./-";  // move numbers and results
constexpr int MIN_NUMBER_PREFIX = 2;                   // a shorter run is part of the word
constexpr int REMEMBERED_SIZE = 64;
constexpr const char* FEN_TAG = "FEN";
constexpr int FEN_KEPT_FIELDS = 4;  // placement, side, castling, en passant
constexpr int WORD_SIZE = 256;      // a word of ReadChessMove

struct TagField {
  const char* name;
  char* value;
};

const TagField kTags[] = {
    {"Event", pgn_event}, {"Site", pgn_site},           {"Round", pgn_round},
    {"Date", pgn_date},   {"WhiteElo", pgn_white_elo}, {"White", pgn_white},
    {"BlackElo", pgn_black_elo}, {"Black", pgn_black}, {"Result", pgn_result},
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSpace(char c) { return c && std::strchr(WHITE_SPACE, c); }
template <typename Text>
Text* SkipSpaces(Text* text) {
  while (IsSpace(*text)) text++;
  return text;
}

// "0-0" or "0-0-0", with nothing after it but check and comment marks.
bool IsZeroCastling(const char* word) {
  for (const char* castle : {"0-0-0", "0-0"}) {
    const std::size_t n = std::strlen(castle);
    if (std::strncmp(word, castle, n)) continue;
    for (const char* rest = word + n; *rest; rest++)
      if (!std::strchr("+#!?", *rest)) return false;
    return true;
  }
  return false;
}

// Text after the move number of a word ("12." or "12..." in front), or the word itself.
const char* AfterMoveNumber(const char* word) {
  const std::size_t digits = std::strspn(word, "0123456789");
  return digits && word[digits] == '.' ? word + digits + std::strspn(word + digits, ".") : word;
}

bool LooksLikeMove(const char* word) {
  const char* rest = word + std::strspn(word, MOVE_NUMBER_CHARS);
  return IsZeroCastling(word) || IsZeroCastling(AfterMoveNumber(word)) || IsLetter(*rest);
}

bool ReadLine(FILE* file) {
  char* line = pgn_reader.input_buffer;
  if (!std::fgets(line, PGN_LINE_SIZE, file)) return false;
  pgn_reader.lines_read++;
  if (char* newline = std::strchr(line, '\n')) *newline = 0;
  if (char* carriage = std::strchr(line, '\r')) *carriage = ' ';
  pgn_reader.next = 0;
  return true;
}

// The word in the item text is a move token when it is one once its move number is cut off;
// the token is left at the front of the text.
bool MoveToken() {
  char* word = pgn_reader.text;
  const char* text = AfterMoveNumber(word);
  if (!IsZeroCastling(text)) {
    const std::size_t run = std::strspn(word, NUMBER_CHARS);
    text = run >= MIN_NUMBER_PREFIX ? word + run : word;
    if (!IsLetter(*text) && !std::strchr(text, '-')) return false;
  }
  std::memmove(word, text, std::strlen(text) + 1);
  return word[0] != 0;
}

// A comment of the form {... play N ...} right after the move sets its suggested percent.
void ReadSuggestedPercent() {
  const char* rest = SkipSpaces(pgn_reader.input_buffer + pgn_reader.next);
  const char* close = std::strchr(rest, '}');
  if (*rest != '{' || !close) return;
  const char* play = std::strstr(rest, "play");
  if (play && play < close) pgn_suggested_percent = std::atoi(SkipSpaces(play + std::strlen("play")));
}

// Counts one bracket of a comment or variation; true when it closes the whole group.
bool CountBracket(char c, int depth[3]) {
  enum { BRACES, PARENS, BRACKETS };
  static constexpr char kOpening[] = "{([";
  static constexpr char kClosing[] = "})]";
  const char* opening = std::strchr(kOpening, c);
  const char* closing = std::strchr(kClosing, c);
  if (!c || (!opening && !closing)) return false;
  const int kind = opening ? int(opening - kOpening) : int(closing - kClosing);
  if (kind != BRACES && depth[BRACES]) return false;  // brackets inside braces are text
  if (opening) {
    depth[kind]++;
    return false;
  }
  if (depth[kind]) depth[kind]--;
  return !depth[BRACES] && !depth[PARENS] && !depth[BRACKETS];
}

// The first word of text[0, length) with the brackets taken out, when it looks like a move.
void RememberMove(const char* text, std::size_t length, char* remembered) {
  char word[REMEMBERED_SIZE];
  std::size_t n = 0;
  const char* p = text;
  const char* end = text + length;
  while (p < end && (std::strchr("(){}[]", *p) || IsSpace(*p))) p++;
  while (p < end && n + 1 < sizeof word && !std::strchr("(){}[]", *p) && !IsSpace(*p)) word[n++] = *p++;
  word[n] = 0;
  if (n && LooksLikeMove(word)) std::memcpy(remembered, word, n + 1);
}

// Skips a group of comments and variations that begins at `start` in the current line; the
// reader goes on right after its last closing bracket.
int SkipGroup(FILE* file, int mode, char* start) {
  int depth[3] = {0, 0, 0};
  const int first_line = pgn_reader.lines_read;
  int lines = 0;
  char remembered[REMEMBERED_SIZE] = "";
  char* p = start;
  bool closed = false;
  while (!closed) {
    p = SkipSpaces(p);
    if (!*p) {
      if (!ReadLine(file)) return PGN_END;
      p = pgn_reader.input_buffer;
      if (++lines >= PGN_COMMENT_LINE_LIMIT) {
        Print(DISPLAY_ALWAYS, "ERROR.  comment spans over 100 lines, starting at line %d\n", first_line);
        break;
      }
      continue;
    }
    char* word = p;
    while (*p && !IsSpace(*p) && !closed) closed = CountBracket(*p++, depth);
    if (!remembered[0]) RememberMove(word, std::size_t(p - word), remembered);
  }
  pgn_reader.next = int(p - pgn_reader.input_buffer);
  if (mode != PGN_READ_COMMENTS || !remembered[0]) return NO_ITEM;
  std::strcpy(pgn_reader.text, remembered);
  return PGN_COMMENT_MOVE;
}

// The next item of the movetext line, or NO_ITEM when a word was skipped or the line is used up.
int MovetextItem(FILE* file, int mode) {
  char* line = pgn_reader.input_buffer;
  char* word = SkipSpaces(line + pgn_reader.next);
  if (!*word || *word == ';') {  // a ';' comment runs to the end of the line
    pgn_reader.data = 0;
    return NO_ITEM;
  }
  pgn_reader.movetext = 1;
  std::size_t length = std::strcspn(word, WHITE_SPACE);
  const std::size_t group = std::strcspn(word, "{(");
  if (group == 0) return SkipGroup(file, mode, word);
  // A comment glued to a move ("e4{good}") leaves the move to be read first.
  if (group < length) length = group;
  std::memcpy(pgn_reader.text, word, length);
  pgn_reader.text[length] = 0;
  pgn_reader.next = int(word + length - line);
  if (!MoveToken()) return NO_ITEM;
  ReadSuggestedPercent();
  return PGN_MOVE;
}

// The value between the first two unescaped quotes of a tag line, unescaped; false without two.
bool TagValue(const char* line, char* value) {
  const char* p = std::strchr(line, '"');
  if (!p) return false;
  std::size_t n = 0;
  for (p++; *p && *p != '"'; p++) {
    if (*p == '\\' && (p[1] == '"' || p[1] == '\\')) p++;
    value[n++] = *p;
  }
  value[n] = 0;
  return *p == '"';
}

// The tag's name: the word after '[' up to a blank or a quote.
void TagName(const char* line, char* name, std::size_t size) {
  const char* p = SkipSpaces(std::strchr(line, '[') + 1);
  std::size_t n = 0;
  while (*p && !IsSpace(*p) && *p != '"' && *p != ']' && n + 1 < size) name[n++] = *p++;
  name[n] = 0;
}

// A FEN tag is handed back for the caller to set up, unless it would not fit as the start
// position of its replays.
int FenTag(const char* fen) {
  // The clocks after the fourth field are not kept.
  const char* end = fen;
  for (int field = 0; field < FEN_KEPT_FIELDS; field++) {
    const char* start = SkipSpaces(end);
    end = start + std::strcspn(start, WHITE_SPACE);
  }
  if (std::strlen(fen) >= PGN_TAG_SIZE || std::size_t(end - fen) >= INITIAL_POSITION_SIZE) {
    Print(DISPLAY_ALWAYS, "ERROR.  FEN tag too long, position not set up (line %d)\n", pgn_reader.lines_read);
    return NO_ITEM;
  }
  std::strcpy(pgn_reader.text, fen);
  pgn_reader.fen_game = 1;
  return PGN_FEN;
}

// A tag line: stores a known tag's value; a FEN tag hands back its position instead.
int TagLine() {
  if (pgn_reader.movetext) {  // the first tag of the next game
    pgn_reader.fen_game = 0;
    pgn_reader.movetext = 0;
  }
  std::strcpy(pgn_reader.text, pgn_reader.input_buffer);
  char name[PGN_TAG_SIZE];
  char value[PGN_LINE_SIZE];
  TagName(pgn_reader.input_buffer, name, sizeof name);
  if (!TagValue(pgn_reader.input_buffer, value)) return PGN_TAG;
  for (const TagField& tag : kTags) {
    if (std::strcmp(name, tag.name)) continue;
    SetTagValue(tag.value, value);
    return PGN_TAG;
  }
  if (std::strcmp(name, FEN_TAG)) return PGN_TAG;
  pgn_reader.data = 0;  // the rest of the tag line is no movetext
  return FenTag(value);
}

}  // namespace

void ResetPGN() {
  pgn_reader.data = 0;
  pgn_reader.lines_read = 0;
  pgn_reader.next = 0;
  pgn_reader.movetext = 0;
  pgn_reader.fen_game = 0;
  pgn_suggested_percent = 0;
}

int ReadPGN(FILE* file, int mode) {
  pgn_suggested_percent = 0;
  if (mode == PGN_SKIP_LINE) pgn_reader.data = 0;
  for (;;) {
    while (pgn_reader.data) {
      const int item = MovetextItem(file, mode);
      if (item != NO_ITEM) return item;
    }
    if (!ReadLine(file)) return PGN_END;
    if (*SkipSpaces(pgn_reader.input_buffer) != '[') {
      pgn_reader.data = 1;
      continue;
    }
    const int item = TagLine();
    if (item != NO_ITEM) return item;
  }
}

int ReadPGNSettingUp(FILE* file, int mode, PgnSetUp set_up) {
  for (;;) {
    const int fen_game = pgn_reader.fen_game;
    const int item = ReadPGN(file, mode);
    if (fen_game && !pgn_reader.fen_game) set_up(nullptr);
    if (item != PGN_FEN) return item;
    set_up(pgn_reader.text);
  }
}

int ReadNextMove(SearchBlock* tree, char* text, int ply, int wtm) {
  if (!IsZeroCastling(text)) text += std::strspn(text, NUMBER_CHARS);
  if (!IsLetter(*text) && !IsZeroCastling(text)) return 0;
  if (!std::strcmp(text, "exit")) return -1;
  return InputMove(tree, ply, wtm, 1, 0, text);
}

int ReadChessMove(SearchBlock* tree, FILE* file, int wtm, int single) {
  char word[WORD_SIZE];
  for (;;) {
    if (std::fscanf(file, "%255s", word) != 1) return -1;
    char* text = word;
    if (!IsZeroCastling(text)) text += std::strspn(text, MOVE_NUMBER_CHARS);
    const int move = IsLetter(*text) || IsZeroCastling(text) ? ReadNextMove(tree, text, 0, wtm) : 0;
    if (move == -1) return -1;
    if (move || single) return move;
  }
}
