// The book in games of the built program: a book built with the book command plays its moves,
// and a result teaches exactly that game's book line.
#include <gtest/gtest.h>

#include <string>

#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/position.h"
#include "tests/book_validator.h"
#include "tests/engine_process.h"
#include "tests/support.h"

namespace {

// Black won every game; Black's first and second moves offer a choice on every line.
constexpr const char* kLines =
    "[Site \"a\"]\n[Result \"0-1\"]\n1. e4 e5 2. Nf3 Nc6 0-1\n\n"
    "[Site \"b\"]\n[Result \"0-1\"]\n1. e4 c5 2. Nf3 d6 0-1\n\n"
    "[Site \"c\"]\n[Result \"0-1\"]\n1. e4 e5 2. Nf3 Nf6 0-1\n\n"
    "[Site \"d\"]\n[Result \"0-1\"]\n1. e4 c5 2. Nf3 Nc6 0-1\n";

// The book keys of Black's moves in the game 1.e4 first 2.Nf3 second.
std::pair<std::uint64_t, std::uint64_t> BlackKeys(const std::string& first, const std::string& second) {
  SearchBlock* tree = RootBlock();
  initial_position[0] = 0;
  InitializeChessBoard(tree);
  std::uint64_t keys[2];
  const std::string moves[4] = {"e4", first, "Nf3", second};
  for (int ply = 0; ply < 4; ply++) {
    std::string text = moves[ply];
    const int wtm = ply % 2 == 0;
    const int move = InputMove(tree, 0, wtm, 1, 0, text.data());
    EXPECT_NE(move, 0) << text;
    const std::uint64_t before = tree->position.hash_key;
    MakeMoveRoot(tree, wtm, move);
    if (!wtm) keys[ply / 2] = (before & 0xFFFF000000000000ULL) | (~tree->position.hash_key & 0xFFFFFFFFFFFFULL);
  }
  InitializeChessBoard(tree);
  return {keys[0], keys[1]};
}

// The move the console shows after the prompt, "" when there is none.
std::string EngineMove(const std::string& output, const std::string& prompt) {
  const std::size_t at = output.find(prompt);
  if (at == std::string::npos) return "";
  const std::size_t start = at + prompt.size();
  return output.substr(start, output.find_first_of(" \n", start) - start);
}

TEST(BookGame, AResultTeachesExactlyTheBookLinePlayed) {
  TemporaryFolder folder;
  folder.Write("line.pgn", kLines);
  EngineOptions options;
  options.directory = folder.path();
  ASSERT_EQ(RunEngine(options, "book create line.pgn 10\nquit\n").status, 0);
  const std::string before = folder.Read("book.bin");
  // Black's third move is out of book.
  const EngineRun game = RunEngine(options, "sd 2\ne4\nNf3\nBc4\nresult 0-1\nquit\n");
  ASSERT_EQ(game.status, 0) << game.output;
  const std::string first = EngineMove(game.output, "Black(1): ");
  const std::string second = EngineMove(game.output, "Black(2): ");
  ASSERT_FALSE(first.empty() || second.empty()) << game.output;
  EXPECT_NE(game.output.find("book moves {"), std::string::npos) << game.output;
  const auto [key1, key2] = BlackKeys(first, second);

  EXPECT_EQ(EngineMove(game.output, "Black(3): ").find("book"), std::string::npos) << game.output;
  // The win is worth 300, scaled to 30. The line holds three positions with a choice, the move
  // out of book repeating the second, so the shares are 0.1, 0.2 and 0.3; the second book move
  // takes 0.2 and then (0.2 + 0.3) / 2.
  const CheckedBook learned = CheckBook(folder.File("book.bin"));
  ASSERT_EQ(learned.problem, "");
  EXPECT_FLOAT_EQ(learned.records.at(key1).learn, 0.1f);
  EXPECT_FLOAT_EQ(learned.records.at(key2).learn, 0.25f);
  const std::string after = folder.Read("book.bin");
  ASSERT_EQ(after.size(), before.size());
  std::string masked = after;
  for (std::uint64_t key : {key1, key2}) {
    const long at = learned.records.at(key).offset + 12;
    masked.replace(at, 4, before, at, 4);
  }
  EXPECT_TRUE(masked == before) << "only the learn bytes of the two book moves played changed";

  // learn clear gives back the book as built.
  ASSERT_EQ(RunEngine(options, "learn clear\nquit\n").status, 0);
  EXPECT_TRUE(folder.Read("book.bin") == before);
}

}  // namespace
