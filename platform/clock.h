// The wall clock in centiseconds, in 32-bit arithmetic: it wraps, so only differences count.
#pragma once

#include <cstdint>

std::uint32_t WallClock();
