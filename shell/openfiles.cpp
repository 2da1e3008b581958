/*
 * Keeps a table of the command files being read, filled by AdmitCommandFile and emptied by
 * CloseCommandFile. Admission runs the refusal tests first and stores the stream with its name
 * only when they all pass; later error messages take the name from there. The table must hold open
 * streams only, since BeingRead compares new files with its entries.
 */
#include "shell/openfiles.h"

#include <string>
#include <utility>

#include <sys/stat.h>

#include "engine/print.h"
#include "platform/system.h"
#include "shell/history.h"

namespace {

struct CommandFile {
  std::FILE* file;
  std::string name;
};
CommandFile open_files[MAX_COMMAND_FILES];
int nopen = 0;

bool IsDirectory(std::FILE* file) {
  struct stat status;
  return !fstat(fileno(file), &status) && S_ISDIR(status.st_mode);
}

bool BeingRead(std::FILE* file) {
  for (int i = 0; i < nopen; i++)
    if (SameOpenFile(file, open_files[i].file)) return true;
  return false;
}

// Why `file` cannot run as a command file; null when it can.
const char* Refusal(std::FILE* file) {
  if (IsDirectory(file)) return "ERROR.  %s is a directory\n";
  if (BeingRead(file)) return "ERROR.  %s is being read already\n";
  if (WrittenByProgram(file)) return "ERROR.  %s is being written by this program\n";
  if (nopen == MAX_COMMAND_FILES)
    return "ERROR.  %s not read: too many command files open inside each other\n";
  return nullptr;
}

}  // namespace

bool AdmitCommandFile(std::FILE* file, const char* name) {
  if (const char* refusal = Refusal(file)) {
    // The refusal text is itself the format, so each one holds a single %s for the name.
    Print(DISPLAY_ALWAYS, refusal, name);
    std::fclose(file);
    return false;
  }
  open_files[nopen++] = {file, name};
  return true;
}

void CloseCommandFile(std::FILE* file) {
  // Reported before the entry goes, because CommandFileFailed finds the name in the table.
  if (std::ferror(file)) CommandFileFailed(file);
  for (int i = 0; i < nopen; i++) {
    if (open_files[i].file != file) continue;
    // Closing entry 1 of 3 moves entry 2 down, so the used entries stay packed below nopen.
    for (int j = i + 1; j < nopen; j++) open_files[j - 1] = std::move(open_files[j]);
    nopen--;
    break;
  }
  std::fclose(file);
}

void CommandFileFailed(std::FILE* file) {
  for (int i = 0; i < nopen; i++)
    if (open_files[i].file == file)
      Print(DISPLAY_ALWAYS, "ERROR.  unable to read %s, the rest of it is skipped\n",
            open_files[i].name.c_str());
}

bool WrittenByProgram(std::FILE* file) {
  for (std::FILE* written : {log_file, history_file})
    if (written && SameOpenFile(file, written)) return true;
  return false;
}
