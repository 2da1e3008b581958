/*
 * Converts the system's millisecond tick count to centiseconds: 1239 becomes 123.
 */
#include "platform/clock.h"

#include <windows.h>

std::uint32_t WallClock() { return static_cast<std::uint32_t>(GetTickCount() / 10); }
