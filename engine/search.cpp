#include "engine/search.h"

std::atomic<int> abort_search{0};
