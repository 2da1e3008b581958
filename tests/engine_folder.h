// A test that runs the built engine in a folder of its own, with the folder as its home.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/engine_process.h"

class EngineFolder : public testing::Test {
 protected:
  EngineOptions Options(std::vector<std::string> arguments = {}) const {
    EngineOptions options;
    options.directory = folder.path();
    options.arguments = std::move(arguments);
    return options;
  }
  EngineRun Run(const std::string& input, std::vector<std::string> arguments = {}) const {
    return RunEngine(Options(std::move(arguments)), input);
  }

  TemporaryFolder folder;
};
