/*
 * Keeps a reference game in step with the engine's and picks the engine's answers out of its
 * output. A Board sets up the root block, turns move text into a move for the side in wtm_, and
 * appends a record for each half-move it plays, from which GameFile builds the expected file. The
 * position lives in the root block, not in the object, so a second Board replaces the position of
 * the first.
 */
#include "tests/game_support.h"

#include <chrono>
#include <regex>
#include <vector>

#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/position.h"
#include "tests/support.h"

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

std::string Record(const std::string& text) {
  // Pads on the left to nine characters: "e4" gets seven spaces. Longer text stays whole, and the
  // size test keeps the unsigned subtraction from wrapping.
  return std::string(text.size() < 9 ? 9 - text.size() : 0, ' ') + text + "\n";
}

}  // namespace

Board::Board(const std::string& fen) {
  SearchBlock* tree = RootBlock();
  SetFen(tree, fen.empty() ? START : fen);
  wtm_ = game_wtm;
}

int Board::Parse(const std::string& text) {
  // InputMove gets a writable, zero-terminated copy, so the caller's string stays untouched.
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back(0);
  return InputMove(RootBlock(), 0, wtm_, 1, 0, copy.data());
}

bool Board::Play(const std::string& text) {
  SearchBlock* tree = RootBlock();
  const int move = Parse(text);
  if (!move) return false;
  // The text must be made before the move, while the piece still stands on its starting square.
  records_.push_back(OutputMove(tree, 0, wtm_, move));
  MakeMoveRoot(tree, wtm_, move);
  wtm_ ^= 1;
  return true;
}

std::string Board::FirstLegalMove() {
  SearchBlock* tree = RootBlock();
  const std::vector<int> legal = LegalMoves(tree, 0, wtm_);
  return legal.empty() ? "" : OutputMove(tree, 0, wtm_, legal.front());
}

std::string Board::OtherLegalMove(const std::string& san) {
  SearchBlock* tree = RootBlock();
  const int avoided = Parse(san);
  for (int move : LegalMoves(tree, 0, wtm_))
    if (move != avoided) return MoveText(move);
  return "";
}

std::string Board::Coordinates(const std::string& san) {
  const int move = Parse(san);
  return move ? MoveText(move) : "";
}

std::string Board::GameFile(const std::string& first_record) const {
  std::string file = first_record.empty() ? "" : Record(first_record);
  for (const std::string& text : records_) file += Record(text);
  return file;
}

std::string AwaitMatch(EngineProcess& engine, const std::string& pattern, std::size_t* from,
                       int timeout_ms) {
  const std::regex expression(pattern);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (bool more = true;;) {
    const std::string tail = engine.output().substr(*from);
    std::smatch match;
    if (std::regex_search(tail, match, expression)) {
      *from += static_cast<std::size_t>(match.position(0) + match.length(0));
      return match.size() > 1 ? match[1].str() : match[0].str();
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // When waiting fails, the loop has already searched the final output once more before giving
    // up.
    if (!more || left.count() <= 0) return "";
    more = engine.WaitFor("\n", static_cast<int>(left.count()), engine.output().size());
  }
}
