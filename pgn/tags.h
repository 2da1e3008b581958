// The PGN tag values of the game: the reader stores those of the games it reads, the game-record
// commands show and write them, the protocol commands fill in the players.
#pragma once

constexpr int PGN_TAG_SIZE = 128;

extern char pgn_event[PGN_TAG_SIZE];
extern char pgn_site[PGN_TAG_SIZE];
extern char pgn_round[PGN_TAG_SIZE];
extern char pgn_date[PGN_TAG_SIZE];
extern char pgn_white[PGN_TAG_SIZE];
extern char pgn_white_elo[PGN_TAG_SIZE];
extern char pgn_black[PGN_TAG_SIZE];
extern char pgn_black_elo[PGN_TAG_SIZE];
extern char pgn_result[PGN_TAG_SIZE];

// Stores a tag value, cut to the field's 127 characters (never inside a UTF-8 character).
void SetTagValue(char* tag, const char* value);
