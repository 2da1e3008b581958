// The quiescence search below the horizon: captures, and on its first ply checks as well.
#pragma once

struct SearchBlock;

// checks: 1 on the first quiescence ply (draw tests, checking captures answered by every
// evasion, quiet checks), 0 deeper.
int Quiesce(SearchBlock* tree, int ply, int wtm, int alpha, int beta, int checks);
// The side to move is in check on the first quiescence ply: every evasion is searched.
int QuiesceEvasions(SearchBlock* tree, int ply, int wtm, int alpha, int beta);
