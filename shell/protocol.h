// The xboard protocol and the opponent: mode switch, feature lines, ping, the GUI's no-op
// commands, opponent names, ratings and player lists, and a few console conveniences.
#pragma once

struct SearchBlock;

constexpr int BOOK_HINT_SIZE = 512;
constexpr int PLAYER_LIST_SLOTS = 128;
constexpr int PLAYER_NAME_SIZE = 256;

constexpr int BELL = 7;

extern int allow_memory;   // announced as the memory feature; cleared by the hash commands
extern int allow_cores;    // announced as the smp feature; cleared by the thread commands
constexpr int PENDING_PONGS = 64;
extern int pending_pongs[PENDING_PONGS];  // ping numbers the main loop answers after the move
extern int pending_pong_count;
extern int audible_alarm;  // character that sounds the bell, 0 none
extern char book_hint[BOOK_HINT_SIZE];  // SAN of the book move to suggest

extern int dynamic_draw_score;    // the ratings set the draw score

// A named list of players; an empty slot holds the empty text.
struct PlayerList {
  const char* name;
  char slots[PLAYER_LIST_SLOTS][PLAYER_NAME_SIZE];
};

// The AK, B, GM, IM and SP lists, in this order.
constexpr int PLAYER_LISTS = 5;
extern PlayerList player_lists[PLAYER_LISTS];

// Prints the pongs of the pings that waited, in their order.
void AnswerPings();

// Command handlers (shell/option.cpp's table).
int OptionStatus(SearchBlock* tree);
int OptionAccepted(SearchBlock* tree);
int OptionRejected(SearchBlock* tree);
int OptionXboardNoop(SearchBlock* tree);
int OptionAlarm(SearchBlock* tree);
int OptionBatch(SearchBlock* tree);
int OptionBookHint(SearchBlock* tree);
int OptionComputer(SearchBlock* tree);
int OptionHint(SearchBlock* tree);
int OptionKibitz(SearchBlock* tree);
int OptionWhisper(SearchBlock* tree);
int OptionList(SearchBlock* tree);
int OptionMode(SearchBlock* tree);
int OptionName(SearchBlock* tree);
int OptionPing(SearchBlock* tree);
int OptionPost(SearchBlock* tree);
int OptionNopost(SearchBlock* tree);
int OptionProtover(SearchBlock* tree);
int OptionRating(SearchBlock* tree);
int OptionSpeech(SearchBlock* tree);
int OptionVariant(SearchBlock* tree);
int OptionXboard(SearchBlock* tree);
