// PGN text of toolkit games, the engine's game rebuilt as a toolkit game from its game file, and
// the commands that write or show games, tags and the current position.
#pragma once

#include <string>

#include "epd/glue.h"

struct EPDGame;

constexpr int EPD_RESULT_TAG = 6;  // the index of Result in the Seven Tag Roster

// The Seven Tag Roster: index 0..6 of a name (exact), or -1.
int EPDTagIndex(const std::string& name);
const char* EPDTagName(int index);
const char* EPDTagGet(const EPDGame* game, int index);
void EPDTagSet(EPDGame* game, int index, const char* value);
// The result code of a termination marker ("1-0", "0-1", "1/2-1/2", "*"), or -1.
int EPDResultCode(const char* marker);

// The seven tag lines, values escaped.
std::string EPDTagRosterText(const EPDGame* game);
// The movetext, wrapped at 79 columns, with the termination marker of `result`.
std::string EPDPGNMovetext(const EPDGame* game, int result);
// The whole PGN text. A Result tag that holds a marker decides the result; the tag and the
// marker after the moves always agree.
std::string EPDPGNGameText(const EPDGame* game);

// The PGN text of the engine's game, rebuilt from its game file on the toolkit position (left
// at the game's end); false when there is no game file or a move does not follow.
bool EGHostGameText(std::string* text);

// Reorders the current move list by the standard SAN of its moves (stable).
void EPDSortMovesBySAN();

bool EGAppendPGN(const EGTokens& tokens);
bool EGSavePGN(const EGTokens& tokens);
bool EGDisplayPGN(const EGTokens& tokens);
bool EGDisplayRoster(const EGTokens& tokens);
bool EGDisplayTag(const EGTokens& tokens);
bool EGSetTag(const EGTokens& tokens);
bool EGDisplayMoveList(const EGTokens& tokens);
bool EGShowFourFields(const EGTokens& tokens);
