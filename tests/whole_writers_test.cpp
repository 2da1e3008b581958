// Every file the program writes whole, run as a user or a hostile file system would: into a
// full device, on a full file system, killed halfway, twice at once in one folder, and over its
// own input. A failure says so and leaves the old file as it was.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/book_validator.h"
#include "tests/engine_folder.h"
#include "tests/missing.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

// Runs the engine on commands that write whole files and checks both what it prints and what is
// left on disk. The table in Writers() drives the tests with failing outputs: Session joins its
// rows into one engine input, taking names from OwnName or FullDevice, and ExpectFailure looks for
// a row's error line in the output. SetUp puts g.pgn and suite.epd in place first, because the
// rows read them by name. The other tests send commands of their own, for file modes, a killed
// run, an output that is its own input, and two builds at once.
constexpr const char* kGame =
    "[Event \"e\"]\n[Site \"s\"]\n[Date \"2020.01.01\"]\n[Round \"1\"]\n[White \"w\"]\n"
    "[Black \"b\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n";
// A best move that no search plays, so the position fails and goes to the failed file.
constexpr const char* kSuite =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm Na3; id \"start\";\n";

struct Writer {
  std::string command;  // "@" stands for the output's name where the command takes one
  // Without an "@" in the command this must be the name the engine picks itself, as g.pgn.can is
  // for annotate on g.pgn.
  std::string file;     // the output, as the command names it
  std::string success;  // printed only when the file was written, or empty
  std::string error;    // what a failed write prints; empty for the common error line
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"savegame @", "save.pgn", "PGN save complete.", ""},
      {"savepos @", "pos.txt", "FEN save complete.", ""},
      {"personality save p.cpf", "p.cpf", "", ""},
      {"annotate g.pgn w 1 0.5 0.01", "g.pgn.can", "", ""},
      {"annotateh g.pgn w 1 0.5 0.01", "g.pgn.html", "", ""},
      {"annotatet g.pgn w 1 0.5 0.01", "g.pgn.tex", "", ""},
      {"test suite.epd 1 @", "failed.epd", "", ""},
      {"screen suite.epd 1000", "suite.epd.screened", "", ""},
      {"book create g.pgn 20", "book.bin", "book contains",
       "ERROR!  book.bin was not built; any earlier file of that name is unchanged"},
#ifdef BRENIK_EPD
      {"epdpfdn suite.epd @", "normal.epd", "", ""},
      {"epdenum 1 suite.epd @", "enum.epd", "Enumeration to depth", ""},
      {"epdpfga suite.epd @", "analysed.epd", "", ""},
      {"epdspgn @", "game.pgn", "", "EG fault: a problem occurred during epdspgn processing"},
#endif
  };
  return writers;
}

// Replaces the first "@" only. "savegame @" with /dev/full becomes "savegame /dev/full", while
// "book create g.pgn 20" comes back unchanged whatever the name.
std::string Command(const Writer& writer, const std::string& name) {
  std::string command = writer.command;
  const std::size_t at = command.find('@');
  if (at != std::string::npos) command.replace(at, 1, name);
  return command;
}

// The common line is matched up to its opening parenthesis, so the reason that follows is not
// checked.
std::string ErrorLine(const Writer& writer, const std::string& name) {
  return writer.error.empty() ? "ERROR: unable to write " + name + " (" : writer.error;
}

// The session that runs every writer once, on names from `name`.
std::string Session(std::string (*name)(const Writer&)) {
  std::string input = "sd 2\ne4\n";
  for (const Writer& writer : Writers()) input += Command(writer, name(writer)) + "\n";
  return input + "quit\n";
}

std::string OwnName(const Writer& writer) { return writer.file; }
std::string FullDevice(const Writer&) { return "/dev/full"; }

// The output is that of the whole session, so the success text may appear nowhere in it. EXPECT
// rather than ASSERT lets the remaining rows be checked after one fails.
void ExpectFailure(const Writer& writer, const std::string& name, const std::string& output) {
  EXPECT_NE(output.find(ErrorLine(writer, name)), std::string::npos) << writer.command << "\n" << output;
  if (!writer.success.empty()) {
    EXPECT_EQ(output.find(writer.success), std::string::npos) << writer.command << "\n" << output;
  }
}

// A directory iterator gives names in no fixed order; sorting lets two listings be compared with
// ==.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A small tmpfs, unmounted at the end; empty path when this system does not let us mount one.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& path) {
    fs::create_directory(path);
    // Mounting usually needs privileges. On failure path_ stays empty, which tells the test to
    // skip and the destructor not to unmount.
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, "size=256k") == 0)
      path_ = path;
    else
      why_ = std::strerror(errno);
  }
  // Unmounting fails while a file on the mount is still open, so streams into it must be closed
  // before this object goes.
  ~SmallFileSystem() {
    if (!path_.empty()) umount(path_.c_str());
  }
  const std::string& path() const { return path_; }
  const std::string& why() const { return why_; }
  // Writes a file until no byte more fits.
  void Fill() const {
    std::FILE* fill = std::fopen((path_ + "/fill").c_str(), "wb");
    // A failed ASSERT returns from Fill alone, so the caller wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(fill, nullptr);
    static const char block[4096] = {};
    // The first short count means the space is gone. The 256k mount holds at most 64 of these
    // 4096-byte blocks, less what the files already there take.
    while (std::fwrite(block, 1, sizeof block, fill) == sizeof block) {
    }
    std::fclose(fill);
  }

 private:
  std::string path_;
  std::string why_;
};

class WholeWriters : public EngineFolder {
 protected:
  void SetUp() override {
    folder.Write("g.pgn", kGame);
    folder.Write("suite.epd", kSuite);
  }
  bool IsFullDeviceLink(const std::string& name) const {
    std::error_code error;
    // is_symlink looks at the link itself, so a regular file renamed over it gives false and
    // read_symlink is not reached.
    return fs::is_symlink(folder.File(name)) && fs::read_symlink(folder.File(name), error) == "/dev/full";
  }
};

TEST_F(WholeWriters, LinksToAFullDeviceReportTheFailure) {
  // The links carry the outputs' own names, so rows without "@" meet the full device as well.
  for (const Writer& writer : Writers()) fs::create_symlink("/dev/full", folder.File(writer.file));
  const EngineRun run = Run(Session(OwnName));
  for (const Writer& writer : Writers()) {
    ExpectFailure(writer, writer.file, run.output);
    EXPECT_TRUE(IsFullDeviceLink(writer.file)) << writer.file << " is no longer the link";
  }
}

TEST_F(WholeWriters, TheFullDeviceByNameReportsTheFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  // Counts the rows that take a name and print the common error line: savegame, savepos and test
  // make 3, and the EPD build adds 3 more. epdspgn takes a name but has its own message, so it is
  // left out.
  int named = 0;
  for (const Writer& writer : Writers())
    named += writer.command.find('@') != std::string::npos && writer.error.empty();
  const EngineRun run = Run(Session(FullDevice));
  // An exact count also catches an error line printed twice.
  EXPECT_EQ(Count(run.output, "ERROR: unable to write /dev/full ("), named) << run.output;
  for (const Writer& writer : Writers())
    if (writer.command.find('@') != std::string::npos) ExpectFailure(writer, "/dev/full", run.output);
}

TEST_F(WholeWriters, AFullFileSystemKeepsEveryOldFile) {
  SmallFileSystem small(folder.File("small"));
  if (small.path().empty()) GTEST_SKIP() << "no tmpfs could be mounted here: " << small.why();
  const std::string place = small.path();
  // The logs go to another folder: the full mount has no room for them, and they would change the
  // list of names compared at the end.
  TemporaryFolder logs;
  std::vector<std::string> before;
  for (const std::string input : {"g.pgn", "suite.epd"}) fs::copy_file(folder.File(input), place + "/" + input);
  for (const Writer& writer : Writers()) {
    // The old files must be written before Fill, while there is still room for them.
    std::ofstream(place + "/" + writer.file, std::ios::binary) << "old " << writer.file << "\n";
  }
  ASSERT_NO_FATAL_FAILURE(small.Fill());
  // Taken after Fill, so that the fill file is part of the expected list.
  before = Names(place);
  EngineOptions options;
  options.directory = place;
  options.arguments = {"logpath=" + logs.path()};
  const EngineRun run = RunEngine(options, Session(OwnName));
  for (const Writer& writer : Writers()) {
    ExpectFailure(writer, writer.file, run.output);
    std::ifstream in(place + "/" + writer.file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "old " + writer.file + "\n") << writer.command;
  }
  EXPECT_EQ(Names(place), before) << "a temporary or run file was left behind";
}

TEST_F(WholeWriters, NewFilesTakeTheUsualModeAndOldFilesKeepTheirs) {
  // umask can only be read by setting it, so the old value is put back at once and the engine
  // starts under the usual mask.
  const mode_t mask = umask(0);
  umask(mask);
  folder.Write("old.txt", "old");
  // 0640 differs from what a new file gets under the common mask 022, which is 0666 & ~022 = 0644,
  // so a mode that was not kept would show.
  fs::permissions(folder.File("old.txt"), fs::perms(0640));
  Run("savepos new.txt\nsavepos old.txt\npersonality save p.cpf\n");
  struct stat fresh, old, personality;
  ASSERT_EQ(stat(folder.File("new.txt").c_str(), &fresh), 0);
  ASSERT_EQ(stat(folder.File("old.txt").c_str(), &old), 0);
  ASSERT_EQ(stat(folder.File("p.cpf").c_str(), &personality), 0);
  // 07777 cuts off the file type bits and leaves the permission bits to compare.
  EXPECT_EQ(fresh.st_mode & 07777, 0666 & ~mask);
  EXPECT_EQ(personality.st_mode & 07777, 0666 & ~mask);
  EXPECT_EQ(old.st_mode & 07777, 0640u);
  // Shows that old.txt really was rewritten; otherwise its unchanged mode would prove nothing.
  EXPECT_NE(folder.Read("old.txt").find("setboard"), std::string::npos);
}

// Killed while searching: the writers that stream as they work have written nothing over the
// old file.
TEST_F(WholeWriters, AKilledRunLeavesTheOldFile) {
  struct Case {
    std::string command;
    std::string file;
    std::string working;  // printed once the run is under way
  };
  std::vector<Case> cases = {
      {"annotate g.pgn w 1 0.5 60", "g.pgn.can", "Searching all legal moves."},
      {"test suite.epd 1 failed.epd", "failed.epd", "solution "},
#ifdef BRENIK_EPD
      {"epdpfga suite.epd analysed.epd", "analysed.epd", "PFGA: EPD record: 1"},
#endif
  };
  for (const Case& c : cases) {
    folder.Write(c.file, "old " + c.file + "\n");
    {
      // The inner block ends the engine's life before the file is read, and no quit is sent, so
      // the run gets no chance to finish normally.
      EngineProcess engine(Options());
      engine.Send("st 60\n" + c.command + "\n");
      // Without this wait the old file could survive merely because the command had not started.
      ASSERT_TRUE(engine.WaitFor(c.working)) << c.command << "\n" << engine.output();
    }
    EXPECT_EQ(folder.Read(c.file), "old " + c.file + "\n") << c.command;
  }
}

TEST_F(WholeWriters, AnOutputThatIsItsInputIsRefused) {
  fs::create_symlink("suite.epd", folder.File("link.epd"));
  // annotate and book create choose these output names themselves, so links back to g.pgn make
  // each write onto its own input.
  fs::create_symlink("g.pgn", folder.File("g.pgn.can"));
  fs::create_symlink("g.pgn", folder.File("book.bin"));
  const EngineRun run = Run("sd 2\ntest suite.epd 1 suite.epd\ntest suite.epd 1 link.epd\n"
                            "annotate g.pgn w 1 0.5 0.01\nbook create g.pgn 20\n");
  // Two refusals, one for the plain name and one through link.epd; both messages name suite.epd,
  // not the link.
  EXPECT_EQ(Count(run.output, "suite.epd is both the input and the output file\n"), 2) << run.output;
  EXPECT_EQ(Count(run.output, "g.pgn is both the input and the output file\n"), 2) << run.output;
  // The refusal has to come before any work, so no trace of a search or of parsing may appear.
  EXPECT_EQ(run.output.find("solution "), std::string::npos) << "a position was searched";
  EXPECT_EQ(run.output.find("parsing pgn"), std::string::npos) << "a book was built";
  EXPECT_EQ(folder.Read("suite.epd"), kSuite);
  EXPECT_EQ(folder.Read("g.pgn"), kGame);
  for (const char* link : {"link.epd", "g.pgn.can", "book.bin"}) EXPECT_TRUE(fs::is_symlink(folder.File(link)));
}

// Two programs building the book in one folder at the same time: each says what it did, and
// the book is whole.
TEST_F(WholeWriters, TwoBookBuildsInOneFolder) {
  const std::string games = ReadWholeFile(std::string(BRENIK_SHARED_DIR) + "/data/pgn/carlsen.pgn");
  if (games.empty())
    PEER_OR_DATA_MISSING() << "shared PGN data not found under " << BRENIK_SHARED_DIR;
  folder.Write("games.pgn", games);
  // How the two builds overlap varies from run to run, hence several rounds. From the second round
  // on there is also an earlier book.bin to replace.
  for (int round = 0; round < 5; round++) {
    EngineProcess first(Options()), second(Options());
    // Both engines get their commands before either is waited for, so that the builds can overlap.
    for (EngineProcess* engine : {&first, &second}) engine->Send("book create games.pgn 60\nquit\n");
    std::vector<std::size_t> positions;
    for (EngineProcess* engine : {&first, &second}) {
      EXPECT_EQ(engine->Wait(), 0);
      const std::string& output = engine->output();
      const std::size_t at = output.find("book contains ");
      ASSERT_NE(at, std::string::npos) << output;
      // stoul reads the number after the phrase and stops at the first character that is not a
      // digit.
      positions.push_back(std::stoul(output.substr(at + std::strlen("book contains "))));
    }
    const CheckedBook book = CheckBook(folder.File("book.bin"));
    EXPECT_EQ(book.problem, "") << "round " << round;
    EXPECT_EQ(positions[0], positions[1]);
    // Either build may have put its book in place last; as both reported the same count, comparing
    // with the first is enough.
    EXPECT_EQ(book.records.size(), positions[0]) << "round " << round;
    // Only the book, the inputs and the engine's log and game files may remain; a leftover
    // temporary file from either build fails here.
    for (const std::string& name : Names(folder.path()))
      EXPECT_TRUE(name == "book.bin" || name == "games.pgn" || name == "g.pgn" || name == "suite.epd" ||
                  name.rfind("log.", 0) == 0 || name.rfind("game.", 0) == 0)
          << name << " was left behind";
  }
}

}  // namespace
