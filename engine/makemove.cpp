/*
 * Plays and takes back moves on the one position a tree holds, updating bitboards, board, counts,
 * material and both hash keys step by step. MakeMove reads the status of ply and writes that of
 * ply + 1, so UnmakeMove needs no undo for castling rights, the en-passant square or the
 * reversible count. The keys are saved per ply and restored whole, while the rest is reversed from
 * the move itself. Moves therefore have to be unmade in reverse order, with the same ply, side and
 * move. MakeMoveRoot uses the same path at ply 0 to advance the game.
 */
#include "engine/makemove.h"

#include <cstring>

#include "engine/bitboard.h"
#include "engine/position.h"
#include "engine/random.h"
#include "engine/searchblock.h"

namespace {

// Removes the right of the rook standing (or having stood) on square, if it still counts.
inline void DropRookRight(Position& pos, PlyStatus& status, int side, int square) {
  // Rights are a bit set, 2 for the A rook and 1 for the H rook; 0 means none and -1 castled. With
  // rights 3, a rook leaving rook_A gives 3 & ~2 = 1, and the key loses that one term.
  int8& rights = status.castle_rights[side];
  if (rights <= 0) return;
  if ((rights & 2) && square == rook_A[side]) {
    rights = int8(rights & ~2);
    pos.hash_key ^= castle_random[1][side];
  } else if ((rights & 1) && square == rook_H[side]) {
    rights = int8(rights & ~1);
    pos.hash_key ^= castle_random[0][side];
  }
}

// Moves the castling rook of side, toward the centre (make) or back (unmake); returns what
// the move changes in the hash key.
inline uint64 MoveCastlingRook(Position& pos, int side, int king_to, bool make) {
  const bool king_side = king_to == rook_G[side];
  const int corner = king_side ? rook_H[side] : rook_A[side];
  const int inner = king_side ? rook_F[side] : rook_D[side];
  // XOR flips both squares, so the same two lines move the rook in either direction; just the
  // board array needs to know which way. UnmakeMove ignores the returned key change because it
  // restores the saved key.
  const uint64 both = set_mask[corner] | set_mask[inner];
  pos.color_bitboards[side][rook] ^= both;
  pos.color_bitboards[side][0] ^= both;
  pos.board[make ? corner : inner] = 0;
  pos.board[make ? inner : corner] = int8(pieces[side][rook]);
  return randoms[side][rook][corner] ^ randoms[side][rook][inner];
}

inline void PromotePawn(Position& pos, int wtm, int to, int promote) {
  // MakeMove has already put a pawn on to, in the bitboards, board and both keys. Here that pawn
  // is exchanged for the new piece; the side's occupancy in index 0 stays as it is.
  pos.piece_counts[wtm][pawn]--;
  pos.material -= piece_values[wtm][pawn];
  pos.color_bitboards[wtm][pawn] &= clear_mask[to];
  pos.pawn_hash_key ^= randoms[wtm][pawn][to];
  pos.hash_key ^= randoms[wtm][pawn][to] ^ randoms[wtm][promote][to];
  pos.board[to] = int8(pieces[wtm][promote]);
  // Index 0 of the counts is a p_vals sum over pieces other than pawns, so the vanished pawn
  // subtracts nothing from it.
  pos.piece_counts[wtm][0] += p_vals[promote];
  pos.piece_counts[wtm][promote]++;
  pos.material += piece_values[wtm][promote];
  pos.color_bitboards[wtm][promote] |= set_mask[to];
}

// Returns true for an en-passant capture, whose victim it has already taken off.
inline bool MakePawnMove(Position& pos, PlyStatus& status, int wtm, int from, int to, int promote,
                         bool en_passant) {
  const int opp = 1 - wtm;
  pos.pawn_hash_key ^= randoms[wtm][pawn][from] ^ randoms[wtm][pawn][to];
  status.reversible_plies = 0;
  if (en_passant) {
    // The victim stands behind the target square, not on it, so its square has to be derived from
    // to.
    const int victim = to + epsq[wtm];
    pos.color_bitboards[opp][pawn] &= clear_mask[victim];
    pos.color_bitboards[opp][0] &= clear_mask[victim];
    pos.hash_key ^= randoms[opp][pawn][victim];
    pos.pawn_hash_key ^= randoms[opp][pawn][victim];
    pos.board[victim] = 0;
    pos.material -= piece_values[opp][pawn];
    pos.piece_counts[opp][pawn]--;
    pos.total_pieces--;
  } else if (promote) {
    PromotePawn(pos, wtm, to, promote);
  } else if ((to - from == 16 || from - to == 16) &&
             (mask_eptest[to] & pos.color_bitboards[opp][pawn])) {
    // The target is stored and hashed only if an enemy pawn stands on a mask_eptest square.
    // Otherwise a double step, such as 12 to 28, leaves no en-passant term in the key.
    status.ep_square = uint8(to + epsq[wtm]);
    pos.hash_key ^= enpassant_random[status.ep_square];
  }
  return en_passant;
}

inline void MakeKingMove(Position& pos, PlyStatus& status, int wtm, int from, int to) {
  // The king's square has to be updated before the early return, since a king without rights moves
  // too.
  pos.king_square[wtm] = to;
  int8& rights = status.castle_rights[wtm];
  if (rights <= 0) return;
  // Any king move ends both rights, so each one still held leaves the key.
  if (rights & 2) pos.hash_key ^= castle_random[1][wtm];
  if (rights & 1) pos.hash_key ^= castle_random[0][wtm];
  if (to - from == 2 || from - to == 2) {
    // -1 instead of 0 lets EvaluateCastling tell a side that castled from one that lost its
    // rights.
    rights = -1;
    pos.hash_key ^= MoveCastlingRook(pos, wtm, to, true);
  } else {
    rights = 0;
  }
}

inline void MakeCapture(Position& pos, PlyStatus& status, int wtm, int to, int captured) {
  const int opp = 1 - wtm;
  status.reversible_plies = 0;
  pos.total_pieces--;
  pos.hash_key ^= randoms[opp][captured][to];
  pos.color_bitboards[opp][captured] &= clear_mask[to];
  pos.color_bitboards[opp][0] &= clear_mask[to];
  pos.material -= piece_values[opp][captured];
  pos.piece_counts[opp][captured]--;
  if (captured == pawn) {
    // A pawn also belongs to the pawn key but not to the p_vals sum, hence the separate exit.
    pos.pawn_hash_key ^= randoms[opp][pawn][to];
    return;
  }
  pos.piece_counts[opp][0] -= p_vals[captured];
  // A rook taken on its home corner takes the castling right with it, although it never moved.
  if (captured == rook) DropRookRight(pos, status, opp, to);
}

}  // namespace

void MakeMove(SearchBlock* tree, int ply, int wtm, int move) {
  Position& pos = tree->position;
  PlyStatus& status = tree->ply_status[ply + 1];
  const int from = From(move), to = To(move), piece = Piece(move);
  const int captured = Captured(move), promote = Promote(move);
  // 1. Copy the status and save the keys.
  status = tree->ply_status[ply];
  // The keys have to be saved before the first change below, because UnmakeMove copies them back
  // without recomputing anything.
  tree->saved_hash_keys[ply] = pos.hash_key;
  tree->saved_pawn_hash_keys[ply] = pos.pawn_hash_key;
  // 2-3. The en-passant target lives one ply only; one more reversible ply.
  if (status.ep_square) {
    pos.hash_key ^= enpassant_random[status.ep_square];
    status.ep_square = 0;
  }
  status.reversible_plies++;
  // 4. Move the man.
  const bool en_passant = captured == pawn && pos.board[to] == 0;
  // Flipping both bits moves the man, as from is occupied and to holds none of its own side.
  const uint64 from_to = set_mask[from] | set_mask[to];
  pos.color_bitboards[wtm][piece] ^= from_to;
  pos.color_bitboards[wtm][0] ^= from_to;
  pos.hash_key ^= randoms[wtm][piece][from] ^ randoms[wtm][piece][to];
  pos.board[from] = 0;
  // This overwrites a captured man's board entry, so en_passant had to be worked out from the
  // empty target square beforehand.
  pos.board[to] = int8(pieces[wtm][piece]);
  // 5. What the kind of man adds.
  switch (piece) {
    case pawn:
      // The en-passant victim is already gone; going on to MakeCapture would remove a second pawn,
      // on the wrong square.
      if (MakePawnMove(pos, status, wtm, from, to, promote, en_passant)) return;
      break;
    case rook:
      DropRookRight(pos, status, wtm, from);
      break;
    case king:
      MakeKingMove(pos, status, wtm, from, to);
      break;
    default:
      break;
  }
  // 6. The capture.
  if (captured) MakeCapture(pos, status, wtm, to, captured);
}

// Computes a key from the position without playing the move. It covers the moving man, a capture
// on to and the expiring en-passant target; changes to castling rights, the castling rook,
// promotion and a new target are not included, so it can differ from MakeMove's key.
uint64 KeyAfter(const SearchBlock* tree, int ply, int wtm, int move) {
  const Position& pos = tree->position;
  const int from = From(move), to = To(move), piece = Piece(move), captured = Captured(move);
  const int ep = tree->ply_status[ply].ep_square;
  uint64 key = pos.hash_key ^ randoms[wtm][piece][from] ^ randoms[wtm][piece][to];
  if (captured) key ^= randoms[1 - wtm][captured][to];
  if (ep) key ^= enpassant_random[ep];
  return key;
}

uint64 PawnKeyAfter(const SearchBlock* tree, int wtm, int move) {
  const int from = From(move), to = To(move);
  uint64 key = tree->position.pawn_hash_key;
  // A promoting pawn leaves the pawn structure, so only its from square changes the key, matching
  // the two cancelling to terms in MakeMove.
  if (Piece(move) == pawn) key ^= randoms[wtm][pawn][from] ^ (Promote(move) ? 0 : randoms[wtm][pawn][to]);
  if (Captured(move) == pawn) key ^= randoms[1 - wtm][pawn][to];
  return key;
}

void UnmakeMove(SearchBlock* tree, int ply, int wtm, int move) {
  Position& pos = tree->position;
  const int from = From(move), to = To(move), piece = Piece(move);
  const int captured = Captured(move), promote = Promote(move);
  const int opp = 1 - wtm;
  // 1. The keys come back whole.
  pos.hash_key = tree->saved_hash_keys[ply];
  pos.pawn_hash_key = tree->saved_pawn_hash_keys[ply];
  // 2. Move the man back.
  const uint64 from_to = set_mask[from] | set_mask[to];
  pos.color_bitboards[wtm][piece] ^= from_to;
  pos.color_bitboards[wtm][0] ^= from_to;
  pos.board[to] = 0;
  pos.board[from] = int8(pieces[wtm][piece]);
  // 3-4. Pawn and king specials.
  if (piece == pawn) {
    // The status of ply still holds the target from before the move. A pawn taking a pawn on that
    // square has to be en passant, as the square was empty.
    if (captured == pawn && to == tree->ply_status[ply].ep_square) {
      const int victim = to + epsq[wtm];
      pos.color_bitboards[opp][pawn] |= set_mask[victim];
      pos.color_bitboards[opp][0] |= set_mask[victim];
      pos.board[victim] = int8(pieces[opp][pawn]);
      pos.material += piece_values[opp][pawn];
      pos.piece_counts[opp][pawn]++;
      pos.total_pieces++;
      return;
    }
    if (promote) {
      pos.piece_counts[wtm][pawn]++;
      // The promoted man was no longer a pawn, so the XOR above set a stray pawn bit on to; it is
      // cleared here together with the new piece.
      pos.color_bitboards[wtm][pawn] &= clear_mask[to];
      pos.color_bitboards[wtm][0] &= clear_mask[to];
      pos.color_bitboards[wtm][promote] &= clear_mask[to];
      pos.material += piece_values[wtm][pawn] - piece_values[wtm][promote];
      pos.piece_counts[wtm][0] -= p_vals[promote];
      pos.piece_counts[wtm][promote]--;
    }
  } else if (piece == king) {
    pos.king_square[wtm] = from;
    // The king itself is already back; the rook is all that remains of castling.
    if (to - from == 2 || from - to == 2) MoveCastlingRook(pos, wtm, to, false);
  }
  // 5. Put the captured man back.
  if (captured) {
    // This has to follow the clearing of board[to] above, or the restored man would be erased
    // again.
    pos.total_pieces++;
    pos.color_bitboards[opp][captured] |= set_mask[to];
    pos.color_bitboards[opp][0] |= set_mask[to];
    pos.material += piece_values[opp][captured];
    pos.board[to] = int8(pieces[opp][captured]);
    pos.piece_counts[opp][captured]++;
    if (captured != pawn) pos.piece_counts[opp][0] += p_vals[captured];
  }
}

void MakeMoveRoot(SearchBlock* tree, int wtm, int move) {
  // 1. Play the move at ply 0.
  MakeMove(tree, 0, wtm, move);
  // 2-3. Record the new key; an irreversible move starts the list afresh, and a full list
  // drops its oldest key so that the search path always has room behind the game keys.
  if (tree->ply_status[1].reversible_plies == 0) {
    // No earlier position can recur after an irreversible move, so the new key goes into slot 0.
    rep_index = 0;
  } else if (rep_index + 1 < GAME_KEYS_KEPT) {
    rep_index++;
  } else {
    // When rep_index is GAME_KEYS_KEPT - 1, the keys shift down one slot and the last slot takes
    // the new key.
    std::memmove(tree->repetition_keys, tree->repetition_keys + 1,
                 sizeof(uint64) * (GAME_KEYS_KEPT - 1));
    rep_index = GAME_KEYS_KEPT - 1;
  }
  tree->repetition_keys[rep_index] = tree->position.hash_key;
  // 4-5. A side that has castled has no rights left; the game position is ply 0 again.
  PlyStatus& status = tree->ply_status[1];
  // The -1 mark is kept just for the line being searched; in the game position it becomes 0.
  for (int c = 0; c < 2; c++)
    if (status.castle_rights[c] < 0) status.castle_rights[c] = 0;
  tree->ply_status[0] = status;
}
