#include "platform/wholefile.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

namespace {

constexpr int UNIQUE_TRIES = 1000;

// What an existing name is: a disk file, something else (a device such as NUL or CON), or
// nothing yet.
enum class Kind { MISSING, DISK, DEVICE };

Kind KindOf(const char* name) {
  HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Kind::MISSING;
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type == FILE_TYPE_DISK ? Kind::DISK : Kind::DEVICE;
}

}  // namespace

bool OpenWholeFile(WholeFile* file, const char* name) {
  DiscardWholeFile(file);
  file->name = file->target = name;
  file->error = 0;
  const Kind kind = KindOf(name);
  if (kind == Kind::DEVICE) {
    file->stream = std::fopen(name, "wb");
    return file->stream != nullptr;
  }
  const DWORD attributes = GetFileAttributesA(name);
  // Refused where the old file could not be written over in place.
  if (kind == Kind::DISK && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY)) {
    errno = EACCES;
    return false;
  }
  file->stream = CreateUniqueFile(file->target, &file->temporary);
  return file->stream != nullptr;
}

bool MoveOverFile(const char* temporary, const char* target) {
  if (MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING)) return true;
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

// The process id tells this program's names from another's; the count tells its own apart.
std::FILE* CreateUniqueFile(const std::string& prefix, std::string* name) {
  static unsigned counter = 0;
  for (int tries = 0; tries < UNIQUE_TRIES; tries++) {
    const std::string candidate = prefix + "." + std::to_string(GetCurrentProcessId()) + "." +
                                  std::to_string(++counter);
    const int fd = _open(candidate.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return nullptr;
    std::FILE* stream = _fdopen(fd, "wb+");
    if (!stream) {
      const int error = errno;
      _close(fd);
      _unlink(candidate.c_str());
      errno = error;
      return nullptr;
    }
    *name = candidate;
    return stream;
  }
  errno = EEXIST;
  return nullptr;
}
