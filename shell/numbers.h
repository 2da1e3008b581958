// Numbers in the tokens of commands and personality files, read so that no text overflows an
// int or reaches the search outside the range the search works in.
#pragma once

// The leading integer of a token as atoi reads it, held at the int range instead of
// overflowing.
int IntegerValue(const char* text);

// The token's leading integer (or real, which must be a number) when it lies in [low, high];
// otherwise "ERROR.  <what> must be from <low> to <high>" is printed and false returned.
bool ReadInteger(const char* text, int low, int high, const char* what, int* value);
bool ReadReal(const char* text, double low, double high, const char* what, double* value);

// Whether a size token holds no letter but the size letters K, M, B and G (1T is no size).
bool SizeText(const char* text);
