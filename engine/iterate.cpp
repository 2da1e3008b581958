#include "engine/iterate.h"

int draw_score[2] = {0, 0};
std::atomic<int> abort_search{0};
