#include "shell/speech.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/system.h"
#include "shell/protocol.h"

int speech = 0;

namespace {

constexpr int MAX_SPEAKERS = 16;

// Speakers still running; finished ones are collected before the next starts, so the game never
// waits for one and none is left behind as a zombie.
struct Speaker {
  std::intptr_t id;
  const char* prefix;
};
Speaker speakers[MAX_SPEAKERS];

void CollectSpeakers() {
  for (Speaker& speaker : speakers) {
    if (speaker.id == 0) continue;
    const int status = BackgroundStatus(speaker.id);
    if (status == BACKGROUND_RUNNING) continue;
    if (status != 0)
      std::fprintf(stderr, "%s./speak %s\n", speaker.prefix,
                   status == BACKGROUND_KILLED ? "was killed" : "failed");
    speaker.id = 0;
  }
}

}  // namespace

void Speak(const char* text, const char* prefix) {
  CollectSpeakers();
  const std::intptr_t id = StartBackground("./speak", text);
  if (id == 0) {
    std::fprintf(stderr, "%s%s\n", prefix, std::strerror(errno));
    return;
  }
  for (Speaker& speaker : speakers) {
    if (speaker.id != 0) continue;
    speaker = {id, prefix};
    return;
  }
}

void Alarm() {
  if (!audible_alarm) return;
  std::printf("%c", audible_alarm);
  std::fflush(stdout);
}
