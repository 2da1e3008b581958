// A game played through the xboard protocol the way a GUI plays it: the mode switch, protocol
// version 2, new, the clocks before every move, bare moves in coordinates and in SAN, go,
// force, ping and the result. Every reply is checked line by line.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/position.h"
#include "tests/engine_process.h"
#include "tests/support.h"

namespace {

constexpr int REPLY_MS = 30000;

class XboardSession : public testing::Test {
 protected:
  XboardSession() : engine_(Options()) {}

  EngineOptions Options() const {
    EngineOptions options;
    options.directory = folder_.path();
    return options;
  }

  // Sends the lines and returns the complete lines the engine prints until `last` is seen.
  std::vector<std::string> Exchange(const std::string& lines, const std::string& last) {
    const std::size_t from = engine_.output().size();
    engine_.Send(lines);
    EXPECT_TRUE(engine_.WaitFor(last, REPLY_MS, from))
        << "no \"" << last << "\" after:\n" << lines << "output:\n" << engine_.output().substr(from);
    std::vector<std::string> replies;
    const std::string text = engine_.output().substr(from);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      replies.push_back(text.substr(start, end - start));
    return replies;
  }

  // The engine's reply must be one "move" line holding a legal move, which is then played on
  // the test's own board.
  void ExpectMove(const std::vector<std::string>& replies) {
    ASSERT_EQ(replies.size(), 1u) << Joined(replies);
    static const std::regex move_line("move (\\S+)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(replies[0], match, move_line)) << replies[0];
    Play(match[1].str());
  }

  void Play(std::string text) {
    const int move = InputMove(RootBlock(), 0, wtm_, 0, 0, text.data());
    ASSERT_NE(move, 0) << text << " is not legal here";
    MakeMoveRoot(RootBlock(), wtm_, move);
    wtm_ ^= 1;
  }

  static std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }

  TemporaryFolder folder_;
  EngineProcess engine_;
  int wtm_ = 1;
};

TEST_F(XboardSession, PlaysAGameThroughTheProtocol) {
  InitializeChessBoard(RootBlock());
  // The console prompt comes before the GUI switches the mode; the greeting ends its line.
  ASSERT_TRUE(engine_.WaitFor("White(1): ", REPLY_MS)) << engine_.output();
  const std::string greeting = "Hello from Brenik v25.6! (1 cpus)";
  EXPECT_EQ(Exchange("xboard\n", greeting),
            (std::vector<std::string>{"", "tellicsnoalias set 1 Brenik v25.6 (1 cpus)",
                                      "tellicsnoalias kibitz " + greeting}));
  EXPECT_EQ(Exchange("protover 2\n", "feature done=1\n"),
            (std::vector<std::string>{"feature ping=1 setboard=1 san=1 time=1 draw=1",
                                      "feature sigint=0 sigterm=0 reuse=0 analyze=1",
                                      "feature myname=\"Brenik-25.6\" name=1",
                                      "feature playother=1 colors=0 memory=1", "feature smp=1",
                                      "feature variants=\"normal,nocastle\"", "feature done=1"}));
  EXPECT_EQ(Exchange("accepted done\nnew\nrandom\nlevel 0 1 0\nnopost\nping 1\n", "pong 1\n"),
            (std::vector<std::string>{"NOTICE:  new command not implemented, please exit and",
                                      "restart brenik to re-initialize everything for a new game",
                                      "pong 1"}));

  // The engine plays black: the opponent's move arrives after the clocks.
  Play("e2e4");
  ExpectMove(Exchange("time 500\notim 500\ne2e4\n", "move "));
  EXPECT_EQ(Exchange("ping 2\n", "pong 2\n"), std::vector<std::string>{"pong 2"});

  // Force mode: the move is only played; then the engine takes the side to move.
  Play("d2d4");
  EXPECT_EQ(Exchange("force\nd2d4\nping 3\n", "pong 3\n"), std::vector<std::string>{"pong 3"});
  ExpectMove(Exchange("time 480\notim 490\ngo\n", "move "));

  // A move in SAN from the GUI.
  Play("Nf3");
  ExpectMove(Exchange("time 470\notim 480\nNf3\n", "move "));
  EXPECT_EQ(Exchange("ping 4\n", "pong 4\n"), std::vector<std::string>{"pong 4"});

  engine_.Send("result 1/2-1/2 {test over}\nforce\nping 5\n");
  ASSERT_TRUE(engine_.WaitFor("pong 5\n", REPLY_MS));
  EXPECT_EQ(engine_.output().find("Illegal move"), std::string::npos) << engine_.output();
  engine_.Send("quit\n");
  EXPECT_EQ(engine_.Wait(), 0) << engine_.errors();
}

}  // namespace
