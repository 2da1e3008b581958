#include "engine/timecontrol.h"

int time_limit = 0;
int tc_time_remaining[2] = {0, 0};
