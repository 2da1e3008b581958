/*
 * Implements the program's system services with POSIX calls: the start-up file, file locks and
 * identity, and child processes. A start-up file in the current directory wins over the one in the
 * home directory. StartBackground returns the process id that BackgroundStatus later polls, and
 * the poll that finds the child finished also reaps it.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

extern char** environ;

namespace {

constexpr const char* RC_FILE = ".brenikrc";
constexpr int PATH_BYTES = 256;

const char* HomeDirectory() {
  // An unset or empty HOME falls back to the password database; a user without an entry there
  // gives null.
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* user = getpwuid(getuid());
  return user ? user->pw_dir : nullptr;
}

}  // namespace

// A child that inherited a descriptor would keep its flock lock held after this run had ended.
const int RUN_FILE_FLAGS = O_CLOEXEC;
const bool SHORT_LOGS_REUSED = true;

int ProcessorCount() { return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)); }

std::FILE* OpenStartupFile(const char*) {
  if (std::FILE* file = std::fopen(RC_FILE, "r")) return file;
  const char* home = HomeDirectory();
  if (!home) return nullptr;
  char name[PATH_BYTES];
  // snprintf returns the length it needed, so 256 or more means a cut path. The slash and file
  // name take 10 characters, which leaves 245 for the home directory.
  if (std::snprintf(name, sizeof name, "%s/%s", home, RC_FILE) >= static_cast<int>(sizeof name))
    return nullptr;
  return std::fopen(name, "r");
}

void IgnoreInterruptSignal() { std::signal(SIGINT, SIG_IGN); }

void InitializeConsole() {}

// A file system without locks is used unlocked.
bool LockRunFile(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

bool SameOpenFile(std::FILE* a, std::FILE* b) {
  struct stat first, second;
  // A file system without inode numbers cannot tell.
  if (fstat(fileno(a), &first) || !first.st_ino || fstat(fileno(b), &second)) return false;
  // Inode numbers are unique only within one file system, so the device must match too.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int ShellCommand(const char* command) {
  const int status = std::system(command);
  if (status == -1) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : status;
}

std::intptr_t StartBackground(const char* program, const char* argument) {
  // Like a background job of the shell, the child reads nothing of the engine's input.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error == 0) return pid;
  // posix_spawn returns its error number instead of setting errno.
  errno = error;
  return 0;
}

int BackgroundStatus(std::intptr_t child) {
  int status = 0;
  // WNOHANG makes this a poll. Pass only an id from a successful start: given 0, waitpid would
  // accept any child in the process group.
  const pid_t done = waitpid(static_cast<pid_t>(child), &status, WNOHANG);
  if (done == 0) return BACKGROUND_RUNNING;
  if (done != child) return 0;  // already collected elsewhere: nothing to report
  return WIFEXITED(status) ? WEXITSTATUS(status) : BACKGROUND_KILLED;
}
