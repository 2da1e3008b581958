#include "shell/init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "book/books.h"
#include "book/learn.h"
#include "book/probe.h"
#include "engine/bitboard.h"
#include "engine/hash.h"
#include "engine/host.h"
#include "engine/iterate.h"
#include "engine/kingsafety.h"
#include "engine/pawns.h"
#include "engine/print.h"
#include "engine/reductions.h"
#include "engine/searchblock.h"
#include "engine/smp.h"
#include "platform/system.h"
#include "shell/history.h"
#include "shell/input.h"
#include "shell/interrupt.h"
#include "shell/learning.h"
#if BRENIK_EPD
#include "epd/glue.h"
#endif

int hardware_processors = 0;
char log_path[PATH_SIZE] = ".";
char tb_path[PATH_SIZE] = "./syzygy";
char rc_path[PATH_SIZE] = ".";
Position display;
int initialized = 0;
int move_actually_played = 0;
int xboard_done = 0;
int log_id = 1;
char log_filename[FILENAME_SIZE];
char history_filename[FILENAME_SIZE];
FILE* history_file = nullptr;

namespace {

constexpr int LOG_PROBES = 300;            // existing pairs looked past when numbering
constexpr long SHORT_LOG_BYTES = 2000;     // a previous log this short is taken over
constexpr int SPLIT_BLOCKS = CPUS * BLOCKS_PER_THREAD;
constexpr mode_t NEW_FILE_MODE = 0644;

void LogNames(int id) {
  std::snprintf(log_filename, FILENAME_SIZE, "%s/log.%03d", log_path, id);
  std::snprintf(history_filename, FILENAME_SIZE, "%s/game.%03d", log_path, id);
}

bool Exists(const char* name) {
  struct stat info;
  return stat(name, &info) == 0;
}

// A game file that holds a record keeps its game: only an empty or missing one may go.
bool EmptyGameFile(int id) {
  char name[FILENAME_SIZE];
  std::snprintf(name, sizeof name, "%s/game.%03d", log_path, id);
  struct stat info;
  return stat(name, &info) != 0 ? errno == ENOENT : info.st_size == 0;
}

bool ShortUnusedLog(int id) {
  if (!SHORT_LOGS_REUSED) return false;
  char name[FILENAME_SIZE];
  std::snprintf(name, sizeof name, "%s/log.%03d", log_path, id);
  const int fd = open(name, O_RDWR | RUN_FILE_FLAGS);
  if (fd < 0) return false;
  struct stat info;
  const bool reuse = fstat(fd, &info) == 0 && info.st_size < SHORT_LOG_BYTES &&
                     EmptyGameFile(id) && LockRunFile(fd);
  close(fd);
  return reuse;
}

// Opens and locks the pair named in log_filename/history_filename before emptying it, so that
// a pair another copy holds is never truncated. False when the pair is in use.
bool OpenLogPair() {
  const int log_fd = open(log_filename, O_WRONLY | O_CREAT | RUN_FILE_FLAGS, NEW_FILE_MODE);
  if (log_fd >= 0 && !LockRunFile(log_fd)) {
    close(log_fd);
    return false;
  }
  const int game_fd = open(history_filename, O_RDWR | O_CREAT | RUN_FILE_FLAGS, NEW_FILE_MODE);
  if (game_fd < 0) {
    std::printf("ERROR, unable to open game history file, exiting\n");
    BrenikExit(1);
  }
  if (!LockRunFile(game_fd)) {
    if (log_fd >= 0) close(log_fd);
    close(game_fd);
    return false;
  }
  if (log_fd >= 0 && ftruncate(log_fd, 0) == 0) log_file = fdopen(log_fd, "w");
  if (ftruncate(game_fd, 0) == 0) history_file = fdopen(game_fd, "w+");
  if (!history_file) {
    std::printf("ERROR, unable to open game history file, exiting\n");
    BrenikExit(1);
  }
  return true;
}

// The Windows build allocates thread 0's blocks here, each helper its own on its node.
void InitializeSplitBlocks() {
#if defined(_WIN32)
  ThreadBlocksAlloc(0);
#else
  for (int i = 1; i <= SPLIT_BLOCKS; i++) {
    block[i] = AllocateSearchBlock();
    if (!block[i]) {
      Print(DISPLAY_ALWAYS, "ERROR, not enough memory for the split blocks, exiting\n");
      BrenikExit(1);
    }
  }
#endif
}

// A table that does not fit in memory is reported; the engine plays on without it.
void InitializeHashes() {
  if (!AllocateHashTable(HASH_TABLE_DEFAULT))
    Print(DISPLAY_ERROR, "AlignedMalloc() failed, not enough memory (primary trans/ref table).\n");
  if (!AllocateHashPath(HASH_PATH_DEFAULT))
    Print(DISPLAY_ERROR, "AlignedMalloc() failed, not enough memory (path table).\n");
  if (!InitializePawnHash(PAWN_HASH_DEFAULT_ENTRIES))
    Print(DISPLAY_ERROR, "AlignedMalloc() failed, not enough memory (pawn hash table).\n");
}

}  // namespace

void InitializePath(char* path, const char* variable) {
  const char* value = std::getenv(variable);
  if (!value) return;
  if (std::strlen(value) >= static_cast<std::size_t>(PATH_SIZE)) {
    Print(DISPLAY_ALWAYS, "ERROR, %s is longer than %d characters and is ignored\n", variable,
          PATH_SIZE - 1);
    return;
  }
  std::strcpy(path, value);
}

void InitializeEngineHost() {
  engine_host.check_input = CheckInput;
  engine_host.interrupt = Interrupt;
  engine_host.end_program = BrenikExit;
  engine_host.book = Book;
  learning_hooks.after_move = LearnAfterMove;
  learning_hooks.game_result = LearnResult;
  learning_hooks.game_end = LearnGameEnd;
}

void Initialize() {
  SearchBlock* tree = block[0];
  for (int i = 1; i < MAX_BLOCKS; i++) block[i] = nullptr;
  InitializeMasks();
  InitializeMagic();
  InitializeSMP();
  InitializeAttackBoards();
  InitializePawnMasks();
  InitializeChessBoard(tree);
  InitializeKillers();
  tree->move_list_end[0] = tree->move_list_end[1] = tree->move_buffer;
  InitializeConsole();
#if BRENIK_EPD
  static_assert(EG_GAME_RECORD_TEXT == HISTORY_TEXT_SIZE);
  EGStartup({&history_file, ReadHistoryRecord, WriteHistoryRecord, [] {
               char line[BUFFER_SIZE];
               Read(1, line);
             }});
#endif
  OpenBookFiles();
  InitializeLogFiles();
  InitializeHashes();
  InitializeSplitBlocks();
  InitializeHashTables(1);
  InitializeKingSafety();
  InitializeLMP();
  InitializeLMR();
}

int InitializeGetLogID() {
  for (int probe = 0; probe < LOG_PROBES; probe++, log_id++) {
    LogNames(log_id);
    // A game file left without its log is a game all the same.
    if (!Exists(log_filename) && !Exists(history_filename)) break;
  }
  // A nearly empty previous pair is taken over, unless a running copy still writes it.
  if (ShortUnusedLog(log_id - 1)) log_id--;
  return log_id++;
}

void InitializeLogFiles() {
  do {
    LogNames(InitializeGetLogID());
  } while (!OpenLogPair());
}

void BrenikExit(int status) {
  // An exit from inside a search (an unreadable input stream) stops the helpers' work first.
  abort_search = ABORT_KEEP;
  EndHelperThreads(1);
  std::exit(status);
}
