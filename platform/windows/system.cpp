/*
 * Implements the program's system services with Win32 and C runtime calls. InitializeConsole sets
 * the binary default that later fopen calls follow, so files opened before it are not covered.
 * StartBackground hands out the child's process handle as its id, and BackgroundStatus closes that
 * handle when it reports the exit status, so an id must not be used again after that.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* RC_FILE = "brenik.rc";
constexpr int PATH_BYTES = 256;
constexpr int COMMAND_BYTES = 512;
// The lock covers one byte far past any log's end, so it never stands in the way of writes.
constexpr DWORD LOCK_OFFSET_HIGH = 0x7FFFFFFF;

}  // namespace

// StartBackground lets children inherit handles, so the run's own files have to be excluded here.
const int RUN_FILE_FLAGS = _O_BINARY | _O_NOINHERIT;
const bool SHORT_LOGS_REUSED = false;

int ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return static_cast<int>(info.dwNumberOfProcessors);
}

std::FILE* OpenStartupFile(const char* rc_path) {
  char name[PATH_BYTES];
  if (std::snprintf(name, sizeof name, "%s/%s", rc_path, RC_FILE) >= static_cast<int>(sizeof name))
    return nullptr;
  return std::fopen(name, "r");
}

void IgnoreInterruptSignal() {}

void InitializeConsole() {
  // _fmode covers files opened later; the three standard streams are already open and need
  // _setmode each.
  _fmode = _O_BINARY;
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool LockRunFile(int fd) {
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  OVERLAPPED where = {};
  where.OffsetHigh = LOCK_OFFSET_HIGH;
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
    return true;
  // Other errors, such as a file system without locks, count as success and the file is used
  // unlocked.
  return GetLastError() != ERROR_LOCK_VIOLATION;
}

bool SameOpenFile(std::FILE* a, std::FILE* b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  HANDLE one = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(a)));
  HANDLE two = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(b)));
  if (!GetFileInformationByHandle(one, &first) || !GetFileInformationByHandle(two, &second))
    return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

int ShellCommand(const char* command) { return std::system(command); }

std::intptr_t StartBackground(const char* program, const char* argument) {
  char command[COMMAND_BYTES];
  // The quotes keep spaces inside each word. With the separating space they take 5 characters, so
  // program and argument may have 506 together.
  if (std::snprintf(command, sizeof command, "\"%s\" \"%s\"", program, argument) >=
      static_cast<int>(sizeof command)) {
    errno = E2BIG;
    return 0;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE nothing = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  // This flag replaces all three standard streams, so output and error have to be passed on
  // explicitly.
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = nothing;
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child = {};
  const bool started =
      CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child);
  if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
  if (!started) {
    errno = ENOENT;
    return 0;
  }
  CloseHandle(child.hThread);
  return reinterpret_cast<std::intptr_t>(child.hProcess);
}

int BackgroundStatus(std::intptr_t child) {
  HANDLE process = reinterpret_cast<HANDLE>(child);
  // Waiting with time 0 is a poll. The exit code alone could not tell, as 259 also stands for a
  // process still active.
  if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) return BACKGROUND_RUNNING;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return static_cast<int>(code);
}
