#include "engine/pawns.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "engine/attacks.h"
#include "engine/bitboard.h"
#include "engine/evalweights.h"
#include "engine/memory.h"
#include "engine/searchblock.h"

PawnHashSlot* pawn_hash_table = nullptr;
uint64 pawn_hash_table_size = 0;
uint64 pawn_hash_mask = 0;

int InitializePawnHash(uint64 entries) {
  assert(entries && !(entries & (entries - 1)));
  void* table = pawn_hash_table;
  const std::size_t bytes = entries * sizeof(PawnHashSlot);
  // More than memory can address fails as a short allocation does: the old table stays.
  if (entries > (SIZE_MAX - PAWN_HASH_ALIGNMENT) / sizeof(PawnHashSlot)) return 0;
  if (!table)
    AlignedMalloc(&table, PAWN_HASH_ALIGNMENT, bytes);
  else if (!AlignedRemalloc(&table, PAWN_HASH_ALIGNMENT, bytes))
    return 0;
  pawn_hash_table = static_cast<PawnHashSlot*>(table);
  pawn_hash_table_size = pawn_hash_table ? entries : 0;
  pawn_hash_mask = pawn_hash_table ? entries - 1 : 0;
  ClearPawnHash();
  return pawn_hash_table != nullptr;
}

void ClearPawnHash() {
  if (pawn_hash_table) std::memset(static_cast<void*>(pawn_hash_table), 0, pawn_hash_table_size * sizeof(PawnHashSlot));
}

// The table is shared by all threads without a lock: each word moves as one relaxed atomic,
// and a torn entry (words of two writers) fails the key check.
static bool PawnHashLoad(uint64 key, PawnHashEntry* entry) {
  if (!pawn_hash_table) return false;
  PawnHashSlot& slot = pawn_hash_table[key & pawn_hash_mask];
  uint64 w[3];
  for (int i = 0; i < 3; i++) w[i] = std::atomic_ref<uint64>(slot.word[i]).load(std::memory_order_relaxed);
  if ((w[0] ^ w[1] ^ w[2]) != key) return false;
  w[0] = key;
  std::memcpy(entry, w, sizeof(w));
  return true;
}

static void PawnHashStore(const PawnHashEntry& entry) {
  if (!pawn_hash_table) return;
  uint64 w[3];
  std::memcpy(w, &entry, sizeof(w));
  w[0] ^= w[1] ^ w[2];
  PawnHashSlot& slot = pawn_hash_table[entry.key & pawn_hash_mask];
  for (int i = 0; i < 3; i++) std::atomic_ref<uint64>(slot.word[i]).store(w[i], std::memory_order_relaxed);
}

void EvaluatePawnStructure(SearchBlock* tree) {
  PawnHashEntry& copy = tree->pawn_entry_copy;
  const uint64 key = tree->position.pawn_hash_key;
  if (copy.key != key && !PawnHashLoad(key, &copy)) {
    copy = PawnHashEntry{key, 0, 0, {}};
    EvaluatePawns(tree, black);
    EvaluatePawns(tree, white);
    PawnHashStore(copy);
  }
  tree->score_mg += copy.score_mg;
  tree->score_eg += copy.score_eg;
}

static uint64 AheadOf(int side, int s) { return side ? plus8dir[s] : minus8dir[s]; }
static int Front(int side, int s) { return side ? s + 8 : s - 8; }
// The most advanced of a non-empty set of one side's pawns on one file.
static int MostAdvanced(int side, uint64 b) { return side ? HighestBit(b) : LowestBit(b); }

void EvaluatePawns(SearchBlock* tree, int side) {
  const int enemy = side ^ 1;
  const uint64 own = tree->position.color_bitboards[side][pawn];
  const uint64 other = tree->position.color_bitboards[enemy][pawn];
  PawnHashEntry& copy = tree->pawn_entry_copy;
  int mg = 0, eg = 0, files = 0;
  for (uint64 b = own; b; b &= b - 1) {
    const int s = LowestBit(b), f = File(s), rr = rankflip[side][Rank(s)];
    files |= 1 << f;
    // 1. square value
    mg += pval[side][s];
    // 2. isolated, 3. unsupported
    const bool isolated = !(mask_pawn_isolated[s] & own);
    if (isolated) {
      mg -= pawn_isolated[MG][f];
      eg -= pawn_isolated[EG][f];
    } else if (!(pawn_attacks[enemy][s] & own)) {
      mg += pawn_unsupported[MG];
      eg += pawn_unsupported[EG];
    }
    // 4. doubled: the pawns behind others pay, less the farther the front one stands
    if (const uint64 ahead = AheadOf(side, s) & own) {
      const int far = MostAdvanced(side, ahead);
      const int n = Rank(far) > Rank(s) ? Rank(far) - Rank(s) : Rank(s) - Rank(far);
      mg -= pawn_doubled[MG][f] / n;
      eg -= pawn_doubled[EG][f] / n;
    }
    // 5. connected
    const bool connected = (mask_pawn_connected[side][s] & own) != 0;
    if (connected) {
      mg += pawn_connected[MG][rr][f];
      eg += pawn_connected[EG][rr][f];
    }
    // 6. passed
    const bool passed = !(mask_passed[side][s] & other);
    if (passed) copy.pawn_flags[6 + side] |= uint8(1 << f);
    // 7. backward: no friend can come up beside it and its stop square is guarded
    const int front = Front(side, s);
    const bool backward = !isolated && !passed && !connected && !(mask_pattacks[side][s] & own) &&
                          !(pawn_attacks[side][s] & other) && (pawn_attacks[side][front] & other);
    if (backward) {
      mg -= pawn_backward[MG][f];
      eg -= pawn_backward[EG][f];
    }
    // 8. candidate: its helpers outnumber the enemy pawns that stand in its way
    if (!isolated && !passed && !backward && !(AheadOf(side, s) & other) &&
        PopCount(mask_pattacks[enemy][s] & other) <= PopCount(mask_pattacks[side][front] & own)) {
      mg += passed_pawn_candidate[MG][rr];
      eg += passed_pawn_candidate[EG][rr];
    }
  }
  // 9. span of the pawn files
  eg += pawn_file_width * (msb_8bit[files] - lsb_8bit[files]);
  // 10. shelter defects of the three king zones
  copy.pawn_flags[4 + side] = uint8(EvaluateKingsFile(tree, side, 0, 2));
  copy.pawn_flags[2 + side] = uint8(EvaluateKingsFile(tree, side, 2, 5));
  copy.pawn_flags[side] = uint8(EvaluateKingsFile(tree, side, 5, 7));
  // 11. into the copy, White's view
  copy.score_mg += mg * sign[side];
  copy.score_eg += eg * sign[side];
}

int EvaluateKingsFile(SearchBlock* tree, int side, int first_file, int last_file) {
  const int enemy = side ^ 1;
  const uint64 own = tree->position.color_bitboards[side][pawn];
  const uint64 other = tree->position.color_bitboards[enemy][pawn];
  int defects = 0;
  for (int f = first_file; f <= last_file; f++) {
    const uint64 own_f = own & file_mask[f], other_f = other & file_mask[f];
    if (!own_f && !other_f) {
      defects += open_file[f];
      continue;
    }
    if (!other_f)
      defects += half_open_file[f] / 2;
    else
      defects += pawn_defects[side][Rank(side ? LowestBit(other_f) : HighestBit(other_f))];
    if (!own_f)
      defects += half_open_file[f];
    else if (!(own_f & rank_mask[rank2[side]]))
      defects += (own_f & rank_mask[rank3[side]]) ? 1 : 2;
  }
  return defects;
}

// Advance bonus of a passer whose stop square f1 is empty, in units of its weight.
static int PassedPawnAdvance(SearchBlock* tree, int side, int s, int f1) {
  const Position& pos = tree->position;
  const int enemy = side ^ 1;
  if (pawn_attacks[enemy][f1] & pos.color_bitboards[side][pawn]) return passed_pawn_free_advance;
  const uint64 path = AheadOf(side, s);
  const uint64 behind = RookAttacks(s, Occupancy(pos)) & AheadOf(enemy, s);
  const uint64 enemy_majors = pos.color_bitboards[enemy][rook] | pos.color_bitboards[enemy][queen];
  const uint64 own_majors = pos.color_bitboards[side][rook] | pos.color_bitboards[side][queen];
  const uint64 attacked = (behind & enemy_majors) ? path : Attacked(tree, enemy, path);
  int b = !attacked ? passed_pawn_free_advance : !(attacked & set_mask[f1]) ? passed_pawn_free_advance_1 : 0;
  if (behind & own_majors) return b + passed_pawn_defended;
  const uint64 defended = Attacked(tree, side, path);
  if (defended == path)
    b += passed_pawn_defended;
  else if (defended & set_mask[f1])
    b += passed_pawn_defended_1;
  return b;
}

void EvaluatePassedPawns(SearchBlock* tree, int side) {
  const Position& pos = tree->position;
  const int own_king = pos.king_square[side], enemy_king = pos.king_square[side ^ 1];
  int mg = 0, eg = 0;
  for (int files = tree->pawn_entry_copy.pawn_flags[6 + side]; files; files &= files - 1) {
    const int f = lsb_8bit[files];
    const int s = MostAdvanced(side, pos.color_bitboards[side][pawn] & file_mask[f]);
    const int rr = rankflip[side][Rank(s)];
    // 1. far back: a small endgame bonus only
    if (rr < 3) {
      eg += passed_pawn_far_back;
      continue;
    }
    // 2.-3. weight and king distances to the squares in front
    const int w = passed_pawn[rr], f1 = Front(side, s);
    eg += w * ((8 - Distance(own_king, f1)) + 2 * Distance(enemy_king, f1));
    if (rr < 6) eg -= Distance(own_king, Front(side, f1)) * w / 2;
    // 4. middlegame weight
    mg += passed_pawn_mg * w;
    // 5. free path ahead
    if (!pos.board[f1]) {
      const int b = PassedPawnAdvance(tree, side, s, f1);
      mg += b * w;
      eg += b * w;
    }
  }
  tree->score_mg += mg * sign[side];
  tree->score_eg += eg * sign[side];
}

// King and pawns against a bare king: does the king escort one of its pawns home?
static bool KingEscortsPawn(SearchBlock* tree, int side, int wtm) {
  const Position& pos = tree->position;
  const int enemy = side ^ 1;
  const int king = pos.king_square[side], enemy_king = pos.king_square[enemy];
  for (uint64 b = pos.color_bitboards[side][pawn]; b; b &= b - 1) {
    const int s = LowestBit(b);
    const int ranks_ahead = (Rank(king) - Rank(s)) * sign[side];
    if (ranks_ahead <= 0) continue;
    const int promotion = MakeSquare(rank8[side], File(s));
    if ((File(s) == 0 && File(king) == 1) || (File(s) == 7 && File(king) == 6)) {
      if (Distance(king, promotion) < Distance(enemy_king, promotion)) return true;
      continue;
    }
    if (Distance(king, s) >= Distance(enemy_king, s)) continue;
    if (ranks_ahead >= 2 || Rank(king) == rank6[side]) return true;
    if (EvaluateHasOpposition(side == wtm, king, enemy_king)) return true;
  }
  return false;
}

// Moves the side's fastest passer needs to promote with no enemy piece to stop it (8 none).
static int UnstoppablePasser(SearchBlock* tree, int side, int wtm) {
  const Position& pos = tree->position;
  const int king = pos.king_square[side], enemy_king = pos.king_square[side ^ 1];
  int best = 8;
  for (int files = tree->pawn_entry_copy.pawn_flags[6 + side]; files; files &= files - 1) {
    const int f = lsb_8bit[files];
    const int q = MostAdvanced(side, pos.color_bitboards[side][pawn] & file_mask[f]);
    if (pawn_race[side][wtm][q] & set_mask[enemy_king]) continue;
    int moves = (rank8[side] - Rank(q)) * sign[side];
    if (AheadOf(side, q) & set_mask[king]) moves = (f == 0 || f == 7) ? pawn_race_blocked_rook_pawn : moves + 1;
    if (Rank(q) == rank2[side]) moves -= 1;
    best = moves < best ? moves : best;
  }
  return best;
}

void EvaluatePassedPawnRaces(SearchBlock* tree, int wtm) {
  const Position& pos = tree->position;
  int best[2] = {8, 8};
  for (int side = black; side <= white; side++) {
    const int enemy = side ^ 1;
    // 1. king and pawns against a bare king
    if (pos.color_bitboards[side][pawn] && !pos.color_bitboards[enemy][pawn] && !pos.piece_counts[side][0] &&
        !pos.piece_counts[enemy][0] && KingEscortsPawn(tree, side, wtm)) {
      tree->score_eg += pawn_can_promote * sign[side];
      return;
    }
    // 2. passers the enemy king cannot catch
    if (!pos.piece_counts[enemy][0]) best[side] = UnstoppablePasser(tree, side, wtm);
  }
  // 3. the faster unstoppable passer wins the race
  if (best[white] < best[black])
    tree->score_eg += pawn_can_promote + pawn_race_step * (5 - best[white]);
  else if (best[black] < best[white])
    tree->score_eg -= pawn_can_promote + pawn_race_step * (5 - best[black]);
}

// The opposition: with the kings an even number of files and ranks apart, the side that is
// not to move has it; the side to move can take it exactly when one distance is odd.
int EvaluateHasOpposition(int on_move, int king, int enemy_king) {
  const int rd = Rank(king) > Rank(enemy_king) ? Rank(king) - Rank(enemy_king) : Rank(enemy_king) - Rank(king);
  const int fd = File(king) > File(enemy_king) ? File(king) - File(enemy_king) : File(enemy_king) - File(king);
  if (rd < 2) return 1;
  const bool both_even = rd % 2 == 0 && fd % 2 == 0;
  return on_move ? !both_even : both_even;
}
