#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "engine/bitboard.h"
#include "engine/evaluate.h"
#include "engine/iterate.h"
#include "engine/kingsafety.h"
#include "engine/makemove.h"
#include "engine/pawns.h"
#include "engine/pieces.h"
#include "engine/position.h"
#include "engine/timecontrol.h"
#include "tests/evalsupport.h"
#include "tests/missing.h"
#include "tests/support.h"

namespace {

class EvaluateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = NewBlock();
    flipped = NewBlock();
    if (!pawn_hash_table) InitializePawnHash(PAWN_HASH_DEFAULT_ENTRIES);
  }
  int Eval(const std::string& fen) {
    EXPECT_TRUE(SetRootFen(tree.get(), fen)) << fen;
    return EvaluateOpen(tree.get(), 1, game_wtm);
  }
  // The score of the block at ply, and of its colour-flipped copy, each for its side to move.
  void ExpectFlipSymmetric(int ply, int wtm, const std::string& what) {
    const int score = EvaluateOpen(tree.get(), ply, wtm);
    FlipColours(tree.get(), flipped.get());
    ASSERT_EQ(score, EvaluateOpen(flipped.get(), ply, !wtm)) << what;
    // A pawn-hash hit scores as the miss did.
    flipped->pawn_entry_copy.key = 0;
    ASSERT_EQ(score, Evaluate(flipped.get(), ply, !wtm, -99999, 99999)) << what << " (pawn hash hit)";
  }
  BlockPtr tree, flipped;
};

// Values worked out by hand, term by term (White's material +100 per pawn, 305 minor, 490 rook).
struct HandChecked {
  const char* what;
  const char* fen;
  int score;
};

TEST_F(EvaluateTest, HandCheckedPositions) {
  const HandChecked cases[] = {
      {"start, White to move: the side-to-move bonus",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 5},
      {"start, Black to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", 5},
      // 490 + 8 + 90 imbalance + mate[a1] 200 - 10 * distance 2; no tapering
      {"KRK, bare king in the corner", "8/8/8/8/8/2K5/7R/k7 w - -", 768},
      {"KRK, Black to move", "8/8/8/8/8/2K5/7R/k7 b - -", -752},
      // 610 + 8 + 90 + mate[a8] 200 - 50 = 858, White cannot win: 858 / 16
      {"KNNK cannot be won", "k7/8/8/8/3NN3/2K5/8/8 w - -", 53},
      // 610 + 8 + 90 + light-square table 99 on a8 - 50
      {"KBNK, light bishop, king in its corner", "k7/8/8/8/4N3/2KB4/8/8 w - -", 757},
      // 30 on the dark long diagonal, kings two apart
      {"KBNK, light bishop, king in the wrong corner", "8/8/8/8/4N3/2KB4/8/k7 w - -", 718},
      // the defending king reaches a8, the dark bishop does not cover it: the draw score
      {"KBPK, rook pawn and wrong bishop", "8/1k6/8/8/8/P7/8/K1B5 w - -", 0},
      // Ke5 e4 against Ke7: Black to move lets White take the key squares (+525)
      {"KPK won: White has the opposition", "8/4k3/8/4K3/4P3/8/8/8 b - -", -702},
      {"KPK drawn: White to move, Black has the opposition", "8/4k3/8/4K3/4P3/8/8/8 w - -", 193},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.fen), c.score) << c.what;
}

TEST_F(EvaluateTest, MateDriveRewardsCornerAndApproach) {
  const int centre = Eval("8/8/8/3k4/8/8/8/K6R w - -");
  const int edge = Eval("3k4/8/8/8/8/8/8/K6R w - -");
  const int corner_far = Eval("k7/8/8/8/8/8/8/6KR w - -");
  const int corner_near = Eval("k7/8/2K5/8/8/8/8/7R w - -");
  EXPECT_LT(centre, edge);
  EXPECT_LT(corner_far, corner_near);
  EXPECT_LT(edge, corner_near);
}

TEST_F(EvaluateTest, DrawRules) {
  ASSERT_TRUE(SetRootFen(tree.get(), "8/2b5/1p1k2p1/3p4/8/1P1P1K1P/4B3/8 w - -"));
  // three pawns each, bishops on opposite colours: half the score
  EXPECT_EQ(EvaluateDraws(tree.get(), 1, 3, 201), 100);
  EXPECT_EQ(EvaluateDraws(tree.get(), 1, 3, -201), -100);
  ASSERT_TRUE(SetRootFen(tree.get(), "8/2b5/1p1kn1p1/3p4/8/1P1P1K1P/3NB3/8 w - -"));
  // bishop and knight each: three quarters
  EXPECT_EQ(EvaluateDraws(tree.get(), 1, 3, 200), 150);
  ASSERT_TRUE(SetRootFen(tree.get(), "8/8/1p1k4/3p4/8/1P1P1K1P/8/8 w - -"));
  // only White can win: a Black advantage shrinks to a sixteenth, a White one stays
  EXPECT_EQ(EvaluateDraws(tree.get(), 1, 2, -320), -20);
  EXPECT_EQ(EvaluateDraws(tree.get(), 1, 2, 320), 320);
  EXPECT_EQ(EvaluateDraws(tree.get(), 1, 1, 320), 20);
  EXPECT_EQ(EvaluateDraws(tree.get(), 1, 0, 320), 0);
}

TEST_F(EvaluateTest, FiftyMoveFadeNeverFlipsTheScore) {
  ASSERT_TRUE(SetRootFen(tree.get(), "8/8/1p1k4/3p4/8/1P1P1K1P/8/8 w - -"));
  const struct {
    int plies, score, faded;
  } cases[] = {{80, 200, 200}, {81, 200, 200}, {90, 200, 110}, {100, 200, 10},
               {101, 200, 0},  {120, 200, 0},  {255, -200, 0}, {100, -200, -10}};
  for (const auto& c : cases) {
    tree->ply_status[1].reversible_plies = uint8(c.plies);
    EXPECT_EQ(EvaluateDraws(tree.get(), 1, 3, c.score), c.faded) << c.plies << " plies";
  }
  // whole evaluation: far past the rule the score is the draw score, not its negation
  tree->ply_status[1].reversible_plies = 150;
  EXPECT_EQ(Evaluate(tree.get(), 1, 1, -99999, 99999), 0);
}

TEST_F(EvaluateTest, WinningChances) {
  const struct {
    const char* fen;
    int side, can_win;
  } cases[] = {
      {"k7/8/8/8/8/2K5/8/7R w - -", white, 1},        // rook
      {"8/8/8/3k4/8/2K5/8/6NN w - -", white, 0},        // two knights
      {"8/8/8/3k4/8/2K5/8/5BB1 w - -", white, 1},       // two bishops
      {"3k4/8/3n4/8/8/2K5/8/5BB1 w - -", white, 1},     // two bishops against a knight
      {"8/8/3n4/3k4/8/2K5/8/5BB1 w - -", white, 0},     // ... with the king off the edge
      {"8/8/3b4/k7/8/2K5/8/5BN1 w - -", white, 0},      // bishop and knight against a bishop
      {"8/8/3b4/3k4/8/2K5/8/7R w - -", white, 0},       // rook against bishop
      {"8/8/8/3k4/8/2K5/8/6B1 w - -", white, 0},         // one minor piece
      {"8/8/8/8/4k3/8/4P3/4K3 w - -", white, 1},        // king and pawn
      {"8/3r4/3k4/8/3P4/2K5/8/7R w - -", white, 0},     // defending king in front of the pawn
      {"3k4/3r4/8/8/3P4/8/2K5/7R w - -", white, 0},     // within one file, in front
      {"8/3r4/8/k7/3P4/2K5/8/7R w - -", white, 1},      // king away from the pawn
      {"1k6/8/8/8/8/P7/8/K1B5 w - -", white, 0},        // a-pawn, wrong bishop, king near a8
      {"1k6/8/8/8/8/P7/8/K2B4 w - -", white, 1},        // a-pawn, right bishop
      {"8/8/2k5/8/8/P7/8/K1B5 b - -", white, 0},        // two away, but Black to move
      {"8/8/2k5/8/8/P7/8/K1B5 w - -", white, 1},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetRootFen(tree.get(), c.fen)) << c.fen;
    EXPECT_EQ(EvaluateWinningChances(tree.get(), c.side, game_wtm), c.can_win) << c.fen;
  }
}

TEST(Opposition, FollowsTheChessRule) {
  const struct {
    int on_move, king, enemy_king, has;
  } cases[] = {
      {0, E5, E7, 1}, {1, E5, E7, 0},  // direct opposition: the side not to move has it
      {0, E3, E7, 1}, {1, E3, E7, 0},  // distant
      {0, C4, E6, 1}, {1, C4, E6, 0},  // diagonal
      {1, E4, E7, 1}, {0, E4, E7, 0},  // the side to move steps into it
      {1, D5, E7, 1}, {0, D5, E7, 0},
      {1, B3, E7, 1}, {0, B3, E7, 0},
      {0, E5, G5, 1}, {1, E5, G6, 1},  // kings on neighbouring ranks count as having it
  };
  for (const auto& c : cases)
    EXPECT_EQ(EvaluateHasOpposition(c.on_move, c.king, c.enemy_king), c.has)
        << c.king << " against " << c.enemy_king << (c.on_move ? " on move" : "");
}

TEST(KingSafety, TableRows) {
  NewBlock();
  const int rows[4][17] = {
      {0, 0, 1, 3, 5, 7, 9, 19, 36, 57, 84, 117, 154, 198, 246, 300, 360},
      {3, 37, 39, 41, 43, 45, 48, 61, 81, 106, 138, 178, 225, 277, 334, 401, 473},
      {8, 100, 102, 106, 108, 111, 113, 131, 156, 189, 232, 282, 342, 408, 484, 568, 662},
      {15, 189, 192, 196, 199, 203, 207, 228, 262, 306, 361, 428, 505, 594, 693, 804, 927},
  };
  for (const auto& row : rows)
    for (int j = 0; j < 16; j++) EXPECT_EQ(king_safety[row[0]][j], row[j + 1]) << row[0] << "," << j;
  for (int i = 0; i < 16; i++) EXPECT_EQ(king_safety[i][0], (7 * i) * 180 / 100) << i;
}

TEST_F(EvaluateTest, PawnStructureTerms) {
  ASSERT_TRUE(SetRootFen(tree.get(), "4k3/8/8/8/P7/8/P7/4K3 w - -"));
  tree->pawn_entry_copy = PawnHashEntry{};
  EvaluatePawns(tree.get(), white);
  const PawnHashEntry& e = tree->pawn_entry_copy;
  // a2: -5 square, isolated -14/-5, doubled with a4 (n = 2) -3/-11; a4: -5, isolated -14/-5
  EXPECT_EQ(e.score_mg, -41);
  EXPECT_EQ(e.score_eg, -21);
  EXPECT_EQ(e.pawn_flags[6 + white], 1);  // passed on the a-file
  EXPECT_EQ(e.pawn_flags[4 + white], 2 + 5 + 4);
  EXPECT_EQ(e.pawn_flags[2 + white], 4 * 4);
  EXPECT_EQ(e.pawn_flags[white], 4 + 5 + 6);
  // tripled a2, a3, a5: a2 pays a third, a3 a half
  ASSERT_TRUE(SetRootFen(tree.get(), "4k3/8/8/P7/8/P7/P7/4K3 w - -"));
  tree->pawn_entry_copy = PawnHashEntry{};
  EvaluatePawns(tree.get(), white);
  EXPECT_EQ(tree->pawn_entry_copy.score_mg, -5 * 3 - 14 * 3 - 7 / 3 - 7 / 2);
  EXPECT_EQ(tree->pawn_entry_copy.score_eg, -5 * 3 - 22 / 3 - 22 / 2);
  // a passer on its second rank only adds 4 to the endgame
  tree->score_mg = tree->score_eg = 0;
  tree->pawn_entry_copy.pawn_flags[6 + white] = 1;
  ASSERT_TRUE(SetRootFen(tree.get(), "4k3/8/8/8/8/8/P7/4K3 w - -"));
  EvaluatePassedPawns(tree.get(), white);
  EXPECT_EQ(tree->score_mg, 0);
  EXPECT_EQ(tree->score_eg, 4);
}

TEST_F(EvaluateTest, PieceTerms) {
  // knight outpost on e5, defended by d4, no black minor that could challenge it: 8 + 4 + 8
  ASSERT_TRUE(SetRootFen(tree.get(), "4k3/p6p/8/4N3/3P4/8/8/4K3 w - -"));
  tree->score_mg = tree->score_eg = 0;
  tree->dangerous[white] = 0;
  EvaluateKnights(tree.get(), white);
  EXPECT_EQ(tree->score_mg, 32 + 20);
  EXPECT_EQ(tree->score_eg, 32 + 20);
  // castling term: castled costs nothing, both rights kept costs 20, 60 with an enemy queen
  ASSERT_TRUE(SetRootFen(tree.get(), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"));
  tree->score_mg = 0;
  EvaluateCastling(tree.get(), 1, white);
  EXPECT_EQ(tree->score_mg, -20);
  ASSERT_TRUE(SetRootFen(tree.get(), "r2qk2r/8/8/8/8/8/8/R3K2R w KQkq -"));
  tree->score_mg = 0;
  EvaluateCastling(tree.get(), 1, white);
  EXPECT_EQ(tree->score_mg, -60);
  tree->ply_status[2] = tree->ply_status[1];
  tree->ply_status[2].castle_rights[white] = 1;  // one right lost since the root
  tree->score_mg = 0;
  EvaluateCastling(tree.get(), 2, white);
  EXPECT_EQ(tree->score_mg, -30);
  tree->ply_status[2].castle_rights[white] = -1;
  tree->score_mg = 0;
  EvaluateCastling(tree.get(), 2, white);
  EXPECT_EQ(tree->score_mg, 0);
  // tropism is clamped to 0..15 before the king-safety look-up, and stored back
  tree->dangerous[black] = 1;
  tree->tropism[black] = 40;
  EvaluateKing(tree.get(), 1, white);
  EXPECT_EQ(tree->tropism[black], 15);
  tree->tropism[black] = -3;
  EvaluateKing(tree.get(), 1, white);
  EXPECT_EQ(tree->tropism[black], 0);
}

TEST_F(EvaluateTest, ColourFlipSymmetryOnSuitePositions) {
  const auto positions = SharedEpdPositions();
  if (positions.empty())
    PEER_OR_DATA_MISSING() << "shared EPD data not found under " << SharedDataDir();
  for (const auto& fen : positions) {
    if (!SetRootFen(tree.get(), fen)) continue;
    ExpectFlipSymmetric(1, game_wtm, fen);
  }
}

// Random games from the start position, evaluated at every ply of the line, so that castling
// rights lost inside the line, fifty-move counts and pawn races all meet the mirror.
TEST_F(EvaluateTest, ColourFlipSymmetryOnRandomPlayouts) {
  std::mt19937 rng(20250601);
  for (int game = 0; game < 60; game++) {
    ASSERT_TRUE(SetRootFen(tree.get(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"));
    int wtm = 1;
    for (int ply = 1; ply < 120; ply++) {
      ExpectFlipSymmetric(ply, wtm, "game " + std::to_string(game) + " ply " + std::to_string(ply));
      const std::vector<int> legal = LegalMoves(tree.get(), ply, wtm);
      if (legal.empty()) break;
      MakeMove(tree.get(), ply, wtm, legal[rng() % legal.size()]);
      wtm = !wtm;
    }
  }
}

TEST_F(EvaluateTest, WorksWithoutPawnTable) {
  const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -";
  const int with_table = Eval(fen);
  PawnHashSlot* table = pawn_hash_table;
  const uint64 size = pawn_hash_table_size, mask = pawn_hash_mask;
  pawn_hash_table = nullptr;
  pawn_hash_table_size = pawn_hash_mask = 0;
  EXPECT_EQ(Eval(fen), with_table);
  EXPECT_EQ(InitializePawnHash(uint64(1) << 61), 0);  // bytes would wrap to 0: refused, stays absent
  EXPECT_EQ(pawn_hash_table, nullptr);
  EXPECT_EQ(pawn_hash_table_size, 0u);
  EXPECT_EQ(Eval(fen), with_table);
  pawn_hash_table = table;
  pawn_hash_table_size = size;
  pawn_hash_mask = mask;
}

// Threads sharing one small pawn table (many collisions) score as one thread does.
TEST_F(EvaluateTest, ThreadsShareThePawnTable) {
  auto fens = SharedEpdPositions();
  if (fens.empty()) PEER_OR_DATA_MISSING() << "shared EPD data not found under " << SharedDataDir();
  struct Setup {
    Position position;
    PlyStatus status;
    int wtm, score;
  };
  std::vector<Setup> setups;
  for (size_t i = 0; i < fens.size() && setups.size() < 400; i++)
    if (SetRootFen(tree.get(), fens[i]))
      setups.push_back({tree->position, tree->ply_status[0], game_wtm, EvaluateOpen(tree.get(), 1, game_wtm)});
  PawnHashSlot* table = pawn_hash_table;
  const uint64 size = pawn_hash_table_size, mask = pawn_hash_mask;
  pawn_hash_table = nullptr;
  ASSERT_EQ(InitializePawnHash(16), 1);
  constexpr int threads = 4;
  std::vector<BlockPtr> blocks;
  for (int t = 0; t < threads; t++) blocks.push_back(NewBlock());
  std::vector<int> mismatches(threads, 0);
  std::vector<std::thread> running;
  for (int t = 0; t < threads; t++)
    running.emplace_back([&, t] {
      SearchBlock* b = blocks[t].get();
      for (int round = 0; round < 5; round++)
        for (const Setup& s : setups) {
          b->position = s.position;
          b->ply_status[0] = b->ply_status[1] = s.status;
          if (Evaluate(b, 1, s.wtm, -99999, 99999) != s.score) mismatches[t]++;
        }
    });
  for (auto& th : running) th.join();
  for (int t = 0; t < threads; t++) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  pawn_hash_table = table;
  pawn_hash_table_size = size;
  pawn_hash_mask = mask;
}

}  // namespace

namespace {

TEST(Skill, NoiseAndSlowDown) {
  if (!SKILL_SETTING) GTEST_SKIP() << "no skill setting in this build";
  BlockPtr tree = NewBlock();
  ASSERT_TRUE(SetRootFen(tree.get(), "8/8/8/8/8/2K5/7R/k7 w - -"));
  elo_randomize = 50;
  bool varied = false;
  int first = EvaluateOpen(tree.get(), 1, 1);
  for (int i = 0; i < 50; i++) {
    // half the score plus noise 0..49, added from White's point of view for either side to move
    const int w = EvaluateOpen(tree.get(), 1, 1), b = EvaluateOpen(tree.get(), 1, 0);
    EXPECT_GE(w, 384);
    EXPECT_LE(w, 384 + 49);
    EXPECT_GE(-b, 752 / 2);
    EXPECT_LE(-b, 752 / 2 + 49);
    varied |= w != first;
  }
  EXPECT_TRUE(varied);
  elo_randomize = 100;
  EXPECT_EQ(EvaluateOpen(tree.get(), 1, 1), 768);
  elo_randomize = 0;
  // the busy work leaves the score alone, and its clock check ends a search whose time is up
  nps_loop = 3;
  EXPECT_EQ(EvaluateOpen(tree.get(), 1, 1), 768);
  EXPECT_EQ(abort_search, 0);
  const int saved[] = {iteration, time_limit, absolute_time_limit};
  iteration = 3;
  time_limit = absolute_time_limit = 1;
  start_time = ReadClock() - 100;
  EXPECT_EQ(EvaluateOpen(tree.get(), 1, 1), 768);
  EXPECT_EQ(abort_search, 1);
  nps_loop = 0;
  abort_search = 0;
  iteration = saved[0];
  time_limit = saved[1];
  absolute_time_limit = saved[2];
}

}  // namespace
