#include "shell/speech.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

#include "shell/protocol.h"

extern char** environ;

int speech = 0;

namespace {

constexpr int MAX_SPEAKERS = 16;

// Speakers still running; finished ones are collected before the next starts, so the game never
// waits for one and none is left behind as a zombie.
struct Speaker {
  pid_t pid;
  const char* prefix;
};
Speaker speakers[MAX_SPEAKERS];

void CollectSpeakers() {
  for (Speaker& speaker : speakers) {
    if (speaker.pid == 0) continue;
    int status = 0;
    const pid_t done = waitpid(speaker.pid, &status, WNOHANG);
    if (done == 0) continue;
    if (done == speaker.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
      std::fprintf(stderr, "%s./speak %s\n", speaker.prefix,
                   WIFEXITED(status) ? "failed" : "was killed");
    speaker.pid = 0;
  }
}

}  // namespace

void Speak(const char* text, const char* prefix) {
  CollectSpeakers();
  // Like a background job of the shell, the speaker reads nothing of the engine's input.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  char program[] = "./speak";
  char word[256];
  std::snprintf(word, sizeof(word), "%s", text);
  char* argv[] = {program, word, nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    std::fprintf(stderr, "%s%s\n", prefix, std::strerror(error));
    return;
  }
  for (Speaker& speaker : speakers) {
    if (speaker.pid != 0) continue;
    speaker = {pid, prefix};
    return;
  }
}

void Alarm() {
  if (!audible_alarm) return;
  std::printf("%c", audible_alarm);
  std::fflush(stdout);
}
