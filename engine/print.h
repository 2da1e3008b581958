// The one output call: console by display class, and the log file.
#pragma once

#include <cstdio>

// Display classes (the display command's keywords).
constexpr int DISPLAY_MOVEINFO = 1;
constexpr int DISPLAY_PV = 2;
constexpr int DISPLAY_FAIL = 4;
constexpr int DISPLAY_STATS = 8;
constexpr int DISPLAY_MOVES = 16;
constexpr int DISPLAY_INFO = 32;
constexpr int DISPLAY_PLY1 = 64;
constexpr int DISPLAY_MOVELIST = 128;
constexpr int DISPLAY_ERROR = 2048;
constexpr int DISPLAY_ALWAYS = 4095;
constexpr int DISPLAY_PROTOCOL = -1;

extern int display_options;
extern FILE* log_file;

void Print(int mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
