// Heap strings and case-blind tests of the kit's letters.
#pragma once

char* EPDStringCopy(const char* text);
// New strings; the old text is released (the tail is not).
char* EPDStringAddChar(char* text, char character);
char* EPDStringAddString(char* text, const char* tail);

int EPDCharEqualFolded(char a, char b);
int EPDPieceOfCode(int code);
int EPDIsPieceLetter(char character);
int EPDPieceLetterIndex(char character);
int EPDIsColorLetter(char character);
int EPDColorLetterIndex(char character);
int EPDIsRankChar(char character);
int EPDRankCharIndex(char character);
int EPDIsFileChar(char character);
int EPDFileCharIndex(char character);
// Blank, tab, newline, vertical tab, form feed or carriage return.
int EPDIsBlank(char character);
