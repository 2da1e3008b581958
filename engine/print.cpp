#include "engine/print.h"

#include <cstdarg>

#include "engine/gamestate.h"
#include "engine/timecontrol.h"

int display_options = 2107;
FILE* log_file = nullptr;

void Print(int mask, const char* format, ...) {
  // Short on time, hidden classes stay out of the log so the engine does not flag.
  const bool to_console = mask == DISPLAY_ALWAYS || (mask & display_options) != 0;
  const bool to_log =
      log_file && (time_limit > 5 || mask == DISPLAY_ALWAYS || tc_time_remaining[root_wtm] > 1000);
  va_list ap;
  if (to_console) {
    va_start(ap, format);
    std::vfprintf(stdout, format, ap);
    va_end(ap);
    std::fflush(stdout);
  }
  if (to_log) {
    va_start(ap, format);
    std::vfprintf(log_file, format, ap);
    va_end(ap);
    std::fflush(log_file);
  }
}
