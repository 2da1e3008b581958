// Running the built engine (BRENIK_BINARY, or BRENIK_TEST_ENGINE through BRENIK_TEST_LAUNCHER)
// as its users do: arguments, environment, a working folder, lines on standard input, and what
// it prints.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "tests/temporary_folder.h"

struct EngineOptions {
  std::vector<std::string> arguments;
  // Working directory, and HOME unless `environment` sets it; empty keeps the test's own.
  std::string directory;
  // Set in the engine's environment, after every BRENIK_* variable of the test's own
  // environment has been removed.
  std::vector<std::pair<std::string, std::string>> environment;
};

// A running engine. Output is collected while waiting; the destructor kills what still runs.
class EngineProcess {
 public:
  explicit EngineProcess(const EngineOptions& options);
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  void Send(const std::string& text);  // written to standard input as it stands
  void CloseInput();
  // Collects output until standard output holds `text` after the first `from` bytes; false
  // when the engine ends or the time runs out first.
  bool WaitFor(const std::string& text, int timeout_ms = 20000, std::size_t from = 0);
  // Closes standard input and waits for the end: the exit status, 128 + signal for a killed
  // engine, -1 when it had to be killed after the timeout.
  int Wait(int timeout_ms = 120000);

  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }

 private:
  // Reads what is ready, waiting at most timeout_ms; false once both streams have ended.
  bool Collect(int timeout_ms);

  pid_t pid_ = -1;
  int input_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
  int status_ = -1;
  std::string output_;
  std::string errors_;
};

struct EngineRun {
  int status;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Starts the engine, writes `input` to it, closes its input and waits for the end.
EngineRun RunEngine(const EngineOptions& options, const std::string& input);

// A program on the PATH, or in the games directory where Debian installs the GUI, the engines
// and the PGN tools; empty when there is none.
std::string FindProgram(const std::string& name);
