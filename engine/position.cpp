/*
 * Sets up the root position, either from FEN fields or as the standard layout, and tests whether
 * it is playable. A FEN is first read into a scratch record; its board and rights then go into the
 * position and ply_status[0]. Everything else (bitboards, counts, material, king squares, hash
 * keys) is derived from those two, so both must be final before SetChessBitBoards runs. The
 * validity test comes last, because it reads the derived data and game_wtm. Faults are collected
 * in one flag, and a rejected FEN ends in the standard position.
 */
#include "engine/position.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/attacks.h"
#include "engine/bitboard.h"
#include "engine/gamestate.h"
#include "engine/print.h"
#include "engine/random.h"
#include "engine/searchblock.h"

// The first index is the colour, with Black's row negated, so plain addition over all men gives
// White minus Black: a white rook against a black knight sums to 490 - 305 = 185.
const int32 piece_values[2][7] = {{0, -100, -305, -305, -490, -1000, -40000},
                                  {0, 100, 305, 305, 490, 1000, 40000}};
int game_wtm = 1;
int rep_index = 0;
char initial_position[INITIAL_POSITION_SIZE];

namespace {

// No board needs more than 71 placement characters; longer fields are refused unread.
constexpr std::size_t kMaxPlacementLength = INITIAL_POSITION_SIZE - 1;
// SetBoard reads only the first four fields; SplitFields leaves text beyond the eighth unsplit.
constexpr int kMaxFenFields = 8;
constexpr char kFenDelimiters[] = " \t;";

// What a FEN says, before it becomes the position.
struct FenFields {
  int8 board[64] = {};
  int8 castle[2] = {0, 0};
  int ep_square = 0;
  int wtm = black;
  // Readers set this and carry on where they can, so one pass reports several faults before
  // SetBoard rejects the FEN.
  bool bad = false;
};

// An absent or null argument becomes an empty string, so the readers can look at text[0] without a
// null test.
const char* Field(int nargs, char* args[], int i) { return i < nargs && args[i] ? args[i] : ""; }

// Board code of a piece letter, 0 for any other character.
int PieceCode(char c) {
  static constexpr char kLetters[] = "PNBRQKpnbrqk";
  // The test of c is needed because strchr also finds the terminating zero, which would otherwise
  // count as index 12. Letters map to the board's type numbers: 'N' at index 1 gives 2, 'n' at
  // index 7 gives -(7 - 5) = -2.
  const char* p = c ? std::strchr(kLetters, c) : nullptr;
  if (!p) return 0;
  const int index = int(p - kLetters);
  return index < 6 ? index + 1 : -(index - 5);
}

void ReadPlacement(const char* text, FenFields& fen) {
  if (std::strlen(text) > kMaxPlacementLength) {
    std::puts("piece placement is too long (more than 79 characters)");
    fen.bad = true;
    return;
  }
  // A slash jumps to the start of the next rank down, wherever the last one stopped, so a short
  // rank leaves its remaining squares empty. After "3k/" the square goes from A8 + 4 to A8 - 8 and
  // count returns to 0.
  int square = A8, count = 0, slashes = 0;
  for (const char* p = text; *p; p++) {
    const bool man = PieceCode(*p) || *p == '*';
    // A '*' takes one square like a man but has code 0, so it stands for a single empty square.
    // Width 0 means the character is neither a man nor a digit from 1 to 8.
    const int width = man ? 1 : *p >= '1' && *p <= '8' ? *p - '0' : 0;
    if (width) {
      // Tested before the write, which keeps square within its rank and so within the board: after
      // seven pawns a '2' makes 7 + 2 = 9 and is refused.
      if (count + width > 8) {
        std::puts("more than 8 squares on one rank");
        fen.bad = true;
        return;
      }
      if (man) fen.board[square] = int8(PieceCode(*p));
      square += width;
      count += width;
    } else if (*p == '/' && ++slashes < 8) {
      square = A8 - 8 * slashes;
      count = 0;
    } else {
      // An unknown character or an eighth slash ends the reading without an error; squares not
      // reached stay empty.
      return;
    }
  }
}

void ReadSideToMove(const char* text, FenFields& fen) {
  // Only the first character counts. An empty field fails too, so the side to move is mandatory,
  // unlike the two fields after it.
  if (text[0] == 'w' || text[0] == 'b') {
    fen.wtm = text[0] == 'w' ? white : black;
    return;
  }
  std::puts("side to move is bad");
  fen.bad = true;
}

// Letters combine: a repeated letter grants its right once.
void ReadCastling(const char* text, FenFields& fen) {
  static constexpr char kLetters[] = "KQkq";
  if (text[0] == '-') return;
  for (const char* p = text; *p; p++) {
    const char* letter = std::strchr(kLetters, *p);
    if (!letter) {
      std::puts("castling status is bad.");
      fen.bad = true;
      continue;
    }
    const int i = int(letter - kLetters);
    // The letter's index gives both colour and bit: 'Q' is 1, so White gets 1 << 1 = 2 (queen
    // side); 'k' is 2, so Black gets 1 << 0 = 1 (king side).
    fen.castle[i < 2 ? white : black] |= int8(1 << (i % 2));
  }
}

void ReadEnPassant(const char* text, FenFields& fen) {
  if (text[0] == 0 || text[0] == '-') return;
  // Checks only the form of the square name. Whether its rank and the surrounding men make sense
  // depends on the board and the mover, and is left to EnPassantFits.
  if (text[0] >= 'a' && text[0] <= 'h' && text[1] >= '1' && text[1] <= '8' && text[2] == 0) {
    fen.ep_square = MakeSquare(text[1] - '1', text[0] - 'a');
    return;
  }
  std::puts("enpassant status is bad.");
  fen.bad = true;
}

// The target must be empty, on the mover's sixth rank, with the enemy pawn that just passed
// it standing behind it; anything else would make an en-passant capture corrupt the board.
bool EnPassantFits(const int8* board, int ep_square, int wtm) {
  // The rank test must come first: it keeps the index used for the pawn inside the board. With
  // White to move, a target on e6 needs a black pawn on e5.
  return Rank(ep_square) == rank6[wtm] && board[ep_square] == 0 &&
         board[ep_square + epsq[wtm]] == pieces[1 - wtm][pawn];
}

// Each right needs its king and its rook on their original squares.
bool CastlingFits(const int8* board, const int8* castle) {
  for (int c = 0; c < 2; c++) {
    if (!castle[c]) continue;
    if (board[esq[c]] != pieces[c][king]) return false;
    if ((castle[c] & 1) && board[rook_H[c]] != pieces[c][rook]) return false;
    if ((castle[c] & 2) && board[rook_A[c]] != pieces[c][rook]) return false;
  }
  return true;
}

// Splits text in place at blanks, tabs and semicolons.
int SplitFields(char* text, char* fields[], int most) {
  int n = 0;
  char* p = text;
  // Runs of delimiters count as one, so no field is empty. The results point into text, which must
  // therefore outlive them.
  while (n < most) {
    p += std::strspn(p, kFenDelimiters);
    if (!*p) break;
    fields[n++] = p;
    p += std::strcspn(p, kFenDelimiters);
    if (*p) *p++ = 0;
  }
  return n;
}

void StartRepetitionList(SearchBlock* tree) {
  // The list begins with the current key, so hash_key must already be derived when this is called.
  tree->ply_status[0].reversible_plies = 0;
  rep_index = 0;
  tree->repetition_keys[0] = tree->position.hash_key;
}

void SetStandardPosition(SearchBlock* tree) {
  static constexpr int kBackRank[8] = {rook, knight, bishop, queen, king, bishop, knight, rook};
  int8* board = tree->position.board;
  std::memset(board, 0, 64);
  for (int f = 0; f < 8; f++) {
    board[MakeSquare(0, f)] = int8(kBackRank[f]);
    board[MakeSquare(1, f)] = int8(pawn);
    board[MakeSquare(6, f)] = int8(-pawn);
    board[MakeSquare(7, f)] = int8(-kBackRank[f]);
  }
  game_wtm = white;
  // Rights of 3 are both bits, king side and queen side. They are set before the bitboards are
  // built because the hash key depends on them.
  tree->ply_status[0] = PlyStatus{{3, 3}, 0, 0};
  SetChessBitBoards(tree);
  StartRepetitionList(tree);
}

// Nothing the search learnt in an earlier game carries over.
void StartFreshGame(SearchBlock* tree) {
  last_mate_score = 0;
  ResetMoveOrdering(tree);
  last_pv.pathl = 0;
  last_pv.depth = 0;
  tree->ply_pv[0].pathl = 0;
  tree->ply_pv[0].depth = 0;
  moves_out_of_book = 0;
}

// Checks one colour's men; returns 1 when a rule is broken.
int InvalidMen(const Position& pos, int side) {
  const char* name = side == white ? "white" : "black";
  const uint8* n = pos.piece_counts[side];
  const int p = n[pawn];
  const int men = n[knight] + n[bishop] + n[rook] + n[queen];
  // Each extra piece must have cost a pawn: three knights with seven pawns pass (10), with eight
  // they do not (11). The tests for > 0 keep a surplus of pawns from being reported against a
  // piece the side does not have. The order must match kMessages, where entry 5 is the king.
  const bool broken[7] = {p > 8,
                          n[knight] > 0 && p + n[knight] > 10,
                          n[bishop] > 0 && p + n[bishop] > 10,
                          n[rook] > 0 && p + n[rook] > 10,
                          n[queen] > 0 && p + n[queen] > 10,
                          n[king] != 1,
                          men > 0 && p + men > 15};
  static const char* const kMessages[7] = {
      "illegal position, too many %s pawns\n",   "illegal position, too many %s knights\n",
      "illegal position, too many %s bishops\n", "illegal position, too many %s rooks\n",
      "illegal position, too many %s queens\n",  "illegal position, no %s king\n",
      "illegal position, too many %s pieces\n"};
  int error = 0;
  for (int i = 0; i < 7; i++) {
    if (!broken[i]) continue;
    const char* format =
        i == 5 && n[king] > 1 ? "illegal position, multiple %s kings\n" : kMessages[i];
    Print(DISPLAY_ALWAYS, format, name);
    error = 1;
  }
  return error;
}

}  // namespace

void InitializeChessBoard(SearchBlock* tree) {
  if (initial_position[0]) {
    char text[INITIAL_POSITION_SIZE];
    // SplitFields writes into its text, so it gets a copy and the stored string stays whole for
    // later calls and for the rejection message. The precision stops the read at 79 characters
    // even when no terminator is there.
    std::snprintf(text, sizeof text, "%.*s", int(sizeof text - 1), initial_position);
    char* fields[kMaxFenFields];
    const int n = SplitFields(text, fields, kMaxFenFields);
    SetBoard(tree, n, fields, 1);
  } else {
    SetStandardPosition(tree);
  }
  StartRepetitionList(tree);
}

int SetBoard(SearchBlock* tree, int nargs, char* args[], int special) {
  // 1-4. Read the fields.
  FenFields fen;
  ReadPlacement(Field(nargs, args, 0), fen);
  ReadSideToMove(Field(nargs, args, 1), fen);
  if (nargs >= 3) ReadCastling(Field(nargs, args, 2), fen);
  if (nargs >= 4) ReadEnPassant(Field(nargs, args, 3), fen);
  // 5. Take the board and the castling rights.
  Position& pos = tree->position;
  // The board is taken even when a field was already bad, so that the later tests can report their
  // faults too. The former position is thus lost even when the result is 0.
  std::memcpy(pos.board, fen.board, sizeof fen.board);
  PlyStatus& status = tree->ply_status[0];
  status = PlyStatus{{fen.castle[0], fen.castle[1]}, 0, 0};
  // 6. Keep an en-passant target only where a capture onto it is possible.
  if (fen.ep_square) {
    if (EnPassantFits(pos.board, fen.ep_square, fen.wtm)) {
      status.ep_square = uint8(fen.ep_square);
    } else {
      std::puts("enpassant status is bad.");
      fen.bad = true;
    }
  }
  // 7. Castling rights need the king and the rook at home.
  if (!CastlingFits(pos.board, fen.castle)) {
    std::puts("ERROR-- castling status does not match board position");
    fen.bad = true;
  }
  // 8. Derive the rest and test the position.
  SetChessBitBoards(tree);
  // InvalidPosition uses game_wtm to decide which king may not be in check, so it must be set
  // first.
  game_wtm = fen.wtm;
  if (InvalidPosition(tree)) fen.bad = true;
  // 9. A rejected FEN leaves the start position, never a half-built one.
  if (fen.bad) {
    // The stored start position need not be terminated within its buffer.
    const char* text = special ? initial_position : Field(nargs, args, 0);
    const int width = special ? int(kMaxPlacementLength) : int(std::strlen(text));
    Print(DISPLAY_ALWAYS, "bad string = \"%.*s\"\n", width, text);
    SetStandardPosition(tree);
    Print(DISPLAY_ALWAYS, "Illegal position, using normal initial chess position\n");
    return 0;
  }
  // 10. A new game position.
  StartRepetitionList(tree);
  if (!special) StartFreshGame(tree);
  return 1;
}

void DropUnfitRights(SearchBlock* tree, int wtm) {
  const int8* board = tree->position.board;
  PlyStatus& status = tree->ply_status[0];
  for (int c = 0; c < 2; c++) {
    int8& rights = status.castle_rights[c];
    // Without its king a side loses both rights; a missing rook clears only its own bit, so 3
    // without the H-file rook becomes 2. Unlike SetBoard this drops rights silently, and it leaves
    // hash_key alone: the key matches again only after SetChessBitBoards.
    if (board[esq[c]] != pieces[c][king]) rights = 0;
    if (board[rook_H[c]] != pieces[c][rook]) rights = int8(rights & ~1);
    if (board[rook_A[c]] != pieces[c][rook]) rights = int8(rights & ~2);
  }
  if (status.ep_square && !EnPassantFits(board, status.ep_square, wtm)) status.ep_square = 0;
}

void SetChessBitBoards(SearchBlock* tree) {
  Position& pos = tree->position;
  const PlyStatus& status = tree->ply_status[0];
  std::memset(pos.color_bitboards, 0, sizeof pos.color_bitboards);
  std::memset(pos.piece_counts, 0, sizeof pos.piece_counts);
  pos.hash_key = pos.pawn_hash_key = 0;
  pos.material = 0;
  pos.total_pieces = 0;
  for (int s = 0; s < 64; s++) {
    const int code = pos.board[s];
    if (!code) continue;
    const int c = code > 0 ? white : black, t = std::abs(code);
    pos.color_bitboards[c][t] |= set_mask[s];
    pos.color_bitboards[c][0] |= set_mask[s];
    pos.hash_key ^= randoms[c][t][s];
    if (t == pawn) pos.pawn_hash_key ^= randoms[c][pawn][s];
    pos.material += piece_values[c][t];
    pos.piece_counts[c][t]++;
    pos.total_pieces++;
  }
  for (int c = 0; c < 2; c++) {
    // With no king on the board the old king_square stays, so it must not be relied on until
    // InvalidPosition has counted the kings.
    if (pos.color_bitboards[c][king]) pos.king_square[c] = LowestBit(pos.color_bitboards[c][king]);
    // Keys are folded in for missing rights, so full rights add nothing, while king side only (1)
    // adds castle_random[1][c]. Code that updates the key move by move has to follow the same
    // convention.
    if (!(status.castle_rights[c] & 1)) pos.hash_key ^= castle_random[0][c];
    if (!(status.castle_rights[c] & 2)) pos.hash_key ^= castle_random[1][c];
    const uint8* n = pos.piece_counts[c];
    // Slot 0 is free for this sum because the loop above counts types from 1 up. A full set gives
    // 6 + 6 + 10 + 9 = 31.
    pos.piece_counts[c][0] = uint8(3 * n[knight] + 3 * n[bishop] + 5 * n[rook] + 9 * n[queen]);
  }
  if (status.ep_square) pos.hash_key ^= enpassant_random[status.ep_square];
  rep_index = 0;
  tree->repetition_keys[0] = pos.hash_key;
}

int InvalidPosition(SearchBlock* tree) {
  const Position& pos = tree->position;
  int error = 0;
  for (int side : {white, black}) {
    error |= InvalidMen(pos, side);
    if (pos.color_bitboards[side][pawn] & (rank_mask[0] | rank_mask[7])) {
      Print(DISPLAY_ALWAYS, "illegal position, %s pawns on first/eighth rank(s)\n",
            side == white ? "white" : "black");
      // Black is checked last, so returning here skips only the check test, which an error rules
      // out anyway.
      if (side == black) return 1;
      error = 1;
    }
  }
  // The mover attacking the other king means that king could be captured at once. The test waits
  // for error to be 0 because it needs exactly one king a side and a valid king_square.
  if (!error && Attacks(tree, game_wtm, pos.king_square[1 - game_wtm])) {
    Print(DISPLAY_ALWAYS, "ERROR side not on move is in check!\n");
    return 1;
  }
  return error;
}
