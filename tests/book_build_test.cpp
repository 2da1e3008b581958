// Building books from PGN: the real games of the shared data and small fixtures, each file
// checked by the independent reader of tests/book_validator.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "book/bookbuild.h"
#include "book/books.h"
#include "book/bookup.h"
#include "shell/gameread.h"
#include "shell/init.h"
#include "tests/book_validator.h"
#include "tests/command_runner.h"
#include "tests/missing.h"
#include "tests/support.h"
#include "tests/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs the program's book commands on PGN text written to a scratch folder and reads the resulting
// file back. Build passes one command line and returns the printed text. CheckBook then parses the
// written file, and ExpectBookHolds compares its records with the counts CountBookMoves takes from
// the same PGN text. The scratch folder is the current directory during a test, so plain file
// names reach it. The builder and the tests share the globals book_file and book_sort_records,
// which TearDown puts back.
constexpr std::uint32_t kVersionWord = 0x00190006;

// Each test builds in a folder of its own, which is the current directory meanwhile.
class BookBuild : public testing::Test {
 protected:
  // The old directory is read before the change, or TearDown would have no way back.
  void SetUp() override {
    RootBlock();
    NewGame();
    saved_dir_ = fs::current_path();
    fs::current_path(folder_.path());
  }
  // Leaves the scratch folder before the folder_ member is destroyed. A successful build can leave
  // its book open in book_file, so the handle is closed and nulled for the next test, and a run
  // size lowered by a test is reset.
  void TearDown() override {
    fs::current_path(saved_dir_);
    if (book_file) std::fclose(book_file);
    book_file = nullptr;
    book_sort_records = BOOK_SORT_RUN_RECORDS;
  }
  std::string Build(const std::string& line) { return RunCommand(line).text; }
  // A name counts as a run file when "sort." stands at its very start, since rfind from position 0
  // can match nowhere else.
  bool RunFilesLeft() const {
    for (const auto& entry : fs::directory_iterator(folder_.path()))
      if (entry.path().filename().string().rfind("sort.", 0) == 0) return true;
    return false;
  }

  TemporaryFolder folder_;
  fs::path saved_dir_;
};

// Taken before a test changes the current directory.
const std::string kSharedPgn = fs::absolute(BRENIK_SHARED_DIR).generic_string() + "/data/pgn/";

std::string SharedPgn(const std::string& name) { return kSharedPgn + name; }

// The ASSERT checks end only this helper, not the test that calls it, so a caller's later checks
// still run after a mismatch.
void ExpectBookHolds(const CheckedBook& book, const std::map<std::uint64_t, ExpectedMove>& expected) {
  ASSERT_EQ(book.problem, "");
  EXPECT_EQ(book.version, kVersionWord);
  // Equal sizes, together with every expected key being found below, rule out extra records as
  // well as missing ones.
  ASSERT_EQ(book.records.size(), expected.size());
  // Differences are counted and reported once, since a large book could otherwise print thousands
  // of failures.
  int wrong = 0;
  for (const auto& [key, move] : expected) {
    auto found = book.records.find(key);
    if (found == book.records.end() || found->second.count != move.count || found->second.status != move.status ||
        found->second.learn != 0.0f)
      wrong++;
  }
  EXPECT_EQ(wrong, 0) << "records whose key, count, status or learn value differ from the games";
}

TEST_F(BookBuild, RealGamesMatchAnIndependentCount) {
  const std::string twic = ReadWholeFile(SharedPgn("twic0920.pgn"));
  const std::string carlsen = ReadWholeFile(SharedPgn("carlsen.pgn"));
  if (twic.empty() || carlsen.empty())
    PEER_OR_DATA_MISSING() << "shared PGN data not found under " << BRENIK_SHARED_DIR;
  // The newline between the two texts keeps the first tag of the second from running onto the last
  // line of the first.
  folder_.Write("all.pgn", twic + "\n" + carlsen);
  const std::string output = Build("book create all.pgn 60");
  EXPECT_NE(output.find("(4027 games)"), std::string::npos) << output;
  EXPECT_NE(output.find("found 0 errors during parsing."), std::string::npos) << output;
  const CheckedBook book = CheckBook(folder_.File("book.bin"));
  ExpectBookHolds(book, CountBookMoves({twic, carlsen}, 60));
  EXPECT_FALSE(RunFilesLeft());
  ASSERT_NE(book_file, nullptr) << "the new book is the program's book";

  // The same games through many sort runs and the k-way merge give the same bytes.
  const std::string one_run = folder_.Read("book.bin");
  // At 5000 records a run, 47 runs mean between 230001 and 235000 records if each run but the last
  // is full. The limit of 99 runs at 2310 records holds only 228690, so the second size in the
  // loop below goes just over it, while 100 goes far over.
  book_sort_records = 5000;
  const std::string merged = Build("book create all.pgn 60");
  EXPECT_NE(merged.find("merging sorted files (47)"), std::string::npos) << merged;
  // Comparing inside EXPECT_TRUE keeps a failure from printing two whole binary files, as
  // EXPECT_EQ would.
  EXPECT_TRUE(folder_.Read("book.bin") == one_run);
  EXPECT_FALSE(RunFilesLeft());

  // More runs than the merge holds, while parsing or only for the last records: refused, the
  // book stays as it was.
  for (int records : {100, 2310}) {
    book_sort_records = records;
    const std::string refused = Build("book create all.pgn 60");
    EXPECT_NE(refused.find("more than 99 sort runs"), std::string::npos) << refused;
    EXPECT_TRUE(folder_.Read("book.bin") == one_run);
    EXPECT_FALSE(RunFilesLeft());
  }
}

constexpr const char* kTenPlies =
    "[Event \"e\"]\n[Site \"s\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 1-0\n";

TEST_F(BookBuild, OneGameOfTenPlies) {
  folder_.Write("one.pgn", kTenPlies);
  Build("book create one.pgn 60");
  const CheckedBook book = CheckBook(folder_.File("book.bin"));
  ExpectBookHolds(book, CountBookMoves({kTenPlies}, 60));
  EXPECT_EQ(book.records.size(), 10u);
  const std::string bytes = folder_.Read("book.bin");
  // The version word ends the file, low byte first. The length 4 is needed because the text holds
  // zero bytes, at the first of which a plain C string would stop.
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x06\x00\x19\x00", 4));
  // The status tells the result of the game and not the side that moved, so Black's five moves
  // carry White's win too.
  for (const auto& [key, record] : book.records) EXPECT_EQ(record.status, 0x80);
}

TEST_F(BookBuild, MaxplyMarksResultsAndIllegalMoves) {
  // With maxply 4 the games give 4, 3, 2 and 4 moves, 13 in all. The two ignored ones are Bc4 and
  // Bc5 of the first game. The third game stops at the illegal Ke4, and the moves after it are
  // neither parsed nor counted as ignored.
  const std::string games =
      "[Site \"a\"]\n[Result \"0-1\"]\n1. e4!! e5! 2. Nf3?! Nc6?? 3. Bc4 Bc5 0-1\n\n"
      "[Site \"b\"]\n1. d4 d5 2. c4 *\n\n"
      "[Site \"c\"]\n[Result \"1/2-1/2\"]\n1. c4 e5 2. Ke4 Nf6 3. g3 d5 1/2-1/2\n\n"
      "[Site \"d\"]\n[Result \"1-0\"]\n1. e4 c5 2. Nf3 d6 1-0\n";
  folder_.Write("g.pgn", games);
  const std::string output = Build("book create g.pgn 4");
  EXPECT_NE(output.find("ERROR!  move 2: Ke4 is illegal (line 10)"), std::string::npos) << output;
  EXPECT_NE(output.find("+---+---+"), std::string::npos) << "the board is shown";
  EXPECT_NE(output.find("parsed 13 moves (4 games)."), std::string::npos) << output;
  EXPECT_NE(output.find("found 1 errors during parsing."), std::string::npos) << output;
  EXPECT_NE(output.find("ignored 2 moves (maxply=4)."), std::string::npos) << output;
  const CheckedBook book = CheckBook(folder_.File("book.bin"));
  ExpectBookHolds(book, CountBookMoves({games}, 4));
  int marks = 0;
  for (const auto& [key, record] : book.records) marks |= record.status & 0x1F;
  EXPECT_EQ(marks, 0x10 | 0x08 | 0x0A | 0x01);
}

TEST_F(BookBuild, AGameFromAFenTagStartsThere) {
  // The first game gives three moves from the FEN and the second two from the normal start. If the
  // FEN carried over, Black would be to move and 1. d4 would be reported as an error.
  const std::string games =
      "[Site \"a\"]\n[Result \"0-1\"]\n"
      "[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\"]\n"
      "1... e5 2. Nf3 Nc6 0-1\n\n"
      "[Site \"b\"]\n[Result \"1-0\"]\n1. d4 d5 1-0\n";
  folder_.Write("f.pgn", games);
  const std::string output = Build("book create f.pgn 10");
  EXPECT_NE(output.find("parsed 5 moves (2 games)."), std::string::npos) << output;
  EXPECT_NE(output.find("found 0 errors during parsing."), std::string::npos) << output;
  EXPECT_EQ(CheckBook(folder_.File("book.bin")).records.size(), 5u);
}

TEST_F(BookBuild, MinplayAndWinLoseFilters) {
  std::string games;
  // Games are appended to the same text, so a later call adds to the earlier results instead of
  // replacing them.
  const auto add = [&games](const char* result, int times) {
    for (int i = 0; i < times; i++)
      games += std::string("[Site \"x\"]\n[Result \"") + result + "\"]\n1. e4 " + result + "\n\n";
  };
  add("1-0", 2);
  add("0-1", 5);
  folder_.Write("w.pgn", games);
  // Seven plays pass the minimum of 3, but 2 wins against 5 losses fall short of 50%, so the only
  // move is dropped.
  EXPECT_NE(Build("book create w.pgn 10 3 50").find("ignored 1 moves (win/lose=50.0%)."), std::string::npos);
  add("1-0", 1);  // 3 wins against 5 losses passes 50%
  folder_.Write("w.pgn", games);
  // The new text is not built yet, so this still reads the first book, a valid file without
  // records.
  EXPECT_EQ(CheckBook(folder_.File("book.bin")).records.size(), 0u);
  // Wins are measured against losses and not against all games: 3 to 5 is 60% and passes, where 3
  // of 8 would be 37.5% and fail.
  Build("book create w.pgn 10 3 50");
  EXPECT_EQ(CheckBook(folder_.File("book.bin")).records.size(), 1u);
  const std::string rare = "[Site \"x\"]\n1. d4 *\n\n[Site \"y\"]\n1. d4 *\n";
  folder_.Write("r.pgn", rare);
  EXPECT_NE(Build("book create r.pgn 10 3").find("ignored 1 moves (minplayed=3)."), std::string::npos);
}

TEST_F(BookBuild, NamesAndSelectionBooks) {
  const std::string games = "[Site \"a\"]\n[Result \"1-0\"]\n1. e4 {play 30} e5 {play 140} 1-0\n";
  folder_.Write("p.pgn", games);
  struct Case {
    const char* line;
    const char* file;
    bool percentages;
  };
  // The file name decides what the count field holds: the suggested percentage from the {play n}
  // comments, or the number of times the move was played. The pair mine.bin and mybook.bin pins
  // that difference for names other than the usual ones.
  const Case cases[] = {{"books create p.pgn 20", "books.bin", true},
                        {"bookc create p.pgn 20", "bookc.bin", true},
                        {"mine.bin create p.pgn 20", "mine.bin", true},
                        {"mybook.bin create p.pgn 20", "mybook.bin", false},
                        {"book create p.pgn 20", "book.bin", false}};
  for (const Case& c : cases) {
    // Read anew on each pass, before the build, because an ordinary book may replace the handle.
    FILE* before = book_file;
    const std::string output = Build(c.line);
    const CheckedBook book = CheckBook(folder_.File(c.file));
    ASSERT_EQ(book.problem, "") << c.line;
    std::vector<std::uint32_t> counts;
    for (const auto& [key, record] : book.records) counts.push_back(record.count);
    // Sorting frees the comparison from the order of the keys. A suggestion of 140 is stored as
    // 100, and 30 stays as it is.
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, c.percentages ? std::vector<std::uint32_t>({30, 100}) : std::vector<std::uint32_t>({1, 1}))
        << c.line;
    // A selection book never becomes the main book.
    if (c.percentages) {
      EXPECT_EQ(book_file, before) << c.line;
      EXPECT_NE(output.find("suggested percentages above 100"), std::string::npos) << output;
    }
  }
}

TEST_F(BookBuild, FailuresLeaveTheOldBook) {
  folder_.Write("one.pgn", kTenPlies);
  Build("book create one.pgn 60");
  const std::string old = folder_.Read("book.bin");
  folder_.Write("empty.pgn", "");
  // Tags without a single move count as an empty input, just like a file of no bytes.
  folder_.Write("tags.pgn", "[Event \"nothing\"]\n[Site \"x\"]\n");
  EXPECT_NE(Build("book create empty.pgn 60").find("ERROR - empty input PGN file"), std::string::npos);
  EXPECT_NE(Build("book create tags.pgn 60").find("ERROR - empty input PGN file"), std::string::npos);
  EXPECT_NE(Build("book create missing.pgn 60").find("file missing.pgn does not exist."), std::string::npos);
  // Bookup is called directly here with its words already split, so the name with a directory
  // reaches it whole. The arrays are writable because it takes char pointers.
  char name[] = "../book", create[] = "create", pgn[] = "one.pgn", maxply[] = "60";
  char* words[] = {name, create, pgn, maxply};
  testing::internal::CaptureStdout();
  Bookup(RootBlock(), 4, words, SetUpPGNGame);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("without a directory"), std::string::npos);
  EXPECT_NE(Build(std::string(130, 'b') + " create one.pgn 60").find("longer than 127"), std::string::npos);
  EXPECT_NE(Build("book create one.pgn").find("usage:  <binfile> create <pgn-filename> maxply"), std::string::npos);
  // One comparison at the end covers all six refusals above, since each of them had to leave the
  // first book alone.
  EXPECT_TRUE(folder_.Read("book.bin") == old);
  EXPECT_FALSE(RunFilesLeft());
  EXPECT_FALSE(folder_.Exists("book.bin.tmp"));
}

}  // namespace
