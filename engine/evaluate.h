// The evaluation frame: material, lazy exits, tapering, draw scaling and the skill setting.
#pragma once

#include "engine/types.h"

struct SearchBlock;

#if defined(_WIN32)
constexpr bool SKILL_SETTING = false;
#else
constexpr bool SKILL_SETTING = true;
#endif

// Skill setting (set by the elo command and retuned after each search). Searches read them
// while a command may change them; a torn read only changes one evaluation's speed or noise.
extern int nps_loop;       // busy-work iterations per evaluation, 0 off
extern int elo_randomize;  // 0..100, 0 no noise

int Evaluate(SearchBlock* tree, int ply, int wtm, int alpha, int beta);
void EvaluateMaterial(SearchBlock* tree, int wtm);
void EvaluateMate(SearchBlock* tree, int side);
int EvaluateDraws(SearchBlock* tree, int ply, int can_win, int score);
int EvaluateWinningChances(SearchBlock* tree, int side, int wtm);
// Sets `dangerous` per colour: enough material to attack the enemy king.
void EvaluateDanger(SearchBlock* tree);
