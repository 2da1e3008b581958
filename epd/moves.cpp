/*
 * Keeps the toolkit's one current position and generates, plays and takes back moves on it. Move
 * lists lie one behind another in a single move tree: executing a move saves the current list
 * entry and the state on two stacks, and unplaying restores both, so the two calls must pair up in
 * reverse order. Generation is pseudo-legal; executing a move is what finds out whether it leaves
 * its own king attacked, and the legal list, the mate marks and the leaf count all build on that.
 * All functions share the global position, list and ply, so a list fits only the position it was
 * generated for.
 */
#include "epd/moves.h"

#include <cstddef>
#include <cstring>

namespace {

// Squares count from a1 = 0 along each rank, so e8 is 7 * 8 + 4 = 60.
constexpr int A1 = 0, E1 = 4, H1 = 7;
constexpr int A8 = 56, E8 = 60, H8 = 63;
constexpr int SEVENTH_RANK[2] = {6, 1};  // a pawn there promotes on its next step
constexpr int SECOND_RANK[2] = {1, 6};   // a pawn there may double-step
constexpr int FIFTH_RANK[2] = {4, 3};    // a pawn there may capture en passant
constexpr int PAWN_STEP[2] = {8, -8};
constexpr int PAWN_BORDER_STEP[2] = {16, -16};
// Captures towards the a-file side, then the h-file side.
constexpr int PAWN_CAPTURE_STEP[2][2] = {{7, 9}, {-9, -7}};
constexpr int PAWN_CAPTURE_BORDER_STEP[2][2] = {{15, 17}, {-17, -15}};
// First direction and one past the last, as indexes into the step tables.
constexpr int ROOK_DIRECTIONS[2] = {0, 4};
constexpr int BISHOP_DIRECTIONS[2] = {4, 8};
constexpr int QUEEN_DIRECTIONS[2] = {0, 8};
constexpr int MAX_PAWNS = 8;
// Per castling bit K, Q, k, q: the king's and the rook's home squares.
constexpr int CASTLING_BIT[4] = {EPD_CAST_WK, EPD_CAST_WQ, EPD_CAST_BK, EPD_CAST_BQ};
constexpr int CASTLING_KING[4] = {E1, E1, E8, E8};
constexpr int CASTLING_ROOK[4] = {H1, A1, H8, A8};

// An alias, not a copy: writing through it changes the current position.
EPDColorPiece* const board = epd_position.board;

// A vacant square yields EPD_NO_COLOR, which equals neither side.
int ColorAt(int square) { return epd_code_color[board[square]]; }

// Appends without a bounds check; EPDGeneratePL guarantees the room before it starts a list. For
// en passant the captured field stays vacant, and EPDUnplay puts the pawn back from the special
// kind.
void AddMove(int from, int to, int special) {
  EPDMove& move = epd_generation.base[epd_generation.count++];
  move.flags = 0;
  move.from = static_cast<std::int16_t>(from);
  move.to = static_cast<std::int16_t>(to);
  move.moving = board[from];
  move.captured = special == EPD_SPECIAL_EN_PASSANT ? EPD_VACANT : board[to];
  move.special = static_cast<std::int16_t>(special);
}

void AddPromotions(int from, int to) {
  // Relies on the four promotion kinds having consecutive codes, 4 to 7.
  for (int special = EPD_SPECIAL_PROMOTE_KNIGHT; special <= EPD_SPECIAL_PROMOTE_QUEEN; special++)
    AddMove(from, to, special);
}

void GeneratePawn(int square, int color) {
  const int border = EPDBorderIndex(square);
  const int rank = EPDSquareRank(square);
  const int ahead = square + PAWN_STEP[color];
  // The border test has to come first: a pawn on e8 (60) in an unchecked position would otherwise
  // read square 68, past the board.
  if (EPDOnBoard(border + PAWN_BORDER_STEP[color]) && board[ahead] == EPD_VACANT) {
    if (rank == SEVENTH_RANK[color]) {
      AddPromotions(square, ahead);
    } else {
      AddMove(square, ahead, EPD_SPECIAL_NORMAL);
      // Reached only when the square ahead is vacant, so a blocked pawn cannot jump. From its
      // second rank two steps stay on the board, and no border test is needed.
      if (rank == SECOND_RANK[color] && board[ahead + PAWN_STEP[color]] == EPD_VACANT)
        AddMove(square, ahead + PAWN_STEP[color], EPD_SPECIAL_NORMAL);
    }
  }
  for (int side = 0; side < 2; side++) {
    // Stops captures from wrapping round the edge: a white pawn on a2 (8) plus 7 would be h2 (15),
    // but on the border map 84 + 15 = 99 lies outside the board.
    if (!EPDOnBoard(border + PAWN_CAPTURE_BORDER_STEP[color][side])) continue;
    const int target = square + PAWN_CAPTURE_STEP[color][side];
    if (ColorAt(target) != epd_other_color[color]) continue;
    if (rank == SEVENTH_RANK[color])
      AddPromotions(square, target);
    else
      AddMove(square, target, EPD_SPECIAL_NORMAL);
  }
  // With White's pawn on e5 (36) and the target d6 (43), the step 7 matches and the pawn to be
  // taken stands on 43 - 8 = 35, d5.
  if (epd_position.ep == EPD_NO_SQUARE || rank != FIFTH_RANK[color]) return;
  for (int side = 0; side < 2; side++) {
    if (!EPDOnBoard(border + PAWN_CAPTURE_BORDER_STEP[color][side])) continue;
    const int target = square + PAWN_CAPTURE_STEP[color][side];
    // A stray square from an unchecked record must not capture onto a man or a missing pawn.
    if (epd_position.ep == target && board[target] == EPD_VACANT &&
        board[target - PAWN_STEP[color]] == EPDCode(epd_other_color[color], EPD_PAWN))
      AddMove(square, target, EPD_SPECIAL_EN_PASSANT);
  }
}

// Serves knight and king. Both tables must list the same steps in the same order, since the border
// table decides whether the square table's step may be used.
void GenerateSteps(int square, int color, const int* square_step, const int* border_step) {
  const int border = EPDBorderIndex(square);
  for (int direction = 0; direction < EPD_DIRECTIONS; direction++) {
    if (!EPDOnBoard(border + border_step[direction])) continue;
    const int target = square + square_step[direction];
    // Not equal to the own colour lets through both vacant squares and enemy men.
    if (ColorAt(target) != color) AddMove(square, target, EPD_SPECIAL_NORMAL);
  }
}

void GenerateSlides(int square, int color, const int* directions) {
  for (int direction = directions[0]; direction < directions[1]; direction++) {
    // The two indexes walk the ray together: the border index tells when it leaves the board, the
    // square index reads the contents.
    int border = EPDBorderIndex(square) + epd_border_step[direction];
    int target = square + epd_square_step[direction];
    for (; EPDOnBoard(border); border += epd_border_step[direction]) {
      // The first man ends the ray, and is captured if it is an enemy.
      if (board[target] != EPD_VACANT) {
        if (ColorAt(target) == epd_other_color[color]) AddMove(square, target, EPD_SPECIAL_NORMAL);
        break;
      }
      AddMove(square, target, EPD_SPECIAL_NORMAL);
      target += epd_square_step[direction];
    }
  }
}

// The squares between king and rook must be vacant, and the king's square and the two it
// crosses must not be attacked.
bool CastlingAllowed(int side, int color) {
  const int king = CASTLING_KING[side], rook = CASTLING_ROOK[side];
  const int step = rook > king ? 1 : -1;
  // The king is not tested here; GenerateCastling has already matched its square with the home
  // square.
  if (!(epd_position.cast & CASTLING_BIT[side]) || board[rook] != EPDCode(color, EPD_ROOK))
    return false;
  // On the queen's side this includes the b-file square, which the king does not cross. It must be
  // vacant but may be attacked, as the loop below covers only e, d and c.
  for (int square = king + step; square != rook; square += step)
    if (board[square] != EPD_VACANT) return false;
  const int enemy = epd_other_color[color];
  for (int crossed = 0; crossed <= 2; crossed++)
    if (EPDSquareAttacked(enemy, king + crossed * step)) return false;
  return true;
}

void GenerateCastling(int square, int color) {
  // Sides 0 and 1 are White's, 2 and 3 Black's. Both sides of a colour share the king's home
  // square, so one comparison is enough.
  const int first = color == EPD_WHITE ? 0 : 2;
  if (square != CASTLING_KING[first]) return;
  for (int side = first; side < first + 2; side++) {
    if (!CastlingAllowed(side, color)) continue;
    const int step = CASTLING_ROOK[side] > square ? 1 : -1;
    // The king goes two files: from e1 (4) to g1 (6) or c1 (2). The rook is moved on execution.
    AddMove(square, square + 2 * step,
            side == first ? EPD_SPECIAL_CASTLE_KING : EPD_SPECIAL_CASTLE_QUEEN);
  }
}

// Brings back everything except the board, which EPDUnplay mends from the move itself.
void RestoreState(const EPDSavedState& state) {
  epd_position.actc = state.actc;
  epd_position.cast = state.cast;
  epd_position.ep = state.ep;
  epd_position.hmvc = state.hmvc;
  epd_position.fmvn = state.fmvn;
  epd_position.white_king = state.white_king;
  epd_position.black_king = state.black_king;
}

// Rook squares of a castling move: from, to.
void CastlingRook(const EPDMove* move, int& rook_from, int& rook_to) {
  // Black castling king side: e8 is on rank 7, the base is 56, and the rook goes from 63 to 61.
  // Playing and unplaying share this, so they always agree.
  const int base = EPDSquareRank(move->from) * 8;
  const bool king_side = move->special == EPD_SPECIAL_CASTLE_KING;
  rook_from = base + (king_side ? 7 : 0);
  rook_to = base + (king_side ? 5 : 3);
}

int KingSquare(int color) {
  return color == EPD_WHITE ? epd_position.white_king : epd_position.black_king;
}

bool KingAttacked(int color) {
  const int king = KingSquare(color);
  // A side without a king is never in check, so its moves are not marked illegal.
  return king != EPD_NO_SQUARE && EPDSquareAttacked(epd_other_color[color], king);
}

// A move from a king's or rook's home square, or onto a rook's, ends those rights.
void ClearCastlingBits(const EPDMove* move) {
  int clear = 0;
  // One move can end rights of both sides: a rook going from h1 to h8 clears bits 1 and 4, turning
  // 15 into 10.
  for (int i = 0; i < 4; i++)
    if (move->from == CASTLING_KING[i] || move->from == CASTLING_ROOK[i] ||
        move->to == CASTLING_ROOK[i])
      clear |= CASTLING_BIT[i];
  epd_position.cast = static_cast<std::int16_t>(epd_position.cast & ~clear);
}

void MovePieces(const EPDMove* move, int color) {
  board[move->from] = EPD_VACANT;
  switch (move->special) {
    case EPD_SPECIAL_EN_PASSANT:
      board[move->to] = move->moving;
      // The captured pawn stands one step behind the target square, seen from the mover.
      board[move->to - PAWN_STEP[color]] = EPD_VACANT;
      break;
    case EPD_SPECIAL_CASTLE_KING:
    case EPD_SPECIAL_CASTLE_QUEEN: {
      int rook_from, rook_to;
      CastlingRook(move, rook_from, rook_to);
      board[rook_to] = board[rook_from];
      board[rook_from] = EPD_VACANT;
      board[move->to] = move->moving;
      break;
    }
    case EPD_SPECIAL_NORMAL:
      board[move->to] = move->moving;
      break;
    default:
      // The board gets the new piece while the move keeps the pawn's code, from which EPDUnplay
      // restores the pawn.
      board[move->to] = EPDCode(color, epd_promotion_piece[move->special]);
      break;
  }
}

int CountPieces(int color, int piece) {
  const EPDColorPiece code = EPDCode(color, piece);
  int count = 0;
  for (int square = 0; square < EPD_SQUARES; square++) count += board[square] == code;
  return count;
}

bool MaterialValid(int color) {
  const int pawns = CountPieces(color, EPD_PAWN);
  if (pawns > MAX_PAWNS) return false;
  // Each piece above the starting number must have come from a missing pawn. With 6 pawns, 2 are
  // spare: three queens use both and pass, and a third knight besides them brings the count to -1
  // and fails.
  int spare = MAX_PAWNS - pawns;
  constexpr int kNormal[5] = {0, 2, 2, 2, 1};
  for (int piece = EPD_KNIGHT; piece <= EPD_QUEEN; piece++) {
    const int extra = CountPieces(color, piece) - kNormal[piece];
    if (extra > 0) spare -= extra;
    if (spare < 0) return false;
  }
  return CountPieces(color, EPD_KING) == 1;
}

bool CastlingValid() {
  // A right that is still held needs both king and rook at home; rights not held are not examined.
  for (int i = 0; i < 4; i++) {
    if (!(epd_position.cast & CASTLING_BIT[i])) continue;
    const int color = i < 2 ? EPD_WHITE : EPD_BLACK;
    if (board[CASTLING_KING[i]] != EPDCode(color, EPD_KING) ||
        board[CASTLING_ROOK[i]] != EPDCode(color, EPD_ROOK))
      return false;
  }
  return true;
}

bool EnPassantValid() {
  const int ep = epd_position.ep;
  if (ep == EPD_NO_SQUARE) return true;
  if (ep < 0 || ep >= EPD_SQUARES) return false;
  const int mover = epd_position.actc;
  const int victim = epd_other_color[mover];
  // The rank is that of the square passed over. After e2-e4 Black is to move and the target is e3
  // (20): rank 2 fits, the white pawn must be on 20 + 8 = 28, and both e3 and e2 (12) must be
  // vacant.
  const int rank = mover == EPD_WHITE ? 5 : 2;
  const int pawn_square = ep - PAWN_STEP[mover];
  return EPDSquareRank(ep) == rank && board[pawn_square] == EPDCode(victim, EPD_PAWN) &&
         board[ep] == EPD_VACANT && board[ep + PAWN_STEP[mover]] == EPD_VACANT;
}

}  // namespace

// Looks outward from the square for an attacker of each kind. Here `color` is the attacking side,
// and whatever stands on the square itself does not matter.
int EPDSquareAttacked(int color, int square) {
  const int border = EPDBorderIndex(square);
  for (int side = 0; side < 2; side++) {
    // A pawn of `color` attacks from the squares its captures come from.
    const int step = -PAWN_CAPTURE_STEP[color][side];
    // The capture step is walked backwards: a white pawn attacks e5 (36) by step 9 from 36 - 9 =
    // 27, d4.
    if (EPDOnBoard(border - PAWN_CAPTURE_BORDER_STEP[color][side]) &&
        board[square + step] == EPDCode(color, EPD_PAWN))
      return 1;
  }
  const EPDColorPiece knight = EPDCode(color, EPD_KNIGHT);
  for (int direction = 0; direction < EPD_DIRECTIONS; direction++)
    if (EPDOnBoard(border + epd_knight_border_step[direction]) &&
        board[square + epd_knight_square_step[direction]] == knight)
      return 1;
  const EPDColorPiece queen = EPDCode(color, EPD_QUEEN);
  for (int direction = 0; direction < EPD_DIRECTIONS; direction++) {
    // The first four directions are straight and the rest diagonal; the queen counts in both.
    const EPDColorPiece slider = EPDCode(color, direction < 4 ? EPD_ROOK : EPD_BISHOP);
    int cell = border + epd_border_step[direction];
    int target = square + epd_square_step[direction];
    for (; EPDOnBoard(cell); cell += epd_border_step[direction]) {
      // The first man met either attacks or shields the square from all behind it.
      if (board[target] != EPD_VACANT) {
        if (board[target] == slider || board[target] == queen) return 1;
        break;
      }
      target += epd_square_step[direction];
    }
  }
  // Needed to keep the two kings from standing next to each other.
  const EPDColorPiece king = EPDCode(color, EPD_KING);
  for (int direction = 0; direction < EPD_DIRECTIONS; direction++)
    if (EPDOnBoard(border + epd_border_step[direction]) &&
        board[square + epd_square_step[direction]] == king)
      return 1;
  return 0;
}

void EPDGeneratePL() {
  // At ply 0 a list overwrites the one at the start of the tree. Deeper, it begins behind the list
  // of the ply below, which stays intact for the moves still to be tried: after a list of 20 moves
  // at ply 0, the next starts at entry 20.
  EPDMove* start = epd_move_tree;
  if (epd_ply > 0) {
    const EPDGenerationEntry& below = epd_generation_stack[epd_ply - 1];
    start = below.base + below.count;
  }
  // A start at the limit still leaves 16384 - 16127 = 257 entries, so the test is made once per
  // list and not per move.
  if (start - epd_move_tree > EPD_TREE_LIST_LIMIT)
    EPDFatalError("EPDGeneratePL: move tree size safety limit exceeded");
  epd_generation = EPDGenerationEntry{0, start, start};
  const int color = epd_position.actc;
  if (color != EPD_WHITE && color != EPD_BLACK) return;  // a record's unset colour moves nothing
  for (int square = 0; square < EPD_SQUARES; square++) {
    if (ColorAt(square) != color) continue;
    switch (epd_code_piece[board[square]]) {
      case EPD_PAWN:
        GeneratePawn(square, color);
        break;
      case EPD_KNIGHT:
        GenerateSteps(square, color, epd_knight_square_step, epd_knight_border_step);
        break;
      case EPD_BISHOP:
        GenerateSlides(square, color, BISHOP_DIRECTIONS);
        break;
      case EPD_ROOK:
        GenerateSlides(square, color, ROOK_DIRECTIONS);
        break;
      case EPD_QUEEN:
        GenerateSlides(square, color, QUEEN_DIRECTIONS);
        break;
      default:
        GenerateSteps(square, color, epd_square_step, epd_border_step);
        GenerateCastling(square, color);
        break;
    }
  }
}

void EPDExecute(EPDMove* move) {
  if (epd_ply == EPD_MAX_PLY) EPDFatalError("EPDExecute: played move history overflow");
  // Set before the entry is pushed, because EPDUndoLast finds the move to take back in the saved
  // entry.
  epd_generation.current = move;
  epd_state_stack[epd_ply] = EPDCurrentState();
  epd_generation_stack[epd_ply] = epd_generation;
  const int color = epd_position.actc;
  MovePieces(move, color);
  epd_position.actc = static_cast<std::int16_t>(epd_other_color[color]);
  ClearCastlingBits(move);
  const bool pawn = epd_code_piece[move->moving] == EPD_PAWN;
  // Only a double step covers 16 squares. For e2-e4, from 12 to 28, the target becomes 12 + 8 =
  // 20, e3, whether or not an enemy pawn can capture there.
  const int distance = move->to - move->from;
  epd_position.ep = static_cast<std::int16_t>(
      pawn && distance == 2 * PAWN_STEP[color] ? move->from + PAWN_STEP[color] : EPD_NO_SQUARE);
  // An en passant capture shows no captured man, but as a pawn move it resets the clock all the
  // same.
  if (pawn || move->captured != EPD_VACANT)
    epd_position.hmvc = 0;
  else
    epd_position.hmvc++;
  if (color == EPD_BLACK) epd_position.fmvn++;
  // The stored king square must be current before the attack tests below read it.
  if (epd_code_piece[move->moving] == EPD_KING) {
    if (color == EPD_WHITE)
      epd_position.white_king = move->to;
    else
      epd_position.black_king = move->to;
  }
  // Only these two flags are worked out afresh; the others, such as the SAN file and rank flags,
  // survive when a listed move is played again.
  move->flags = static_cast<std::int16_t>(move->flags & ~(EPD_FLAG_CHECK | EPD_FLAG_ILLEGAL));
  if (KingAttacked(epd_other_color[color])) move->flags |= EPD_FLAG_CHECK;
  // An illegal move is marked but stays played: the caller has to look at the flag and unplay it.
  if (KingAttacked(color)) move->flags |= EPD_FLAG_ILLEGAL;
  epd_ply++;
  // The new ply starts with an empty list right behind the current one, where EPDGeneratePL will
  // put its moves.
  epd_generation = EPDGenerationEntry{0, epd_generation.base + epd_generation.count, nullptr};
}

// The move must be the last one executed, since the state and list come from the top of the
// stacks.
void EPDUnplay(const EPDMove* move) {
  epd_ply--;
  RestoreState(epd_state_stack[epd_ply]);
  epd_generation = epd_generation_stack[epd_ply];
  // Read after the state is restored, so this is the side that made the move.
  const int color = epd_position.actc;
  switch (move->special) {
    case EPD_SPECIAL_EN_PASSANT:
      board[move->to] = EPD_VACANT;
      board[move->to - PAWN_STEP[color]] = EPDCode(epd_other_color[color], EPD_PAWN);
      break;
    case EPD_SPECIAL_CASTLE_KING:
    case EPD_SPECIAL_CASTLE_QUEEN: {
      int rook_from, rook_to;
      CastlingRook(move, rook_from, rook_to);
      board[rook_from] = board[rook_to];
      board[rook_to] = EPD_VACANT;
      board[move->to] = EPD_VACANT;
      break;
    }
    // Covers promotions as well: the target gets back what was captured, and the origin gets the
    // pawn from the moving field.
    default:
      board[move->to] = move->captured;
      break;
  }
  board[move->from] = move->moving;
}

void EPDUndoLast() {
  if (epd_ply > 0) EPDUnplay(epd_generation_stack[epd_ply - 1].current);
}

void EPDUndoAll() {
  while (epd_ply > 0) EPDUndoLast();
}

// The move may be a copy from elsewhere, as flags are ignored in the comparison; the list's own
// entry is what gets played. The list must belong to the current position, and a move not found in
// it is fatal.
void EPDExecuteUpdate(const EPDMove* move) {
  for (int i = 0; i < epd_generation.count; i++) {
    if (EPDSameMove(epd_generation.base[i], *move)) {
      EPDExecute(&epd_generation.base[i]);
      return;
    }
  }
  epd_generation.current = nullptr;
  EPDFatalError("EPDExecuteUpdate: can't find move");
}

void EPDGenerateLegal() {
  EPDGeneratePL();
  // Held locally because executing a move replaces the current list entry until the move is
  // unplayed.
  EPDMove* const list = epd_generation.base;
  // Playing and unplaying each move leaves its check and illegal flags behind.
  for (int i = 0; i < epd_generation.count; i++) {
    EPDExecute(&list[i]);
    EPDUnplay(&list[i]);
  }
  int unexamined = epd_generation.count;
  // Illegal moves are swapped to the end and cut off by the count. The index stays put after a
  // swap, as the move brought in has not been looked at: legal, illegal, legal becomes legal,
  // legal, illegal with a count of 2. The generated order of the legal moves may change.
  for (int i = 0; i < unexamined;) {
    if (list[i].flags & EPD_FLAG_ILLEGAL) {
      const EPDMove swap = list[i];
      list[i] = list[unexamined - 1];
      list[unexamined - 1] = swap;
      unexamined--;
    } else {
      i++;
    }
  }
  epd_generation.count = static_cast<std::int16_t>(unexamined);
  // Only legal moves are compared, so a pinned piece causes no extra letter in the SAN.
  for (int i = 0; i < unexamined; i++) {
    EPDMove& move = list[i];
    const int piece = epd_code_piece[move.moving];
    if (piece == EPD_PAWN || piece == EPD_KING) continue;
    int others = 0, same_file = 0, same_rank = 0;
    for (int j = 0; j < unexamined; j++) {
      if (j == i || list[j].moving != move.moving || list[j].to != move.to) continue;
      others++;
      same_file += EPDSquareFile(list[j].from) == EPDSquareFile(move.from);
      same_rank += EPDSquareRank(list[j].from) == EPDSquareRank(move.from);
    }
    if (others == 0) continue;
    // The file is preferred, and the rank is used when a rival shares the file. Knights on b1 and
    // f3 going to d2 show the file; rooks on a1 and a5 going to a3 show the rank. A queen on a1
    // with others on a3 and c1, all able to reach b2, shows both.
    if (same_file == 0 || same_rank > 0) move.flags |= EPD_FLAG_SHOW_FILE;
    if (same_file > 0) move.flags |= EPD_FLAG_SHOW_RANK;
  }
}

void EPDMarkTerminalMoves() {
  EPDMove* const list = epd_generation.base;
  const int count = epd_generation.count;
  for (int i = 0; i < count; i++) {
    EPDExecute(&list[i]);
    EPDGeneratePL();
    bool has_reply = false;
    EPDMove* const replies = epd_generation.base;
    const int reply_count = epd_generation.count;
    // One legal reply rules out both mate and stalemate, so the search stops there.
    for (int j = 0; j < reply_count && !has_reply; j++) {
      EPDExecute(&replies[j]);
      has_reply = !(replies[j].flags & EPD_FLAG_ILLEGAL);
      EPDUnplay(&replies[j]);
    }
    // Has to be asked before the move is unplayed, while the side to reply is still the active
    // colour.
    const bool in_check = KingAttacked(epd_position.actc);
    EPDUnplay(&list[i]);
    if (has_reply) continue;
    list[i].flags |= in_check ? (EPD_FLAG_MATE | EPD_FLAG_CHECK) : EPD_FLAG_STALEMATE;
  }
}

std::uint64_t EPDCountLeaves(int depth) {
  EPDGeneratePL();
  EPDMove* const list = epd_generation.base;
  const int count = epd_generation.count;
  std::uint64_t leaves = 0;
  for (int i = 0; i < count; i++) {
    EPDExecute(&list[i]);
    // Legality is known only once the move is played. The last level counts moves without going
    // deeper, so the initial position gives 20 at depth 1 and 400 at depth 2; depth 0 counts like
    // depth 1.
    if (!(list[i].flags & EPD_FLAG_ILLEGAL)) leaves += depth <= 1 ? 1 : EPDCountLeaves(depth - 1);
    EPDUnplay(&list[i]);
  }
  return leaves;
}

int EPDTreeHasRoom() {
  // The list after the move is followed, while its moves are marked, by one more list and one
  // more executed move; a list takes at most the room left after the last list start.
  constexpr std::ptrdiff_t kListRoom = EPD_TREE_MOVES - EPD_TREE_LIST_LIMIT;
  // Where the list after the next move would start. The one behind it may start up to 257 entries
  // later and must still respect the limit, so this may be at most 16127 - 257 = 15870.
  const std::ptrdiff_t next_list = (epd_generation.base - epd_move_tree) + epd_generation.count;
  return epd_ply + 2 < EPD_MAX_PLY && next_list + kListRoom <= EPD_TREE_LIST_LIMIT;
}

int EPDPositionIsValid() {
  if (!MaterialValid(EPD_WHITE) || !MaterialValid(EPD_BLACK)) return 0;
  for (int file = 0; file < 8; file++) {
    const int low = EPDMakeSquare(0, file), high = EPDMakeSquare(7, file);
    if (epd_code_piece[board[low]] == EPD_PAWN || epd_code_piece[board[high]] == EPD_PAWN) return 0;
  }
  if (!CastlingValid() || !EnPassantValid()) return 0;
  if (epd_position.actc != EPD_WHITE && epd_position.actc != EPD_BLACK) return 0;
  // The side that is not to move must not be in check, or its king could be taken at once.
  return !KingAttacked(epd_other_color[epd_position.actc]);
}

// Takes the values as given; EPDPositionIsValid is the separate check. The stacks and the move
// list are not touched, so a list made earlier no longer fits the position.
void EPDSetPosition(const EPDColorPiece new_board[EPD_SQUARES], int actc, int cast, int ep,
                    int hmvc, int fmvn) {
  std::memcpy(board, new_board, sizeof(EPDColorPiece) * EPD_SQUARES);
  epd_position.actc = static_cast<std::int16_t>(actc);
  epd_position.cast = static_cast<std::int16_t>(cast);
  epd_position.ep = static_cast<std::int16_t>(ep);
  epd_position.hmvc = static_cast<std::int16_t>(hmvc);
  epd_position.fmvn = static_cast<std::int16_t>(fmvn);
  epd_position.white_king = epd_position.black_king = EPD_NO_SQUARE;
  // Scanning downwards leaves the lowest square when there are several kings of a colour; without
  // one the square stays -1.
  for (int square = EPD_SQUARES - 1; square >= 0; square--) {
    if (board[square] == EPD_WHITE_KING)
      epd_position.white_king = static_cast<std::int16_t>(square);
    if (board[square] == EPD_BLACK_KING)
      epd_position.black_king = static_cast<std::int16_t>(square);
  }
}

void EPDSetInitialPosition() {
  // Colourless piece numbers, turned into white or black codes by EPDCode.
  constexpr EPDColorPiece kBackRank[8] = {EPD_ROOK, EPD_KNIGHT, EPD_BISHOP, EPD_QUEEN,
                                          EPD_KING, EPD_BISHOP, EPD_KNIGHT, EPD_ROOK};
  EPDColorPiece initial[EPD_SQUARES];
  for (int file = 0; file < 8; file++) {
    initial[EPDMakeSquare(0, file)] = EPDCode(EPD_WHITE, kBackRank[file]);
    initial[EPDMakeSquare(1, file)] = EPD_WHITE_PAWN;
    for (int rank = 2; rank < 6; rank++) initial[EPDMakeSquare(rank, file)] = EPD_VACANT;
    initial[EPDMakeSquare(6, file)] = EPD_BLACK_PAWN;
    initial[EPDMakeSquare(7, file)] = EPDCode(EPD_BLACK, kBackRank[file]);
  }
  EPDSetPosition(initial, EPD_WHITE, EPD_CAST_ALL, EPD_NO_SQUARE, 0, 1);
}

EPDSavedState EPDCurrentState() {
  // The values must follow the field order of EPDSavedState.
  return EPDSavedState{epd_position.actc,      epd_position.cast, epd_position.ep,
                       epd_position.hmvc,      epd_position.fmvn, epd_position.white_king,
                       epd_position.black_king};
}

int EPDGetActiveColor() { return epd_position.actc; }
int EPDGetCastling() { return epd_position.cast; }
int EPDGetEnPassant() { return epd_position.ep; }
int EPDGetHalfMoveClock() { return epd_position.hmvc; }
int EPDGetFullMoveNumber() { return epd_position.fmvn; }
EPDColorPiece EPDBoardAt(int square) { return board[square]; }

// The copy is overwritten by the next call.
const EPDColorPiece* EPDBoardSnapshot() {
  static EPDColorPiece snapshot[EPD_SQUARES];
  std::memcpy(snapshot, board, sizeof(snapshot));
  return snapshot;
}

void EPDDropPlyStacks() {
  // At ply 0 the current list is kept. Otherwise it is emptied, and moves must be listed again
  // before one is played. The position stays as it is, so the moves played can no longer be
  // undone.
  if (epd_ply == 0) return;
  epd_ply = 0;
  epd_generation = EPDGenerationEntry{0, epd_move_tree, nullptr};
}

// Makes no move list; EPDListMoves has to follow before EPDExecuteUpdate can find a move.
void EPDResetToStart() {
  EPDDropPlyStacks();
  EPDSetInitialPosition();
}

void EPDListMoves() {
  // Must come first, since marking plays every move of the current list.
  EPDGenerateLegal();
  EPDMarkTerminalMoves();
}

int EPDMoveCount() { return epd_generation.count; }

// The index must lie within the current list. The result is a copy that lasts until the next call,
// so changing the list does not alter it.
const EPDMove* EPDMoveAt(int index) {
  static EPDMove copy;
  copy = epd_generation.base[index];
  return &copy;
}

// Copies the flags of the matching listed move; a move that is not in the list keeps its own.
int EPDMoveFlags(EPDMove* move) {
  for (int i = 0; i < epd_generation.count; i++) {
    if (EPDSameMove(epd_generation.base[i], *move)) {
      move->flags = epd_generation.base[i].flags;
      break;
    }
  }
  return move->flags;
}
