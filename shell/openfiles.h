// The command files being read, inside each other: the start-up file, input files, personality
// files, test suites and position files. A file runs at most once at a time and never while this
// program writes it, so no file can feed itself; at most MAX_COMMAND_FILES are open together.
#pragma once

#include <cstdio>

constexpr int MAX_COMMAND_FILES = 16;

// Takes `file`, just opened for reading from `name`, as a command file. False, with a message
// and the file closed, when it is a directory, is being read already, is this program's log or
// game file, or would be one file too many.
bool AdmitCommandFile(std::FILE* file, const char* name);
// Closes an admitted command file; a read error on it is reported.
void CloseCommandFile(std::FILE* file);
// Says that an admitted command file could not be read to its end.
void CommandFileFailed(std::FILE* file);
// Whether `file` is one this program is writing: reading it would feed on its own output.
// Where the file system cannot tell, no file is.
bool WrittenByProgram(std::FILE* file);
