// Annotated real games: a PGN tool replays the ".can" output with its variations, the ".tex"
// output stays a valid document, and a headless browser draws the ".html" diagrams from the
// shipped bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/print.h"
#include "engine/timecontrol.h"
#include "tests/command_runner.h"
#include "tests/engine_process.h"
#include "tests/missing.h"
#include "tests/smp_support.h"

namespace {

const std::string kPgnDir = std::string(BRENIK_SHARED_DIR) + "/data/pgn/";
constexpr int kTwicGames = 3;

// Runs a shell command line; returns what it wrote to standard output and standard error.
std::string Output(const std::string& command) {
  std::string text;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return "popen failed";
  std::array<char, 4096> chunk;
  std::size_t n;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) text.append(chunk.data(), n);
  pclose(pipe);
  return text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first `count` games of a PGN text.
std::string FirstGames(const std::string& pgn, int count) {
  std::size_t at = 0;
  for (int game = 0; game < count; game++) {
    at = pgn.find("[Event ", at + 1);
    if (at == std::string::npos) return pgn;
  }
  return pgn.substr(0, at);
}

class AnnotateRealGames : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kPgnDir + "twic0920.pgn"))
      PEER_OR_DATA_MISSING() << "shared PGN data not found in " << kPgnDir;
    SmpEngine();
    NewGame();
    display_options = DISPLAY_ERROR;
    search_depth = 5;
  }
  void TearDown() override {
    search_depth = 0;
    ponder = 1;
    NewGame();
  }
  void Annotate(const std::string& command, const std::string& pgn, const std::string& arguments) {
    folder_.Write("games.pgn", pgn);
    RunCommand(command + " " + folder_.File("games.pgn") + " " + arguments);
  }

  TemporaryFolder folder_;
};

TEST_F(AnnotateRealGames, PgnExtractReplaysTheCanOutputWithItsVariations) {
  const std::string pgn_extract = FindProgram("pgn-extract");
  if (pgn_extract.empty()) PEER_OR_DATA_MISSING() << "pgn-extract is not installed";
  const std::string games = ReadFile(kPgnDir + "annotated-evergreen.pgn") + "\n" +
                            ReadFile(kPgnDir + "annotated-iom2018.pgn") + "\n" +
                            FirstGames(ReadFile(kPgnDir + "twic0920.pgn"), kTwicGames);
  Annotate("annotate", games, "wb 1-6 -1 0.02 2");
  const std::string can = folder_.File("games.pgn.can");
  ASSERT_TRUE(folder_.Exists("games.pgn.can"));
  // No complaint about any move, variations included.
  EXPECT_EQ(Output(pgn_extract + " -s -r " + can), "") << folder_.Read("games.pgn.can");
  // Every move of every game is kept.
  const std::string moves = " -s -C -N -V --notags --noresults -w 10000 ";
  const std::string original = Output(pgn_extract + moves + folder_.File("games.pgn"));
  EXPECT_EQ(Output(pgn_extract + moves + can), original);
  EXPECT_EQ(std::count(original.begin(), original.end(), '\n') / 2, 2 + kTwicGames) << original;
}

TEST_F(AnnotateRealGames, TheTexOfSuggestedLinesUsesTheTexSymbols) {
  // The game's own variations are searched as suggested lines from move 9 on.
  Annotate("annotatet", ReadFile(kPgnDir + "annotated-evergreen.pgn"), "wb 9-14 0.5 0.02");
  const std::string tex = folder_.Read("games.pgn.tex");
  ASSERT_NE(tex.find("({suggested "), std::string::npos) << tex;
  // A NAG's "$" would start mathematics in the document.
  for (std::size_t at = tex.find('$'); at != std::string::npos; at = tex.find('$', at + 1))
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(tex[at + 1]))) << tex.substr(at, 20);
}

// A screenshot as rows of RGB pixels.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[3 * (static_cast<std::size_t>(y) * width + x)]; }
};

// Reads the binary PPM that pngtopnm writes.
bool ReadPpm(const std::string& text, Picture& picture) {
  std::istringstream in(text);
  std::string magic;
  int maximum = 0;
  in >> magic >> picture.width >> picture.height >> maximum;
  in.get();
  if (magic != "P6" || maximum != 255 || picture.width <= 0 || picture.height <= 0) return false;
  picture.rgb.resize(3 * static_cast<std::size_t>(picture.width) * picture.height);
  in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
  return static_cast<std::size_t>(in.gcount()) == picture.rgb.size();
}

bool Near(const unsigned char* pixel, const std::array<int, 3>& colour) {
  for (int i = 0; i < 3; i++)
    if (std::abs(pixel[i] - colour[i]) > 8) return false;
  return true;
}

TEST_F(AnnotateRealGames, ChromiumDrawsTheDiagramsFromTheShippedBitmaps) {
  const std::string chromium = FindProgram("chromium");
  const std::string pngtopnm = FindProgram("pngtopnm");
  if (chromium.empty()) PEER_OR_DATA_MISSING() << "chromium is not installed";
  if (pngtopnm.empty()) PEER_OR_DATA_MISSING() << "pngtopnm (netpbm) is not installed";
  // The first annotated move shows the initial position.
  Annotate("annotateh", ReadFile(kPgnDir + "annotated-evergreen.pgn"), "w 1-1 -1 0.02");
  ASSERT_TRUE(folder_.Exists("games.pgn.html"));
  std::filesystem::copy(std::string(BRENIK_SOURCE_DIR) + "/bitmaps", folder_.File("bitmaps"));
  const std::string shot = folder_.File("shot.png");
  const std::string command = chromium + (geteuid() == 0 ? " --no-sandbox" : "") +
                              " --headless --disable-gpu --no-first-run --disable-background-networking"
                              " --disable-component-update --disable-sync --hide-scrollbars"
                              " --user-data-dir=" + folder_.File("profile") +
                              " --screenshot=" + shot + " --window-size=800,1400 file://" +
                              folder_.File("games.pgn.html");
  const std::string log = Output("timeout 60 " + command);
  ASSERT_TRUE(folder_.Exists("shot.png")) << log;
  Picture picture;
  ASSERT_TRUE(ReadPpm(Output(pngtopnm + " " + shot + " 2>/dev/null"), picture));
  // The board's a8 corner is the first light-square pixel of the page; b8 starts one cell on.
  const std::array<int, 3> light = {240, 217, 181}, dark = {181, 136, 99};
  int x0 = -1, y0 = -1;
  for (int y = 0; y < picture.height && x0 < 0; y++)
    for (int x = 0; x < picture.width && x0 < 0; x++)
      if (Near(picture.At(x, y), light)) x0 = x, y0 = y;
  ASSERT_GE(x0, 0) << "no board square drawn";
  int pitch = 0;
  for (int x = x0; x < picture.width && !pitch; x++)
    if (Near(picture.At(x, y0 + 1), dark)) pitch = x - x0;
  ASSERT_GE(pitch, 40);
  ASSERT_LE(pitch, 46);
  ASSERT_LT(y0 + 8 * pitch, picture.height);
  constexpr int kCell = 40;
  for (int row = 0; row < 8; row++) {
    for (int column = 0; column < 8; column++) {
      const int x = x0 + column * pitch, y = y0 + row * pitch;
      // The corner shows the square's colour, a8 light.
      EXPECT_TRUE(Near(picture.At(x + 1, y + 1), (row + column) % 2 ? dark : light))
          << "row " << row << " column " << column;
      int ink = 0, white = 0;
      for (int dy = 0; dy < kCell; dy++) {
        for (int dx = 0; dx < kCell; dx++) {
          const unsigned char* p = picture.At(x + dx, y + dy);
          if (p[0] < 80 && p[1] < 80 && p[2] < 80) ink++;
          if (p[0] > 245 && p[1] > 245 && p[2] > 245) white++;
        }
      }
      const std::string where = "row " + std::to_string(row) + " column " + std::to_string(column);
      if (row < 2) {  // black pieces: solid ink
        EXPECT_GT(ink, 100) << where;
        EXPECT_EQ(white, 0) << where;
      } else if (row < 6) {  // empty squares
        EXPECT_EQ(ink + white, 0) << where;
      } else {  // white pieces: a white body in an ink outline
        EXPECT_GT(ink, 10) << where;
        EXPECT_GT(white, 20) << where;
      }
    }
  }
}

}  // namespace
