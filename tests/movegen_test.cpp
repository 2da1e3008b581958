// Generator output and its order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/attacks.h"
#include "engine/bitboard.h"
#include "engine/makemove.h"
#include "engine/movegen.h"
#include "engine/position.h"
#include "tests/support.h"
#include "tests/missing.h"
#include "tests/perft_table.h"

namespace {

using Moves = std::vector<std::string>;

// Takes a half-open range, end being one past the last move, and keeps the order, which several
// tests compare.
Moves Texts(const int32* begin, const int32* end) {
  Moves texts;
  for (const int32* m = begin; m < end; m++) texts.push_back(MoveText(*m));
  return texts;
}

enum Generator { kCaptures, kNoncaptures, kChecks, kEvasions };

// Sets the position up in the root block and leaves it there, so a test may go on to query the
// same block. EXPECT is used because GoogleTest's fatal assertions need a function returning void.
Moves Generate(Generator generator, const std::string& fen) {
  SearchBlock* tree = RootBlock();
  EXPECT_EQ(SetFen(tree, fen), 1) << fen;
  int32 list[MAX_POSITION_MOVES];
  // A generator writes from list onward and returns the end of what it wrote. The array itself is
  // not initialised, so only entries before end may be read.
  int32* end = list;
  switch (generator) {
    case kCaptures: end = GenerateCaptures(tree, 0, game_wtm, list); break;
    case kNoncaptures: end = GenerateNoncaptures(tree, 0, game_wtm, list); break;
    case kChecks: end = GenerateChecks(tree, game_wtm, list); break;
    case kEvasions: end = GenerateCheckEvasions(tree, 0, game_wtm, list); break;
  }
  return Texts(list, end);
}

bool Contains(const Moves& moves, const std::string& move) {
  return std::find(moves.begin(), moves.end(), move) != moves.end();
}

TEST(Generators, StartPositionOrder) {
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
  EXPECT_EQ(Generate(kCaptures, start), Moves{});
  // Comparing whole vectors pins the order as well as the contents: knights first, then double
  // steps, then single steps. White runs from the h-file to the a-file, and black, below, from a
  // to h.
  EXPECT_EQ(Generate(kNoncaptures, start),
            (Moves{"g1h3", "g1f3", "b1c3", "b1a3", "h2h4", "g2g4", "f2f4", "e2e4", "d2d4", "c2c4",
                   "b2b4", "a2a4", "h2h3", "g2g3", "f2f3", "e2e3", "d2d3", "c2c3", "b2b3", "a2a3"}));
  EXPECT_EQ(Generate(kNoncaptures, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"),
            (Moves{"b8a6", "b8c6", "g8f6", "g8h6", "a7a5", "b7b5", "c7c5", "d7d5", "e7e5", "f7f5",
                   "g7g5", "h7h5", "a7a6", "b7b6", "c7c6", "d7d6", "e7e6", "f7f6", "g7g6", "h7h6"}));
}

TEST(Generators, CastlingComesFirstAndNeedsSafeSquares) {
  const Moves both = Generate(kNoncaptures, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  // Guards the two index reads below, which would run past the end of a shorter list.
  ASSERT_GE(both.size(), 2u);
  EXPECT_EQ(both[0], "e1g1");
  EXPECT_EQ(both[1], "e1c1");
  // The knight on b1 is not in the king's way but blocks the rook's path, so castling is out.
  EXPECT_FALSE(Contains(Generate(kNoncaptures, "r3k2r/8/8/8/8/8/8/RN2K2R w KQkq -"), "e1c1"));
  // The rook on d8 attacks d1, which the king has to cross. In the next line it stands on b8 and
  // attacks b1, which only the white rook crosses, so castling stays possible.
  EXPECT_FALSE(Contains(Generate(kNoncaptures, "3rk2r/8/8/8/8/8/8/R3K2R w KQk -"), "e1c1"));
  EXPECT_TRUE(Contains(Generate(kNoncaptures, "1r2k2r/8/8/8/8/8/8/R3K2R w KQk -"), "e1c1"));
  EXPECT_FALSE(Contains(Generate(kNoncaptures, "4kr2/8/8/8/8/8/8/R3K2R w KQ -"), "e1g1"));
  const Moves black = Generate(kNoncaptures, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -");
  EXPECT_EQ(black[0], "e8g8");
  EXPECT_EQ(black[1], "e8c8");
}

TEST(Generators, PromotionsSplitBetweenCapturesAndNoncaptures) {
  const char* fen = "r3k3/1P6/8/8/8/8/8/4K3 w - -";
  // Queen promotions belong to the capture list even when the pawn just steps forward, as b7b8q
  // does. The other three pieces go to the end of the quiet list even when the pawn captures, as
  // b7a8r does, so the eight promotions are split without overlap.
  EXPECT_EQ(Generate(kCaptures, fen), (Moves{"b7b8q", "b7a8q"}));
  const Moves quiet = Generate(kNoncaptures, fen);
  ASSERT_GE(quiet.size(), 6u);
  EXPECT_EQ(Moves(quiet.end() - 6, quiet.end()),
            (Moves{"b7b8r", "b7b8b", "b7b8n", "b7a8r", "b7a8b", "b7a8n"}));
}

TEST(Generators, EnPassantOnlyOntoTheTarget) {
  SearchBlock* tree = RootBlock();
  ASSERT_EQ(SetFen(tree, "4k3/8/8/3pP3/8/8/8/4K3 w - d6"), 1);
  const int move = FindMove(tree, 0, white, "e5d6");
  ASSERT_NE(move, 0);
  // The destination d6 is empty, yet the move must carry the pawn it removes from d5.
  EXPECT_EQ(Captured(move), pawn);
  EXPECT_FALSE(Contains(Generate(kCaptures, "4k3/8/8/3pP3/8/8/8/4K3 w - -"), "e5d6"));
}

TEST(Evasions, DoubleCheckAllowsKingMovesOnly) {
  const Moves moves = Generate(kEvasions, "4k3/8/8/8/8/3n4/8/r3K2R w - -");
  // Without this an empty list would pass the loop below unnoticed.
  EXPECT_FALSE(moves.empty());
  for (const std::string& m : moves) EXPECT_EQ(m.substr(0, 2), "e1") << m;
}

TEST(Evasions, KingMayNotRetreatAlongTheCheckingLine) {
  const Moves moves = Generate(kEvasions, "4r2k/8/8/8/8/8/4K3/8 w - -");
  // The king itself shields e1 from the rook on e8. Testing e1 with the king still on e2 would
  // find it unattacked, so the generator has to see through the king's old square.
  EXPECT_FALSE(Contains(moves, "e2e1"));
  EXPECT_FALSE(Contains(moves, "e2e3"));
  EXPECT_EQ(std::set<std::string>(moves.begin(), moves.end()),
            (std::set<std::string>{"e2d1", "e2f1", "e2d2", "e2f2", "e2d3", "e2f3"}));
  // The adjacent checker may be taken while it is unprotected; in the next line a knight on c3
  // guards e2 and the capture must disappear.
  EXPECT_TRUE(Contains(Generate(kEvasions, "4k3/8/8/8/8/8/4r3/4K3 w - -"), "e1e2"));
  EXPECT_FALSE(Contains(Generate(kEvasions, "4k3/8/8/8/8/2n5/4r3/4K3 w - -"), "e1e2"));
}

TEST(Evasions, PinnedManNeverMoves) {
  SearchBlock* tree = RootBlock();
  const Moves moves = Generate(kEvasions, "4k3/8/8/b7/8/8/3N4/4Kr2 w - -");
  // Reads the position that Generate left in the root block, so it must come before the next
  // SetFen.
  EXPECT_EQ(PinnedOnKing(tree, white, D2), 1);
  EXPECT_TRUE(Contains(moves, "e1f1"));
  // The knight could take the checking rook on f1, but it shields the king from the bishop on a5,
  // so that capture must not be listed.
  for (const std::string& m : moves) EXPECT_NE(m.substr(0, 2), "d2") << m;
  ASSERT_EQ(SetFen(tree, "4k3/8/8/b7/8/2P5/3N4/4K3 w - -"), 1);
  // The pawn on c3 now stands between bishop and knight, so there is no pin. The two cases after
  // it put a rook and then a bishop on a2: only the rook can pin along the rank.
  EXPECT_EQ(PinnedOnKing(tree, white, D2), 0);
  ASSERT_EQ(SetFen(tree, "4k3/8/8/8/8/8/r2NK3/8 w - -"), 1);
  EXPECT_EQ(PinnedOnKing(tree, white, D2), 1);
  ASSERT_EQ(SetFen(tree, "4k3/8/8/8/8/8/b2NK3/8 w - -"), 1);
  EXPECT_EQ(PinnedOnKing(tree, white, D2), 0);
}

// King moves, pieces, pawn double steps, single steps, then pawn captures; promotions only to
// queen and knight.
TEST(Evasions, OrderAndPromotions) {
  // The rook on a4 checks along the fourth rank. f4, d4, c4 and b4 are blocking squares, and b3a4
  // takes the checker.
  EXPECT_EQ(Generate(kEvasions, "4k3/8/8/8/r6K/1P1P4/2P1N3/8 w - -"),
            (Moves{"h4h5", "h4g5", "h4h3", "h4g3", "e2f4", "e2d4", "c2c4", "d3d4", "b3b4",
                   "b3a4"}));
  EXPECT_EQ(Generate(kEvasions, "1r5k/P7/8/8/8/8/8/1K6 w - -"),
            (Moves{"b1c2", "b1a2", "b1c1", "b1a1", "a7b8q", "a7b8n"}));
  EXPECT_EQ(Generate(kEvasions, "r6K/1P6/8/8/8/8/8/k7 w - -"),
            (Moves{"h8h7", "h8g7", "b7b8q", "b7b8n", "b7a8q", "b7a8n"}));
}

// A pawn that just made its double step and gives check can be taken en passant.
TEST(Evasions, EnPassantCaptureOfTheChecker) {
  // The capture lands on d3 while the checker stands on d4, so a filter that accepts only the
  // checker's square or a blocking square would lose it.
  EXPECT_TRUE(Contains(Generate(kEvasions, "8/8/8/2k5/3Pp3/8/8/4K3 b - d3"), "e4d3"));
  EXPECT_FALSE(Contains(Generate(kEvasions, "8/8/8/2k5/3Pp3/8/8/4K3 b - -"), "e4d3"));
}

TEST(Checks, DiscoveredAndDirectKnightChecksOnce) {
  // Each knight move opens the e-file for the rook. From f6 and d6 the knight also checks by
  // itself, and those two must still appear once.
  EXPECT_EQ(Generate(kChecks, "4k3/8/8/8/4N3/8/8/K3R3 w - -"),
            (Moves{"e4f6", "e4d6", "e4g5", "e4c5", "e4g3", "e4c3", "e4f2", "e4d2"}));
}

TEST(Checks, DirectChecksOfEachKind) {
  // The pawn on d2 closes the d-file, so the queen checks only from the two diagonals and the
  // e-file. The knight on g1 has no checking move and is absent.
  EXPECT_EQ(Generate(kChecks, "4k3/8/8/8/8/8/3P4/KBRQ2N1 w - -"),
            (Moves{"b1g6", "c1c8", "d1h5", "d1a4", "d1e2", "d1e1"}));
}

std::vector<std::string> Positions() {
  std::set<std::string> fens;
  for (const PerftRow& row : PerftRows()) fens.insert(row.fen);
  fens.insert("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  return {fens.begin(), fens.end()};
}

// Asks whether the enemy king is attacked by any man after the move, so discovered checks count
// too. The block is restored before returning.
bool GivesCheck(SearchBlock* tree, int ply, int wtm, int move) {
  MakeMove(tree, ply, wtm, move);
  const bool check = Attacks(tree, wtm, tree->position.king_square[1 - wtm]);
  UnmakeMove(tree, ply, wtm, move);
  return check;
}

// Along random games: the legal evasions are exactly the legal moves (without the rook and
// bishop promotions evasion lists leave out), and every generated check is a quiet
// pseudo-legal move that checks; a knight or direct piece check is never missed.
TEST(Generators, AgreeWithTheFullListAlongRandomGames) {
  if (PerftRows().empty()) PEER_OR_DATA_MISSING() << "no perft table at " << PerftTablePath();
  SearchBlock* tree = RootBlock();
  std::mt19937 rng(99);
  int evasion_nodes = 0;
  for (const std::string& fen : Positions()) {
    for (int game = 0; game < 30; game++) {
      ASSERT_EQ(SetFen(tree, fen), 1);
      tree->ply_status[1] = tree->ply_status[0];
      int wtm = game_wtm;
      for (int ply = 1; ply < 80; ply++, wtm = 1 - wtm) {
        const std::vector<int> all = AllMoves(tree, ply, wtm);
        const std::vector<int> legal = LegalMoves(tree, ply, wtm);
        if (legal.empty()) break;
        int32 list[MAX_POSITION_MOVES];
        if (Attacks(tree, 1 - wtm, tree->position.king_square[wtm])) {
          evasion_nodes++;
          int32* end = GenerateCheckEvasions(tree, ply, wtm, list);
          std::set<int> evasions;
          for (int32* m = list; m < end; m++) {
            ASSERT_NE(std::find(all.begin(), all.end(), *m), all.end()) << fen << " " << MoveText(*m);
            MakeMove(tree, ply, wtm, *m);
            // The generator may still list moves that leave the king attacked; they are made,
            // tested and left out here, so that the set holds legal moves only.
            if (!Attacks(tree, 1 - wtm, tree->position.king_square[wtm])) evasions.insert(*m);
            UnmakeMove(tree, ply, wtm, *m);
          }
          std::set<int> expected;
          // Promote is 0 for an ordinary move, which therefore stays in the expected set.
          for (int m : legal)
            if (Promote(m) != rook && Promote(m) != bishop) expected.insert(m);
          ASSERT_EQ(evasions, expected) << fen << " ply " << ply;
        } else {
          int32* end = GenerateChecks(tree, wtm, list);
          // A multiset keeps repeated entries, so the counts below can reveal a move listed twice.
          std::multiset<int> checks(list, end);
          for (int m : checks) {
            ASSERT_NE(std::find(all.begin(), all.end(), m), all.end()) << fen << " " << MoveText(m);
            ASSERT_EQ(Captured(m), 0) << MoveText(m);
            ASSERT_TRUE(GivesCheck(tree, ply, wtm, m)) << fen << " " << MoveText(m);
            // Pawn moves are exempt from the rule that a check is listed once.
            if (Piece(m) != pawn) {
              ASSERT_EQ(checks.count(m), 1u) << fen << " " << MoveText(m);
            }
          }
          const int k = tree->position.king_square[1 - wtm];
          // This is the other direction: checks that must not be missing. It runs over the full
          // list, not the legal one, so a checking move by a pinned man is expected too. Captures,
          // promotions, pawn moves and king moves are not asked for.
          for (int m : all) {
            if (Captured(m) || Promote(m) || Piece(m) == pawn || Piece(m) == king) continue;
            MakeMove(tree, ply, wtm, m);
            // Taken after the move, so the square just left is empty and lines through it are
            // open.
            const uint64 occupied = Occupancy(tree->position);
            const uint64 reach = Piece(m) == knight ? knight_attacks[To(m)]
                                 : Piece(m) == bishop ? BishopAttacks(To(m), occupied)
                                 : Piece(m) == rook   ? RookAttacks(To(m), occupied)
                                                      : QueenAttacks(To(m), occupied);
            // For a knight any resulting check counts, direct or discovered. For the other pieces
            // only a check from the destination square is demanded; the checks they discover are
            // not.
            const bool knight_check = Piece(m) == knight && Attacks(tree, wtm, k);
            const bool direct = (reach & set_mask[k]) != 0;
            UnmakeMove(tree, ply, wtm, m);
            if (knight_check || direct) {
              ASSERT_EQ(checks.count(m), 1u) << fen << " " << MoveText(m);
            }
          }
        }
        // Played for good: nothing is taken back here, because each game starts with a fresh
        // SetFen.
        MakeMove(tree, ply, wtm, legal[rng() % legal.size()]);
      }
    }
  }
  EXPECT_GT(evasion_nodes, 50);  // the walk really met checks, with or without the shared positions
}

}  // namespace
