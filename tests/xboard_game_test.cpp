// Games under the xboard protocol, driven by scripted exchanges: the engine's moves, stopping and
// status requests during its search, pondering, result lines, resigning, draw offers and the
// end of the program in the middle of a search.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "engine/position.h"
#include "shell/records.h"
#include "tests/engine_process.h"
#include "tests/game_support.h"
#include "tests/support.h"

namespace {

constexpr const char* ENGINE_MOVE = R"(move (\S+)\n)";
constexpr const char* THINKING = R"(\n *\d+ +-?\d+ +\d+ +\d+ +\S.*\n)";

class XboardGame : public testing::Test {
 protected:
  // Starts the engine in xboard mode with these settings lines.
  void Start(const std::string& settings) {
    EngineOptions options;
    options.directory = folder.path();
    engine = std::make_unique<EngineProcess>(options);
    engine->Send("xboard\nprotover 2\n" + settings);
    ASSERT_TRUE(engine->WaitFor("feature done=1\n"));
  }
  std::string NextMove(int timeout_ms = 30000) {
    return AwaitMatch(*engine, ENGINE_MOVE, &seen, timeout_ms);
  }
  bool Says(const std::string& text, int timeout_ms = 30000) {
    return engine->WaitFor(text, timeout_ms, seen);
  }
  // The engine's next thinking line (post on): its search is under way.
  bool Thinks() { return !AwaitMatch(*engine, THINKING, &seen).empty(); }
  std::string Log() { return folder.Read("log.001"); }

  TemporaryFolder folder;
  std::unique_ptr<EngineProcess> engine;
  std::size_t seen = 0;
};

TEST_F(XboardGame, AnswersEachMoveWithItsMoveInSan) {
  Start("easy\nsd 3\n");
  Board board;
  for (int i = 0; i < 3; i++) {
    const std::string reply = board.FirstLegalMove();
    // The move must be converted before it is played, because SAN has a meaning only in the
    // position it is played from.
    const std::string coordinates = board.Coordinates(reply);
    ASSERT_TRUE(board.Play(reply));
    engine->Send(coordinates + "\n");
    const std::string move = NextMove();
    ASSERT_TRUE(board.Play(move)) << "not a legal reply: " << move;
    // Coordinate form such as g8f6 matches and fails, while Nf6 passes. The trailing .* also
    // catches a promotion letter, as in a7a8q.
    EXPECT_FALSE(std::regex_match(move, std::regex("[a-h][1-8][a-h][1-8].*")))
        << "not in SAN: " << move;
  }
  EXPECT_EQ(engine->Wait(), 0);
  EXPECT_EQ(folder.Read("game.001"), board.GameFile());
}

TEST_F(XboardGame, InputDuringTheSearchIsAnsweredOrRefused) {
  Start("easy\nst 60\n");
  // The engine reads the move alone before it thinks, so the lines after it reach its search.
  engine->Send("e2e4\n\nsetboard 8/8/4k3/8/8/8/4K3/8 w - -\nbogus-word\nping 7\nping 8\n");
  EXPECT_TRUE(Says("unrecognized/illegal command: bogus-word\n", 10000));
  engine->Send("?\n");
  EXPECT_FALSE(NextMove(10000).empty());
  // Pings during the engine's own search are answered after its move, every one, in order.
  EXPECT_TRUE(Says("pong 7\npong 8\n", 10000)) << engine->output();
  EXPECT_EQ(engine->Wait(), 0);
  const std::string log = Log();
  EXPECT_EQ(Count(log, "ok.\n"), 1) << log;
  EXPECT_EQ(Count(log, "command not legal now.\n"), 1) << log;
}

TEST_F(XboardGame, StatusLineAndMoveNowDuringTheSearch) {
  Start("easy\nst 60\n");
  engine->Send("e2e4\n.\n");
  const std::string status =
      AwaitMatch(*engine, R"(stat01: (\d+ \d+ \d+ \d+ \d+)\n)", &seen, 10000);
  ASSERT_FALSE(status.empty()) << engine->output();
  std::istringstream fields(status);
  long long time = 0, nodes = 0, depth = 0, left = 0, moves = 0;
  fields >> time >> nodes >> depth >> left >> moves;
  EXPECT_GT(nodes, 0);
  EXPECT_GE(depth, 1);
  EXPECT_LE(left, moves);
  EXPECT_EQ(moves, 20) << "black's moves after 1. e4";
  EXPECT_EQ(engine->output().find("move ", 0), std::string::npos);
  engine->Send("?\n");
  Board board;
  ASSERT_TRUE(board.Play("e4"));
  EXPECT_TRUE(board.Play(NextMove(10000)));
  EXPECT_EQ(engine->Wait(), 0);
}

// The engine's first move with pondering on: returns the move pondered on (from the hint).
class XboardPondering : public XboardGame {
 protected:
  std::string EngineMovesAndPonders() {
    // The short search for a move to ponder, when the line has none, needs a tenth of this.
    Start("hard\npost\nst 2\n");
    EXPECT_TRUE(board.Play("e4"));
    engine->Send("e2e4\n");
    EXPECT_TRUE(board.Play(NextMove()));
    const std::string hint = AwaitMatch(*engine, R"(Hint: (\S+)\n)", &seen);
    EXPECT_TRUE(Thinks()) << "the ponder search shows no line\n" << engine->output();
    return hint;
  }
  Board board;
};

// The ponder search plays moves on the root block; savepos writes the game's position all the same.
TEST_F(XboardPondering, SaveposWritesTheGamePosition) {
  ASSERT_FALSE(EngineMovesAndPonders().empty()) << engine->output();
  // FormatFen is given no side to move, so the global is set first. The expected text comes from
  // this process's own root block, not from the engine's.
  game_wtm = board.wtm();
  char fen[100];
  FormatFen(RootBlock(), fen, sizeof fen);
  engine->Send("savepos\n");
  EXPECT_TRUE(Says(std::string("setboard ") + fen + "\nFEN save complete.\n", 10000))
      << fen << "\n" << engine->output();
  EXPECT_EQ(engine->Wait(), 0);
}

TEST_F(XboardPondering, PredictedReplyBecomesTheSearch) {
  const std::string hint = EngineMovesAndPonders();
  ASSERT_FALSE(hint.empty()) << engine->output();
  const std::string coordinates = board.Coordinates(hint);
  ASSERT_TRUE(board.Play(hint));
  engine->Send(coordinates + "\n");
  const std::string move = NextMove(10000);
  EXPECT_TRUE(board.Play(move)) << move;
  EXPECT_EQ(engine->Wait(), 0);
  const std::string log = Log();
  // Exactly one hit shows that the prediction was accepted once, for the one reply sent.
  EXPECT_EQ(Count(log, "predicted move made.\n"), 1) << log;
  EXPECT_GE(Count(log, " [pondering]\n"), 1) << log;
  // Nothing predicts White's first move.
  EXPECT_FALSE(std::regex_search(log, std::regex(R"(White\(1\): \S+ \[pondering\])"))) << log;
}

TEST_F(XboardPondering, AtSignStandsForThePredictedMove) {
  const std::string hint = EngineMovesAndPonders();
  // The board plays the hint itself, since the "@" sent next names no move. The game record
  // compared at the end shows whether both sides took it for the same move.
  ASSERT_TRUE(board.Play(hint)) << engine->output();
  engine->Send("@\n");
  EXPECT_TRUE(board.Play(NextMove(10000)));
  EXPECT_EQ(engine->Wait(), 0);
  EXPECT_EQ(folder.Read("game.001"), board.GameFile());
}

TEST_F(XboardPondering, WrongPredictionSearchesTheNewPosition) {
  const std::string hint = EngineMovesAndPonders();
  ASSERT_FALSE(hint.empty()) << engine->output();
  const std::string other = board.OtherLegalMove(hint);
  ASSERT_TRUE(board.Play(other));
  engine->Send(other + "\n");
  const std::string move = NextMove();
  EXPECT_TRUE(board.Play(move)) << move << " is no reply to " << other;
  EXPECT_EQ(engine->Wait(), 0);
  // With a different reply the ponder search must not be taken over, so its message may not appear
  // at all.
  EXPECT_EQ(Count(Log(), "predicted move made.\n"), 0);
  EXPECT_EQ(folder.Read("game.001"), board.GameFile());
}

TEST_F(XboardPondering, QuitWhilePonderingEndsAtOnce) {
  ASSERT_FALSE(EngineMovesAndPonders().empty());
  engine->Send("quit\n");
  EXPECT_EQ(engine->Wait(10000), 0);
  // The single move is the reply to 1. e4; quitting must not print the ponder search's move as
  // well.
  EXPECT_EQ(Count(engine->output(), "move "), 1);
}

TEST_F(XboardPondering, EndOfInputWhilePonderingEndsTheProgram) {
  ASSERT_FALSE(EngineMovesAndPonders().empty());
  // No quit is sent here, unlike in the test above.
  EXPECT_EQ(engine->Wait(10000), 0);
}

TEST_F(XboardGame, QuitDuringTheSearchStillSendsTheMove) {
  // Once the search has shown a line it has a move to send.
  Start("easy\npost\nst 60\n");
  engine->Send("e2e4\n");
  ASSERT_TRUE(Thinks()) << engine->output();
  engine->Send("quit\n");
  Board board;
  ASSERT_TRUE(board.Play("e4"));
  const std::string move = NextMove(10000);
  EXPECT_TRUE(board.Play(move)) << engine->output();
  EXPECT_EQ(engine->Wait(10000), 0);
  EXPECT_EQ(folder.Read("game.001"), board.GameFile());
}

TEST_F(XboardGame, ForceDuringTheSearchTakesTheMoveBack) {
  Start("easy\nst 60\n");
  // The ping after force is answered once force has stopped the search: no move came before it.
  engine->Send("e2e4\nforce\nping 9\n");
  ASSERT_TRUE(Says("pong 9\n")) << engine->output();
  EXPECT_EQ(engine->output().find("move "), std::string::npos);
  // Still in step with the GUI: white to move again after its move in force mode.
  engine->Send("d7d5\nst 1\ngo\n");
  Board board;
  ASSERT_TRUE(board.Play("e4"));
  ASSERT_TRUE(board.Play("d5"));
  EXPECT_TRUE(board.Play(NextMove()));
  EXPECT_EQ(engine->Wait(), 0);
}

TEST_F(XboardGame, ResignsAfterFiveHopelessSearches) {
  const std::string fen = "8/8/8/4k3/8/8/PP6/RRQ4K w - -";
  Start("easy\nsd 2\nsetboard " + fen + "\n");
  Board board(fen);
  // Pawn moves: the position never repeats, so every value stays hopeless.
  const char* pushes[] = {"a3", "b3", "a4", "b4", "a5", "b5"};
  for (int search = 1; search <= 5; search++) {
    std::string move;
    // Takes the first push that is legal now; an empty string means it is not. Unless Black
    // interferes, the five searches get a3, b3, a4, b4 and a5.
    for (const char* push : pushes)
      if (move.empty()) move = board.Coordinates(push);
    if (move.empty()) move = board.Coordinates(board.FirstLegalMove());
    ASSERT_TRUE(board.Play(move)) << move;
    engine->Send(move + "\n");
    // The first four searches must still answer with a move. The fifth is left to the resignation
    // check below.
    if (search < 5) {
      EXPECT_TRUE(board.Play(NextMove())) << engine->output();
    }
  }
  ASSERT_TRUE(Says("resign\n1-0 {Black resigns}\n")) << engine->output();
  EXPECT_EQ(Count(engine->output(), "resign\n"), 1);
  EXPECT_EQ(engine->Wait(), 0);
}

struct ResultCase {
  const char* name;
  std::string setup;   // lines after the settings
  const char* result;  // the line the engine must send
  int times;           // how often: a claim is made again after the engine's own move
};

// Knights out and back, `times` over.
std::string KnightsOutAndBack(int times) {
  // One round is four plies and restores the position. Two rounds make the starting position occur
  // three times, counting the start; 25 rounds make 100 plies without a capture or pawn move,
  // which is the 50-move limit.
  std::string moves;
  for (int i = 0; i < times; i++) moves += "g1f3\ng8f6\nf3g1\nf6g8\n";
  return moves;
}

// WithParamInterface adds only the parameter, as XboardGame already brings in testing::Test.
class XboardResults : public XboardGame, public testing::WithParamInterface<ResultCase> {};

TEST_P(XboardResults, SendsTheResultLine) {
  Start("easy\nsd 2\n");
  // The ping is answered once the engine waits for the next move: after every result line.
  engine->Send(GetParam().setup + "ping 99\n");
  ASSERT_TRUE(Says(GetParam().result)) << engine->output();
  ASSERT_TRUE(Says("pong 99\n")) << engine->output();
  EXPECT_EQ(engine->Wait(), 0);
  EXPECT_EQ(Count(engine->output(), GetParam().result), GetParam().times) << engine->output();
}

// The two mates share one position: "go" has the engine play Rd8# itself, while d1d8 plays it
// against the engine. The force cases enter both sides' moves without a search. In
// InsufficientMaterial, a1b2 takes the rook and leaves bare kings, so the claim comes after that
// move and again after the engine's reply.
INSTANTIATE_TEST_SUITE_P(
    Endings, XboardResults,
    testing::Values(
        ResultCase{"EngineMates", "setboard 6k1/5ppp/8/8/8/8/8/3R2K1 w - -\ngo\n",
                   "move Rd8#\n1-0 {White mates}\n", 1},
        ResultCase{"EngineIsMated", "setboard 6k1/5ppp/8/8/8/8/8/3R2K1 w - -\nd1d8\n",
                   "1-0 {White mates}\n", 1},
        ResultCase{"EngineIsStalemated", "setboard 7k/8/6Q1/8/8/8/8/K7 w - -\na1b1\n",
                   "1/2-1/2 {stalemate}\n", 1},
        ResultCase{"Repetition", "force\n" + KnightsOutAndBack(2),
                   "1/2-1/2 {Drawn by 3-fold repetition}\n", 1},
        ResultCase{"FiftyMoves", "force\n" + KnightsOutAndBack(25),
                   "1/2-1/2 {Drawn by 50-move rule}\n", 1},
        ResultCase{"InsufficientMaterial", "setboard 7k/8/8/8/8/8/1r6/K7 w - -\na1b2\n",
                   "1/2-1/2 {Insufficient material}\n", 2},
        ResultCase{"DeadDrawOffersADraw", "setboard 8/8/4k3/8/8/2b5/4K3/1N6 w - -\ngo\n",
                   "offer draw\n", 1}),
    [](const testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

}  // namespace
