/*
 * Lets tests state positions, moves and square sets as short text or lists. RootBlock builds the
 * tables and the block once, and SetFen puts a position on a block. AllMoves then feeds both
 * LegalMoves, which plays each move to test it, and FindMove, which compares MoveText output.
 */
#include "tests/support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "engine/attacks.h"
#include "engine/bitboard.h"
#include "engine/makemove.h"
#include "engine/movegen.h"
#include "engine/position.h"

SearchBlock* RootBlock() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitializeMasks();
    InitializeMagic();
    InitializeAttackBoards();
    InitializePawnMasks();
    block[0] = AllocateSearchBlock();
    InitializeChessBoard(block[0]);
    InitializeKillers();
    // Ply 0 holds no moves, so its list ends where the buffer begins.
    block[0]->move_list_end[0] = block[0]->move_buffer;
  });
  return block[0];
}

int SetFen(SearchBlock* tree, const std::string& fen, std::string* output) {
  std::vector<char> text(fen.begin(), fen.end());
  // strtok writes into its input and needs the terminator; the fields point into this copy, which
  // must outlive SetBoard.
  text.push_back(0);
  std::vector<char*> fields;
  for (char* p = std::strtok(text.data(), " "); p; p = std::strtok(nullptr, " ")) fields.push_back(p);
  if (output) testing::internal::CaptureStdout();
  const int result = SetBoard(tree, int(fields.size()), fields.data(), 0);
  if (output) *output = testing::internal::GetCapturedStdout();
  return result;
}

std::vector<int> AllMoves(SearchBlock* tree, int ply, int wtm) {
  int32 list[MAX_POSITION_MOVES];
  // The inner call runs first, and its end pointer is where the quiet moves are appended.
  int32* end = GenerateNoncaptures(tree, ply, wtm, GenerateCaptures(tree, ply, wtm, list));
  return std::vector<int>(list, end);
}

std::vector<int> LegalMoves(SearchBlock* tree, int ply, int wtm) {
  std::vector<int> legal;
  for (int move : AllMoves(tree, ply, wtm)) {
    MakeMove(tree, ply, wtm, move);
    // The king square is read after the move, so a king move is tested on its destination.
    if (!Attacks(tree, 1 - wtm, tree->position.king_square[wtm])) legal.push_back(move);
    UnmakeMove(tree, ply, wtm, move);
  }
  return legal;
}

std::string MoveText(int move) {
  // Indexed by piece code: 5 gives 'q', and 0 means no promotion.
  static const char kPromotion[] = " pnbrqk";
  std::string text = {char('a' + File(From(move))), char('1' + Rank(From(move))),
                      char('a' + File(To(move))), char('1' + Rank(To(move)))};
  if (Promote(move)) text += kPromotion[Promote(move)];
  return text;
}

int FindMove(SearchBlock* tree, int ply, int wtm, const std::string& text) {
  for (int move : AllMoves(tree, ply, wtm))
    if (MoveText(move) == text) return move;
  return 0;
}

uint64 Squares(std::initializer_list<int> squares) {
  uint64 b = 0;
  for (int s : squares) b |= 1ULL << s;
  return b;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  // Stepping by one counts overlaps: "aa" occurs twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}
