/*
 * Runs the engine as a child process with pipes on its three standard streams, so that tests can
 * talk to it as a user would. The parent's ends are non-blocking and everything read is added to
 * two growing buffers, which Send, WaitFor and Wait all fill through Drain. Wait closes the input,
 * collects the remaining output and reaps the child; the destructor kills a child that was not
 * waited for.
 */
#include "tests/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

constexpr int kChunk = 65536;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Never negative, because poll would take a negative timeout as no limit.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The build's own engine, or the one BRENIK_TEST_ENGINE names, started through the program
// BRENIK_TEST_LAUNCHER names when that is set (the Windows build under wine).
std::vector<std::string> EngineCommand() {
  const char* engine = std::getenv("BRENIK_TEST_ENGINE");
  const char* launcher = std::getenv("BRENIK_TEST_LAUNCHER");
  std::vector<std::string> command;
  if (launcher && *launcher) command.push_back(launcher);
  // A variable that is set but empty counts as not set.
  command.push_back(engine && *engine ? engine : BRENIK_BINARY);
  return command;
}

std::vector<std::string> ChildEnvironment(const EngineOptions& options) {
  // Variables starting with BRENIK_ in the tester's own environment are left out, so they cannot
  // change the results. Those in options.environment are set last: they may bring such names back
  // and override HOME.
  std::vector<std::string> result;
  for (char** entry = environ; *entry; entry++)
    if (std::strncmp(*entry, "BRENIK_", 7) != 0) result.emplace_back(*entry);
  auto set = [&result](const std::string& name, const std::string& value) {
    const std::string prefix = name + "=";
    for (auto& entry : result)
      if (entry.compare(0, prefix.size(), prefix) == 0) {
        entry = prefix + value;
        return;
      }
    result.push_back(prefix + value);
  };
  if (!options.directory.empty()) set("HOME", options.directory);
  for (const auto& [name, value] : options.environment) set(name, value);
  return result;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  // execve needs the closing null pointer. The pointers hold only as long as the strings are
  // neither changed nor moved.
  pointers.push_back(nullptr);
  return pointers;
}

// Appends what one ready stream holds; closes it at its end.
void Drain(int* fd, std::string* into) {
  char chunk[kChunk];
  // Reads until the pipe is empty, which works only on a non-blocking descriptor: EAGAIN ends the
  // loop with the stream still open. The end of the stream or another error closes it and stores
  // -1, which poll ignores.
  for (;;) {
    const ssize_t count = read(*fd, chunk, sizeof chunk);
    if (count > 0) {
      into->append(chunk, static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) return;
    close(*fd);
    *fd = -1;
    return;
  }
}

}  // namespace

EngineProcess::EngineProcess(const EngineOptions& options) {
  // A closed engine input must fail a write, not end the test.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
  // Arguments and environment are built before the fork, so the child has only plain system calls
  // to make.
  std::vector<std::string> arguments = EngineCommand();
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment = ChildEnvironment(options);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must drop its copy of in[1] above all: while it held a write end of its own input,
    // it would never see the end of that input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // The folder is entered first, so a relative engine path is looked up from there. Status 126
    // means that the folder failed, 127 that the program could not be started.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent gives up the child's ends; an open out[1] here would keep the output from ever
  // ending.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  input_ = in[1];
  stdout_ = out[0];
  stderr_ = err[0];
  for (int fd : {input_, stdout_, stderr_}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

EngineProcess::~EngineProcess() {
  // Wait sets pid_ to -1 once the child is reaped, so a number the system may have given to
  // another process is not killed.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {input_, stdout_, stderr_})
    if (fd >= 0) close(fd);
}

void EngineProcess::Send(const std::string& text) {
  std::size_t sent = 0;
  // The engine's output is read meanwhile, so that neither side blocks the other.
  while (sent < text.size() && input_ >= 0) {
    pollfd fds[3] = {{input_, POLLOUT, 0}, {stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}};
    if (poll(fds, 3, 1000) < 0 && errno != EINTR) break;
    if (stdout_ >= 0 && fds[1].revents) Drain(&stdout_, &output_);
    if (stderr_ >= 0 && fds[2].revents) Drain(&stderr_, &errors_);
    if (!fds[0].revents) continue;
    const ssize_t count = write(input_, text.data() + sent, text.size() - sent);
    if (count > 0) {
      // A write may take only part of the text when the pipe is nearly full; the next round goes
      // on from there.
      sent += static_cast<std::size_t>(count);
    } else if (count < 0 && errno != EAGAIN && errno != EINTR) {
      CloseInput();  // the engine no longer reads
    }
  }
}

void EngineProcess::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

// Returns whether a stream is still open, not whether something arrived: a timeout gives true as
// well, so callers watch their own deadline.
bool EngineProcess::Collect(int timeout_ms) {
  pollfd fds[2] = {{stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}};
  if (stdout_ < 0 && stderr_ < 0) return false;
  if (poll(fds, 2, timeout_ms) > 0) {
    if (stdout_ >= 0 && fds[0].revents) Drain(&stdout_, &output_);
    if (stderr_ >= 0 && fds[1].revents) Drain(&stderr_, &errors_);
  }
  return stdout_ >= 0 || stderr_ >= 0;
}

bool EngineProcess::WaitFor(const std::string& text, int timeout_ms, std::size_t from) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (output_.size() > from && output_.find(text, from) != std::string::npos) return true;
    const int left = MillisecondsLeft(deadline);
    // Searches once more, because the last Collect may have added the text just as the streams
    // ended.
    if (left == 0 || !Collect(left)) return output_.find(text, from) != std::string::npos;
  }
}

int EngineProcess::Wait(int timeout_ms) {
  // The end of its input is what tells the engine to finish.
  CloseInput();
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Collect(MillisecondsLeft(deadline)) && MillisecondsLeft(deadline) > 0) {
  }
  // A second call returns the status kept from the first.
  if (pid_ <= 0) return status_;
  int status = 0;
  // The streams can end before the process does, so it is polled each millisecond until the
  // deadline, then killed and reported as -1.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (MillisecondsLeft(deadline) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return status_ = -1;
    }
    usleep(1000);
  }
  pid_ = -1;
  // A death by signal is reported as shells do: signal 11 gives 139.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

EngineRun RunEngine(const EngineOptions& options, const std::string& input) {
  EngineProcess engine(options);
  engine.Send(input);
  const int status = engine.Wait();
  return {status, engine.output(), engine.errors()};
}

std::string FindProgram(const std::string& name) {
  std::vector<std::string> dirs = {"/usr/games"};
  if (const char* path = std::getenv("PATH")) {
    std::stringstream list(path);
    // Inserting before the last element keeps the order of PATH and leaves /usr/games to the end.
    for (std::string dir; std::getline(list, dir, ':');) dirs.insert(dirs.end() - 1, dir);
  }
  for (const std::string& dir : dirs) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}
