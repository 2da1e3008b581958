/*
 * Makes heap strings with EPDMemoryGrab, which the caller then owns, and classifies single
 * characters. The letter tests rest on index lookups that give -1 for no match, so a test and its
 * index cannot disagree. Case folding covers A to Z only and does not depend on the locale.
 */
#include "epd/text.h"

#include <cstring>

#include "epd/kit.h"

namespace {

char Lower(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                              : character;
}

// Index of the character, ignoring case, in a lower-case letter string; -1 if absent.
int FoldedIndex(const char* letters, char character) {
  const char folded = Lower(character);
  for (int i = 0; letters[i] != '\0'; i++)
    if (Lower(letters[i]) == folded) return i;
  return -1;
}

}  // namespace

// Copies the NUL along with the text, which must not be null.
char* EPDStringCopy(const char* text) {
  const std::size_t length = std::strlen(text);
  char* copy = static_cast<char*>(EPDMemoryGrab(length + 1));
  std::memcpy(copy, text, length + 1);
  return copy;
}

char* EPDStringAddChar(char* text, char character) {
  const char tail[2] = {character, '\0'};
  return EPDStringAddString(text, tail);
}

// The old text is freed only after both parts are copied, so tail may point into it. The caller
// must go on with the returned pointer.
char* EPDStringAddString(char* text, const char* tail) {
  const std::size_t head_length = std::strlen(text);
  const std::size_t tail_length = std::strlen(tail);
  char* joined = static_cast<char*>(EPDMemoryGrab(head_length + tail_length + 1));
  std::memcpy(joined, text, head_length);
  std::memcpy(joined + head_length, tail, tail_length + 1);
  EPDMemoryRelease(text);
  return joined;
}

int EPDCharEqualFolded(char a, char b) { return Lower(a) == Lower(b); }

// The mask keeps the index within 0 to 15.
int EPDPieceOfCode(int code) { return epd_code_piece[code & 15]; }

int EPDIsPieceLetter(char character) { return EPDPieceLetterIndex(character) >= 0; }
int EPDPieceLetterIndex(char character) {
  return character == '\0' ? -1 : FoldedIndex(epd_piece_letters, character);
}

int EPDIsColorLetter(char character) { return EPDColorLetterIndex(character) >= 0; }
int EPDColorLetterIndex(char character) {
  return character == '\0' ? -1 : FoldedIndex(epd_color_letters, character);
}

int EPDIsRankChar(char character) { return EPDRankCharIndex(character) >= 0; }
// Rank indices start at 0: '1' gives 0 and '8' gives 7.
int EPDRankCharIndex(char character) {
  return character >= '1' && character <= '8' ? character - '1' : -1;
}

int EPDIsFileChar(char character) { return EPDFileCharIndex(character) >= 0; }
int EPDFileCharIndex(char character) {
  return character == '\0' ? -1 : FoldedIndex(epd_file_letters, character);
}

// NUL is not blank, so a loop skipping blanks stops at the end of the text.
int EPDIsBlank(char character) {
  return character == ' ' || character == '\t' || character == '\n' || character == '\v' ||
         character == '\f' || character == '\r';
}
