#include "shell/input.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/gamestate.h"
#include "engine/print.h"
#include "platform/input.h"
#include "shell/init.h"
#include "shell/openfiles.h"

char cmd_buffer[BUFFER_SIZE];
FILE* input_stream = stdin;
char buffer[BUFFER_SIZE];
char* args[MAX_ARGS];
int nargs = 0;
int batch_mode = 0;

namespace {

constexpr int READ_CHUNK = 2048;

char token_space[MAX_ARGS][ARG_SIZE];

// Set while the rest of an over-long line is being thrown away, up to its newline.
bool skipping_long_line = false;

// Command files run from inside command files: the stream each interrupted, with the lines
// already read from it. Every stream but standard input is an admitted command file.
struct SuspendedInput {
  FILE* stream;
  bool skipping_long_line;
  bool stream_ended;
  char pending[BUFFER_SIZE];
};
SuspendedInput suspended[MAX_COMMAND_FILES];
int nsuspended = 0;

// The current file has ended and its unterminated last line waits in the pending input: the
// file is left only once that line has run, so the line counts as one of the file's own.
bool stream_ended = false;

// Whether the line last handed out was typed at a terminal.
bool line_from_terminal = false;

// Closes a command file's stream and goes back to the input it interrupted, whose lines read
// already follow what is still pending.
void LeaveStream() {
  stream_ended = false;
  if (input_stream != stdin) CloseCommandFile(input_stream);
  input_stream = stdin;
  if (nsuspended == 0) return;
  const SuspendedInput& previous = suspended[--nsuspended];
  input_stream = previous.stream;
  if (std::strlen(cmd_buffer) + std::strlen(previous.pending) >= BUFFER_SIZE) {
    Print(DISPLAY_ALWAYS, "ERROR, input line longer than %d characters ignored\n", BUFFER_SIZE - 2);
    cmd_buffer[0] = 0;
  }
  std::strcat(cmd_buffer, previous.pending);
  skipping_long_line = previous.skipping_long_line;
  stream_ended = previous.stream_ended;
}

// Appends the bytes read to the pending input; the tail of an over-long line is dropped.
void AppendInput(const char* bytes, int count) {
  if (skipping_long_line) {
    const char* newline = static_cast<const char*>(std::memchr(bytes, '\n', count));
    if (!newline) return;
    skipping_long_line = false;
    count -= static_cast<int>(newline + 1 - bytes);
    bytes = newline + 1;
  }
  std::size_t used = std::strlen(cmd_buffer);
  for (int i = 0; i < count; i++) cmd_buffer[used++] = bytes[i] ? bytes[i] : ' ';
  cmd_buffer[used] = 0;
}

// A pending line that fills the whole buffer without a newline can never be handed out whole:
// it is rejected, and so is the rest of it still to come.
void RejectOverlongLine() {
  if (std::strlen(cmd_buffer) < static_cast<std::size_t>(BUFFER_SIZE - 1)) return;
  if (std::strchr(cmd_buffer, '\n')) return;
  Print(DISPLAY_ALWAYS, "ERROR, input line longer than %d characters ignored\n", BUFFER_SIZE - 2);
  cmd_buffer[0] = 0;
  skipping_long_line = true;
}

// At the end of a stream an unterminated last line still counts as a line. A command file stays
// the input stream until that line has been handed out. True when the stream was left.
bool EndStream() {
  skipping_long_line = false;
  if (cmd_buffer[0] && !std::strchr(cmd_buffer, '\n')) {
    std::strcat(cmd_buffer, "\n");
    if (input_stream != stdin) {
      stream_ended = true;
      return false;
    }
  }
  LeaveStream();
  return true;
}

// Moves the first pending line, without its newline, to `line`.
void TakeLine(char* line) {
  char* newline = std::strchr(cmd_buffer, '\n');
  const std::size_t length = static_cast<std::size_t>(newline - cmd_buffer);
  std::memcpy(line, cmd_buffer, length);
  line[length] = 0;
  if (char* cr = std::strchr(line, '\r')) *cr = ' ';
  line_from_terminal = input_stream == stdin && StandardInputIsTerminal();
  std::memmove(cmd_buffer, newline + 1, std::strlen(newline + 1) + 1);
}

}  // namespace

void InitializeInput() {
  for (int i = 0; i < MAX_ARGS; i++) args[i] = token_space[i];
}

int ReadInput() {
  if (stream_ended) {
    LeaveStream();
    return 0;
  }
  RejectOverlongLine();
  char bytes[READ_CHUNK];
  const std::size_t room = BUFFER_SIZE - 1 - std::strlen(cmd_buffer);
  if (room == 0) return 1;  // full of whole lines still to be handed out
  const std::size_t wanted = room < sizeof bytes ? room : sizeof bytes;
  const long count = ReadStream(input_stream, bytes, wanted);
  if (count < 0 && input_stream == stdin) {
    Print(DISPLAY_ALWAYS, "ERROR!  input I/O stream is unreadable, exiting.\n");
    BrenikExit(1);
  }
  // A command file that fails ends there, its half-read line with it.
  if (count < 0) {
    CommandFileFailed(input_stream);
    cmd_buffer[0] = 0;
    LeaveStream();
    return 0;
  }
  if (count == 0) return EndStream() ? 0 : 1;
  AppendInput(bytes, static_cast<int>(count));
  return 1;
}

void ReadClear() {
  cmd_buffer[0] = 0;
  skipping_long_line = false;
}

void InputPush(FILE* file) {
  SuspendedInput& previous = suspended[nsuspended++];
  previous.stream = input_stream;
  previous.skipping_long_line = skipping_long_line;
  previous.stream_ended = stream_ended;
  std::strcpy(previous.pending, cmd_buffer);
  ReadClear();
  stream_ended = false;
  input_stream = file;
}

int InputDepth() { return nsuspended; }

void InputExit() {
  ReadClear();
  LeaveStream();
}

bool LineFromTerminal() {
  const bool terminal = line_from_terminal;
  line_from_terminal = false;
  return terminal;
}

int Read(int wait, char* line) {
  line[0] = 0;
  while (!std::strchr(cmd_buffer, '\n')) {
    if (!wait) {
      if (!CheckInput()) return 0;
      ReadInput();
      if (!std::strchr(cmd_buffer, '\n')) return 0;
    } else if (!ReadInput() && !std::strchr(cmd_buffer, '\n')) {
      return -1;
    }
  }
  TakeLine(line);
  return 1;
}

int CheckInput() {
  if (batch_mode) return 0;
  if (!xboard && !StandardInputIsTerminal()) return 0;
  if (std::strchr(cmd_buffer, '\n')) return 1;
  return StandardInputWaiting();
}

int ReadParse(char* line, char* tokens[], const char* delimiters) {
  char work[BUFFER_SIZE];
  std::strncpy(work, line, BUFFER_SIZE - 1);
  work[BUFFER_SIZE - 1] = 0;
  for (int i = 0; i < MAX_ARGS; i++) tokens[i][0] = 0;
  int count = 0;
  char* next = work;
  for (;;) {
    next += std::strspn(next, delimiters);
    if (!*next) break;
    char* token = next;
    next += std::strcspn(next, delimiters);
    if (*next) *next++ = 0;
    if (count == MAX_ARGS) {
      Print(DISPLAY_ALWAYS, "ERROR, more than %d tokens, the rest of the line is ignored\n",
            MAX_ARGS);
      break;
    }
    if (std::strlen(token) >= static_cast<std::size_t>(ARG_SIZE))
      Print(DISPLAY_ALWAYS, "ERROR, ignoring token %s, max allowable len = %d\n", token,
            ARG_SIZE - 1);
    else
      std::strcpy(tokens[count], token);
    count++;
  }
  return count;
}

std::int64_t atoiKMB(const char* text) {
  errno = 0;
  std::int64_t value = std::strtoll(text, nullptr, 10);
  int shift = 0;
  if (std::strpbrk(text, "Kk")) shift += 10;
  if (std::strpbrk(text, "Mm")) shift += 20;
  if (std::strpbrk(text, "BbGg")) shift += 30;
  // A size that does not fit saturates instead of wrapping.
  const std::int64_t limit = INT64_MAX >> shift;
  if (value > limit) return INT64_MAX;
  if (value < -limit) return INT64_MIN;
  return value * (std::int64_t{1} << shift);
}

int ParseTime(const char* text) {
  std::int64_t total = 0;
  std::int64_t field = 0;
  for (const char* c = text; *c; c++) {
    if (*c >= '0' && *c <= '9') {
      field = field * 10 + (*c - '0');
    } else if (*c == ':') {
      total = (total + field) * 60;
      field = 0;
    } else {
      Print(DISPLAY_ALWAYS, "illegal character in time, please re-enter\n");
    }
    // A time beyond an int is no time anyone means: hold it at the largest.
    if (total + field > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(total + field);
}

int StrCnt(const char* text, char character) {
  int count = 0;
  for (const char* c = text; *c; c++)
    if (*c == character) count++;
  return count;
}
