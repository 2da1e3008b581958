// The clock and time-control commands: the xboard clocks and control, the console controls, and
// the fixed limits of a search (time, depth, nodes). All times are in centiseconds.
#pragma once

struct SearchBlock;

extern int call_flag;  // claim the win when the opponent's clock runs out (xboard mode)

// Largest clock or control a command accepts: 100 hours keeps every formula within an int.
constexpr int MAX_CLOCK_CS = 100 * 3600 * 100;
// Most moves a control may span (the sudden-death count).
constexpr int MAX_CONTROL_MOVES = 1000;

int OptionClock(SearchBlock* tree);
int OptionDepth(SearchBlock* tree);
int OptionFlag(SearchBlock* tree);
int OptionLevel(SearchBlock* tree);
int OptionOtim(SearchBlock* tree);
int OptionSafety(SearchBlock* tree);
int OptionSettc(SearchBlock* tree);
int OptionSearchDepth(SearchBlock* tree);
int OptionSearchNodes(SearchBlock* tree);
int OptionSearchTime(SearchBlock* tree);
int OptionTime(SearchBlock* tree);
int OptionTimebook(SearchBlock* tree);
int OptionUsage(SearchBlock* tree);
