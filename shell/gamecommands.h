// Game control: whose move it is, force mode, take-backs through the game file, mirrored
// positions, and the replay that rebuilds the game from its file.
#pragma once

struct SearchBlock;

constexpr int PGN_NAME_MATCH = 6;  // "Brenik": the PGN name that marks the engine's side

// Rebuilds block[0]'s position and game_wtm by replaying the game file from the start.
void RestoreGame();

// Whether `wtm` to move could take the other king; says so when it could. No search runs there.
bool KingCanBeTaken(SearchBlock* tree, int wtm);

// Command handlers (shell/option.cpp's table).
int OptionWhite(SearchBlock* tree);
int OptionBlack(SearchBlock* tree);
int OptionGo(SearchBlock* tree);
int OptionPlayother(SearchBlock* tree);
int OptionForce(SearchBlock* tree);
int OptionUndo(SearchBlock* tree);
int OptionRemove(SearchBlock* tree);
int OptionReset(SearchBlock* tree);
int OptionFlip(SearchBlock* tree);
int OptionFlop(SearchBlock* tree);
int OptionWild(SearchBlock* tree);
int OptionNew(SearchBlock* tree);
int OptionSearch(SearchBlock* tree);
int OptionMoveNow(SearchBlock* tree);
