// What the search shows: principal variations, fail highs and lows, kibitz and post lines.
#pragma once

#include "engine/searchpath.h"
#include "engine/types.h"

struct SearchBlock;

constexpr int KIBITZ_TEXT_SIZE = 4096;
extern char kibitz_text[KIBITZ_TEXT_SIZE];  // the last line or fail text
extern uint64 noise_level;  // lines show only once the search has run this long (cs)
extern int noise_block;     // a line was held back by noise_level
extern int line_length;     // principal variations wrap at this width
extern int kibitz;          // ICS level 0-5 in the low bits, KIBITZ_WHISPER to whisper
extern int post;            // xboard thinking output

constexpr int KIBITZ_WHISPER = 16;

// DisplayPV levels, which are also Kibitz types.
constexpr int PV_NEW_BEST = 6;       // a new best move during an iteration
constexpr int PV_ITERATION_END = 5;
// Kibitz types.
constexpr int KIBITZ_MATE = 1;       // value = moves to mate, negative when mated
constexpr int KIBITZ_SUMMARY = 2;
constexpr int KIBITZ_TEXT = 4;
// DisplayFail types.
constexpr int FAIL_HIGH = 1;
constexpr int FAIL_LOW = 2;

// Once input has taken the program away from the position searched, nothing more of that search
// is shown: a line printed later would read as the analysis of the new position. Each search
// opens its output; closing waits for a line being printed, so none follows what the closer
// prints next.
void OpenSearchOutput();
void CloseSearchOutput();
// Takes lock_io for a line of the search; false, without the lock, once its output is closed.
bool LockSearchOutput();

void DisplayPV(SearchBlock* tree, int level, int wtm, int time, const SearchPath* pv, int force);
void DisplayFail(SearchBlock* tree, int type, int wtm, int time, int move, int value);
void Kibitz(int type, int wtm, int depth, int time, int value, uint64 nodes, int busy,
            uint64 tb_hits, const char* text);
// The statistics lines at the end of a search, from the counters of tree.
void DisplayStatistics(SearchBlock* tree);
// The line as text with its end tag (the root move list display).
const char* DisplayPath(SearchBlock* tree, int wtm, const SearchPath* pv);
// The line as text without end tag (annotation).
const char* FormatPV(SearchBlock* tree, int wtm, const SearchPath* pv);
