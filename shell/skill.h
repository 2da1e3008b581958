// The Elo skill setting: a rating turned into a speed target, busy work per evaluation and
// evaluation noise.
#pragma once

struct SearchBlock;

int OptionElo(SearchBlock* tree);
