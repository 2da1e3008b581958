#include "platform/wholefile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr const char* UNIQUE_ENDING = ".XXXXXX";

// The file a name stands for: a link's final target, or the name itself.
std::string Target(const char* name) {
  struct stat link;
  if (lstat(name, &link) != 0 || !S_ISLNK(link.st_mode)) return name;
  char resolved[PATH_MAX];
  return realpath(name, resolved) ? resolved : name;
}

// The mode an ordinary fopen would give a new file, or the old file's own.
mode_t NewMode(const struct stat* old) {
  if (old) return old->st_mode & 0777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool OpenWholeFile(WholeFile* file, const char* name) {
  DiscardWholeFile(file);
  file->name = name;
  file->target = Target(name);
  file->error = 0;
  struct stat old;
  const bool exists = stat(file->target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    file->stream = std::fopen(name, "wb");
    return file->stream != nullptr;
  }
  // Refused where the old file could not be written over in place.
  if (exists && access(file->target.c_str(), W_OK) != 0) return false;
  file->stream = CreateUniqueFile(file->target, &file->temporary);
  // A file that may be written but not replaced, in a folder closed to new files, is written
  // in place as before.
  if (!file->stream && errno == EACCES && exists) file->stream = std::fopen(name, "wb");
  if (!file->stream) return false;
  if (file->temporary.empty()) return true;
  if (fchmod(fileno(file->stream), NewMode(exists ? &old : nullptr)) != 0) {
    const int error = errno;
    DiscardWholeFile(file);
    errno = error;
    return false;
  }
  return true;
}

bool MoveOverFile(const char* temporary, const char* target) {
  return std::rename(temporary, target) == 0;
}

std::FILE* CreateUniqueFile(const std::string& prefix, std::string* name) {
  std::string pattern = prefix + UNIQUE_ENDING;
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, "wb+");
  if (!stream) {
    const int error = errno;
    close(fd);
    unlink(pattern.c_str());
    errno = error;
    return nullptr;
  }
  *name = pattern;
  return stream;
}
