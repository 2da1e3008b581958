#include "engine/movepick.h"

#include <cstdio>
#include <cstring>

#include "engine/format.h"
#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/movegen.h"
#include "engine/notation.h"
#include "engine/output.h"
#include "engine/print.h"
#include "engine/rootmoves.h"
#include "engine/searchblock.h"
#include "engine/see.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"
#include "engine/validate.h"

namespace {

constexpr int kForcedMoveIteration = 10;  // a single root move is not searched deeper
constexpr int kMoveLabelWidth = 8;

// The candidate move of a memory stage (killers, counter and pair moves).
int Candidate(const SearchBlock* tree, int ply, int phase) {
  const int counter_row = tree->ply_moves[ply - 1] & 0xfff;
  const int pair_row = tree->ply_moves[ply - 2] & 0xfff;
  switch (phase) {
    case SELECT_KILLER_1: return tree->killer_moves[ply][0];
    case SELECT_KILLER_2: return tree->killer_moves[ply][1];
    case SELECT_OLD_KILLER_1: return tree->killer_moves[ply - 2][0];
    case SELECT_OLD_KILLER_2: return tree->killer_moves[ply - 2][1];
    case SELECT_COUNTER_1: return tree->counter_move_table[counter_row][0];
    case SELECT_COUNTER_2: return tree->counter_move_table[counter_row][1];
    case SELECT_PAIR_1: return tree->move_pair_table[pair_row][0];
    default: return tree->move_pair_table[pair_row][1];
  }
}

// The first non-zero entry with the highest history score, or null.
int32* BestByHistory(SearchBlock* tree, int ply, int wtm) {
  int32* best = nullptr;
  int best_score = -1;
  for (int32* p = tree->move_list_end[ply - 1]; p < tree->move_list_end[ply]; p++) {
    if (!*p) continue;
    const int score = history[wtm][HistoryIndex(*p)].load(std::memory_order_relaxed);
    if (score > best_score) {
      best = p;
      best_score = score;
    }
  }
  return best;
}

// Hands out the move of *entry and returns its order number.
int HandOut(SearchBlock* tree, int ply, const int32* entry) {
  tree->ply_moves[ply] = MoveBits(*entry);
  return ++tree->next_status[ply].moves_returned;
}

// Hands out the move of *entry and strikes it from the list.
int Take(SearchBlock* tree, int ply, int32* entry) {
  const int number = HandOut(tree, ply, entry);
  *entry = 0;
  return number;
}

int HashMoveStage(SearchBlock* tree, int ply, int wtm) {
  MoveSelectState& state = tree->next_status[ply];
  state.moves_returned = 0;
  state.tried_end = state.tried_moves;
  state.phase = SELECT_GENERATE_CAPTURES;
  const int move = tree->ply_hash_moves[ply];
  if (!move) return 0;
  tree->ply_moves[ply] = move;
  *state.tried_end++ = move;
  return ValidMove(tree, ply, wtm, move) ? ++state.moves_returned : 0;
}

void GenerateCaptureStage(SearchBlock* tree, int ply, int wtm, int in_check) {
  MoveSelectState& state = tree->next_status[ply];
  int32* start = tree->move_list_end[ply - 1];
  int32* end = in_check ? GenerateCheckEvasions(tree, ply, wtm, start)
                        : GenerateCaptures(tree, ply, wtm, start);
  tree->move_list_end[ply] = end;
  // Locals, not the state's fields: stores into the list may alias them.
  const int32 hash_move = tree->ply_hash_moves[ply];
  int count = 0;
  for (int32* p = start; p < end; p++) {
    if (*p == hash_move) {
      *p = 0;
      state.tried_end = state.tried_moves;
    } else {
      *p += MvvLva(Captured(*p), Piece(*p));
      count++;
    }
  }
  state.remaining_count = count;
  NextSort(tree, ply);
  state.next_move_ptr = start;
  state.phase = in_check ? SELECT_REMAINING : SELECT_CAPTURES;
}

// Good and equal captures in key order; losing ones stay in the list for later.
int CaptureStage(SearchBlock* tree, int ply, int wtm) {
  MoveSelectState& state = tree->next_status[ply];
  while (state.remaining_count > 0) {
    int32* entry = state.next_move_ptr++;
    const int move = MoveBits(*entry);
    tree->ply_moves[ply] = move;
    if (--state.remaining_count == 0) state.phase = SELECT_KILLER_1;
    if (pcval[Captured(move)] < pcval[Piece(move)] && SEE(tree, wtm, move) < 0) continue;
    return Take(tree, ply, entry);
  }
  state.phase = SELECT_KILLER_1;
  return 0;
}

int MemoryStage(SearchBlock* tree, int ply, int wtm) {
  MoveSelectState& state = tree->next_status[ply];
  while (state.phase <= SELECT_PAIR_2) {
    const int phase = state.phase++;
    const int move = Candidate(tree, ply, phase);
    if (!move || Exclude(tree, ply, move) || !ValidMove(tree, ply, wtm, move)) continue;
    tree->ply_moves[ply] = move;
    *state.tried_end++ = move;
    if (phase == SELECT_KILLER_2 && ply < 3) state.phase = SELECT_COUNTER_1;
    return ++state.moves_returned;
  }
  return 0;
}

int GenerateQuietStage(SearchBlock* tree, int ply, int depth, int wtm) {
  MoveSelectState& state = tree->next_status[ply];
  int32* start = tree->move_list_end[ply - 1];
  int32* end = GenerateNoncaptures(tree, ply, wtm, tree->move_list_end[ply]);
  tree->move_list_end[ply] = end;
  state.next_move_ptr = start;
  state.remaining_count = 0;
  // Strike the moves already tried; only an entry whose target square one of them has can be
  // one, so most entries are passed over without a search of the tried list.
  uint64 tried_targets = 0;
  for (const int32* t = state.tried_moves; t < state.tried_end; t++)
    tried_targets |= uint64(1) << To(*t);
  int count = 0;
  for (int32* p = start; p < end; p++) {
    if (*p && (tried_targets >> To(*p) & 1) && Exclude(tree, ply, MoveBits(*p))) *p = 0;
    if (*p) count++;
  }
  if (depth < HISTORY_ORDER_DEPTH) {
    state.phase = SELECT_REMAINING;
    return 0;
  }
  state.phase = SELECT_HISTORY;
  int32* best = BestByHistory(tree, ply, wtm);
  state.remaining_count = count / 2;
  return best ? Take(tree, ply, best) : 0;
}

int HistoryStage(SearchBlock* tree, int ply, int wtm) {
  MoveSelectState& state = tree->next_status[ply];
  int32* best = BestByHistory(tree, ply, wtm);
  if (!best) {
    state.phase = SELECT_REMAINING;
    return 0;
  }
  if (state.remaining_count-- < 2) {
    state.phase = SELECT_REMAINING;
    state.next_move_ptr = tree->move_list_end[ply - 1];
  }
  return Take(tree, ply, best);
}

int RemainingStage(SearchBlock* tree, int ply) {
  MoveSelectState& state = tree->next_status[ply];
  int32* entry = state.next_move_ptr;
  int32* const end = tree->move_list_end[ply];
  while (entry < end && !*entry) entry++;
  if (entry >= end) {
    state.next_move_ptr = entry;
    return 0;
  }
  // The walk passes every entry once, so it leaves the entry as it is: at a split point the
  // list's lines then stay unwritten for the other helpers that read them.
  state.next_move_ptr = entry + 1;
  return HandOut(tree, ply, entry);
}

// NextMove's stages before the plain list walk. Kept out of line: inlined, its frame of saved
// registers would be paid by every call of the walk as well.
[[gnu::noinline]] int StagedMove(SearchBlock* tree, int ply, int depth, int wtm, int in_check) {
  MoveSelectState& state = tree->next_status[ply];
  int number = 0;
  switch (state.phase) {
    case SELECT_HASH_MOVE:
      if ((number = HashMoveStage(tree, ply, wtm))) return number;
      [[fallthrough]];
    case SELECT_GENERATE_CAPTURES:
      GenerateCaptureStage(tree, ply, wtm, in_check);
      if (in_check) return RemainingStage(tree, ply);
      [[fallthrough]];
    case SELECT_CAPTURES:
      if ((number = CaptureStage(tree, ply, wtm))) return number;
      [[fallthrough]];
    case SELECT_KILLER_1:
    case SELECT_KILLER_2:
    case SELECT_OLD_KILLER_1:
    case SELECT_OLD_KILLER_2:
    case SELECT_COUNTER_1:
    case SELECT_COUNTER_2:
    case SELECT_PAIR_1:
    case SELECT_PAIR_2:
      if ((number = MemoryStage(tree, ply, wtm))) return number;
      [[fallthrough]];
    case SELECT_GENERATE_QUIET:
      if ((number = GenerateQuietStage(tree, ply, depth, wtm))) return number;
      if (state.phase == SELECT_REMAINING) return RemainingStage(tree, ply);
      [[fallthrough]];
    case SELECT_HISTORY:
      if ((number = HistoryStage(tree, ply, wtm))) return number;
      [[fallthrough]];
    case SELECT_REMAINING:
      return RemainingStage(tree, ply);
    default:
      Print(DISPLAY_ALWAYS, "oops!  next_status.phase is bad! [phase=%d]\n", state.phase);
      return 0;
  }
}

}  // namespace

// Most calls find the node in its last stage: they walk the list without the stages' frame.
int NextMove(SearchBlock* tree, int ply, int depth, int wtm, int in_check) {
  if (tree->next_status[ply].phase == SELECT_REMAINING) return RemainingStage(tree, ply);
  return StagedMove(tree, ply, depth, wtm, in_check);
}

void NextSort(SearchBlock* tree, int ply) {
  int32* start = tree->move_list_end[ply - 1];
  int32* end = tree->move_list_end[ply];
  // An entry's key is below another's exactly when the entry is below the other's key bits.
  constexpr uint32 kKeyBits = ~uint32(0) << SORT_KEY_SHIFT;
  for (int32* p = start + 1; p < end; p++) {
    const int32 entry = *p;
    const uint32 key = uint32(entry) & kKeyBits;
    int32* q = p;
    for (; q > start && uint32(q[-1]) < key; q--) *q = q[-1];
    *q = entry;
  }
}

int Exclude(SearchBlock* tree, int ply, int move) {
  const MoveSelectState& state = tree->next_status[ply];
  for (const int32* p = state.tried_moves; p < state.tried_end; p++)
    if (*p == move) return 1;
  return 0;
}

namespace {

uint64 NodesInUse() {
  uint64 nodes = block[0]->stats.nodes;
  for (int t = 0; t < CPUS; t++)
    for (int k = 0; k < BLOCKS_PER_THREAD; k++)
      if (!(thread[t].free_blocks >> k & 1) && block[1 + BLOCKS_PER_THREAD * t + k])
        nodes += block[1 + BLOCKS_PER_THREAD * t + k]->stats.nodes;
  return nodes;
}

// The line a watching person sees while the root moves are searched.
void ShowRootProgress(SearchBlock* tree, int wtm, int searched, int index) {
  std::snprintf(tree->root_progress_label, sizeof tree->root_progress_label, "%d/%d",
                searched + 1, n_root_moves);
  end_time = ReadClock();
  const uint32 elapsed = end_time - start_time;
  if (!LockSearchOutput()) return;
  std::printf("         %2i   %s%7s%c  ", iteration, Display2Times(elapsed),
              tree->root_progress_label, pondering ? '?' : '*');
  std::printf("%d. %s", move_number, wtm ? "" : "... ");
  std::snprintf(tree->root_move_label, sizeof tree->root_move_label, "%-*s", kMoveLabelWidth,
                OutputMove(tree, 1, wtm, root_moves[index].move));
  std::printf("%s", tree->root_move_label);
  nodes_per_second = NodesInUse() * 100 / (elapsed > 1 ? elapsed : 1);
  std::printf("(%snps)             \r", DisplayKMB(nodes_per_second, 0));
  std::fflush(stdout);
  Unlock(lock_io);
}

}  // namespace

int NextRootMove(SearchBlock* shared, SearchBlock* tree, int wtm) {
  // 1. A single legal move is not searched deeper.
  if (!pondering && !annotate_mode && !booking && n_root_moves == 1 &&
      iteration > kForcedMoveIteration) {
    abort_search = 1;
    return 0;
  }
  // 2. Find the next move to search, counting the moves searched before it. Each root move
  // fills several cache lines, so the moves after it are counted only for the progress line.
  int searched = 0;
  int index = -1;
  for (int i = 0; i < n_root_moves && index < 0; i++) {
    if (root_moves[i].status & ROOT_SEARCHED)
      searched++;
    else if (search_move && root_moves[i].move != search_move)
      root_moves[i].status |= ROOT_SEARCHED;
    else
      index = i;
  }
  if (index < 0) return 0;
  // 3. Hand it out.
  shared->ply_moves[1] = root_moves[index].move;
  root_moves[index].status |= ROOT_SEARCHED;
  if (uint64(ReadClock() - start_time) > noise_level && (display_options & DISPLAY_MOVES)) {
    for (int i = index + 1; i < n_root_moves; i++)
      if (root_moves[i].status & ROOT_SEARCHED) searched++;
    ShowRootProgress(tree, wtm, searched, index);
  }
  return index + 1;
}
