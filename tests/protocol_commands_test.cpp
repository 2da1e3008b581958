// The protocol and opponent commands: mode switch, feature lines, ping, GUI no-ops, names,
// player lists and ratings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "book/learn.h"
#include "book/probe.h"
#include "engine/gamestate.h"
#include "engine/output.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/timecontrol.h"
#include "shell/init.h"
#include "shell/option.h"
#include "shell/pgn.h"
#include "shell/ponder.h"
#include "shell/protocol.h"
#include "tests/command_runner.h"

namespace {

class ProtocolCommands : public testing::Test {
 protected:
  void SetUp() override {
    NewGame();
    // An empty first character marks a free slot. The lists are global, so names added by one test
    // would otherwise be found by the next.
    for (PlayerList& list : player_lists)
      for (char* slot : list.slots) slot[0] = 0;
  }
  void TearDown() override {
    // Each of these globals is changed by some test below, and the values set here are the ones
    // the other tests start from.
    pondering = 0;
    allow_memory = allow_cores = 1;
    kibitz = 0;
    mode = MODE_NORMAL;
    NewGame();
  }
};

TEST_F(ProtocolCommands, XboardSwitchesOnceAndGreets) {
  const CommandOutput out = RunCommand("xboard");
  EXPECT_EQ(xboard, 1);
  EXPECT_EQ(display_options, DISPLAY_ERROR);
  const std::string threads = "(1 cpus)";
  EXPECT_EQ(out.text, "\ntellicsnoalias set 1 Brenik v25.6 " + threads +
                          "\ntellicsnoalias kibitz Hello from Brenik v25.6! " + threads + "\n");
  // The command and its other name winboard act once: with the mode already on, neither repeats
  // the greeting.
  EXPECT_EQ(RunCommand("xboard").text, "");
  EXPECT_EQ(RunCommand("winboard").text, "");
}

TEST_F(ProtocolCommands, ProtoverAnnouncesTheFeatures) {
  // The mode is set directly instead of with the xboard command, so that no greeting goes out
  // before the feature lines.
  xboard = 1;
  display_options = DISPLAY_ERROR;
  EXPECT_EQ(RunCommand("protover 2").text,
            "feature ping=1 setboard=1 san=1 time=1 draw=1\n"
            "feature sigint=0 sigterm=0 reuse=0 analyze=1\n"
            "feature myname=\"Brenik-25.6\" name=1\n"
            "feature playother=1 colors=0 memory=1\n"
            "feature smp=1\n"
            "feature variants=\"normal,nocastle\"\n"
            "feature done=1\n");
  // These two switches turn the memory and smp features to 0 in the list.
  allow_memory = allow_cores = 0;
  const std::string later = RunCommand("protover 3").text;
  EXPECT_NE(later.find("memory=0\n"), std::string::npos);
  EXPECT_NE(later.find("feature smp=0\n"), std::string::npos);
  // Versions 2 and 3 get the feature lines, version 1 gets silence, and 4 is refused with an
  // error.
  EXPECT_EQ(RunCommand("protover 1").text, "");
  EXPECT_EQ(RunCommand("protover 4").text, "ERROR, bogus xboard protocol version received.\n");
}

// Pings during a search all wait for the move and are then answered in their order.
TEST_F(ProtocolCommands, PingIsAnsweredAfterTheMoveOrAtOnceWhilePondering) {
  // The queue is global, so it is emptied first; the two pings below must then land in slots 0 and
  // 1.
  pending_pong_count = 0;
  EXPECT_EQ(RunCommand("ping 10").text, "");
  EXPECT_EQ(RunCommand("ping 11").text, "");
  ASSERT_EQ(pending_pong_count, 2);
  EXPECT_EQ(pending_pongs[0], 10);
  EXPECT_EQ(pending_pongs[1], 11);
  testing::internal::CaptureStdout();
  // Answering prints the numbers in the order they arrived and leaves the queue empty, so no ping
  // is answered twice.
  AnswerPings();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pong 10\npong 11\n");
  EXPECT_EQ(pending_pong_count, 0);
  // While pondering there is no move to wait for, so the ping is answered inside the command and
  // not queued.
  pondering = 1;
  EXPECT_EQ(RunCommand("ping 8").text, "pong 8\n");
  EXPECT_EQ(pending_pong_count, 0);
}

TEST_F(ProtocolCommands, GuiNoOpsAreNoCommandsAtTheConsole) {
  // A result of 0 means that the word was not taken as a command, which leaves it free to be tried
  // as something else.
  for (const char* line : {"beep", "bogus", "random", "."}) EXPECT_EQ(RunCommand(line).result, 0) << line;
  xboard = 1;
  for (const char* line : {"beep", "bogus", "random", "accepted ping"})
    EXPECT_EQ(RunCommand(line).result, OPTION_DONE) << line;
  // With xboard on, the same dot asks for search statistics; the figures are zeros here as no
  // search has run.
  EXPECT_EQ(RunCommand(".").text, "stat01: 0 0 0 0 0\n");
  EXPECT_EQ(RunCommand("rejected ping").text, "ERROR.  feature ping rejected by xboard\n");
  // The bk command shows whatever stands in book_hint, so the text is placed there directly and no
  // opening book is needed.
  std::strcpy(book_hint, "e4");
  EXPECT_EQ(RunCommand("bk").text, "\te4\n\n");
}

// A hint is a legal move of the current position, or none: a guess left from an earlier ponder
// search (here d4, and the game has gone on with 1. d4 e5) is no hint.
TEST_F(ProtocolCommands, HintIsALegalMoveOfThePositionOrNone) {
  // The guess is written straight into the global, which spares the test a real ponder search.
  std::strcpy(ponder_text, "d4");
  PlayMoves({"d4", "e5"});
  EXPECT_EQ(RunCommand("hint").text, "Hint: none\n");
  std::strcpy(ponder_text, "Nf3");
  EXPECT_EQ(RunCommand("hint").text, "Hint: Nf3\n");
  // While the engine thinks about its own move there is nothing for the opponent to play.
  thinking = 1;
  EXPECT_EQ(RunCommand("hint").text, "Hint: none\n");
  thinking = 0;
  // With pondering off, waiting for the opponent's move drops the old guess.
  ponder = 0;
  // The guess Nf3 is still legal at this point and thinking is 0 again, so "none" below can only
  // come from Ponder having cleared it.
  Ponder(game_wtm);
  // TearDown does not restore this switch, so it is turned on again here.
  ponder = 1;
  EXPECT_EQ(RunCommand("hint").text, "Hint: none\n");
}

TEST_F(ProtocolCommands, NameFillsTheTagsAndMatchesLowerCaseListEntries) {
  // One entry is in lower case and the other keeps its capital. The typed name is lowered before
  // the search but the stored entries are not, so "MaGnUs" finds "magnus".
  RunCommand("list GM +magnus");
  RunCommand("list IM +Hikaru");
  book_selection_width = 5;
  const CommandOutput out = RunCommand("name MaGnUs");
  // The name goes to the side to move, here White, and the engine takes the other colour. With
  // game_wtm set to 0 below the two change places.
  EXPECT_STREQ(pgn_white, "MaGnUs");
  EXPECT_STREQ(pgn_black, "Brenik 25.6");
  EXPECT_NE(out.text.find("Brenik 25.6 vs MaGnUs\n"), std::string::npos);
  EXPECT_NE(out.text.find("playing a GM!"), std::string::npos);
  EXPECT_NE(out.text.find("tellicsnoalias kibitz Hello from Brenik v25.6! (1 cpus)\n"),
            std::string::npos);
  // Meeting a listed GM narrows the choice of book moves from 5 to 3.
  EXPECT_EQ(book_selection_width, 3);

  book_selection_width = 5;
  game_wtm = 0;
  // The lookup is for "hikaru", which does not equal the stored "Hikaru", so the IM entry has no
  // effect and the width stays at 5.
  EXPECT_EQ(RunCommand("name Hikaru").text.find("playing an IM!"), std::string::npos);
  EXPECT_STREQ(pgn_black, "Hikaru");
  EXPECT_STREQ(pgn_white, "Brenik 25.6");
  EXPECT_EQ(book_selection_width, 5);
  EXPECT_EQ(RunCommand("name").text, "usage:  name <name>\n");
}

TEST_F(ProtocolCommands, ListsAddRemoveAndClear) {
  // The second entry brings a warning but is stored all the same, so two slots hold the name.
  const CommandOutput twice = RunCommand("list GM +magnus +magnus");
  EXPECT_NE(twice.text.find("Warning: magnus is already in GM list."), std::string::npos);
  int stored = 0;
  // The GM list is at index 2 of player_lists. The negated strcmp gives 1 for an equal slot, so
  // the sum counts the copies.
  for (const char* slot : player_lists[2].slots) stored += !std::strcmp(slot, "magnus");
  EXPECT_EQ(stored, 2);
  // One minus removes one copy, so a single "magnus" is still listed.
  RunCommand("list GM -magnus");
  EXPECT_EQ(RunCommand("list GM").text, "GM List:\nmagnus\n");
  RunCommand("list GM clear");
  EXPECT_EQ(RunCommand("list GM").text, "GM List:\n");
  EXPECT_EQ(RunCommand("list GM magnus").text, "error, name must be preceeded by +/- flag.\n");
  EXPECT_EQ(RunCommand("list XX +a").text, "usage:  list AK|B|GM|IM|P|SP +name1 -name2 etc\n");

  // SetUp emptied the list, so these names fill it exactly and the next one meets the limit.
  for (int i = 0; i < PLAYER_LIST_SLOTS; i++) RunCommand("list SP +p" + std::to_string(i));
  EXPECT_NE(RunCommand("list SP +one_more").text.find("ERROR!  SP list is full at 128 entries"),
            std::string::npos);
}

TEST_F(ProtocolCommands, RatingsSetTheDynamicDrawScore) {
  struct Case {
    const char* line;
    int draw_score;
  };
  // The engine's rating comes first, then the opponent's. The score is positive when the opponent
  // is rated higher and changes sign when the numbers are swapped: 2400 against 2800 gives 37, the
  // reverse -37.
  for (const Case& c : {Case{"rating 2400 2800", 37}, Case{"rating 2800 2400", -37},
                        Case{"rating 2500 2520", 2}}) {
    RunCommand(c.line);
    EXPECT_EQ(abs_draw_score, c.draw_score) << c.line;
  }
  RunCommand("rating 0 0");
  // Zeros are replaced by default ratings instead of being stored.
  EXPECT_EQ(brenik_rating, 2500);
  EXPECT_EQ(opponent_rating, 2300);
  // TearDown does not reset the draw score, so it is cleared here for the tests that follow.
  abs_draw_score = 0;
}

TEST_F(ProtocolCommands, ChatterModesAndSwitches) {
  RunCommand("whisper 3");
  // Whispering shares the variable with kibitzing and adds 16 to the level, so level 3 gives 19.
  EXPECT_EQ(kibitz, 19);
  RunCommand("kibitz 9");
  // The level is held between 0 and 5: 9 becomes 5, and -4 below becomes 0.
  EXPECT_EQ(kibitz, 5);
  RunCommand("kibitz -4");
  EXPECT_EQ(kibitz, 0);
  // The word "match" is accepted, but the mode reported for it is the normal one.
  EXPECT_EQ(RunCommand("mode match").text, "normal mode.\n");
  EXPECT_EQ(RunCommand("mode tournament").text,
            "use 'settc' command if a game is restarted after Brenik\n"
            "has been terminated for any reason.\ntournament mode.\n");
  // Without an argument the command reports the current mode and leaves it unchanged.
  EXPECT_EQ(RunCommand("mode").text, "tournament mode.\n");
  RunCommand("post");
  EXPECT_EQ(post, 1);
  RunCommand("nopost");
  EXPECT_EQ(post, 0);
  RunCommand("alarm off");
  EXPECT_EQ(audible_alarm, 0);
  RunCommand("alarm on");
  // Switching on stores the BELL constant, not 1.
  EXPECT_EQ(audible_alarm, BELL);
  // This command answers OPTION_THINK, unlike the GUI commands above that answer OPTION_DONE.
  EXPECT_EQ(RunCommand("variant nocastle").result, OPTION_THINK);
}

// The texts a person sees for a missing or unknown argument, byte for byte.
TEST_F(ProtocolCommands, UsageTexts) {
  struct Case {
    const char* line;
    const char* text;
  };
  // List names are matched with their case, so "gm" is unknown. An unknown word for alarm or batch
  // prints the usage, while for speech it counts as off. Mode prints its usage and then the
  // unchanged mode, and the shortened "tourn" is not accepted.
  for (const Case& c : {Case{"list", "usage:  list AK|B|GM|IM|P|SP +name1 -name2 etc\n"},
                        Case{"list gm", "usage:  list AK|B|GM|IM|P|SP +name1 -name2 etc\n"},
                        Case{"rating 2400", "usage:  rating <Brenik> <opponent>\n"},
                        Case{"kibitz", "usage:  kibitz <level>\n"},
                        Case{"whisper", "usage:  whisper <level>\n"},
                        Case{"alarm", "usage:  alarm on|off\n"},
                        Case{"alarm loud", "usage:  alarm on|off\n"},
                        Case{"speech", "usage:  speech on|off\n"},
                        Case{"speech loud", "Audio output disabled\n"},
                        Case{"batch", "usage:  batch on|off\n"},
                        Case{"batch maybe", "usage:  batch on|off\n"},
                        Case{"mode blitz", "usage:  mode normal|tournament|match\nnormal mode.\n"},
                        Case{"mode tourn", "usage:  mode normal|tournament|match\nnormal mode.\n"}})
    EXPECT_EQ(RunCommand(c.line).text, c.text) << c.line;
}

// In tournament mode the player lists change nothing; the greeting is still sent.
TEST_F(ProtocolCommands, TournamentModeIgnoresTheLists) {
  // The same name is put on two lists, and a GM entry would change the book width in normal mode,
  // as the name test above shows.
  RunCommand("list GM +magnus");
  RunCommand("list AK +magnus");
  RunCommand("mode tournament");
  book_selection_width = 5;
  const CommandOutput out = RunCommand("name Magnus");
  EXPECT_EQ(out.text.find("playing a GM!"), std::string::npos);
  EXPECT_NE(out.text.find("tellicsnoalias kibitz Hello from Brenik v25.6!"), std::string::npos);
  // The width is still 5 instead of the 3 a listed GM would bring.
  EXPECT_EQ(book_selection_width, 5);
  EXPECT_EQ(kibitz, 0);
}

}  // namespace
