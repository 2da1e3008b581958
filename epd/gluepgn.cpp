/*
 * Turns toolkit games into PGN text and serves the commands that print or store it, with the
 * toolkit's current position and move list as shared working state. To write the engine's game,
 * its game file is read into words, the words are replayed from the initial position into a
 * temporary game, and that game is formatted as tag lines and wrapped movetext. The tags come from
 * EGDefaultGame, which the tag commands read and change directly. Commands that show the current
 * position or its moves first copy the engine's position into the toolkit, since a replay leaves
 * its own position there.
 */
#include "epd/gluepgn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/gamestate.h"
#include "engine/position.h"
#include "engine/searchblock.h"
#include "epd/game.h"
#include "epd/gluetransfer.h"
#include "epd/kit.h"
#include "epd/moves.h"
#include "epd/parse.h"
#include "epd/san.h"
#include "epd/text.h"
#include "platform/wholefile.h"

namespace {

// The order is that of the printed roster, and "Result" must stay at index EPD_RESULT_TAG.
constexpr const char* tag_names[EPD_TAG_COUNT] = {"Event", "Site",  "Date",  "Round",
                                                  "White", "Black", "Result"};
// Indexed by the EPD_RESULT codes, so the order must match that enum.
constexpr const char* result_markers[] = {"1-0", "0-1", "1/2-1/2", "*"};
constexpr std::size_t LINE_COLUMNS = 79;  // movetext and move list lines

// Items separated by blanks or line ends; no line grows past the limit.
class WrappedText {
 public:
  void Add(const std::string& item) {
    // The 1 counts the joining blank: at column 75 a three-letter item ends at 79 and fits, at
    // column 76 it starts a new line.
    if (column_ + 1 + item.size() > LINE_COLUMNS) {
      text_ += '\n';
      column_ = 0;
    } else if (column_ > 0) {
      text_ += ' ';
      column_++;
    }
    text_ += item;
    column_ += item.size();
  }
  // Moves the text out without resetting the column, so call it once, after the last Add.
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
  std::size_t column_ = 0;
};

std::string StandardSAN(const EPDMove* move) {
  char san[EPD_SAN_SIZE];
  EPDSANEncodeStandard(move, san);
  return san;
}

// A tag value between quotes, with quotes and backslashes escaped.
std::string TagLine(int index, const char* value) {
  std::string line = std::string("[") + EPDTagName(index) + " \"";
  for (const char* p = value ? value : ""; *p; p++) {
    if (*p == '"' || *p == '\\') line += '\\';
    line += *p;
  }
  return line + "\"]\n";
}

// The Result line shows result_value instead of the stored tag; the game itself is not changed.
std::string Roster(const EPDGame* game, const char* result_value) {
  std::string text;
  for (int i = 0; i < EPD_TAG_COUNT; i++)
    text += TagLine(i, i == EPD_RESULT_TAG ? result_value : EPDTagGet(game, i));
  return text;
}

// The tag index of a name; an unknown name gets the list of the seven and -1.
int KnownTag(const std::string& name) {
  const int index = EPDTagIndex(name);
  if (index >= 0) return index;
  std::printf("Unknown tag name; available tag names are:\n");
  for (const char* known : tag_names) std::printf("   %s", known);
  std::printf("\n");
  return -1;
}

// The half-move words of the engine's game file up to the current position.
bool GameFileWords(std::vector<std::string>* words) {
  if (!*eg_host.game_file) return false;
  // Half-moves played before the current position: White to move at move 3 gives 6 - 1 - 1 = 4,
  // Black to move at move 1 gives 2 - 0 - 1 = 1. Later records in the file are ignored, and a
  // missing record ends the reading early without an error.
  const int records = 2 * move_number - game_wtm - 1;
  char text[EG_GAME_RECORD_TEXT];
  for (int i = 0; i < records && eg_host.read_game_record(i, text); i++) words->push_back(text);
  return true;
}

// Plays the words from the initial position into a new game with the default game's tags.
EPDGame* RebuildGame(const std::vector<std::string>& words) {
  EPDGame* game = EPDGameCreate();
  for (int i = 0; i < EPD_TAG_COUNT; i++) EPDTagSet(game, i, EPDTagGet(EGDefaultGame, i));
  EPDGameSetResult(game, EPDGameGetResult(EGDefaultGame));
  for (const std::string& word : words) {
    EPDListMoves();
    const EPDMove* move = EPDSANDecodeFlex(word.c_str());
    if (!move) {
      std::printf("the game file's move %s does not follow from the initial position\n",
                  word.c_str());
      // The new game is already on the global list, so the partial game has to be released here.
      EPDGameRelease(game);
      return nullptr;
    }
    // Must come before the move is executed, because the played move stores the state it was made
    // from. Otherwise White's first move would be recorded with Black to move and the movetext
    // would open with "1. ...".
    EPDGameAddMove(game, move);
    EPDExecuteUpdate(move);
    EPDDropPlyStacks();
  }
  return game;
}

}  // namespace

// On failure *text is left as it was, but the toolkit position has already been reset and perhaps
// advanced by some moves.
bool EGHostGameText(std::string* text) {
  EPDResetToStart();
  if (!EGGamesStartAtInitialPosition()) {
    std::printf("the game did not start from the initial position\n");
    return false;
  }
  std::vector<std::string> words;
  if (!GameFileWords(&words)) return false;
  EPDGame* game = RebuildGame(words);
  if (!game) return false;
  *text = EPDPGNGameText(game);
  EPDGameRelease(game);
  return true;
}

namespace {

bool AppendPGN(const std::string& name) {
  std::string text;
  // The text is built before the file is opened, so a failed rebuild neither creates nor touches
  // the file.
  if (!EGHostGameText(&text)) return false;
  FILE* file = std::fopen(name.c_str(), "a");
  if (!file) return false;
  const bool written = std::fputs(text.c_str(), file) >= 0;
  // fclose comes first so that the file is closed even after a failed write; its result counts
  // too, since buffered text may be written only then.
  return std::fclose(file) == 0 && written;
}

// A saved game replaces the old file only once it is written whole.
bool SavePGN(const std::string& name) {
  std::string text;
  if (!EGHostGameText(&text)) return false;
  WholeFile file;
  if (!OpenWholeFile(&file, name.c_str())) return false;
  std::fputs(text.c_str(), file.stream);
  return CommitWholeFile(&file);
}

}  // namespace

int EPDTagIndex(const std::string& name) {
  for (int i = 0; i < EPD_TAG_COUNT; i++)
    if (name == tag_names[i]) return i;
  return -1;
}

const char* EPDTagName(int index) { return tag_names[index]; }

const char* EPDTagGet(const EPDGame* game, int index) { return game->tags[index]; }

void EPDTagSet(EPDGame* game, int index, const char* value) {
  // The old value is freed before the copy, so value must not point to the tag being replaced.
  EPDMemoryRelease(game->tags[index]);
  game->tags[index] = EPDStringCopy(value);
}

int EPDResultCode(const char* marker) {
  for (int code = 0; code < static_cast<int>(std::size(result_markers)); code++)
    if (!std::strcmp(marker, result_markers[code])) return code;
  return -1;
}

std::string EPDTagRosterText(const EPDGame* game) {
  return Roster(game, EPDTagGet(game, EPD_RESULT_TAG));
}

std::string EPDPGNMovetext(const EPDGame* game, int result) {
  WrappedText text;
  if (game->first) {
    int white_to_move = game->first->state.actc == EPD_WHITE;
    int number = game->first->state.fmvn;
    for (const EPDPlayedMove* played = game->first; played; played = played->next) {
      // A number precedes White's moves and the first move. A game starting with Black at move 5
      // reads "5. ... Nf6 6. Bg5": the increment after "5." already gives White's next number.
      if (white_to_move || played == game->first) {
        text.Add(std::to_string(number++) + ".");
        if (!white_to_move) text.Add("...");
      }
      text.Add(StandardSAN(&played->move));
      white_to_move = !white_to_move;
    }
  }
  text.Add(result_markers[result]);
  return text.Take() + "\n";
}

std::string EPDPGNGameText(const EPDGame* game) {
  const int tagged = EPDResultCode(EPDTagGet(game, EPD_RESULT_TAG));
  // A tag such as "?" is no marker and yields -1, so the game's result code is used instead.
  const int result = tagged >= 0 ? tagged : EPDGameGetResult(game);
  return Roster(game, result_markers[result]) + "\n" + EPDPGNMovetext(game, result) + "\n";
}

void EPDSortMovesBySAN() {
  const int count = EPDMoveCount();
  std::vector<std::pair<std::string, EPDMove>> moves;
  // The moves are copied because the list is overwritten in place below. The order is by character
  // code, so capitals come first: "Nf3" before "e4".
  for (int i = 0; i < count; i++) moves.emplace_back(StandardSAN(EPDMoveAt(i)), *EPDMoveAt(i));
  std::stable_sort(moves.begin(), moves.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int i = 0; i < count; i++) epd_generation.base[i] = moves[i].second;
}

bool EGAppendPGN(const EGTokens& tokens) { return AppendPGN(tokens[1]); }

bool EGSavePGN(const EGTokens& tokens) { return SavePGN(tokens[1]); }

bool EGDisplayPGN(const EGTokens&) {
  std::string text;
  if (!EGHostGameText(&text)) return false;
  std::fputs(text.c_str(), stdout);
  return true;
}

bool EGDisplayRoster(const EGTokens&) {
  std::fputs(EPDTagRosterText(EGDefaultGame).c_str(), stdout);
  return true;
}

bool EGDisplayTag(const EGTokens& tokens) {
  const int index = KnownTag(tokens[1]);
  if (index < 0) return false;
  std::fputs(TagLine(index, EPDTagGet(EGDefaultGame, index)).c_str(), stdout);
  return true;
}

bool EGSetTag(const EGTokens& tokens) {
  const int index = KnownTag(tokens[1]);
  if (index < 0) return false;
  std::string value = tokens[2];
  // A token's underscores stand for blanks, so "New_York" is stored as "New York" and a value set
  // here cannot contain an underscore.
  std::replace(value.begin(), value.end(), '_', ' ');
  EPDTagSet(EGDefaultGame, index, value.c_str());
  return true;
}

bool EGDisplayMoveList(const EGTokens&) {
  EGHostPositionToKit(block[0], game_wtm);
  EPDListMoves();
  const int count = EPDMoveCount();
  if (count == 0) {
    std::printf("No moves are available.\n");
    return true;
  }
  if (count == 1)
    std::printf("There is 1 move available.\n");
  else
    std::printf("There are %d moves available.\n", count);
  EPDSortMovesBySAN();
  std::size_t column = 0;
  for (int i = 0; i < count; i++) {
    const std::string san = StandardSAN(EPDMoveAt(i));
    // The 1 is the leading blank, which a SAN that starts a wrapped line does not get.
    if (column + san.size() + 1 <= LINE_COLUMNS) {
      std::printf(" %s", san.c_str());
      column += san.size() + 1;
    } else {
      std::printf("\n%s", san.c_str());
      column = san.size();
    }
  }
  if (column > 0) std::printf("\n");
  return true;
}

bool EGShowFourFields(const EGTokens&) {
  EGHostPositionToKit(block[0], game_wtm);
  char* text = EPDEncodeCurrent();
  std::printf("%s\n", text);
  // The encoded text belongs to the caller and goes back through the toolkit's own release.
  EPDMemoryRelease(text);
  return true;
}
