// Slave mode under a referee, from pre-written command files: whole games with their replies and
// PGN, and requests the program refuses without leaving slave mode's files behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "epd/gluereferee.h"
#include "epd/kit.h"
#include "epd/record.h"
#include "tests/epd_glue_support.h"
#include "tests/temporary_folder.h"

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

std::string Refcom(const std::string& command) {
  return std::string(START) + " refcom " + command + ";\n";
}

class EpdReferee : public GlueRun {
 protected:
  // The files of the folder whose names start and end so.
  std::string FindFile(const std::string& prefix, const std::string& suffix) const {
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0 && name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name;
    }
    return "";
  }
};

// Game one: the engine answers a check with its one legal move and the players agree a draw.
// Game two: the engine is mated, so its respond has no move to send.
TEST_F(EpdReferee, PlaysGamesToTheirEndAndWritesTheirPGN) {
  folder.Write("duplex.pc1", Refcom("reset") + Refcom("execute; sm e4") + Refcom("execute; sm f6") +
                                 Refcom("respond; sm Qh5+") +
                                 Refcom("inform; ptp Event \"Duplex test\" Result \"1/2-1/2\"") +
                                 Refcom("conclude") + Refcom("reset") + Refcom("execute; sm f3") +
                                 Refcom("execute; sm e5") + Refcom("execute; sm g4") +
                                 Refcom("respond; sm Qh4#") + Refcom("inform; ptp Result 0-1") +
                                 Refcom("conclude") + Refcom("disconnect"));
  const std::string output = Run("sd 3\nepdcomm duplex\nepdshow\n");
  EXPECT_TRUE(Has(output, "Duplex slave mode begin\n")) << output;
  EXPECT_TRUE(Has(output, "Duplex slave mode end\n"));
  EXPECT_FALSE(Has(output, "EG fault"));
  EXPECT_TRUE(Has(output, "White(3): rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -\n"));
  EXPECT_EQ(folder.Read("duplex.pc0"),
            std::string(START) +
                " refreq sign_on;\n"
                "rnbqkbnr/ppppp1pp/5p2/7Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - refreq reply; sm g6;\n"
                "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - refreq reply;\n");
  const std::string pgn = FindFile("c", ".pgn");
  ASSERT_NE(pgn, "");
  const std::string empty_tags =
      "[Site \"\"]\n[Date \"\"]\n[Round \"\"]\n[White \"\"]\n[Black \"\"]\n";
  EXPECT_EQ(folder.Read(pgn), "[Event \"Duplex test\"]\n" + empty_tags +
                                  "[Result \"1/2-1/2\"]\n\n1. e4 f6 2. Qh5+ g6 1/2-1/2\n\n"
                                  "[Event \"\"]\n" +
                                  empty_tags + "[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n\n");
  EXPECT_EQ(FindFile("h", ".pml"), "");
}

struct RefusedSession {
  const char* name;
  std::string commands;
  const char* message;
};

// Each refused request ends its slave mode with failure; the program goes on and the game file
// of slave mode is gone.
TEST_F(EpdReferee, RefusedRequestsEndSlaveModeNotTheProgram) {
  const RefusedSession sessions[] = {
      {"early", Refcom("execute; sm e4"), "no game: the referee must reset first"},
      {"illegal", Refcom("reset") + Refcom("execute; sm e5"), "the supplied move is not legal"},
      {"long", Refcom("reset") + Refcom("execute; sm e2e4e2e4e2"), "the supplied move is too long"},
      {"after", Refcom("reset") + Refcom("conclude") + Refcom("inform; ptp Result 1-0"),
       "no game: the referee must reset first"},
      {"unknown", Refcom("reset") + Refcom("rematch"), "no referee command"},
      {"fault", Refcom("reset") + Refcom("fault"), "refcom fault"},
      {"ended", Refcom("reset"), ""},
  };
  std::string input = "sd 2\n";
  for (const RefusedSession& session : sessions) {
    folder.Write(std::string(session.name) + ".pc1", session.commands);
    input += std::string("epdcomm ") + session.name + "\n";
  }
  const std::string output =
      Run(input + "setboard 4k3/8/8/8/8/8/8/4K3 w\nepdcomm illegal\nsetboard " + START +
          "\nepdcomm ended\nepdshow\n");
  for (const RefusedSession& session : sessions) {
    SCOPED_TRACE(session.name);
    EXPECT_TRUE(Has(output, std::string("EPDCommHandler: ") + session.message)) << output;
  }
  // Only a set-up position other than the standard one stops a reset.
  EXPECT_EQ(Count(output, "EPDCommHandler: reset needs the standard initial position"), 1u);
  EXPECT_EQ(Count(output, "Duplex slave mode end\n" + FailureLine("epdcomm")), 9u) << output;
  EXPECT_TRUE(Has(output, std::string(START) + "\n"));
  EXPECT_EQ(FindFile("h", ".pml"), "");
}

// A handler that answers respond with a bare reply and refuses inform.
std::vector<int> handled;
EPDRecord* ReplyToRespond(const EPDRecord* record, bool* ok) {
  *ok = true;
  const int refcom = EPDRecordRefcom(record);
  handled.push_back(refcom);
  if (refcom == EPD_REFCOM_INFORM) *ok = false;
  if (refcom != EPD_REFCOM_RESPOND && refcom != EPD_REFCOM_INFORM) return nullptr;
  EPDRecord* reply = EPDRecordCopyFields(record);
  EPDSetRefreq(reply, EPDRefreqName(EPD_REFREQ_REPLY));
  return reply;
}

// The loop signs on, hands every referee command to its handler and writes the replies; only
// "disconnect" ends it with success.
TEST(EpdRefereeLoop, HandsEachCommandToItsHandler) {
  EPDKitStartup();
  TemporaryFolder folder;
  const std::string sign_on = std::string(START) + " refreq sign_on;\n";
  const std::string reply = std::string(START) + " refreq reply;\n";
  const struct {
    std::string commands;
    bool result;
    std::vector<int> handled;
    std::string written;
  } sessions[] = {
      {Refcom("reset") + Refcom("respond") + Refcom("disconnect") + Refcom("respond"), true,
       {EPD_REFCOM_RESET, EPD_REFCOM_RESPOND, EPD_REFCOM_DISCONNECT}, sign_on + reply},
      {Refcom("respond"), false, {EPD_REFCOM_RESPOND}, sign_on + reply},
      {Refcom("inform") + Refcom("disconnect"), false, {EPD_REFCOM_INFORM}, sign_on},
      {Refcom("rematch") + Refcom("disconnect"), false, {}, sign_on},
      {"no record\n" + Refcom("disconnect"), false, {}, sign_on},
  };
  int n = 0;
  for (const auto& session : sessions) {
    SCOPED_TRACE(session.commands);
    std::string base = "s";
    base.append(std::to_string(n++));  // built so that gcc 12 sees no overlapping copy
    folder.Write(base + ".pc1", session.commands);
    handled.clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(EPDCommSlaveLoop(ReplyToRespond, folder.path() + "/" + base), session.result);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(handled, session.handled);
    EXPECT_EQ(folder.Read(base + ".pc0"), session.written);
  }
  EPDKitShutdown();
}

}  // namespace
