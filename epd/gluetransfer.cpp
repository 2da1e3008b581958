/*
 * Carries a position between the toolkit's current position and the engine's root block, block[0],
 * translating piece codes, castling rights and the en-passant square both ways. Going to the
 * engine, the position is first written over the root, then judged by both sides, and either
 * starts a fresh game or is rolled back. Loading a numbered record goes from file line to record
 * to toolkit position to engine, with the counters checked on the record.
 */
#include "epd/gluetransfer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/gamestate.h"
#include "engine/position.h"
#include "engine/searchblock.h"
#include "epd/kit.h"
#include "epd/moves.h"
#include "epd/parse.h"
#include "epd/record.h"

namespace {

constexpr long MAX_HALF_MOVE_CLOCK = 255;  // the engine keeps the count in a byte
constexpr long MAX_FULL_MOVE_NUMBER = 32767;
constexpr int MEN = 6;
constexpr const char* STANDARD_POSITION = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// The engine counts white men 1..6 and black men -1..-6, with 0 for vacant: kit code 10 gives -(10
// - 6 + 1) = -5.
int8 HostMan(EPDColorPiece code) {
  if (code < EPD_BLACK_PAWN) return static_cast<int8>(code + 1);
  if (code < EPD_VACANT) return static_cast<int8>(-(code - MEN + 1));
  return 0;
}

// The inverse of HostMan: -5 gives 6 + 5 - 1 = 10, and 5 gives 4.
EPDColorPiece KitMan(int8 man) {
  if (man > 0) return static_cast<EPDColorPiece>(man - 1);
  if (man < 0) return static_cast<EPDColorPiece>(MEN - man - 1);
  return EPD_VACANT;
}

// The castling bits of one side's rights: 1, 2 or 3 give them, none and "castled" give none.
int KitRights(int8 rights, int king_side, int queen_side) {
  // A negative value such as -1 has both low bits set, so without this test it would grant both
  // rights.
  if (rights < 1 || rights > 3) return 0;
  return ((rights & 1) ? king_side : 0) | ((rights & 2) ? queen_side : 0);
}

int8 HostRights(int cast, int king_side, int queen_side) {
  return static_cast<int8>(((cast & king_side) ? 1 : 0) | ((cast & queen_side) ? 2 : 0));
}

// The board, side to move and status of block[0] from the toolkit; the game state stays.
void KitBoardToHost() {
  SearchBlock* tree = block[0];
  for (int square = 0; square < EPD_SQUARES; square++)
    tree->position.board[square] = HostMan(EPDBoardAt(square));
  game_wtm = EPDGetActiveColor() == EPD_WHITE ? 1 : 0;
  PlyStatus& status = tree->ply_status[0];
  const int cast = EPDGetCastling();
  status.castle_rights[white] = HostRights(cast, EPD_CAST_WK, EPD_CAST_WQ);
  status.castle_rights[black] = HostRights(cast, EPD_CAST_BK, EPD_CAST_BQ);
  const int ep = EPDGetEnPassant();
  // The engine's 0 means no square; it is also the index of a1, which is never an en-passant
  // target.
  status.ep_square = static_cast<uint8>(ep == EPD_NO_SQUARE ? 0 : ep);
  status.reversible_plies = static_cast<uint8>(EPDGetHalfMoveClock());
  move_number = EPDGetFullMoveNumber();
  SetChessBitBoards(tree);
}

// The game starts afresh at the transferred position.
void StartHostGame() {
  SearchBlock* tree = block[0];
  rep_index = 0;
  tree->repetition_keys[0] = tree->position.hash_key;
  for (auto& killers : tree->killer_moves) killers[0] = killers[1] = 0;
  moves_out_of_book = 0;
  last_mate_score = 0;
  ponder_move = 0;
  last_pv.pathl = 0;
  last_pv.depth = 0;
  over = 0;
}

// The operand of the record's counter operation `index` as a number; `missing` without one,
// and out of range (-1) when it is no number.
long Counter(const EPDRecord* record, int index, long missing) {
  const EPDOperation* operation = EPDOperationFindIndex(record, index);
  if (!operation || !operation->first || !operation->first->value) return missing;
  char* end = nullptr;
  const long value = std::strtol(operation->first->value, &end, 10);
  // Text such as "12x" stops before its end and gives -1, which both ranges in CountersFit refuse.
  return *end ? -1 : value;
}

bool CountersFit(const EPDRecord* record) {
  const long hmvc = Counter(record, EPD_OP_HMVC, 0);
  const long fmvn = Counter(record, EPD_OP_FMVN, 1);
  return hmvc >= 0 && hmvc <= MAX_HALF_MOVE_CLOCK && fmvn >= 1 && fmvn <= MAX_FULL_MOVE_NUMBER;
}

// Line n (from 1) of the file as a record, or none.
EPDRecord* ReadNthRecord(const char* name, long n) {
  FILE* file = std::fopen(name, "r");
  if (!file) return nullptr;
  char line[EG_LINE_SIZE];
  long read = 0;
  while (read < n && std::fgets(line, sizeof line, file)) read++;
  std::fclose(file);
  return read == n ? EPDParseRecord(line) : nullptr;
}

}  // namespace

bool EGKitPositionToHost() {
  SearchBlock* tree = block[0];
  // The engine's check reads the position from the block itself, so the new one has to be put
  // there first. What KitBoardToHost overwrites is saved here, and StartHostGame runs only after
  // acceptance, so the rest of the game state needs no copy.
  const Position position = tree->position;
  const PlyStatus status = tree->ply_status[0];
  const int saved_wtm = game_wtm, saved_move_number = move_number, saved_rep_index = rep_index;
  const uint64 saved_key = tree->repetition_keys[0];
  KitBoardToHost();
  if (!InvalidPosition(tree) && EPDPositionIsValid()) {
    StartHostGame();
    return true;
  }
  tree->position = position;
  tree->ply_status[0] = status;
  game_wtm = saved_wtm;
  move_number = saved_move_number;
  rep_index = saved_rep_index;
  tree->repetition_keys[0] = saved_key;
  return false;
}

void EGHostPositionToKit(const SearchBlock* tree, int wtm) {
  EPDColorPiece board[EPD_SQUARES];
  for (int square = 0; square < EPD_SQUARES; square++)
    board[square] = KitMan(tree->position.board[square]);
  const PlyStatus& status = tree->ply_status[0];
  const int cast = KitRights(status.castle_rights[white], EPD_CAST_WK, EPD_CAST_WQ) |
                   KitRights(status.castle_rights[black], EPD_CAST_BK, EPD_CAST_BQ);
  const int ep = status.ep_square ? status.ep_square : EPD_NO_SQUARE;
  EPDSetPosition(board, wtm ? EPD_WHITE : EPD_BLACK, cast, ep, status.reversible_plies,
                 move_number);
}

bool EGGamesStartAtInitialPosition() {
  if (!initial_position[0]) return true;
  EPDRecord* record = EPDParseRecord(initial_position);
  char* text = record ? EPDEncode(record) : nullptr;
  // Compares the re-encoded record, not the raw text; a text that gives no record is not standard.
  const bool standard = text && !std::strcmp(text, STANDARD_POSITION);
  EPDMemoryRelease(text);
  EPDRecordRelease(record);
  return standard;
}

bool EGLoadNthRecord(const EGTokens& tokens) {
  const long n = std::atol(tokens[2].c_str());
  // atol gives 0 for text that is no number, so this refuses it along with 0 and negatives.
  if (n < 1) return false;
  EPDRecord* record = ReadNthRecord(tokens[1].c_str(), n);
  if (!record) return false;
  const bool counters_fit = CountersFit(record);
  EPDLoadPosition(record);
  EPDRecordRelease(record);
  // Counters out of range stop here, before the engine's root is touched; a clock of 256 would
  // become 0 in its byte.
  if (counters_fit && EGKitPositionToHost()) return true;
  std::printf("record %ld of %s is no valid position\n", n, tokens[1].c_str());
  return false;
}
