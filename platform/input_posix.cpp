/*
 * Reads straight from the descriptor, past the stream's own buffer, and polls with a zero timeout.
 */
#include "platform/input.h"

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>

long ReadStream(std::FILE* stream, char* bytes, std::size_t wanted) {
  ssize_t count;
  // A signal that interrupts the wait is no failure, so the read is repeated.
  do {
    count = read(fileno(stream), bytes, wanted);
  } while (count < 0 && errno == EINTR);
  return static_cast<long>(count);
}

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO); }

bool StandardInputWaiting() {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(STDIN_FILENO, &readable);
  timeval no_wait = {0, 0};
  return select(STDIN_FILENO + 1, &readable, nullptr, nullptr, &no_wait) > 0;
}
