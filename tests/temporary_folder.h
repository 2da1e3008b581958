// A scratch folder for tests, on std::filesystem alone so that the Windows build has it too.
#pragma once

#include <string>

// A fresh empty folder under the system's temporary directory, removed with its contents.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& text) const;
  std::string Read(const std::string& name) const;  // empty when the file is missing
  bool Exists(const std::string& name) const;
  // Waits until the file, written by another process, holds `text`; false when it does not
  // within timeout_ms.
  bool AwaitText(const std::string& name, const std::string& text, int timeout_ms = 60000) const;

 private:
  std::string path_;
};
