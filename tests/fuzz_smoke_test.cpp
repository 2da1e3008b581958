// Random command lines fed to the built program: names from the command table with random
// numbers, moves, FENs and words. A crash, a hang, a sanitizer report or a final position that
// its own FEN does not reproduce fails the shard; the seed is fixed, so a failure comes back the
// same way, and the message holds the session. Hostile files for the commands that read files
// follow: command files that feed themselves, broken books, personality files and PGN.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "shell/option.h"
#include "tests/engine_process.h"

namespace {

constexpr int kShards = 8;
constexpr int kSessionsPerShard = 12;
constexpr int kLinesPerSession = 40;
constexpr int kSessionTimeoutMs = 30000;
constexpr unsigned kSeed = 20250612;

// Start-up keeps every search short; the generator never lifts these limits (below).
constexpr const char* kPreamble = "st 0.05\nsd 4\nnoise 0\n";
// The position the session leaves, as FEN and as a leaf count that the FEN must give again.
constexpr const char* kEpilogue = "force\nsavepos\nperft 2\n";

const std::array<const char*, 22> kNumbers = {
    "0", "1", "2", "3", "7", "-1", "-5", "100", "255", "1000", "65536", "1073741824",
    "2147483647", "-2147483648", "4294967296", "99999999999999999999", "1e9", "1g", "0.5",
    "-0.0", "x", ""};

const std::array<const char*, 16> kFens = {
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "4k3/8/8/8/8/8/8/4RK2 b - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
    "4k3/P7/8/8/8/8/7p/4K3 w - -",
    "7k/5Q2/6K1/8/8/8/8/8 b - -",
    "8/8/8/8/8/8/8/8 w - -",
    "4k3/8/8/8/8/8/8/4K3 x - -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e6",
    "k7/8/8/8/8/8/8/7K w KQkq -",
    "9/8/8/8/8/8/8/8 w",
    "kkkkkkkk/8/8/8/8/8/8/KKKKKKKK w - -",
    "8/8/8/KPp4r/8/8/8/7k w - c6",
    "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"};

const std::array<const char*, 25> kMoves = {
    "e4", "e2e4", "d4", "Nf3", "e5", "d5", "Nc6", "O-O", "O-O-O", "exd6", "exf6", "e5f6",
    "a8=Q", "a7a8q", "h1=N", "Kxe1", "Qxf7", "e9e4", "zz", "Bb5+", "c4", "c5", "bxc6", "e5d6",
    "Rxe8"};

const std::array<const char*, 14> kWords = {
    "on", "off", "*", "white", "black", "all", "log.001", "game.001", "noise", "moves",
    "+", "-", "verylongwordthatisnocommandoranythingelse", "="};

// Commands whose every run is slow by design, or that end the session at once.
const std::array<const char*, 7> kSkipped = {"bench", "autotune", "perf", "quit", "end", "exit", "new"};

// Limits the preamble set: arguments that keep them short or are refused.
struct SafeArguments {
  const char* command;
  std::vector<const char*> values;
};
const std::array<SafeArguments, 6> kSafe = {{{"st", {"0.02", "0.1", "-3", "1e9", "4294967296"}},
                                             {"sd", {"1", "2", "3", "-1", "2147483647"}},
                                             {"depth", {"1", "2", "3", "-1", "2147483647"}},
                                             {"sn", {"1", "100", "5000", "-5"}},
                                             {"perft", {"1", "2", "3", "-2", "11", "x"}},
                                             {"mt", {"1", "2", "0", "-1", "99"}}}};

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {
    for (const Command& command : CommandTable())
      if (command.name && !Skipped(command.name)) names_.push_back(command.name);
  }

  // Half the sessions speak to the program as a GUI does.
  std::string Session() {
    std::string text = Below(2) ? "xboard\nprotover 2\n" : "";
    text.append(kPreamble);
    for (int i = 0; i < kLinesPerSession; i++) text.append(Line()).append("\n");
    return text.append(kEpilogue);
  }

 private:
  template <typename List>
  std::string Pick(const List& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random_)];
  }
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  static bool Skipped(const std::string& name) {
    for (const char* skipped : kSkipped)
      if (name == skipped) return true;
    return false;
  }

  std::string Argument() {
    switch (Below(4)) {
      case 0: return Pick(kNumbers);
      case 1: return Pick(kMoves);
      case 2: return Pick(kFens);
      default: return Pick(kWords);
    }
  }

  std::string Line() {
    const int kind = Below(10);
    if (kind <= 1) return Pick(kMoves);
    if (kind == 2) return Pick(kFens);
    const std::string name = Pick(names_);
    std::string line = name;
    for (const SafeArguments& safe : kSafe)
      if (name == safe.command) return line.append(" ").append(Pick(safe.values));
    for (int n = Below(4); n > 0; n--) line.append(" ").append(Argument());
    return line;
  }

  std::mt19937 random_;
  std::vector<std::string> names_;
};

// The last first group of `pattern` in `text`; empty when there is none.
std::string Last(const std::string& text, const std::regex& pattern) {
  std::string last;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    last = (*it)[1];
  return last;
}

const std::regex kFen("setboard (.*)\n");
const std::regex kLeaves("total moves=(\\d+)");

// A position whose state the FEN does not hold (a stale en-passant target, a castling right
// without its rook, a king that can be taken) counts its tree differently from the FEN's.
std::string FenMismatch(const std::string& output) {
  const std::string fen = Last(output, kFen), leaves = Last(output, kLeaves);
  if (fen.empty() || leaves.empty()) return "";
  EngineOptions options;
  TemporaryFolder folder;
  options.directory = folder.path();
  const EngineRun again = RunEngine(options, "setboard " + fen + "\nperft 2\n");
  const std::string count = Last(again.output, kLeaves);
  return count == leaves ? "" : fen + ": " + leaves + " leaves in the session, " + count + " from the FEN";
}

bool SanitizerReport(const std::string& errors) {
  for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer",
                           "runtime error:", "ThreadSanitizer"})
    if (errors.find(mark) != std::string::npos) return true;
  return false;
}

class FuzzSmoke : public testing::TestWithParam<int> {};

TEST_P(FuzzSmoke, RandomCommandLinesEndCleanly) {
  Generator generator(kSeed + static_cast<unsigned>(GetParam()));
  for (int session = 0; session < kSessionsPerShard; session++) {
    const std::string input = generator.Session();
    TemporaryFolder folder;
    EngineOptions options;
    options.directory = folder.path();
    EngineProcess engine(options);
    engine.Send(input);
    const int status = engine.Wait(kSessionTimeoutMs);
    const std::string errors = engine.errors();
    ASSERT_TRUE(status == 0 && !SanitizerReport(errors))
        << "session " << session << " ended with status " << status << " (-1: hung)\n"
        << "standard error:\n" << errors.substr(0, 4000) << "\ninput:\n" << input;
    const std::string mismatch = FenMismatch(engine.output());
    ASSERT_EQ(mismatch, "") << "session " << session << "\ninput:\n" << input;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, FuzzSmoke, testing::Range(0, kShards));

// A session over files made to trip the commands that read them: the files, the lines sent, and
// the text each output file must hold afterwards.
struct FileFixture {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;
  std::string input;
  std::vector<std::pair<std::string, std::string>> outputs;
};

// Bytes of every value but '!', which would hand the rest of a line to the shell.
std::string RandomBytes(std::mt19937& random, std::size_t size) {
  std::string bytes(size, 0);
  for (char& byte : bytes) {
    byte = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
    if (byte == '!') byte = '?';
  }
  return bytes;
}

// White's first move and Black's replies all come from won games, so each is a book move.
constexpr const char* kGames =
    "[Result \"1-0\"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 1-0\n\n"
    "[Result \"0-1\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 0-1\n\n"
    "[Result \"0-1\"]\n\n1. e4 c5 2. Nf3 d6 3. d4 cxd4 0-1\n";

// A small book built by the program, for cutting short.
std::string BuiltBook() {
  TemporaryFolder folder;
  folder.Write("games.pgn", kGames);
  EngineOptions options;
  options.directory = folder.path();
  RunEngine(options, "book create games.pgn 20 1\n");
  return folder.Read("book.bin");
}

// Book probes for both sides, and learning at the end of the game.
constexpr const char* kBookSession = "go\ngo\ngo\ngo\nresult 1-0\n";

std::vector<FileFixture> FileFixtures() {
  using namespace std::string_literals;
  std::mt19937 random(kSeed);
  const std::string mate = "setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - -\n";
  std::vector<FileFixture> fixtures = {
      {"input itself", {{"c", "input c\nsd 1\n"}}, "input c\n", {}},
      {"input itself, no final newline", {{"c", "input c"}}, "input c\n", {}},
      {"input itself three times", {{"c", "input c\ninput c\ninput c\n"}}, "input c\n", {}},
      {"start-up file runs itself",
       {{".brenikrc", "input .brenikrc\ninput c\n"}, {"c", "input c"}},
       "",
       {}},
      {"own log and game file",
       {},
       "input log.001\ntest log.001\nscreen log.001 5\nload game.001 x\nevtest log.001\n",
       {}},
      {"directories", {}, "input .\ntest .\nscreen . 5\nload . x\npersonality load .\n", {}},
      {"suites that never run keep the old failed file",
       {{"failed.txt", "kept problem\n"}},
       "test . 1 failed.txt\ntest missing.epd 1 failed.txt\n",
       {}},
      {"test file runs itself",
       {{"t.tst", "title self\n" + mate + "solution Kf1\ntest t.tst 1 failed.txt\ninput t.tst\n"}},
       "test t.tst 1 failed.txt\n",
       {{"failed.txt", "solution Kf1"}}},
      {"EPD file runs itself",
       {{"c1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4; sd 1;\n"
         "screen c1 1000\ntest c1\n"}},
       "screen c1 1000\ntest c1\n",
       {{"c1.screened", "bm e4; sd 1;"}}},
      {"garbage personality files",
       {{"brenik.cpf", RandomBytes(random, 3000)},
        {"g.cpf", "personality 300 1\npersonality 7 nan\npersonality 3 0\npersonality 2\n" +
                      RandomBytes(random, 5000)},
        {"long.cpf", std::string(9000, 'p')}},
       "personality load g\npersonality load long\npersonality list\n",
       {}},
      {"garbage command and test files",
       {{"r", RandomBytes(random, 6000)},
        {"r.epd", RandomBytes(random, 6000)},
        {"r.tst", "title\n" + RandomBytes(random, 6000)}},
       "input r\ntest r.epd\ntest r.tst\nscreen r.epd 10\nload r.epd x\n",
       {}},
  };
  // PGN that never closes what it opens, with NUL bytes and noise.
  const std::vector<std::string> games = {
      "[Event \"x\"]\n\n1. e4 {never closed e5 2. Nf3\n" + std::string(150, '\n') + "Nc6\n",
      "[Event \"x\"]\n\n1. e4 (1. d4 d5 (1... Nf6 2. c4\n2. c4 e5\n",
      "[Event \"x\"]\n[White \"A\0B\"]\n\n1. e4\0 e5 2. Nf3\0\0 Nc6 *\n\0"s,
      "[Event \"unterminated\n1. e4 [ e5 { ( ) ] 2. Nf3 }\n" + std::string(5000, 'a'),
      RandomBytes(random, 8000),
  };
  for (std::size_t i = 0; i < games.size(); i++)
    fixtures.push_back({"PGN " + std::to_string(i),
                        {{"x.pgn", games[i]}},
                        "read x.pgn\nnew\nannotate x.pgn b 1 0.5 0.02\nbook create x.pgn 20 1\n"
                        "books create x.pgn 20\n",
                        {}});
  // Books cut short at every boundary of their layout, and books of noise.
  const std::string book = BuiltBook();
  if (book.size() > 0x20000 + 8) {
    for (std::size_t size :
         {std::size_t{0}, std::size_t{3}, std::size_t{0x20000}, std::size_t{0x20000 + 4},
          std::size_t{0x20000 + 20}, book.size() / 2 + 0x10000, book.size() - 4, book.size() - 1})
      fixtures.push_back({"book cut to " + std::to_string(size),
                          {{"book.bin", book.substr(0, size)}},
                          kBookSession,
                          {}});
  }
  std::string huge_cluster(0x20000, 0);
  for (int slot = 0; slot < 0x8000; slot++)
    huge_cluster.replace(4 * slot, 4, "\x00\x00\x02\x00", 4);
  huge_cluster.append("\xff\xff\xff\xff", 4)
      .append(RandomBytes(random, 40))
      .append("\x06\x00\x19\x00", 4);
  fixtures.push_back(
      {"book of noise",
       {{"book.bin", RandomBytes(random, 0x20000 + 64) + std::string("\x06\x00\x19\x00", 4)},
        {"books.bin", RandomBytes(random, 0x20000 + 64)}},
       kBookSession,
       {}});
  fixtures.push_back({"book cluster longer than the file",
                      {{"book.bin", huge_cluster}, {"books.bin", huge_cluster}},
                      kBookSession,
                      {}});
  return fixtures;
}

// Files written for the session that it left shorter than they were.
std::string ShortenedFiles(const TemporaryFolder& folder, const FileFixture& fixture) {
  std::string shortened;
  for (const auto& [name, contents] : fixture.files) {
    std::error_code error;
    const auto size = std::filesystem::file_size(folder.File(name), error);
    if (error || size < contents.size()) shortened += name + " ";
  }
  return shortened;
}

TEST(FuzzFiles, HostileFilesEndCleanly) {
  for (const FileFixture& fixture : FileFixtures()) {
    SCOPED_TRACE(fixture.name);
    TemporaryFolder folder;
    for (const auto& [name, contents] : fixture.files) folder.Write(name, contents);
    EngineOptions options;
    options.directory = folder.path();
    EngineProcess engine(options);
    engine.Send(std::string(kPreamble) + fixture.input + "quit\n");
    const int status = engine.Wait(kSessionTimeoutMs);
    const std::string errors = engine.errors();
    EXPECT_TRUE(status == 0 && !SanitizerReport(errors))
        << "ended with status " << status << " (-1: hung)\nstandard error:\n"
        << errors.substr(0, 4000) << "\noutput:\n"
        << engine.output().substr(0, 4000);
    EXPECT_EQ(ShortenedFiles(folder, fixture), "");
    for (const auto& [name, text] : fixture.outputs)
      EXPECT_NE(folder.Read(name).find(text), std::string::npos) << name << ":\n"
                                                                 << folder.Read(name);
  }
}

}  // namespace
