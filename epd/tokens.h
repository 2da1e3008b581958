// The global token list into which a command line is split.
#pragma once

struct EPDToken {
  char* text;
  EPDToken* prev;
  EPDToken* next;
};

extern EPDToken* epd_first_token;
extern EPDToken* epd_last_token;

// Replaces the list by the white-space separated tokens of `line`.
void EPDSplitTokens(const char* line);
void EPDReleaseTokens();
int EPDTokenTotal();
// Token `index` (0 is the command word), or none.
const char* EPDTokenAt(int index);
