#include "shell/pgn.h"

char pgn_event[PGN_TAG_SIZE] = "?";
char pgn_site[PGN_TAG_SIZE] = "?";
char pgn_round[PGN_TAG_SIZE] = "?";
char pgn_date[PGN_TAG_SIZE] = "????.??.??";
char pgn_white[PGN_TAG_SIZE] = "unknown";
char pgn_white_elo[PGN_TAG_SIZE] = "";
char pgn_black[PGN_TAG_SIZE] = "Brenik 25.6";
char pgn_black_elo[PGN_TAG_SIZE] = "";
char pgn_result[PGN_TAG_SIZE] = "*";
