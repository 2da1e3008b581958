#include "engine/iterate.h"

int32 draw_score[2] = {0, 0};
