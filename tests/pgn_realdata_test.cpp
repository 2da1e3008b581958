// Real game files read with read: every move of every game must be played, and the position
// reached must be the one an independent replay of the movetext reaches. Games written by
// savegame must be read by another PGN reader without a complaint and keep their moves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gamestate.h"
#include "engine/makemove.h"
#include "engine/position.h"
#include "shell/gamecontrol.h"
#include "shell/history.h"
#include "tests/command_runner.h"
#include "tests/engine_process.h"
#include "tests/missing.h"
#include "tests/support.h"

namespace {

// The value ends in a slash because the callers append a bare file name such as carlsen.pgn to it.
const std::string PGN_DIR = std::string(BRENIK_SHARED_DIR) + "/data/pgn/";

// The games of a file as their texts: a tag line after movetext begins the next game.
std::vector<std::string> SplitGames(const std::string& path) {
  // Binary mode leaves a carriage return at the end of a CRLF line, which is why the blank set
  // below contains \r. If the file can't be opened, the loop doesn't run and the result is empty.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> games;
  std::string game, line;
  bool in_movetext = false;
  while (std::getline(in, line)) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    const bool tag = first != std::string::npos && line[first] == '[';
    // Consecutive tag lines stay together because in_movetext is still false while they are read.
    // The tag after "1. e4 *" finds it true, so the game so far is stored and the flag starts
    // again.
    if (tag && in_movetext) {
      games.push_back(game);
      game.clear();
      in_movetext = false;
    }
    // A blank line is neither tag nor movetext, so the gap between the tags and the moves leaves
    // the flag alone.
    if (!tag && first != std::string::npos) in_movetext = true;
    game += line + "\n";
  }
  // The last game has no following tag line to push it, so it is stored here.
  if (!game.empty()) games.push_back(game);
  return games;
}

// The SAN words of the main line: tags, comments, variations, NAGs, numbers and results go.
std::vector<std::string> MainLine(const std::string& game) {
  std::string plain;
  // Both counts live outside the line loop, since a comment or a variation may run over several
  // lines.
  int braces = 0, parens = 0;
  std::istringstream lines(game);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    // A line is dropped as a tag only outside comments and variations. Inside a comment a line may
    // begin with [%clk, and it must reach the character loop so that its closing brace is counted.
    if (!braces && !parens && first != std::string::npos && line[first] == '[') continue;
    for (char c : line) {
      if (!braces && c == ';') break;
      // Braces are tested before parentheses, so a parenthesis inside a comment opens no
      // variation. Dots become spaces: "1.e4" turns into "1 e4", and the number then falls away as
      // a word of its own.
      if (c == '{') braces++;
      else if (c == '}') braces--;
      else if (!braces && c == '(') parens++;
      else if (!braces && c == ')') parens--;
      else if (!braces && !parens) plain += c == '.' ? ' ' : c;
    }
    // The line break was removed by getline; without this space the last word of a line would join
    // the first of the next.
    plain += ' ';
  }
  std::vector<std::string> words;
  std::istringstream tokens(plain);
  for (std::string word; tokens >> word;) {
    if (word[0] == '$' || word == "*" || word == "1-0" || word == "0-1" || word == "1/2-1/2") continue;
    // Words of digits alone are move numbers. Castling written as 0-0 contains a hyphen and is
    // kept, and for the same reason the result 1-0 had to be dropped by name above.
    if (word.find_first_not_of("0123456789") == std::string::npos) continue;
    words.push_back(word);
  }
  return words;
}

// The legal move a SAN word names, matched field by field against the generated moves.
int MatchSan(SearchBlock* tree, int wtm, std::string san) {
  while (!san.empty() && std::strchr("+#!?", san.back())) san.pop_back();
  // Square 0 is a1 and 56 is a8, so home + 6 is g1 or g8, and home + 2 is c1 or c8.
  const int home = wtm ? 0 : 56;
  // A value of -1 means the word did not give that part; a plain "e4" leaves both from_file and
  // from_rank at -1.
  int piece = pawn, to = -1, promotion = 0, from_file = -1, from_rank = -1;
  if (san == "O-O" || san == "0-0") {
    piece = king;
    to = home + 6;
  } else if (san == "O-O-O" || san == "0-0-0") {
    piece = king;
    to = home + 2;
  } else {
    static const char kPieces[] = "PNBRQK";
    // The position in kPieces plus one must equal the engine's piece code, so N gives 2 and K
    // gives 6. The letter case matters: "Bb4" is a bishop move, while "b4" finds nothing here and
    // stays a pawn move.
    if (const char* p = std::strchr(kPieces, san[0]); p && san[0] != 'P') {
      piece = int(p - kPieces) + 1;
      san.erase(0, 1);
    }
    const std::size_t equals = san.find('=');
    if (equals != std::string::npos) {
      // For "e8=Q" the letter is at index 4, so promotion becomes 5, and erasing from the equals
      // sign leaves "e8" for the target square.
      promotion = int(std::strchr(kPieces, san[equals + 1]) - kPieces) + 1;
      san.erase(equals);
    }
    if (san.size() < 2) return 0;
    // The last two characters are the target and what stands before them narrows the origin.
    // "Nbd2" has lost its N by now: d2 is the target and b sets from_file to 1. In "exd5" the x
    // falls in neither range and is passed over.
    to = MakeSquare(san[san.size() - 1] - '1', san[san.size() - 2] - 'a');
    for (char c : san.substr(0, san.size() - 2)) {
      if (c >= 'a' && c <= 'h') from_file = c - 'a';
      if (c >= '1' && c <= '8') from_rank = c - '1';
    }
  }
  int found = 0;
  for (int move : LegalMoves(tree, 0, wtm)) {
    if (Piece(move) != piece || To(move) != to || Promote(move) != promotion) continue;
    if ((from_file >= 0 && File(From(move)) != from_file) || (from_rank >= 0 && Rank(From(move)) != from_rank))
      continue;
    // Two matches are answered like none, so Play stops instead of guessing.
    if (found) return 0;  // ambiguous
    found = move;
  }
  return found;
}

// The result of one replay. When complete is false, a word matched no single move, and the other
// fields describe the position just before that word.
struct Replay {
  bool complete;
  int plies;
  std::vector<int> board;
  uint64 key;
};

// Starts from the standard position with White to move and works on the root block, the same one
// the read command fills. Tags are not consulted, so the words must come from a game with the
// normal start.
Replay Play(const std::vector<std::string>& words) {
  SearchBlock* tree = RootBlock();
  InitializeChessBoard(tree);
  int wtm = 1;
  Replay replay{true, 0, {}, 0};
  for (const std::string& word : words) {
    const int move = MatchSan(tree, wtm, word);
    if (!move) {
      replay.complete = false;
      break;
    }
    MakeMoveRoot(tree, wtm, move);
    wtm ^= 1;
    replay.plies++;
  }
  // The board is copied out because the next read overwrites the root block.
  replay.board.assign(tree->position.board, tree->position.board + 64);
  replay.key = tree->position.hash_key;
  return replay;
}

class RealGames : public testing::Test {
 protected:
  void SetUp() override {
    // One file is taken as the sign that the shared directory is there.
    if (!std::ifstream(PGN_DIR + "carlsen.pgn"))
      PEER_OR_DATA_MISSING() << "no shared game files at " << PGN_DIR;
    NewGame();
  }
  void TearDown() override { NewGame(); }

  // Reads every game of the file with read; returns how many there were.
  int ReadAll(const std::string& name) {
    int games = 0;
    for (const std::string& game : SplitGames(PGN_DIR + name)) {
      // The replay has to come before the read: both use the root block, and only the copies in
      // expected survive.
      const Replay expected = Play(MainLine(game));
      // EXPECT is used because the fatal ASSERT macros can't be used in a function that returns a
      // value.
      EXPECT_TRUE(expected.complete) << name << ": the replay itself failed on\n" << game;
      folder.Write("game.pgn", game);
      RunCommand("read " + folder.File("game.pgn"));
      const Position& pos = RootBlock()->position;
      const int plies = HistoryIndex(move_number, game_wtm);
      // White is to move after an even number of half-moves: 4 played gives game_wtm 1, and 5
      // gives 0.
      const bool same = plies == expected.plies && game_wtm == 1 - expected.plies % 2 &&
                        std::vector<int>(pos.board, pos.board + 64) == expected.board && pos.hash_key == expected.key;
      EXPECT_TRUE(same) << name << " game " << games + 1 << ": " << plies << " half-moves read, "
                        << expected.plies << " in the movetext\n" << game;
      // Stopping at the first mismatch leaves the returned count short, so the caller's comparison
      // fails as well.
      if (!same) break;
      games++;
    }
    return games;
  }
  TemporaryFolder folder;
};

// The exact counts also catch a file split into too few or too many games, which the comparison of
// single games would not show.
TEST_F(RealGames, EveryGameIsReadWhole) {
  EXPECT_EQ(ReadAll("twic0920.pgn"), 2245);
  EXPECT_EQ(ReadAll("carlsen.pgn"), 1782);
  EXPECT_EQ(ReadAll("annotated-evergreen.pgn"), 1);
  EXPECT_EQ(ReadAll("annotated-iom2018.pgn"), 1);
}

// The moves without their check and mate marks.
std::vector<std::string> Plain(std::vector<std::string> words) {
  // The words are a copy, so the caller's list keeps its marks. The marks ! and ? are stripped
  // along with + and #, so two writers that annotate differently still compare equal.
  for (std::string& word : words)
    while (!word.empty() && std::strchr("+#!?", word.back())) word.pop_back();
  return words;
}

// Games that savegame wrote, checked by pgn-extract: it must complain about nothing and find the
// same moves.
class SavedGames : public testing::Test {
 protected:
  void SetUp() override {
    pgn_extract = FindProgram("pgn-extract");
    if (pgn_extract.empty())
      PEER_OR_DATA_MISSING() << "pgn-extract is needed to check the saved games";
    NewGame();
  }
  void TearDown() override { NewGame(); }

  // Checks the saved file; `moves` are the moves it must hold.
  void Check(const std::string& name, const std::vector<std::string>& moves) {
    // With -s pgn-extract leaves out its progress reports, so complaints.txt should stay empty
    // unless something in the game is wrong.
    const std::string command = pgn_extract + " -s -o " + folder.File("checked.pgn") + " " + folder.File(name) +
                                " 2> " + folder.File("complaints.txt");
    // Without a successful run there is no output worth comparing, so the check ends here.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(folder.Read("complaints.txt"), "") << folder.Read(name);
    EXPECT_EQ(Plain(MainLine(folder.Read("checked.pgn"))), Plain(moves)) << folder.Read(name);
  }
  void Save(const std::string& name) {
    // A failed ASSERT leaves this helper only; the test that called it goes on.
    ASSERT_EQ(RunCommand("savegame " + folder.File(name)).text, "PGN save complete.\n");
  }
  std::string pgn_extract;
  TemporaryFolder folder;
};

TEST_F(SavedGames, SetUpAndLongGames) {
  RunCommand("setboard 4k3/8/8/8/8/8/4P3/4K3 b - -");
  PlayMoves({"Kd7", "e4", "Ke6"});
  Save("setup.pgn");
  Check("setup.pgn", {"Kd7", "e4", "Ke6"});

  NewGame();
  // After the pass Black moves first from the standard position. The pass itself is not among the
  // moves expected in the file.
  Pass();
  PlayMoves({"e5", "e4", "Nc6"});
  Save("black.pgn");
  Check("black.pgn", {"e5", "e4", "Nc6"});

  NewGame();
  std::vector<std::string> shuffle;
  // Each round brings both knights home again, so the same four moves stay legal; 50 rounds make
  // 200 half-moves.
  for (int i = 0; i < 50; i++) {
    PlayMoves({"Nf3", "Nf6", "Ng1", "Ng8"});
    shuffle.insert(shuffle.end(), {"Nf3", "Nf6", "Ng1", "Ng8"});
  }
  RunCommand("result 1/2-1/2");
  Save("long.pgn");
  Check("long.pgn", shuffle);
}

TEST_F(SavedGames, RealGamesReadAndSavedKeepTheirMoves) {
  // SetUp of this fixture looks for pgn-extract only, so the game files need their own test here.
  if (!std::ifstream(PGN_DIR + "carlsen.pgn"))
    PEER_OR_DATA_MISSING() << "no shared game files at " << PGN_DIR;
  for (const char* file : {"carlsen.pgn", "twic0920.pgn", "annotated-evergreen.pgn", "annotated-iom2018.pgn"}) {
    const std::vector<std::string> games = SplitGames(PGN_DIR + file);
    // At most ten games are taken from a file, since each one starts an outside program.
    for (std::size_t i = 0; i < games.size() && i < 10; i++) {
      folder.Write("original.pgn", games[i]);
      RunCommand("read " + folder.File("original.pgn"));
      Save("saved.pgn");
      // The expected moves come from the original text, not from the engine, so a move lost by
      // either read or savegame shows up.
      Check("saved.pgn", MainLine(games[i]));
    }
  }
}

// At the console: a game played, saved and read again by a new run goes on from where it was.
TEST_F(SavedGames, ConsoleGameSavedAndReadBack) {
  EngineOptions options;
  // Both runs work in this directory, so the second finds g.pgn by its bare name.
  options.directory = folder.path();
  const EngineRun first = RunEngine(options, "sd 1\ne4\nd4\nsavegame g.pgn\nsavepos\nquit\n");
  const std::size_t setboard = first.output.find("setboard ");
  ASSERT_NE(setboard, std::string::npos) << first.output;
  // savepos prints a line beginning with "setboard "; it is cut out up to the line break to be
  // looked for in the second run.
  const std::string position = first.output.substr(setboard, first.output.find('\n', setboard) - setboard);
  const std::vector<std::string> moves = MainLine(folder.Read("g.pgn"));
  // Two moves were typed and the engine answered both. Its replies are not fixed in advance, so
  // only the number is tested.
  ASSERT_EQ(moves.size(), 4u) << folder.Read("g.pgn");
  Check("g.pgn", moves);

  const EngineRun second = RunEngine(options, "read g.pgn\nhistory\nsavepos\nsd 1\nNf3\nquit\n");
  // The same savepos line from a new process shows that read reached the same position.
  EXPECT_NE(second.output.find(position + "\n"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("  1  e4          " + moves[1]), std::string::npos) << second.output;
  // After Nf3 the engine must answer as Black at move 3, which shows that the side to move and the
  // move number were carried over too.
  EXPECT_NE(second.output.find("Black(3): "), std::string::npos) << second.output;
  EXPECT_EQ(second.status, 0);
}

}  // namespace
