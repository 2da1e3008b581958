#include "engine/gamestate.h"

SearchPath last_pv;
int last_mate_score = 0;
int moves_out_of_book = 0;
int root_wtm = 1;
