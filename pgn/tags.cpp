#include "pgn/tags.h"

#include <cstring>

char pgn_event[PGN_TAG_SIZE] = "?";
char pgn_site[PGN_TAG_SIZE] = "?";
char pgn_round[PGN_TAG_SIZE] = "?";
char pgn_date[PGN_TAG_SIZE] = "????.??.??";
char pgn_white[PGN_TAG_SIZE] = "unknown";
char pgn_white_elo[PGN_TAG_SIZE] = "";
char pgn_black[PGN_TAG_SIZE] = "Brenik 25.6";
char pgn_black_elo[PGN_TAG_SIZE] = "";
char pgn_result[PGN_TAG_SIZE] = "*";

void SetTagValue(char* tag, const char* value) {
  std::size_t length = std::strlen(value);
  if (length >= PGN_TAG_SIZE) {
    length = PGN_TAG_SIZE - 1;
    // Back off over continuation bytes so that a name is not left with half a character.
    while (length > 0 && (static_cast<unsigned char>(value[length]) & 0xC0) == 0x80) length--;
  }
  std::memmove(tag, value, length);
  tag[length] = 0;
}
