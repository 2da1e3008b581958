// Running the built engine on glue commands, in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine_folder.h"
#include "tests/support.h"

inline bool Has(const std::string& output, const std::string& text) {
  return output.find(text) != std::string::npos;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline std::string FailureLine(const std::string& command) {
  return "EG fault: a problem occurred during " + command + " processing\n";
}

class GlueRun : public EngineFolder {
 protected:
  // The engine's output for these lines; it ends at the end of its input.
  std::string Run(const std::string& input, std::vector<std::string> arguments = {}) const {
    const EngineRun run = EngineFolder::Run(input, std::move(arguments));
    EXPECT_EQ(run.status, 0) << run.errors;
    return run.output;
  }
  std::string File(const std::string& name) const { return folder.File(name); }
};
