// The program's surroundings: processors, the start-up command file, the console, child
// processes and the lock that marks a log as in use.
#pragma once

#include <cstdint>
#include <cstdio>

// Processors online.
int ProcessorCount();
// The start-up command file: ".brenikrc" in the current directory, else in the home directory;
// the Windows build reads only "brenik.rc" under rc_path. Null when there is none.
std::FILE* OpenStartupFile(const char* rc_path);
// Under a GUI the interrupt key belongs to the GUI (nothing to do on Windows).
void IgnoreInterruptSignal();
// Streams carry bytes as they stand: no newline translation (nothing to do on POSIX).
void InitializeConsole();

// Flags for open() of the run's own log and game files: not inherited by child processes, and
// without newline translation.
extern const int RUN_FILE_FLAGS;
// Whether a short log of an earlier run may be taken over (only where the lock below tells a
// running copy's log from a finished one).
extern const bool SHORT_LOGS_REUSED;
// Marks an open file as in use by this run. False only when another running copy holds it.
bool LockRunFile(int fd);

// Whether two open streams are the same file. False where the file system cannot tell.
bool SameOpenFile(std::FILE* a, std::FILE* b);

// Runs a command line through the system shell: its exit status, or -1 (errno set).
int ShellCommand(const char* command);
// Starts program with one argument in the background, reading nothing: an id for
// BackgroundStatus, or 0 when it could not start (errno set).
std::intptr_t StartBackground(const char* program, const char* argument);
// BACKGROUND_RUNNING, BACKGROUND_KILLED or the exit status; a finished child is collected.
constexpr int BACKGROUND_RUNNING = -1;
constexpr int BACKGROUND_KILLED = -2;
int BackgroundStatus(std::intptr_t child);
