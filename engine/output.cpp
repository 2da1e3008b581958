#include "engine/output.h"

uint64 noise_level = 100;
int line_length = 80;
