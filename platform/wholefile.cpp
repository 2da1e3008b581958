/*
 * Ends the output that OpenWholeFile began, by commit or by discard. A commit flushes, closes and
 * only then moves the new file, keeping the errno of the first failure in `error`, from which
 * WholeFileError makes its text. Commit and the destructor both finish in DiscardWholeFile, which
 * can be repeated because it clears the stream and the temporary name.
 */
#include "platform/wholefile.h"

#include <cerrno>
#include <cstring>

#include "platform/system.h"

namespace {

constexpr int MESSAGE_SIZE = 512;

}  // namespace

WholeFile::~WholeFile() { DiscardWholeFile(this); }

bool CommitWholeFile(WholeFile* file) {
  if (!file->stream) return false;
  // A write error stays on the stream; the flush and the close report what was still buffered.
  const bool written = !std::ferror(file->stream) && std::fflush(file->stream) == 0;
  if (!written && !file->error) file->error = errno ? errno : EIO;
  const bool closed = std::fclose(file->stream) == 0;
  if (!closed && !file->error) file->error = errno;
  file->stream = nullptr;
  bool done = written && closed;
  if (done && !file->temporary.empty()) {
    done = MoveOverFile(file->temporary.c_str(), file->target.c_str());
    if (done)
      file->temporary.clear();
    else
      file->error = errno;
  }
  // A successful move has already cleared the temporary name, so this removes a file only after a
  // failed commit.
  DiscardWholeFile(file);
  return done;
}

void DiscardWholeFile(WholeFile* file) {
  if (file->stream) std::fclose(file->stream);
  file->stream = nullptr;
  if (!file->temporary.empty()) std::remove(file->temporary.c_str());
  file->temporary.clear();
}

const char* WholeFileError(const WholeFile* file) {
  // One buffer serves all calls, so the next call overwrites the text returned here.
  static char text[MESSAGE_SIZE];
  std::snprintf(text, sizeof text, "ERROR: unable to write %s (%s)\n", file->name.c_str(),
                std::strerror(file->error ? file->error : EIO));
  return text;
}

bool SameFile(const char* a, const char* b) {
  std::FILE* first = std::fopen(a, "rb");
  std::FILE* second = first ? std::fopen(b, "rb") : nullptr;
  const bool same = second && SameOpenFile(first, second);
  if (second) std::fclose(second);
  if (first) std::fclose(first);
  return same;
}
