/*
 * Offers blocking reads and a non-blocking poll of standard input. One background thread, started
 * on first use, copies input into a shared buffer under reader_lock; ReadStream takes bytes from
 * its front, while StandardInputWaiting looks only at an atomic flag. The reader waits on
 * room_ready while the buffer is full, and callers wait on data_ready while it is empty. Other
 * streams are read directly.
 */
#include "platform/input.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Standard input is read on a thread of its own into this buffer: a non-consuming peek fails on
// the Unix pipes that wine hands over for standard input, and the buffer answers a poll the same
// way whatever standard input is.
constexpr std::size_t READER_BYTES = 1 << 16;
constexpr DWORD READ_CHUNK = 4096;

SRWLOCK reader_lock = SRWLOCK_INIT;
CONDITION_VARIABLE data_ready = CONDITION_VARIABLE_INIT;
CONDITION_VARIABLE room_ready = CONDITION_VARIABLE_INIT;
char pending[READER_BYTES];
std::size_t pending_bytes = 0;
bool input_ended = false;
std::atomic<bool> input_waiting{false};  // polled without the lock
INIT_ONCE reader_started = INIT_ONCE_STATIC_INIT;

DWORD WINAPI ReadStandardInput(void*) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char bytes[READ_CHUNK];
  for (;;) {
    DWORD count = 0;
    const bool read = ReadFile(input, bytes, sizeof bytes, &count, nullptr) && count > 0;
    AcquireSRWLockExclusive(&reader_lock);
    if (!read) {
      input_ended = true;
    } else {
      for (DWORD done = 0; done < count;) {
        // With 65000 bytes pending and 4096 just read, 536 go in at once and the other 3560 wait
        // until a caller has taken some.
        while (pending_bytes == READER_BYTES)
          SleepConditionVariableSRW(&room_ready, &reader_lock, INFINITE, 0);
        const std::size_t take = std::min<std::size_t>(count - done, READER_BYTES - pending_bytes);
        std::memcpy(pending + pending_bytes, bytes + done, take);
        pending_bytes += take;
        done += static_cast<DWORD>(take);
      }
    }
    // The end counts as waiting input too, so that a poller goes on to read and gets the 0.
    input_waiting = true;
    ReleaseSRWLockExclusive(&reader_lock);
    WakeAllConditionVariable(&data_ready);
    if (!read) return 0;
  }
}

BOOL CALLBACK StartReader(INIT_ONCE*, void*, void**) {
  HANDLE reader = CreateThread(nullptr, 0, ReadStandardInput, nullptr, 0, nullptr);
  if (!reader) {
    // Without a reader nothing would ever wake a caller, so the input is declared ended; returning
    // TRUE keeps InitOnce from trying again.
    input_ended = true;
    input_waiting = true;
    return TRUE;
  }
  CloseHandle(reader);
  return TRUE;
}

void EnsureReader() { InitOnceExecuteOnce(&reader_started, StartReader, nullptr, nullptr); }

long ReadStandardInputBuffer(char* bytes, std::size_t wanted) {
  EnsureReader();
  AcquireSRWLockExclusive(&reader_lock);
  while (pending_bytes == 0 && !input_ended)
    SleepConditionVariableSRW(&data_ready, &reader_lock, INFINITE, 0);
  const std::size_t take = std::min(wanted, pending_bytes);
  std::memcpy(bytes, pending, take);
  // The rest moves to the front, since appends and takes both count from index 0; the two regions
  // can overlap, hence memmove.
  std::memmove(pending, pending + take, pending_bytes - take);
  pending_bytes -= take;
  input_waiting = pending_bytes > 0 || input_ended;
  ReleaseSRWLockExclusive(&reader_lock);
  WakeAllConditionVariable(&room_ready);
  return static_cast<long>(take);
}

}  // namespace

long ReadStream(std::FILE* stream, char* bytes, std::size_t wanted) {
  if (stream == stdin) return ReadStandardInputBuffer(bytes, wanted);
  return _read(_fileno(stream), bytes, static_cast<unsigned>(wanted));
}

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)); }

bool StandardInputWaiting() {
  EnsureReader();
  return input_waiting;
}
