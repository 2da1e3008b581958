// One short game under the real xboard GUI, headless, against another xboard engine. The saved
// PGN must hold a finished game whose every move is legal, and the engine must neither crash nor
// lose on time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/position.h"
#include "tests/engine_process.h"
#include "tests/missing.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened yields an empty string, not an error, so callers check for emptiness
// or let their search for a text fail.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes the value between the quotes, so `[Result "1-0"]` gives 1-0, and a missing tag gives an
// empty string. The name goes into the pattern unescaped and must hold no regex metacharacters.
std::string Tag(const std::string& pgn, const std::string& name) {
  const std::regex tag("\\[" + name + " \"([^\"]*)\"\\]");
  std::smatch match;
  return std::regex_search(pgn, match, tag) ? match[1].str() : "";
}

struct GameRecord {
  std::vector<std::string> moves;
  std::string comments;  // every comment, the result comment last
};

// The SAN moves of the movetext (after the tags), without numbers, comments and the result.
GameRecord ParseMoves(const std::string& pgn) {
  GameRecord game;
  // Without any tag, rfind gives npos and adding 1 wraps to 0, so the whole text counts as
  // movetext.
  std::string text = pgn.substr(pgn.rfind(']') + 1);
  std::string plain;
  int depth = 0;
  for (char c : text) {
    // Depth rises before the character is filed and falls after it, so both braces land in the
    // comments: "e4 {book} e5" leaves "e4  e5" as plain text and "{book}" as comment.
    if (c == '{') depth++;
    if (depth) game.comments += c;
    else plain += c;
    if (c == '}') depth--;
  }
  std::stringstream tokens(plain);
  const std::regex number("[0-9]+\\.+");
  const std::regex result("1-0|0-1|1/2-1/2|\\*");
  for (std::string token; tokens >> token;) {
    // "1.e4" shrinks to "e4", while a lone "12." or "12..." shrinks to nothing and is skipped
    // below. The result "1/2-1/2" has no dot and passes through unchanged to its own pattern.
    token = std::regex_replace(token, number, "");
    if (token.empty() || token[0] == '$' || std::regex_match(token, result)) continue;
    game.moves.push_back(token);
  }
  return game;
}

class XboardMatch : public testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = FindProgram("xvfb-run");
    xboard_ = FindProgram("xboard");
    opponent_ = FindProgram("fairymax");
    if (xvfb_.empty() || xboard_.empty() || opponent_.empty())
      PEER_OR_DATA_MISSING() << "xboard, xvfb-run and fairymax are needed for the GUI match (found: xvfb-run '"
                   << xvfb_ << "', xboard '" << xboard_ << "', fairymax '" << opponent_ << "')";
    // The process id keeps test processes running side by side out of each other's folder. An
    // earlier process may have had the same id and left its folder after a failure, hence the
    // removal before creating it.
    dir_ = fs::temp_directory_path() / ("brenik_xboard_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // A failed test keeps its folder, so the PGN, debug file and logs can be examined. The path is
    // still empty if SetUp ended before assigning it.
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
  }

  // Plays one game with the engine as White, started with the extra arguments, under these
  // time control and GUI options; returns xboard's exit status.
  int PlayGame(const std::string& arguments = "",
               const std::string& options = "-tc 0:05 -inc 0.1") {
    const fs::path pgn = dir_ / "game.pgn";
    // The engine and its arguments sit in single quotes to reach xboard as one option value. Extra
    // arguments are appended directly after "xboard" and so must begin with a space. A hung match
    // is ended by timeout after 300 seconds, which also gives a nonzero status.
    std::string command = "cd " + dir_.string() + " && HOME=" + dir_.string() + " timeout 300 " +
                          xvfb_ + " -a " + xboard_ +
                          " -fcp '" BRENIK_BINARY " xboard" + arguments + "' -fd " + dir_.string() +
                          " -firstScoreAbs true -scp " + opponent_ + " -sd " + dir_.string() +
                          " " + options + " -mm -mg 1 -saveGameFile " + pgn.string() +
                          " -autoCallFlag true -noGUI -xexit -saveSettingsOnExit false -debug -nameOfDebugFile " +
                          (dir_ / "xboard.debug").string() + " > " + (dir_ / "xboard.out").string() +
                          " 2>&1";
    return std::system(command.c_str());
  }

  // Plays a match with the engine as White in every game, in the folder of its book, and
  // returns xboard's exit status. Draws are adjudicated early: only the openings matter.
  int PlayBookMatch(int games) {
    // Both the shell's working folder and the first engine's folder (-fd) are dir_, where the
    // caller must have built the book beforehand.
    const std::string command =
        "cd " + dir_.string() + " && HOME=" + dir_.string() + " timeout 240 " + xvfb_ + " -a " + xboard_ +
        " -fcp '" BRENIK_BINARY " xboard' -fd " + dir_.string() + " -firstScoreAbs true -scp " + opponent_ +
        " -sd " + dir_.string() + " -tc 0:06 -inc 0 -mm -sameColorGames " + std::to_string(games) +
        " -adjudicateDrawMoves 6 -matchPause 100 -saveGameFile " + (dir_ / "match.pgn").string() +
        " -autoCallFlag true -noGUI -xexit -saveSettingsOnExit false -debug -nameOfDebugFile " + (dir_ / "xboard.debug").string() +
        " > " + (dir_ / "xboard.out").string() + " 2>&1";
    return std::system(command.c_str());
  }

  std::string xvfb_, xboard_, opponent_;
  fs::path dir_;
};

// Every move of the game is legal from the start position; its first plies joined.
std::string ReplayOpening(const std::string& pgn, int plies) {
  const GameRecord game = ParseMoves(pgn);
  SearchBlock* tree = RootBlock();
  initial_position[0] = 0;
  // The root block is shared by all replays in the process, so each one must set up the board
  // again before its first move.
  InitializeChessBoard(tree);
  std::string opening;
  int wtm = 1;
  for (size_t i = 0; i < game.moves.size(); i++) {
    // InputMove takes a writable buffer; the copy keeps the recorded move intact for the message
    // and the opening.
    std::string text = game.moves[i];
    const int move = InputMove(tree, 0, wtm, 0, 0, text.data());
    EXPECT_NE(move, 0) << "half-move " << i + 1 << " (" << game.moves[i] << ") is illegal\n" << pgn;
    // EXPECT_NE doesn't stop the function, and later moves would be judged against the wrong
    // position. ASSERT_NE can't be used here because it needs a void function.
    if (!move) break;
    // With plies at 6 this collects three moves by each side, such as "e4 e5 Nf3 Nc6 Bb5 a6 ".
    if (static_cast<int>(i) < plies) opening += game.moves[i] + " ";
    MakeMoveRoot(tree, wtm, move);
    wtm ^= 1;
  }
  return opening;
}

TEST_F(XboardMatch, ShortGameEndsWithLegalMovesAndNoForfeit) {
  ASSERT_EQ(PlayGame(), 0) << ReadFile(dir_ / "xboard.out");
  const std::string pgn = ReadFile(dir_ / "game.pgn");
  ASSERT_FALSE(pgn.empty()) << "no game saved; xboard said:\n" << ReadFile(dir_ / "xboard.out");

  const std::string result = Tag(pgn, "Result");
  // An unfinished game carries the result "*" and fails here.
  EXPECT_TRUE(result == "1-0" || result == "0-1" || result == "1/2-1/2") << pgn;
  EXPECT_NE(Tag(pgn, "White").find("Brenik"), std::string::npos) << pgn;

  const GameRecord game = ParseMoves(pgn);
  ASSERT_FALSE(game.moves.empty()) << pgn;
  SearchBlock* tree = RootBlock();
  InitializeChessBoard(tree);
  int wtm = 1;
  for (size_t i = 0; i < game.moves.size(); i++) {
    std::string text = game.moves[i];
    const int move = InputMove(tree, 0, wtm, 0, 0, text.data());
    ASSERT_NE(move, 0) << "half-move " << i + 1 << " (" << game.moves[i] << ") is illegal\n" << pgn;
    MakeMoveRoot(tree, wtm, move);
    wtm ^= 1;
  }

  // Time losses and forfeits are looked for in the brace comments, which is why ParseMoves keeps
  // them.
  EXPECT_EQ(game.comments.find("Black wins on time"), std::string::npos) << pgn;
  EXPECT_EQ(game.comments.find("Forfeit"), std::string::npos) << pgn;
  const std::string output = ReadFile(dir_ / "xboard.out") + ReadFile(dir_ / "xboard.debug");
  EXPECT_EQ(output.find("exited unexpectedly"), std::string::npos) << ReadFile(dir_ / "xboard.out");
}

TEST_F(XboardMatch, TenGamesOpenFromTheBook) {
  const std::string pgn_dir = std::string(BRENIK_SHARED_DIR) + "/data/pgn/";
  const std::string games = ReadFile(pgn_dir + "twic0920.pgn") + "\n" + ReadFile(pgn_dir + "carlsen.pgn");
  // Two unreadable files leave only the joining newline, a size of 1. One readable file is enough
  // to go on.
  if (games.size() < 2) PEER_OR_DATA_MISSING() << "shared PGN data not found under " << pgn_dir;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the engine reads it.
  std::ofstream(dir_ / "all.pgn") << games;
  EngineOptions options;
  options.directory = dir_.string();
  ASSERT_EQ(RunEngine(options, "book create all.pgn 60\nquit\n").status, 0);
  // Clears the logs and game files of the book-building run, so that log.001 to log.010 checked
  // below come from the match.
  for (const auto& entry : fs::directory_iterator(dir_))
    if (const std::string name = entry.path().filename().string();
        name.rfind("log.", 0) == 0 || name.rfind("game.", 0) == 0)
      fs::remove(entry.path());

  constexpr int kGames = 10;
  ASSERT_EQ(PlayBookMatch(kGames), 0) << ReadFile(dir_ / "xboard.out");
  const std::string match = ReadFile(dir_ / "match.pgn");
  std::vector<std::string> records;
  for (size_t at = match.find("[Event"); at != std::string::npos;) {
    // Searching from at + 1 steps past the current tag; the last record runs to the end of the
    // text.
    const size_t next = match.find("[Event", at + 1);
    records.push_back(match.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  ASSERT_EQ(records.size(), size_t(kGames)) << match;
  std::set<std::string> openings;
  for (const std::string& record : records) openings.insert(ReplayOpening(record, 6));
  // An engine repeating one line in all ten games would leave a single six-ply opening in the set.
  EXPECT_GT(openings.size(), 1u) << match;
  for (int game = 1; game <= kGames; game++) {
    char name[16];
    std::snprintf(name, sizeof name, "log.%03d", game);
    const std::string log = ReadFile(dir_ / name);
    // A missing log reads as empty and fails here too.
    EXPECT_NE(log.find("               book   0.0s"), std::string::npos) << name << " holds no book move\n" << log;
  }
  const std::string output = ReadFile(dir_ / "xboard.out") + ReadFile(dir_ / "xboard.debug");
  EXPECT_EQ(output.find("exited unexpectedly"), std::string::npos) << ReadFile(dir_ / "xboard.out");
  EXPECT_EQ(output.find("Illegal move"), std::string::npos) << ReadFile(dir_ / "xboard.out");
}

// The GUI's hash size and processor count reach the engine as its memory and cores commands.
constexpr const char* kGuiSettings =
    "-tc 0:02 -inc 0 -defaultHashSize 48 -defaultCacheSizeEGTB 0 -smpCores 2";

TEST_F(XboardMatch, MemoryAndCoresFromTheGuiResizeTablesAndThreads) {
  ASSERT_EQ(PlayGame("", kGuiSettings), 0) << ReadFile(dir_ / "xboard.out");
  const std::string debug = ReadFile(dir_ / "xboard.debug");
  EXPECT_NE(debug.find("<first : feature playother=1 colors=0 memory=1\n"), std::string::npos);
  // In the debug file "<first" marks lines from the engine and ">first" lines sent to it.
  EXPECT_NE(debug.find(">first : memory 48\n"), std::string::npos) << debug;
  EXPECT_NE(debug.find(">first : cores 2\n"), std::string::npos) << debug;
  // 48 megabytes: 32 for the transposition table, the largest pawn table within 16.
  const std::string log = ReadFile(dir_ / "log.001");
  EXPECT_NE(log.find("hash table memory = 32M bytes (2M entries).\n"), std::string::npos) << log;
  // 12M over 512K entries is 24 bytes each, so doubling the entries would take 24M and exceed the
  // 16M left.
  EXPECT_NE(log.find("pawn hash table memory = 12M bytes (512K entries).\n"), std::string::npos)
      << log;
  // The expected log line depends on the machine: with one processor online, the request for two
  // cores must leave threads disabled.
  const bool two = sysconf(_SC_NPROCESSORS_ONLN) >= 2;
  EXPECT_NE(log.find(two ? "max threads set to 2.\n" : "parallel threads disabled.\n"),
            std::string::npos) << log;
}

TEST_F(XboardMatch, HashOnTheCommandLineTurnsTheMemoryFeatureOff) {
  ASSERT_EQ(PlayGame(" hash=16M", kGuiSettings), 0) << ReadFile(dir_ / "xboard.out");
  const std::string debug = ReadFile(dir_ / "xboard.debug");
  EXPECT_NE(debug.find("<first : feature playother=1 colors=0 memory=0\n"), std::string::npos)
      << debug;
  // The GUI is still given a hash size of 48, but having been told memory=0 it must not send the
  // command, and the table keeps its 16M.
  EXPECT_EQ(debug.find(">first : memory"), std::string::npos) << debug;
  EXPECT_NE(ReadFile(dir_ / "log.001").find("hash table memory = 16M bytes (1M entries).\n"),
            std::string::npos);
}

}  // namespace
