// Files written whole. The text goes to a new file of its own beside the target, which takes
// the target's place only when every write and the close succeeded, so a failed or interrupted
// run leaves the old file byte for byte. A link keeps its place and its target is replaced; a
// device or fifo (/dev/stdout, /dev/full) has nothing to replace and is written in place, each
// write checked all the same.
#pragma once

#include <cstdio>
#include <string>

struct WholeFile {
  std::FILE* stream = nullptr;  // the text goes here; null when nothing is open
  std::string name;             // as given, for messages
  std::string target;           // the file replaced: a link's target
  std::string temporary;        // empty when written in place
  int error = 0;                // errno of the first failure

  WholeFile() = default;
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  ~WholeFile();  // what was not committed is discarded
};

// Opens `name` to be written whole (binary); false, with errno, where fopen would fail.
bool OpenWholeFile(WholeFile* file, const char* name);
// Checks every write, closes and puts the new file in place; false, leaving the old file as it
// was, on any failure.
bool CommitWholeFile(WholeFile* file);
// Closes and drops what was written.
void DiscardWholeFile(WholeFile* file);
// "ERROR: unable to write <name> (<reason>)" and a line feed, for a failed commit.
const char* WholeFileError(const WholeFile* file);

// Puts `temporary` in the place of `target`, replacing it; false with errno on failure.
bool MoveOverFile(const char* temporary, const char* target);
// A new empty file named `prefix` plus an ending no other process holds, open for reading and
// writing (binary), its name in *name; null with errno on failure.
std::FILE* CreateUniqueFile(const std::string& prefix, std::string* name);
// Whether both names reach one existing file (through links too).
bool SameFile(const char* a, const char* b);
