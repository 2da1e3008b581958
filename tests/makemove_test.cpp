// Make and unmake against positions rebuilt from scratch, and the game's key list.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/attacks.h"
#include "engine/bitboard.h"
#include "engine/makemove.h"
#include "engine/position.h"
#include "tests/support.h"
#include "tests/missing.h"
#include "tests/perft_table.h"

namespace {

// A second block to rebuild positions in.
SearchBlock* Scratch() {
  // The block is allocated once, on the first call, and later calls hand back the same one.
  // RootBlock() runs first and its result is dropped, so it is called only for its effects.
  static SearchBlock* scratch = [] {
    RootBlock();
    return AllocateSearchBlock();
  }();
  return scratch;
}

// The position of tree after a move at ply must equal what set-up computes from its board and
// the new status (a castled side counts as having no rights, as at the game root).
void ExpectMatchesRebuild(SearchBlock* tree, int ply, const std::string& where) {
  SearchBlock* scratch = Scratch();
  // rep_index is a global shared by both blocks, not a field of either. It is saved here and put
  // back after the set-up, so that a check in the middle of a game leaves the game's key list
  // index as it was.
  const int saved_rep_index = rep_index;
  std::memcpy(scratch->position.board, tree->position.board, sizeof tree->position.board);
  // MakeMove leaves the status after the move in slot ply + 1; the rebuild takes its status from
  // slot 0.
  scratch->ply_status[0] = tree->ply_status[ply + 1];
  for (int8& rights : scratch->ply_status[0].castle_rights)
    if (rights < 0) rights = 0;
  SetChessBitBoards(scratch);
  rep_index = saved_rep_index;
  const Position& a = tree->position;
  const Position& b = scratch->position;
  // A fatal assertion in this helper returns from the helper only. The caller runs on and still
  // unmakes the move; the playout loop looks for the failure itself with HasFatalFailure().
  ASSERT_EQ(std::memcmp(a.color_bitboards, b.color_bitboards, sizeof a.color_bitboards), 0) << where;
  ASSERT_EQ(a.hash_key, b.hash_key) << where;
  ASSERT_EQ(a.pawn_hash_key, b.pawn_hash_key) << where;
  ASSERT_EQ(a.material, b.material) << where;
  ASSERT_EQ(a.king_square[0], b.king_square[0]) << where;
  ASSERT_EQ(a.king_square[1], b.king_square[1]) << where;
  ASSERT_EQ(std::memcmp(a.piece_counts, b.piece_counts, sizeof a.piece_counts), 0) << where;
  ASSERT_EQ(a.total_pieces, b.total_pieces) << where;
}

// Makes one move at ply, checks the result if the move is legal, unmakes it and checks that
// the block is bit for bit as before; returns whether the move was legal.
bool CheckMove(SearchBlock* tree, int ply, int wtm, int move, const std::string& where) {
  Position before;
  PlyStatus status_before = tree->ply_status[ply];
  // Taken as raw bytes, because the check after the unmake compares the whole struct with memcmp
  // and not field by field.
  std::memcpy(&before, &tree->position, sizeof before);
  MakeMove(tree, ply, wtm, move);
  // Moves in the list may leave the own king attacked, and that shows only once the move is on the
  // board. Such a move skips the rebuild but is still unmade and compared.
  const bool legal = !Attacks(tree, 1 - wtm, tree->position.king_square[wtm]);
  if (legal) ExpectMatchesRebuild(tree, ply, where + " " + MoveText(move));
  UnmakeMove(tree, ply, wtm, move);
  EXPECT_EQ(std::memcmp(&before, &tree->position, sizeof before), 0) << where << " " << MoveText(move);
  // The status at ply is the input of the move. MakeMove may write the next slot but must leave
  // this one untouched, since the unmake goes back to it.
  EXPECT_EQ(std::memcmp(&status_before, &tree->ply_status[ply], sizeof status_before), 0) << where;
  return legal;
}

std::vector<std::string> PlayoutPositions() {
  // The set drops repeated FEN texts and sorts the rest, so the order of the table's rows has no
  // influence on which random games are played.
  std::set<std::string> fens = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"};
  for (const PerftRow& row : PerftRows()) fens.insert(row.fen);
  return {fens.begin(), fens.end()};
}

// Random games from varied positions; every move of every position on the way is made, checked
// and taken back, then one legal move is played deeper into the block.
TEST(MakeMove, RandomPlayoutsAgreeWithRebuiltPositions) {
  if (PerftRows().empty()) PEER_OR_DATA_MISSING() << "no perft table at " << PerftTablePath();
  SearchBlock* tree = RootBlock();
  // A fixed seed with a plain modulo below gives the same games on each run for the same
  // positions, so a failure can be repeated.
  std::mt19937 rng(12345);
  constexpr int kGamesPerPosition = 20, kPlies = 100;
  for (const std::string& fen : PlayoutPositions()) {
    for (int game = 0; game < kGamesPerPosition; game++) {
      ASSERT_EQ(SetFen(tree, fen), 1) << fen;
      Position start;
      std::memcpy(&start, &tree->position, sizeof start);
      // SetFen fills slot 0, while the playout starts at ply 1. Moves run up to ply 100, so status
      // slots up to 101 are used.
      tree->ply_status[1] = tree->ply_status[0];
      std::vector<int> played;
      int wtm = game_wtm;
      for (int ply = 1; ply <= kPlies; ply++, wtm = 1 - wtm) {
        std::vector<int> legal;
        // The list is built once, before the loop body makes and unmakes its first move on the
        // same block.
        for (int move : AllMoves(tree, ply, wtm))
          if (CheckMove(tree, ply, wtm, move, fen)) legal.push_back(move);
        // An empty list is mate or stalemate. The break comes before anything is played at this
        // ply, so played holds just the moves that are still on the board.
        if (testing::Test::HasFatalFailure() || legal.empty()) break;
        played.push_back(legal[rng() % legal.size()]);
        MakeMove(tree, ply, wtm, played.back());
      }
      // On leaving the loop above, wtm is the side to move after the last played move, so it is
      // flipped before each unmake. After three moves from a white start it is black; the flip
      // gives white for ply 3, whose move is played[2].
      for (int ply = int(played.size()); ply >= 1; ply--) {
        wtm = 1 - wtm;
        UnmakeMove(tree, ply, wtm, played[ply - 1]);
      }
      ASSERT_EQ(std::memcmp(&start, &tree->position, sizeof start), 0) << fen;
    }
  }
}

struct SpecialMove {
  const char* fen;
  const char* move;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SpecialMove. Without it a failing row would be printed as raw bytes.
void PrintTo(const SpecialMove& row, std::ostream* out) { *out << row.fen << " " << row.move; }

class Special : public testing::TestWithParam<SpecialMove> {};

TEST_P(Special, AgreesWithRebuiltPositionAndUnmakesExactly) {
  SearchBlock* tree = RootBlock();
  ASSERT_EQ(SetFen(tree, GetParam().fen), 1);
  tree->ply_status[1] = tree->ply_status[0];
  const int move = FindMove(tree, 1, game_wtm, GetParam().move);
  ASSERT_NE(move, 0);
  // CheckMove compares with the rebuilt position only when the move is legal, so a true result
  // also proves that this comparison ran.
  EXPECT_TRUE(CheckMove(tree, 1, game_wtm, move, GetParam().fen));
}

// The rows cover castling on both wings for both colours, rook takes rook from corner to corner
// (each side loses a right), en passant, and promotion with and without capture. The last two make
// the same double step, first landing beside a black pawn on d4, then with no enemy pawn.
INSTANTIATE_TEST_SUITE_P(
    Moves, Special,
    testing::Values(SpecialMove{"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1"},
                    SpecialMove{"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1"},
                    SpecialMove{"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8g8"},
                    SpecialMove{"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8"},
                    SpecialMove{"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a8"},
                    SpecialMove{"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h8"},
                    SpecialMove{"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6"},
                    SpecialMove{"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", "e4d3"},
                    SpecialMove{"5r1k/4P3/8/8/8/8/8/4K3 w - -", "e7f8q"},
                    SpecialMove{"5r1k/4P3/8/8/8/8/8/4K3 w - -", "e7e8n"},
                    SpecialMove{"4k3/8/8/8/8/8/p7/1R2K3 b - -", "a2b1r"},
                    SpecialMove{"4k3/8/8/8/3p4/8/4P3/4K3 w - -", "e2e4"},
                    SpecialMove{"4k3/8/8/8/8/8/4P3/4K3 w - -", "e2e4"}));

TEST(MakeMove, CastlingRightsAndCounters) {
  SearchBlock* tree = RootBlock();
  // Rights are 1 for king side, 2 for queen side, 3 for both, 0 for none and -1 for a side that
  // has castled.
  struct Case {
    const char* fen;
    const char* move;
    int white_rights, black_rights;
  };
  // h1h8 takes the king side right from both: white's rook leaves its corner and black's is
  // captured on its own, so 3 and 3 become 2 and 2. In the a2a3 row the rook is not on a home
  // corner, so white's 1 stays.
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a2", 1, 3}, {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h2", 2, 3},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h8", 2, 2}, {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a8", 1, 1},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1d1", 0, 3}, {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", -1, 3},
      {"r3k2r/8/8/8/8/8/R7/4K2R w Kkq -", "a2a3", 1, 3},  {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "a8a1", 1, 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetFen(tree, c.fen), 1);
    tree->ply_status[1] = tree->ply_status[0];
    const int move = FindMove(tree, 1, game_wtm, c.move);
    ASSERT_NE(move, 0) << c.move;
    MakeMove(tree, 1, game_wtm, move);
    EXPECT_EQ(tree->ply_status[2].castle_rights[white], c.white_rights) << c.fen << " " << c.move;
    EXPECT_EQ(tree->ply_status[2].castle_rights[black], c.black_rights) << c.fen << " " << c.move;
    UnmakeMove(tree, 1, game_wtm, move);
  }
  // After castling, a later king move keeps the "has castled" mark; quiet moves count plies.
  ASSERT_EQ(SetFen(tree, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"), 1);
  tree->ply_status[1] = tree->ply_status[0];
  // Castling sets white to -1, and g1h2 must not turn that into 0. a8b8 takes black from 3 to 1.
  // No move captures or moves a pawn, so all four count as reversible, castling included.
  const char* line[] = {"e1g1", "a8b8", "g1h2", "b8b1"};
  for (int ply = 1, wtm = white; ply <= 4; ply++, wtm = 1 - wtm) {
    const int move = FindMove(tree, ply, wtm, line[ply - 1]);
    ASSERT_NE(move, 0) << line[ply - 1];
    MakeMove(tree, ply, wtm, move);
  }
  EXPECT_EQ(tree->ply_status[5].castle_rights[white], -1);
  EXPECT_EQ(tree->ply_status[5].castle_rights[black], 1);
  EXPECT_EQ(tree->ply_status[5].reversible_plies, 4);
}

TEST(MakeMove, EnPassantTargetOnlyBesideAnEnemyPawn) {
  SearchBlock* tree = RootBlock();
  ASSERT_EQ(SetFen(tree, "4k3/8/8/8/3p4/8/4P3/4K3 w - -"), 1);
  tree->ply_status[1] = tree->ply_status[0];
  // The pawn on d4 attacks e3, so the double step leaves a target there. In the second position
  // the pawn stands on c4, attacks b3 and d3 only, and the target stays 0.
  MakeMove(tree, 1, white, FindMove(tree, 1, white, "e2e4"));
  EXPECT_EQ(tree->ply_status[2].ep_square, E3);
  EXPECT_EQ(tree->ply_status[2].reversible_plies, 0);
  ASSERT_EQ(SetFen(tree, "4k3/8/8/8/2p5/8/4P3/4K3 w - -"), 1);
  tree->ply_status[1] = tree->ply_status[0];
  MakeMove(tree, 1, white, FindMove(tree, 1, white, "e2e4"));
  EXPECT_EQ(tree->ply_status[2].ep_square, 0);
}

TEST(MakeMoveRoot, RecordsGameKeys) {
  SearchBlock* tree = RootBlock();
  ASSERT_EQ(SetFen(tree, "r3k3/8/8/8/8/8/8/R3K1N1 w Qq -"), 1);
  // A reversible move appends its key, so index 0 still holds the start position and the new key
  // is at 1.
  MakeMoveRoot(tree, white, FindMove(tree, 0, white, "g1f3"));
  EXPECT_EQ(rep_index, 1);
  EXPECT_EQ(tree->repetition_keys[1], tree->position.hash_key);
  // The capture cannot be reversed, so the list starts again with the new position at index 0. It
  // also ends both queen side rights: one rook left its corner, the other was taken on its own.
  MakeMoveRoot(tree, black, FindMove(tree, 0, black, "a8a1"));
  EXPECT_EQ(rep_index, 0);
  EXPECT_EQ(tree->repetition_keys[0], tree->position.hash_key);
  EXPECT_EQ(tree->ply_status[0].castle_rights[white], 0);
  EXPECT_EQ(tree->ply_status[0].castle_rights[black], 0);
  ASSERT_EQ(SetFen(tree, "r3k3/8/8/8/8/8/8/R3K3 w Qq -"), 1);
  MakeMoveRoot(tree, white, FindMove(tree, 0, white, "e1c1"));
  // At the game root a castled side is stored as 0, not as the -1 that MakeMove writes at a search
  // ply.
  EXPECT_EQ(tree->ply_status[0].castle_rights[white], 0);
  EXPECT_EQ(tree->ply_status[0].castle_rights[black], 2);
  // MakeMoveRoot also fills slot 1, the copy that the other tests make by hand before they play
  // from ply 1.
  EXPECT_EQ(std::memcmp(&tree->ply_status[0], &tree->ply_status[1], sizeof(PlyStatus)), 0);
}

// A long run of reversible moves keeps only the newest keys, so the search path still fits.
TEST(MakeMoveRoot, KeepsAWindowOfTheNewestKeys) {
  SearchBlock* tree = RootBlock();
  ASSERT_EQ(SetFen(tree, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"), 1);
  // Four knight moves that bring back the starting position, none of them a capture or pawn move,
  // so the key list never restarts.
  const char* shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  // Holds the key of every position from the start on: keys[n] is the position after n moves, 251
  // entries in the end.
  std::vector<uint64> keys = {tree->position.hash_key};
  for (int i = 0; i < 250; i++) {
    const int wtm = i % 2 == 0 ? white : black;
    const int move = FindMove(tree, 0, wtm, shuffle[i % 4]);
    ASSERT_NE(move, 0);
    MakeMoveRoot(tree, wtm, move);
    keys.push_back(tree->position.hash_key);
    ASSERT_LT(rep_index, GAME_KEYS_KEPT);
    // Room for PLY_STATUS_SIZE further keys must remain behind the newest game key after each
    // move, not just at the end of the run.
    ASSERT_LE(rep_index + PLY_STATUS_SIZE, REPETITION_KEYS);
    ASSERT_EQ(tree->repetition_keys[rep_index], tree->position.hash_key);
  }
  ASSERT_EQ(rep_index, GAME_KEYS_KEPT - 1);
  // Both lists are lined up at their newest entry: i == rep_index pairs with keys[250], and i == 0
  // with keys[250 - rep_index], the oldest key still kept.
  for (int i = 0; i <= rep_index; i++)
    EXPECT_EQ(tree->repetition_keys[i], keys[keys.size() - 1 - rep_index + i]) << i;
}

}  // namespace
