// Analysis mode under the real xboard GUI, on a headless X server: the GUI loads a short game and
// analyses it with the engine. Its debug log must show the engine's analysis of every position
// and no protocol complaint from the engine.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/engine_process.h"
#include "tests/missing.h"

namespace {

constexpr int WAIT_MS = 30000;
constexpr const char* THINKING = R"(<first : +\d+ +-?\d+ +\d+ +\d+ +\S)";

// Mouse and keys on the GUI's display through the X test extension, loaded at run time so that
// the tests build without the X headers.
class FakeInput {
 public:
  explicit FakeInput(const std::string& display) {
    x11_ = dlopen("libX11.so.6", RTLD_NOW);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11_ || !xtst_) return;
    open_ = reinterpret_cast<Open>(dlsym(x11_, "XOpenDisplay"));
    close_ = reinterpret_cast<Close>(dlsym(x11_, "XCloseDisplay"));
    flush_ = reinterpret_cast<Close>(dlsym(x11_, "XFlush"));
    keysym_ = reinterpret_cast<Keysym>(dlsym(x11_, "XStringToKeysym"));
    keycode_ = reinterpret_cast<Keycode>(dlsym(x11_, "XKeysymToKeycode"));
    motion_ = reinterpret_cast<Motion>(dlsym(xtst_, "XTestFakeMotionEvent"));
    button_ = reinterpret_cast<Press>(dlsym(xtst_, "XTestFakeButtonEvent"));
    key_ = reinterpret_cast<Press>(dlsym(xtst_, "XTestFakeKeyEvent"));
    if (open_ && close_ && flush_ && keysym_ && keycode_ && motion_ && button_ && key_)
      display_ = open_(display.c_str());
  }
  ~FakeInput() {
    if (display_) close_(display_);
    if (xtst_) dlclose(xtst_);
    if (x11_) dlclose(x11_);
  }
  bool ok() const { return display_ != nullptr; }

  // Points at the board, below the smaller windows the GUI opens at the same corner.
  void PointAtBoard() { motion_(display_, -1, BOARD_X, BOARD_Y, 0); }
  // The wheel steps through the game: button 4 back one move, 5 forward.
  void Wheel(unsigned button) {
    button_(display_, button, 1, 0);
    button_(display_, button, 0, 0);
    flush_(display_);
  }
  void Key(const char* modifier, const char* name) {
    const unsigned held = keycode_(display_, keysym_(modifier));
    const unsigned code = keycode_(display_, keysym_(name));
    key_(display_, held, 1, 0);
    key_(display_, code, 1, 0);
    key_(display_, code, 0, 0);
    key_(display_, held, 0, 0);
    flush_(display_);
  }

 private:
  static constexpr int BOARD_X = 200, BOARD_Y = 400;
  using Open = void* (*)(const char*);
  using Close = int (*)(void*);
  using Keysym = unsigned long (*)(const char*);
  using Keycode = unsigned char (*)(void*, unsigned long);
  using Motion = int (*)(void*, int, int, int, unsigned long);
  using Press = int (*)(void*, unsigned, int, unsigned long);
  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  void* display_ = nullptr;
  Open open_ = nullptr;
  Close close_ = nullptr;
  Close flush_ = nullptr;
  Keysym keysym_ = nullptr;
  Keycode keycode_ = nullptr;
  Motion motion_ = nullptr;
  Press button_ = nullptr;
  Press key_ = nullptr;
};

class XboardAnalysis : public testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = FindProgram("xvfb-run");
    xboard_ = FindProgram("xboard");
    if (xvfb_.empty() || xboard_.empty())
      PEER_OR_DATA_MISSING() << "xboard and xvfb-run are needed for the GUI session";
  }
  void TearDown() override {
    if (!started_) return;
    folder_.Write("done", "");
    for (int i = 0; i < 200 && !folder_.Exists("finished"); i++) Pause();
  }

  // Starts the GUI in the background on the game 1. e4 c5 2. Nf3 d6, with these options; it runs
  // until the test is over. The engine shows its lines from the start of each search (noise 0):
  // the GUI may give a position only a second.
  void Start(const std::string& options) {
    folder_.Write("game.pgn",
                  "[Event \"?\"]\n[Site \"?\"]\n[Date \"2024.01.01\"]\n[Round \"?\"]\n[White \"a\"]\n"
                  "[Black \"b\"]\n[Result \"*\"]\n\n1. e4 c5 2. Nf3 d6 *\n");
    const std::string dir = folder_.path();
    folder_.Write("session.sh", "echo \"$DISPLAY\" > " + dir + "/display\necho \"$XAUTHORITY\" > " + dir +
                                    "/authority\n" + xboard_ + " -fcp '" BRENIK_BINARY
                                    " xboard noise=0' -fd " + dir + " -lgf " + dir + "/game.pgn " + options +
                                    " -saveSettingsOnExit false -debug -nameOfDebugFile " + dir +
                                    "/xboard.debug & gui=$!\ni=0\nwhile [ $i -lt 900 ] && [ ! -e " + dir +
                                    "/done ]; do sleep 0.1; i=$((i+1)); done\nkill $gui\nwait $gui\ntouch " + dir +
                                    "/finished\n");
    const std::string command = "cd " + dir + " && HOME=" + dir + " timeout 120 " + xvfb_ + " -a sh " + dir +
                                "/session.sh > " + dir + "/xboard.out 2>&1 &";
    ASSERT_EQ(std::system(command.c_str()), 0);
    started_ = true;
  }

  // Waits for the pattern in the GUI's debug log after offset *from; moves *from past it.
  bool Await(const std::string& pattern, std::size_t* from) {
    const std::regex expression(pattern);
    for (int waited = 0; waited < WAIT_MS; waited += PAUSE_MS) {
      const std::string log = folder_.Read("xboard.debug");
      std::smatch match;
      if (*from <= log.size() && std::regex_search(log.cbegin() + long(*from), log.cend(), match, expression)) {
        *from += std::size_t(match.position(0) + match.length(0));
        return true;
      }
      Pause();
    }
    return false;
  }

  // What the engine said once in analysis: thinking lines, and no complaint.
  int ThinkingLines() {
    const std::string log = folder_.Read("xboard.debug");
    std::istringstream lines(log.substr(std::min(log.find("<first : Analyze Mode"), log.size())));
    const std::regex thinking(THINKING);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("<first : ") == std::string::npos) continue;
      if (std::regex_search(line, thinking)) count++;
      EXPECT_EQ(line.find("llegal"), std::string::npos) << line;
      EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    }
    return count;
  }

  std::string FirstLine(const std::string& name) {
    const std::string text = folder_.Read(name);
    return text.substr(0, text.find('\n'));
  }
  std::string Log() { return folder_.Read("xboard.debug") + folder_.Read("xboard.out"); }
  static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(PAUSE_MS)); }

  static constexpr int PAUSE_MS = 100;
  std::string xvfb_, xboard_;
  TemporaryFolder folder_;
  bool started_ = false;
};

// Analyze File: the GUI enters Analysis mode, sends the game's moves one by one while the engine
// analyses, and leaves with exit at the end of the game.
TEST_F(XboardAnalysis, AnalyzesTheMovesOfALoadedGame) {
  Start("-initialMode AnalyzeFile -td 1 -noGUI");
  std::size_t seen = 0;
  ASSERT_TRUE(Await(">first : analyze\n", &seen)) << Log();
  for (const char* move : {">first : c5\n", ">first : Nf3\n", ">first : d6\n", ">first : exit\n"})
    ASSERT_TRUE(Await(move, &seen)) << move << "\n" << Log();
  ASSERT_TRUE(Await("<first : analyze complete.\n", &seen)) << Log();
  EXPECT_GE(ThinkingLines(), 4) << Log();
}

// Analysis mode at the end of the loaded game: a step back with the mouse wheel takes the last
// move back (undo), a step forward makes it again, and Edit Game leaves the analysis.
TEST_F(XboardAnalysis, TakesAMoveBackAndLeaves) {
  Start("-initialMode Analysis -td 0");
  std::size_t seen = 0;
  ASSERT_TRUE(Await(">first : analyze\n", &seen)) << Log();
  ASSERT_TRUE(Await(THINKING, &seen)) << Log();
  // The server admits the clients of its own authority file.
  setenv("XAUTHORITY", FirstLine("authority").c_str(), 1);
  FakeInput input(FirstLine("display"));
  if (!input.ok())
    PEER_OR_DATA_MISSING() << "the X test extension (libXtst.so.6) is needed to work the GUI";
  input.PointAtBoard();
  input.Wheel(4);
  ASSERT_TRUE(Await(">first : undo\n", &seen)) << Log();
  ASSERT_TRUE(Await(THINKING, &seen)) << Log();
  input.Wheel(5);
  ASSERT_TRUE(Await(">first : d6\n", &seen)) << Log();
  ASSERT_TRUE(Await(THINKING, &seen)) << Log();
  input.Key("Control_L", "e");
  ASSERT_TRUE(Await(">first : exit\n", &seen)) << Log();
  ASSERT_TRUE(Await("<first : analyze complete.\n", &seen)) << Log();
  EXPECT_GE(ThinkingLines(), 3) << Log();
}

}  // namespace
