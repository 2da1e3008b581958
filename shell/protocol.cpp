/*
 * Runs the commands with which a chess GUI or a console user sets up the session, names the
 * opponent and queries the engine. Handlers read the words left in `args` and `nargs`, change
 * shared settings and return an int to their caller: usually 1, 0 from some commands outside
 * xboard mode, -1 from the variant command. The player lists link two of them: OptionList edits
 * the lists, and OptionName looks the opponent up there to pick resignation, draw, book and
 * chatter settings. Pings that arrive while the engine is not pondering queue up until AnswerPings
 * prints them.
 */
#include "shell/protocol.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/books.h"
#include "book/learn.h"
#include "book/probe.h"
#include "engine/gamestate.h"
#include "engine/notation.h"
#include "engine/output.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"
#include "platform/system.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/mainloop.h"
#include "shell/numbers.h"
#include "shell/pgn.h"
#include "shell/resign.h"
#include "shell/speech.h"

int allow_memory = 1;
int allow_cores = 1;
int pending_pongs[PENDING_PONGS];
int pending_pong_count = 0;
int audible_alarm = BELL;
char book_hint[BOOK_HINT_SIZE];
int dynamic_draw_score = 1;

// The LIST_ constants below index this array, so moving a list means changing them as well. The
// empty braces zero the slots, which marks them as free.
PlayerList player_lists[PLAYER_LISTS] = {{"AK", {}}, {"B", {}}, {"GM", {}}, {"IM", {}},
                                         {"SP", {}}};

namespace {

constexpr int LIST_AK = 0;
constexpr int LIST_GM = 2;
constexpr int LIST_IM = 3;
constexpr int LIST_SP = 4;

constexpr int MIN_PROTOCOL = 1;
constexpr int MAX_PROTOCOL = 3;
constexpr int FEATURE_PROTOCOL = 2;  // from this version on the engine announces its features

constexpr int MAX_KIBITZ_LEVEL = 5;
constexpr int AK_KIBITZ_LEVEL = 4;

// Ratings when both are given as 0, and the dynamic draw score they imply.
constexpr int DEFAULT_OWN_RATING = 2500;
constexpr int DEFAULT_OPPONENT_RATING = 2300;
constexpr int MAX_RATING_GAP = 300;
constexpr int MAX_RATING = 5000;
constexpr int STRONGER_DRAW_SCORE = -37;  // draws are unwelcome against a much weaker player
constexpr int RATING_POINTS_PER_CP = 8;

// How the engine plays against a titled player or another program.
struct OpponentStyle {
  int book_width;
  // An upper bound in pawns for `resign`, not a value to assign: a lower threshold already set is
  // kept.
  int resign_limit;
  int resign_count;
  int draw_count;
};
// With these numbers the engine resigns to a GM after 4 counted searches in a row below -600
// centipawns, and to an IM after 5 below -900, if `resign` was not lower before.
constexpr OpponentStyle GM_STYLE = {3, 6, 4, 4};
constexpr OpponentStyle IM_STYLE = {4, 9, 5, 4};
constexpr int COMPUTER_RESIGN = 10;
constexpr int COMPUTER_RESIGN_COUNT = 4;

// Book weights (frequency, evaluation, learning) of the normal and match modes.
constexpr double NORMAL_WEIGHTS[3] = {1.0, 0.5, 1.0};
constexpr double MATCH_WEIGHTS[3] = {0.2, 0.1, 1.0};

// An smp_max_threads of 0 still means one searching thread, so the greetings report 1 cpu.
int Threads() { return smp_max_threads ? smp_max_threads : 1; }

void Greet() {
  std::printf("tellicsnoalias kibitz Hello from Brenik v%s! (%d cpus)\n", version, Threads());
  // A GUI reads through a pipe, where stdout is buffered in blocks; without the flush the line
  // could sit there unseen.
  std::fflush(stdout);
}

PlayerList* FindList(const char* name) {
  for (PlayerList& list : player_lists)
    if (!std::strcmp(list.name, name)) return &list;
  return nullptr;
}

bool InList(const PlayerList& list, const char* name) {
  // Removal leaves holes between entries, so the scan covers the whole array instead of stopping
  // at the first empty slot.
  for (const char* slot : list.slots)
    if (slot[0] && !std::strcmp(slot, name)) return true;
  return false;
}

void AddToList(PlayerList* list, const char* name) {
  if (InList(*list, name)) Print(DISPLAY_ERROR, "Warning: %s is already in %s list.\n", name, list->name);
  for (char* slot : list->slots)
    if (!slot[0]) {
      // The copy is cut to PLAYER_NAME_SIZE - 1 characters, which keeps a long name from running
      // into the next slot.
      std::snprintf(slot, PLAYER_NAME_SIZE, "%s", name);
      Print(DISPLAY_INFO, "%s added to %s list.\n", name, list->name);
      return;
    }
  Print(DISPLAY_ALWAYS, "ERROR!  %s list is full at %d entries\n", list->name, PLAYER_LIST_SLOTS);
}

void RemoveFromList(PlayerList* list, const char* name) {
  for (char* slot : list->slots)
    if (slot[0] && !std::strcmp(slot, name)) {
      slot[0] = 0;
      Print(DISPLAY_INFO, "%s removed from %s list.\n", name, list->name);
      return;
    }
}

void ShowList(const PlayerList& list) {
  Print(DISPLAY_INFO, "%s List:\n", list.name);
  for (const char* slot : list.slots)
    if (slot[0]) Print(DISPLAY_INFO, "%s\n", slot);
}

void PlayTitledPlayer(const OpponentStyle& style) {
  book_selection_width = style.book_width;
  // The minimum can only lower the threshold: 9 becomes 6 for a GM, while 0, which means never
  // resign, stays 0.
  resign = std::min(resign, style.resign_limit);
  resign_count = style.resign_count;
  draw_count = style.draw_count;
  accept_draws = 1;
  kibitz = 0;
}

void SetBookWeights(const double weights[3]) {
  book_weight_freq = weights[0];
  book_weight_eval = weights[1];
  book_weight_learn = weights[2];
}

// The ICS chatter: kind (kibitz or whisper) and a detail level of 0 to 5.
int SetKibitz(int kind, const char* usage) {
  if (nargs < 2) {
    std::printf("%s\n", usage);
    return 1;
  }
  // One integer carries both channel and level: the kind is the base and the clamped level is
  // added, so "whisper 9" gives KIBITZ_WHISPER + 5.
  kibitz = kind + std::clamp(IntegerValue(args[1]), 0, MAX_KIBITZ_LEVEL);
  return 1;
}

// on|off switches: 1 on, 0 off, -1 anything else.
int OnOff(const char* word) {
  if (!std::strcmp(word, "on")) return 1;
  if (!std::strcmp(word, "off")) return 0;
  return -1;
}

}  // namespace

int OptionStatus(SearchBlock*) {
  if (!xboard) return 0;
  std::printf("stat01: 0 0 0 0 0\n");
  std::fflush(stdout);
  return 1;
}

int OptionAccepted(SearchBlock*) { return 1; }

int OptionRejected(SearchBlock*) {
  Print(DISPLAY_ALWAYS, "ERROR.  feature %s rejected by xboard\n", args[1]);
  return 1;
}

int OptionXboardNoop(SearchBlock*) { return xboard ? 1 : 0; }

int OptionAlarm(SearchBlock*) {
  const int on = OnOff(args[1]);
  if (on < 0)
    std::printf("usage:  alarm on|off\n");
  else
    audible_alarm = on ? BELL : 0;
  return 1;
}

int OptionBatch(SearchBlock*) {
  const int on = OnOff(args[1]);
  if (on < 0)
    std::printf("usage:  batch on|off\n");
  else
    batch_mode = on;
  return 1;
}

int OptionBookHint(SearchBlock*) {
  std::printf("\t%s\n\n", book_hint);
  std::fflush(stdout);
  return xboard ? 1 : 0;
}

int OptionComputer(SearchBlock*) {
  Print(DISPLAY_INFO, "playing a computer!\n");
  accept_draws = 1;
  // A threshold of 0 means resignations are switched off, and meeting a computer must not switch
  // them on again.
  if (resign) resign = COMPUTER_RESIGN;
  usage_level = 0;
  resign_count = COMPUTER_RESIGN_COUNT;
  books_file = computer_bs_file ? computer_bs_file : normal_bs_file;
  return 1;
}

int OptionHint(SearchBlock* tree) {
  if (!ponder_text[0]) return 1;
  // The guess is made for the position the opponent faces: while the engine thinks, or once
  // the game has left that position, there is none.
  char move[PONDER_TEXT_SIZE];
  // InputMove takes a writable buffer, so it gets a copy and the text printed below stays as it
  // was.
  std::snprintf(move, sizeof move, "%s", ponder_text);
  // The order of the tests matters: InputMove runs on the tree only when the engine is neither
  // pondering nor thinking, so it never touches the root block of a running search.
  const bool current = pondering || (!thinking && InputMove(tree, 0, game_wtm, 1, 0, move));
  std::printf("Hint: %s\n", current ? ponder_text : "none");
  std::fflush(stdout);
  return 1;
}

int OptionKibitz(SearchBlock*) { return SetKibitz(0, "usage:  kibitz <level>"); }

int OptionWhisper(SearchBlock*) { return SetKibitz(KIBITZ_WHISPER, "usage:  whisper <level>"); }

int OptionList(SearchBlock*) {
  PlayerList* list = FindList(args[1]);
  if (nargs < 2 || !list) {
    std::printf("usage:  list AK|B|GM|IM|P|SP +name1 -name2 etc\n");
    return 1;
  }
  if (nargs == 2) {
    ShowList(*list);
    return 1;
  }
  // Items take effect from left to right, so "list GM clear +ann +bob" replaces the whole list. A
  // sign with no name after it gets the error message.
  for (int i = 2; i < nargs; i++) {
    const char* item = args[i];
    if ((item[0] == '+' || item[0] == '-') && item[1]) {
      if (item[0] == '+')
        AddToList(list, item + 1);
      else
        RemoveFromList(list, item + 1);
    } else if (!std::strcmp(item, "clear")) {
      for (char* slot : list->slots) slot[0] = 0;
    } else {
      std::printf("error, name must be preceeded by +/- flag.\n");
    }
  }
  return 1;
}

int OptionMode(SearchBlock*) {
  if (nargs < 2) {
    std::printf("%s\n", mode == MODE_TOURNAMENT ? "tournament mode." : "normal mode.");
    return 1;
  }
  if (!std::strcmp(args[1], "tournament")) {
    mode = MODE_TOURNAMENT;
    std::printf("use 'settc' command if a game is restarted after Brenik\n");
    std::printf("has been terminated for any reason.\n");
    std::printf("tournament mode.\n");
    return 1;
  }
  // Match is not a mode value of its own: it is MODE_NORMAL with other book weights, and a bare
  // "mode" therefore reports it as normal. Tournament mode leaves the weights as they are.
  mode = MODE_NORMAL;
  if (!std::strcmp(args[1], "match")) {
    SetBookWeights(MATCH_WEIGHTS);
  } else {
    if (std::strcmp(args[1], "normal")) std::printf("usage:  mode normal|tournament|match\n");
    SetBookWeights(NORMAL_WEIGHTS);
  }
  std::printf("normal mode.\n");
  return 1;
}

// Only the lists decide how the engine plays this opponent: the name is never used to find or
// open a file.
int OptionName(SearchBlock*) {
  if (nargs < 2) {
    std::printf("usage:  name <name>\n");
    return 1;
  }
  // The side to move is taken to be the opponent, so with White to move the name goes into the
  // White tag and the engine's own into the Black one.
  char* opponent = game_wtm ? pgn_white : pgn_black;
  char* own = game_wtm ? pgn_black : pgn_white;
  SetTagValue(opponent, args[1]);
  std::snprintf(own, PGN_TAG_SIZE, "Brenik %s", version);
  Print(DISPLAY_INFO, "Brenik %s vs %s\n", version, args[1]);
  // Lowercasing comes after the tag was set, so the game record keeps the spelling received while
  // the list lookups use the lowercase form. The unsigned cast is needed because tolower is
  // undefined for negative char values.
  for (char* c = args[1]; *c; c++) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  if (mode != MODE_TOURNAMENT) {
    // The lookups are not exclusive and later ones win. A player in both AK and GM ends with
    // kibitz 0, and one in both GM and IM gets the IM book width and counts but keeps the lower GM
    // resign limit.
    if (InList(player_lists[LIST_AK], args[1])) kibitz = AK_KIBITZ_LEVEL;
    if (InList(player_lists[LIST_GM], args[1])) {
      Print(DISPLAY_INFO, "playing a GM!\n");
      PlayTitledPlayer(GM_STYLE);
    }
    if (InList(player_lists[LIST_IM], args[1])) {
      Print(DISPLAY_INFO, "playing an IM!\n");
      PlayTitledPlayer(IM_STYLE);
    }
    if (InList(player_lists[LIST_SP], args[1])) Print(DISPLAY_INFO, "playing a special player!\n");
  }
  Greet();
  return 1;
}

void AnswerPings() {
  for (int i = 0; i < pending_pong_count; i++) Print(DISPLAY_PROTOCOL, "pong %d\n", pending_pongs[i]);
  // Clearing the count empties the queue, so a second call prints nothing and no ping is answered
  // twice.
  pending_pong_count = 0;
}

// Every ping is answered, in order: those that come while the engine thinks wait for its move.
int OptionPing(SearchBlock*) {
  if (pondering) {
    Print(DISPLAY_PROTOCOL, "pong %s\n", args[1]);
    return 1;
  }
  // When all 64 places are taken, the waiting pongs go out first. That keeps the index inside the
  // array and the answers in order.
  if (pending_pong_count == PENDING_PONGS) AnswerPings();
  pending_pongs[pending_pong_count++] = IntegerValue(args[1]);
  return 1;
}

int OptionPost(SearchBlock*) {
  post = 1;
  return 1;
}

int OptionNopost(SearchBlock*) {
  post = 0;
  return 1;
}

int OptionProtover(SearchBlock*) {
  const int version_number = IntegerValue(args[1]);
  if (version_number < MIN_PROTOCOL || version_number > MAX_PROTOCOL) {
    Print(DISPLAY_ALWAYS, "ERROR, bogus xboard protocol version received.\n");
    return 1;
  }
  // Version 1 has no feature negotiation, so nothing is announced and xboard_done keeps its value.
  if (version_number < FEATURE_PROTOCOL) return 1;
  Print(DISPLAY_PROTOCOL, "feature ping=1 setboard=1 san=1 time=1 draw=1\n");
  // The GUI restarts the program for every game: a new game needs fresh tables and files.
  Print(DISPLAY_PROTOCOL, "feature sigint=0 sigterm=0 reuse=0 analyze=1\n");
  Print(DISPLAY_PROTOCOL, "feature myname=\"Brenik-%s\" name=1\n", version);
  Print(DISPLAY_PROTOCOL, "feature playother=1 colors=0 memory=%d\n", allow_memory);
  Print(DISPLAY_PROTOCOL, "feature smp=%d\n", allow_cores);
  Print(DISPLAY_PROTOCOL, "feature variants=\"normal,nocastle\"\n");
  // This line must stay last: done=1 tells the GUI that the feature list is complete and it need
  // not wait for more.
  Print(DISPLAY_PROTOCOL, "feature done=1\n");
  xboard_done = 1;
  return 1;
}

int OptionRating(SearchBlock*) {
  if (nargs < 3) {
    std::printf("usage:  rating <Brenik> <opponent>\n");
    return 1;
  }
  const long own = std::strtol(args[1], nullptr, 10);
  const long other = std::strtol(args[2], nullptr, 10);
  // The range is checked while the values are still long. strtol returns the largest or smallest
  // long on overflow, so an oversized number is refused here instead of being narrowed to some
  // other int.
  if (own < 0 || own > MAX_RATING || other < 0 || other > MAX_RATING) {
    Print(DISPLAY_ALWAYS, "ERROR.  ratings must be from 0 to %d\n", MAX_RATING);
    return 1;
  }
  brenik_rating = static_cast<int>(own);
  opponent_rating = static_cast<int>(other);
  if (brenik_rating == 0 && opponent_rating == 0) {
    brenik_rating = DEFAULT_OWN_RATING;
    opponent_rating = DEFAULT_OPPONENT_RATING;
  }
  // With dynamic scoring off, the ratings are still stored but the draw score stays as set.
  if (!dynamic_draw_score) return 1;
  const int gap = std::min(opponent_rating - brenik_rating, MAX_RATING_GAP);
  // The score rises with the opponent's rating and stays within -37 to 37. The default ratings
  // give 2300 - 2500 = -200, and -200 / 8 = -25; a gap of 500 is capped at 300 and gives 37.
  abs_draw_score = gap <= -MAX_RATING_GAP ? STRONGER_DRAW_SCORE : gap / RATING_POINTS_PER_CP;
  if (log_file) {
    std::fprintf(log_file, "Brenik's rating: %d.\n", brenik_rating);
    std::fprintf(log_file, "opponent's rating: %d.\n", opponent_rating);
    std::fprintf(log_file, "draw score: %d.\n", abs_draw_score);
    std::fflush(log_file);
  }
  return 1;
}

int OptionSpeech(SearchBlock*) {
  if (nargs < 2) {
    std::printf("usage:  speech on|off\n");
    return 1;
  }
  const int on = OnOff(args[1]);
  // Any other word leaves the setting alone, and the line below then just reports the current
  // state.
  if (on >= 0) speech = on;
  Print(DISPLAY_ALWAYS, speech ? "Audio output enabled\n" : "Audio output disabled\n");
  return 1;
}

int OptionVariant(SearchBlock*) {
  Print(DISPLAY_INFO, "command=[%s]\n", buffer);
  return -1;
}

int OptionXboard(SearchBlock*) {
  // A repeated command returns here, so the display options are not reset and the greeting is not
  // sent twice.
  if (xboard) return 1;
  IgnoreInterruptSignal();
  xboard = 1;
  display_options = DISPLAY_ERROR;
  Print(DISPLAY_PROTOCOL, "\n");
  Print(DISPLAY_PROTOCOL, "tellicsnoalias set 1 Brenik v%s (%d cpus)\n", version, Threads());
  Print(DISPLAY_PROTOCOL, "tellicsnoalias kibitz Hello from Brenik v%s! (%d cpus)\n", version,
        Threads());
  return 1;
}
