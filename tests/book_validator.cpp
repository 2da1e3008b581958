/*
 * Reads, predicts and writes opening-book files for tests. CheckBook loads a whole file and walks
 * the slot index and the clusters behind it, stopping at the first thing out of place.
 * CountBookMoves splits PGN text into games and replays them on the root block, building keys to
 * look up in the records CheckBook returns. WriteBookFile lays out planned records in the same
 * format, so slot numbers, key order and little-endian words must agree between the two.
 */
#include "tests/book_validator.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/position.h"
#include "tests/support.h"

namespace {

// 32768 slots of 4 bytes give 131072, so this is also where the first cluster starts.
constexpr long kIndexBytes = 0x20000;

// Little-endian: bytes 06 00 19 00 give 0x00190006. The unsigned char cast keeps a byte above 0x7F
// from filling the upper bits with ones. The caller must ensure that at + 3 lies inside the
// string.
std::uint32_t Word(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; i--) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint64_t Key(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint64_t>(Word(bytes, at + 4)) << 32 | Word(bytes, at);
}

// The marks of a move text: the ?/! suffix read as the annotation glyphs.
int Marks(const std::string& suffix) {
  int marks = 0;
  for (std::size_t i = 0; i < suffix.size(); i++) {
    // A doubled sign is one glyph and takes both characters: "!!" gives 0x10 alone, while "!?"
    // gives 0x08 | 0x02.
    const bool doubled = i + 1 < suffix.size() && suffix[i + 1] == suffix[i];
    if (suffix[i] == '!') marks |= doubled ? 0x10 : 0x08;
    if (suffix[i] == '?') marks |= doubled ? 0x01 : 0x02;
    if (suffix[i] == '=') marks |= 0x04;
    if (doubled) i++;
  }
  return marks;
}

struct Game {
  int result = 0xA0;  // unknown: both sides count as winners
  std::vector<std::string> moves;
};

// Games of a PGN text: tags, then movetext without comments, variations, NAGs, numbers and results.
std::vector<Game> SplitGames(const std::string& text) {
  std::vector<Game> games;
  std::istringstream lines(text);
  bool in_movetext = false;
  int braces = 0, parens = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!braces && !parens && !line.empty() && line[0] == '[') {
      // A tag opens a new game only after movetext or at the start, so the several tags of one
      // game share an entry.
      if (in_movetext || games.empty()) games.emplace_back();
      in_movetext = false;
      if (line.rfind("[Result \"", 0) == 0) {
        const std::string value = line.substr(9, line.find('"', 9) - 9);
        games.back().result = value == "1-0" ? 0x80 : value == "0-1" ? 0x20 : value == "1/2-1/2" ? 0x40 : 0xA0;
      }
      continue;
    }
    std::string plain;
    for (char c : line) {
      // The counters outlive the line, so a comment or variation may span lines; parentheses
      // inside a comment don't count.
      if (c == '{') braces++;
      else if (c == '}') braces--;
      else if (!braces && c == '(') parens++;
      else if (!braces && c == ')') parens--;
      else if (!braces && !parens) plain += c;
    }
    std::istringstream words(plain);
    for (std::string word; words >> word;) {
      in_movetext = true;
      std::size_t start = 0;
      while (start < word.size() && (std::isdigit(static_cast<unsigned char>(word[start])) || word[start] == '.')) start++;
      // "12.e4" leaves "e4" and "12." leaves nothing. "1-0" becomes "-0" and "1/2-1/2" becomes
      // "/2-1/2", hence the tests below for a leading dash and for a slash.
      word = word.substr(start);
      if (word.empty() || word[0] == '$' || word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*" ||
          word.find('-') == 0 || word.find('/') != std::string::npos)
        continue;
      if (!games.empty()) games.back().moves.push_back(word);
    }
  }
  return games;
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

CheckedBook CheckBook(const std::string& path) {
  CheckedBook book;
  const std::string bytes = ReadWholeFile(path);
  book.size = bytes.size();
  if (bytes.size() < kIndexBytes + 4) {
    book.problem = "file of " + std::to_string(bytes.size()) + " bytes is shorter than index and version";
    return book;
  }
  book.version = Word(bytes, bytes.size() - 4);
  std::size_t next = kIndexBytes;  // the clusters follow one another in slot order
  for (int slot = 0; slot < 32768; slot++) {
    const std::uint32_t entry = Word(bytes, 4 * slot);
    if (entry == 0xFFFFFFFF || entry == 0) continue;
    // next is at most size - 4 here, so equality also proves that the count word can be read.
    if (entry != next) {
      book.problem = "slot " + std::to_string(slot) + " points at " + std::to_string(entry) + ", expected " +
                     std::to_string(next);
      return book;
    }
    const std::uint32_t count = Word(bytes, entry);
    // 16ull makes the product 64 bits wide: a count of 0x10000000 would wrap to 0 in 32 bits and
    // pass. The last 4 bytes belong to the version word.
    if (entry + 4 + 16ull * count > bytes.size() - 4) {
      book.problem = "cluster of slot " + std::to_string(slot) + " runs past the end";
      return book;
    }
    std::uint64_t previous = 0;
    for (std::uint32_t r = 0; r < count; r++) {
      const std::size_t at = entry + 4 + 16 * r;
      const std::uint64_t key = Key(bytes, at);
      // The top 15 bits of a key are its slot. The first key has no predecessor, and <= refuses
      // duplicates too.
      if (static_cast<int>(key >> 49) != slot || (r && key <= previous)) {
        book.problem = "key out of order or out of its slot in slot " + std::to_string(slot);
        return book;
      }
      previous = key;
      const std::uint32_t word = Word(bytes, at + 8);
      float learn;
      const std::uint32_t bits = Word(bytes, at + 12);
      std::memcpy(&learn, &bits, sizeof learn);
      book.records[key] = {word & 0xFFFFFF, static_cast<int>(word >> 24), learn, static_cast<long>(at)};
    }
    next = entry + 4 + 16ull * count;
    book.clusters++;
  }
  if (next != bytes.size() - 4) book.problem = "bytes between the last cluster and the version word";
  return book;
}

std::map<std::uint64_t, ExpectedMove> CountBookMoves(const std::vector<std::string>& pgn_texts, int maxply) {
  std::map<std::uint64_t, ExpectedMove> expected;
  SearchBlock* tree = RootBlock();
  for (const std::string& text : pgn_texts) {
    for (const Game& game : SplitGames(text)) {
      initial_position[0] = 0;
      InitializeChessBoard(tree);
      int wtm = 1;
      for (int ply = 0; ply < maxply && ply < static_cast<int>(game.moves.size()); ply++) {
        std::string san = game.moves[ply];
        const std::size_t mark = san.find_first_of("!?");
        const int marks = mark == std::string::npos ? 0 : Marks(san.substr(mark));
        san = san.substr(0, mark);
        const int move = InputMove(tree, 0, wtm, 1, 0, san.data());
        // An unreadable move ends this game; the moves before it stay counted.
        if (!move) break;
        const std::uint64_t before = tree->position.hash_key;
        MakeMoveRoot(tree, wtm, move);
        const std::uint64_t after = tree->position.hash_key ^ (wtm ? 0 : ~0ULL);
        // Moves from one position share the top 16 bits and so the slot; the low 48 bits come from
        // the position reached. wtm is still the mover here, so a Black move uses the inverted
        // hash.
        const std::uint64_t key = (before & 0xFFFF000000000000ULL) | (after & 0x0000FFFFFFFFFFFFULL);
        ExpectedMove& entry = expected[key];
        entry.count++;
        entry.status |= game.result | marks;
        wtm ^= 1;
      }
    }
  }
  InitializeChessBoard(tree);
  return expected;
}

void WriteBookFile(const std::string& path, std::vector<PlannedRecord> records) {
  std::sort(records.begin(), records.end(),
            [](const PlannedRecord& a, const PlannedRecord& b) { return a.key < b.key; });
  const auto put = [](std::string* bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; i++, value >>= 8) (*bytes)[at + i] = static_cast<char>(value & 0xFF);
  };
  // Slots without records keep 0xFFFFFFFF, which CheckBook reads as empty.
  std::string bytes(kIndexBytes, '\xFF');
  for (std::size_t i = 0; i < records.size();) {
    const int slot = static_cast<int>(records[i].key >> 49);
    std::size_t end = i;
    while (end < records.size() && static_cast<int>(records[end].key >> 49) == slot) end++;
    // The entry must be written before the resize, while the size is still the new cluster's
    // offset.
    put(&bytes, 4 * slot, bytes.size(), 4);
    std::size_t at = bytes.size();
    bytes.resize(at + 4 + 16 * (end - i));
    put(&bytes, at, end - i, 4);
    for (at += 4; i < end; i++, at += 16) {
      std::uint32_t learn;
      std::memcpy(&learn, &records[i].learn, sizeof learn);
      put(&bytes, at, records[i].key, 8);
      put(&bytes, at + 8, records[i].word, 4);
      put(&bytes, at + 12, learn, 4);
    }
  }
  bytes.resize(bytes.size() + 4);
  put(&bytes, bytes.size() - 4, 0x00190006, 4);
  std::ofstream(path, std::ios::binary) << bytes;
}
