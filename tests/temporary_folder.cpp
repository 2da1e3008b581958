/*
 * Ties a uniquely named directory to an object's lifetime and gives byte-exact access to the files
 * in it.
 */
#include "tests/temporary_folder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

TemporaryFolder::TemporaryFolder() {
  namespace fs = std::filesystem;
  static int made = 0;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (;;) {
    const fs::path candidate =
        fs::temp_directory_path() / ("brenik-test-" + std::to_string(stamp) + "-" + std::to_string(made++));
    // False means the name is already taken, so the loop tries the next number; other failures
    // throw.
    if (fs::create_directory(candidate)) {
      path_ = candidate.generic_string();
      return;
    }
  }
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which would end the program in a
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}

void TemporaryFolder::Write(const std::string& name, const std::string& text) const {
  // The temporary stream closes at the end of this statement, so readers see the whole text.
  std::ofstream(File(name), std::ios::binary) << text;
}

std::string TemporaryFolder::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TemporaryFolder::Exists(const std::string& name) const {
  return std::filesystem::exists(File(name));
}

bool TemporaryFolder::AwaitText(const std::string& name, const std::string& text, int timeout_ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Looking before the deadline check gives even a zero timeout one read.
    if (Read(name).find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
