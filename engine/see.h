// Static exchange evaluation.
#pragma once

// Scores a capture sequence on one square without searching it.
struct SearchBlock;

extern const int pcval[8];

int SEE(SearchBlock* tree, int wtm, int move);
int SEEO(SearchBlock* tree, int wtm, int move);
