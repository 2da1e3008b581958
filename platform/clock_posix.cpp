/*
 * Derives centiseconds from gettimeofday, the unsigned sum wrapping modulo 2^32.
 */
#include "platform/clock.h"

#include <sys/time.h>

std::uint32_t WallClock() {
  timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<std::uint32_t>(now.tv_sec) * 100u +
         static_cast<std::uint32_t>(now.tv_usec) / 10000u;
}
