#include "engine/iterate.h"

#include <algorithm>
#include <cstring>

#include "engine/attacks.h"
#include "engine/evaluate.h"
#include "engine/format.h"
#include "engine/gamestate.h"
#include "engine/hash.h"
#include "engine/host.h"
#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/output.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/rootmoves.h"
#include "engine/search.h"
#include "engine/searchblock.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"
#include "engine/validate.h"

int iteration = 0;
int draw_score[2] = {0, 0};
std::atomic<int> abort_search{ABORT_NONE};
int book_move = 0;
int last_root_value = 0;
int last_value = 0;
int failhi_delta = 16;
int faillo_delta = 16;
int nodes_between_time_checks = 1000000;
NodeCountdown next_time_check{1000000};
uint64 nodes_per_second = 1000000;
int kibitz_depth = 0;
int search_depth = 0;
uint64 search_nodes = 0;
int early_exit = 99;
int number_of_solutions = 0;
int solutions[MAX_SOLUTIONS];
int solution_type = 0;
uint64 game_max_blocks = 0;
int busy_percent = 0;
int elo = 3601;
int knps_target = 9999999;

namespace {

constexpr int ASPIRATION_WINDOW = 16;
constexpr int ASPIRATION_STEP_LIMIT = 500;  // a step past this opens the window fully
constexpr int ASPIRATION_OPEN = 99999;
constexpr int MATE_STOP = MATE + 3;         // stop at iteration i on a mate in i - 3 plies
constexpr int MATE_STOP_ITERATION = 4;
constexpr int PROGRESS_START = 1500;
constexpr int TIME_CHECKS_PER_SECOND = 10;
constexpr int SHORT_TARGET = 1000;          // below 10 s the clock is read ten times as often
constexpr int VERY_SHORT_TARGET = 100;
constexpr int MAX_TIME_CHECK_INTERVAL = 3000000;
constexpr uint64 DEFAULT_SPEED = 1000000;
constexpr uint32 SHORTEST_SPEED_SAMPLE = 11;
constexpr int AGE_BITS = 511;
constexpr int SKILL_OFF = 3600;
constexpr int SKILL_MIN_LOOPS = 4;
constexpr int SKILL_GIVE_UP = 99;           // iterations too slow for the target before giving up

int correct_iterations = 0;   // test suites: consecutive iterations with a right answer

SearchBlock* Root() { return block[0]; }

uint32 Elapsed() { return end_time - start_time; }

int InCheck(SearchBlock* tree, int wtm) {
  return Attacks(tree, !wtm, tree->position.king_square[wtm]);
}

int FindRootMove(int move) {
  for (int i = 0; i < n_root_moves; i++)
    if (MoveBits(root_moves[i].move) == MoveBits(move)) return i;
  return 0;
}

// Entry steps 1-4: draw scores, clocks, counters and thread records.
void PrepareSearch(int wtm) {
  SearchBlock* tree = Root();
  draw_score[wtm] = abs_draw_score;
  draw_score[!wtm] = -abs_draw_score;
  abort_search = ABORT_NONE;
  OpenSearchOutput();
  book_move = 0;
  program_start_time = start_time = ReadClock();
  kibitz_depth = 0;
  root_wtm = wtm;
  std::memset(&tree->stats, 0, sizeof tree->stats);
  tree->move_list_end[1] = tree->move_buffer;  // the root list lives in root_moves
  parallel_splits = parallel_splits_wasted = parallel_aborts = parallel_joins = 0;
  ResetThreadRecords();
  burp = PROGRESS_START;
  transposition_age = (transposition_age + 1) & AGE_BITS;
  next_time_check.left = nodes_between_time_checks;
  correct_iterations = 0;
}

// Stores the previous line's moves in the hash table so the search follows them first.
void InstallRootLine(SearchBlock* tree, int wtm) {
  const SearchPath& pv = tree->ply_pv[0];
  const int length = std::min(pv.pathl, MAXPLY);
  int side = wtm;
  int ply = 1;
  for (; ply < length; ply++) {
    const int move = pv.moves[ply];
    if (!VerifyMove(tree, ply, side, move)) {
      Print(DISPLAY_ERROR, "ERROR, not installing bogus pv info at ply=%d\n", ply);
      Print(DISPLAY_ERROR, "not installing from=%d  to=%d  piece=%d\n", From(move), To(move),
            Piece(move));
      Print(DISPLAY_ERROR, "pathlen=%d\n", pv.pathl);
      break;
    }
    HashStorePV(tree, side, ply);
    MakeMove(tree, ply, side, move);
    side ^= 1;
  }
  while (--ply >= 1) {
    side ^= 1;
    UnmakeMove(tree, ply, side, pv.moves[ply]);
  }
}

// About ten clock checks a second, more with a short target; a node limit is met exactly.
void SetTimeCheckInterval(SearchBlock* tree) {
  if (tree->stats.nodes) {
    const uint64 n = nodes_per_second / (TIME_CHECKS_PER_SECOND * std::max(smp_max_threads, 1));
    uint64 interval;
    if (analyze_mode)
      interval = std::min<uint64>(nodes_per_second, 1000000);
    else
      interval = time_limit < VERY_SHORT_TARGET ? n / 100 : time_limit < SHORT_TARGET ? n / 10 : n;
    if (search_nodes)
      interval = search_nodes > tree->stats.nodes ? search_nodes - tree->stats.nodes : 1;
    nodes_between_time_checks =
        static_cast<int>(std::clamp<uint64>(interval, 1, MAX_TIME_CHECK_INTERVAL));
    next_time_check.left = nodes_between_time_checks;
  }
  failhi_delta = faillo_delta = ASPIRATION_WINDOW;
}

void ResetRootMoves() {
  for (int i = 0; i < n_root_moves; i++) {
    if (iteration == 1 || i > 0) root_moves[i].line.value = NOT_SEARCHED;
    root_moves[i].status &= ROOT_SEARCH_ALONE;
  }
}

// One root search with the window; 0 when the clock or input stopped it first.
int SearchRoot(SearchBlock* tree, int wtm, int alpha, int beta) {
  int searched[SEARCHED_LIST_SIZE] = {0};
  int value = 0;
  rep_index--;
  const int in_check = InCheck(tree, wtm);
  if (next_time_check.left-- <= 1) {
    next_time_check.left = nodes_between_time_checks;
    PollSearch(tree);
  }
  if (!abort_search)
    value = SearchMoveList(tree, 1, iteration, wtm, alpha, beta, searched, in_check, 0,
                           SEARCH_SERIAL);
  rep_index++;
  end_time = ReadClock();
  return value;
}

int WidenedStep(int step) { return step * 2 > ASPIRATION_STEP_LIMIT ? ASPIRATION_OPEN : step * 2; }

void FailHigh(SearchBlock* tree, int wtm, int value, int* beta) {
  const int i = FindRootMove(tree->ply_pv[0].moves[1]);
  RootMove& rm = root_moves[i];
  *beta = std::min(*beta + failhi_delta, MATE);
  failhi_delta = WidenedStep(failhi_delta);
  rm.status &= ROOT_FAILED_LOW | ROOT_FAILED_HIGH | ROOT_SEARCH_ALONE;
  rm.best_age = BEST_AGE_NEW;
  if (!(rm.status & ROOT_FAILED_HIGH)) difficulty = ComputeDifficulty(difficulty, 1);
  rm.status |= ROOT_FAILED_HIGH;
  DisplayFail(tree, FAIL_HIGH, wtm, Elapsed(), rm.move, value);
  // The move leads with its fail-high line, so a search stopped during the re-search hands
  // back that bound instead of the "not searched yet" mark.
  rm.line = tree->ply_pv[0];
  const RootMove best = rm;
  std::memmove(&root_moves[1], &root_moves[0], i * sizeof(RootMove));
  root_moves[0] = best;
}

void FailLow(SearchBlock* tree, int wtm, int value, int* alpha) {
  RootMove& rm = root_moves[FindRootMove(tree->ply_pv[0].moves[1])];
  *alpha = std::max(*alpha - faillo_delta, -MATE);
  faillo_delta = WidenedStep(faillo_delta);
  rm.status &= ROOT_FAILED_LOW | ROOT_FAILED_HIGH | ROOT_SEARCH_ALONE;
  if (!(rm.status & ROOT_FAILED_LOW)) difficulty = ComputeDifficulty(difficulty, -1);
  rm.status |= ROOT_FAILED_LOW;
  DisplayFail(tree, FAIL_LOW, wtm, Elapsed(), rm.move, value);
}

// Test suites: is the best move one of the solutions (type 0), or none of them (type 1)?
void CountSolution(SearchBlock* tree) {
  if (number_of_solutions <= 0) return;
  const int best = MoveBits(tree->ply_pv[0].moves[1]);
  bool found = false;
  for (int i = 0; i < std::min(number_of_solutions, MAX_SOLUTIONS); i++)
    if (MoveBits(solutions[i]) == best) found = true;
  const bool correct = solution_type == 0 ? found : !found;
  correct_iterations = correct ? correct_iterations + 1 : 0;
}

void AgeRootMoves() {
  for (int i = 0; i < n_root_moves; i++) {
    RootMove& rm = root_moves[i];
    rm.status &= ROOT_FAILED_LOW | ROOT_FAILED_HIGH;
    if (rm.best_age > 0 && --rm.best_age > 0) rm.status |= ROOT_SEARCH_ALONE;
  }
  difficulty = ComputeDifficulty(difficulty, 0);
}

void ShowRootMoves(SearchBlock* tree, int wtm) {
  if (!(display_options & DISPLAY_PLY1)) return;
  Print(DISPLAY_PLY1, "      rmove   score    age  S ! ?\n");
  for (int i = 0; i < n_root_moves; i++) {
    const RootMove& rm = root_moves[i];
    Print(DISPLAY_PLY1, " %10s ", OutputMove(tree, 1, wtm, rm.move));
    if (rm.line.value >= 1 - MATE && rm.line.value <= MATE)
      Print(DISPLAY_PLY1, "%s", DisplayEvaluation(rm.line.value, wtm));
    else
      Print(DISPLAY_PLY1, "  -----");
    Print(DISPLAY_PLY1, "     %d   %d %d %d\n", rm.best_age, (rm.status & ROOT_SEARCH_ALONE) != 0,
          (rm.status & ROOT_FAILED_HIGH) != 0, (rm.status & ROOT_FAILED_LOW) != 0);
  }
}

// The skill setting slows the evaluation until the search runs at the target speed.
void AdjustSkillSpeed() {
  static int slow_iterations = 0;
  if (elo > SKILL_OFF) {
    nps_loop = 0;
    return;
  }
  const float target = knps_target * 1000.0f;
  const float speed = static_cast<float>(nodes_per_second);
  if (2 * speed < target && nps_loop <= SKILL_MIN_LOOPS && slow_iterations++ > SKILL_GIVE_UP) {
    nps_loop = 0;
    return;
  }
  if (nodes_per_second != DEFAULT_SPEED)
    nps_loop = std::max(SKILL_MIN_LOOPS,
                        static_cast<int>(nps_loop - ((target - speed) / target) * nps_loop) + 1);
}

bool StopIterating(SearchBlock* tree, int value) {
  if (TimeCheck(tree, 0)) return true;
  if (value > MATE_BOUND && iteration >= MATE_STOP_ITERATION && value >= MATE_STOP - iteration &&
      value > last_mate_score)
    return true;
  if (search_depth && iteration >= search_depth) return true;
  if (abort_search) return true;
  if (correct_iterations >= early_exit) return true;
  return search_nodes && tree->stats.nodes >= search_nodes;
}

// After the iterations: the speed, the held-back line and the statistics.
void ShowSearchEnd(SearchBlock* tree, int wtm) {
  end_time = ReadClock();
  nodes_per_second = tree->stats.nodes * 100 / std::max<uint32>(Elapsed(), 1);
  if (abort_search == ABORT_DISCARD || puzzling) return;
  if (noise_block) DisplayPV(tree, PV_ITERATION_END, wtm, Elapsed(), &tree->ply_pv[0], 1);
  DisplayStatistics(tree);
}

// The end of every search that got past the root list: helpers, clocks, the value.
int FinishSearch() {
  EndHelperThreadsAfterSearch();
  program_end_time = ReadClock();
  search_move = 0;
  if (quit) engine_host.end_program(0);
  return last_root_value;
}

}  // namespace

void UpdateBusyPercent(uint32 elapsed) {
  const int threads = std::max(smp_max_threads, 1);
  uint32 idle = 0;
  for (int t = 0; t < threads; t++) idle += static_cast<uint32>(thread[t].idle_cs);
  const uint32 x = idle * 100u / (static_cast<uint32>(threads) * elapsed + 1u);
  busy_percent = x > 100 ? 0 : 100 - static_cast<int>(x);
}

void Output(SearchBlock* tree) {
  if (abort_search) return;
  kibitz_depth = iteration;
  end_time = ReadClock();
  DisplayPV(tree, PV_NEW_BEST, root_wtm, Elapsed(), &tree->ply_pv[1], 0);
  for (int i = 0; i < n_root_moves; i++) {
    if (MoveBits(root_moves[i].move) != MoveBits(tree->ply_pv[1].moves[1])) continue;
    root_moves[i].line = tree->ply_pv[1];
    root_moves[i].best_age = BEST_AGE_NEW;
    break;
  }
}

int Iterate(int wtm, SearchType search_type, int root_list_done) {
  SearchBlock* tree = Root();
  // 1. Draw scores, clocks, counters and thread records for a new search.
  PrepareSearch(wtm);
  // 2. The root move list, unless the caller built it.
  if (!root_list_done) RootMoveList(wtm);
  // 3. Answers without a search: the opening book, then the tablebases; neither while the
  //    book runs a search of its own.
  if (!booking && engine_host.book && engine_host.book(tree, wtm)) book_move = 1;
  if (book_move || (!booking && RootMoveEGTB(wtm))) {
    // With no legal move the answer has set the value already (not while puzzling).
    if (n_root_moves) last_root_value = tree->ply_pv[0].value;
    if (analyze_mode)
      Kibitz(KIBITZ_TEXT, wtm, 0, Elapsed(), last_root_value, tree->stats.nodes, busy_percent,
             tree->stats.tb_hit_count, kibitz_text);
    return FinishSearch();
  }
  // 4. Stopped before it began, or nothing to search.
  if (abort_search) return FinishSearch();
  if (n_root_moves == 0) return AnswerNoLegalMove(wtm);
  // 5. Limits, and resuming at the depth after the previous line's.
  TimeSet(search_type);
  noise_block = 0;
  iteration = 1;
  int force = 0;
  if (last_pv.depth >= 2 && last_pv.pathl >= 2 &&
      MoveBits(last_pv.moves[1]) == MoveBits(root_moves[0].move)) {
    iteration = std::min(last_pv.depth + 1, MAX_ITERATION);
    root_moves[0].line = last_pv;
    force = noise_block = 1;
  } else {
    difficulty = 100;
  }
  Print(DISPLAY_PV, "        depth     time       score   variation (%d)\n", iteration);
  abort_search = ABORT_NONE;
  tree->ply_pv[0] = last_pv;
  int alpha = -MATE, beta = MATE;
  if (iteration > 1) {
    alpha = std::max(last_value - ASPIRATION_WINDOW, -MATE);
    beta = std::min(last_value + ASPIRATION_WINDOW, MATE);
  }
  // 6. Helper threads still missing, and the node limit.
  StartHelperThreads();
  if (search_nodes)
    nodes_between_time_checks = static_cast<int>(std::min<uint64>(search_nodes, MAX_TIME_CHECK_INTERVAL));
  for (; iteration <= MAX_ITERATION; iteration++) {
    // 7. Follow the previous line first; reset the clock interval, window steps and root moves.
    InstallRootLine(tree, wtm);
    if (trace_level) {
      Print(DISPLAY_INFO, "==================================\n");
      Print(DISPLAY_INFO, "=      search iteration %2d       =\n", iteration);
      Print(DISPLAY_INFO, "==================================\n");
    }
    SetTimeCheckInterval(tree);
    ResetRootMoves();
    if (smp_max_threads >= 2) smp_split = 1;
    // 8. Search the root, widening the window after each fail high or fail low.
    int value;
    for (;;) {
      value = SearchRoot(tree, wtm, alpha, beta);
      if (abort_search) break;
      if (value >= beta)
        FailHigh(tree, wtm, value, &beta);
      else if (value <= alpha)
        FailLow(tree, wtm, value, &alpha);
      else
        break;
    }
    // 9. A completed search sets the value; an aborted one keeps the last completed value.
    if (!abort_search && value > alpha && value < beta) last_root_value = value;
    // 10. Bookkeeping: test-suite answers, root move ages, difficulty, speed, the best line.
    CountSolution(tree);
    AgeRootMoves();
    ShowRootMoves(tree, wtm);
    nodes_per_second = Elapsed() >= SHORTEST_SPEED_SAMPLE ? tree->stats.nodes * 100 / Elapsed()
                                                         : DEFAULT_SPEED;
    tree->ply_pv[0] = root_moves[0].line;
    // 11. Show the iteration's line, or hold it back while the search is young.
    if (value != 1 - MATE && !abort_search) {
      if (Elapsed() >= noise_level) {
        DisplayPV(tree, PV_ITERATION_END, wtm, Elapsed(), &tree->ply_pv[0], force);
        noise_block = 0;
      } else {
        noise_block = 1;
      }
    }
    // 12. The next window around this value.
    alpha = std::max(value - ASPIRATION_WINDOW, -MATE);
    beta = std::min(value + ASPIRATION_WINDOW, MATE);
    AdjustSkillSpeed();
    // 13. Stop on time, a mate found soon enough, the depth or node limit, or an abort.
    if (StopIterating(tree, value)) break;
  }
  ShowSearchEnd(tree, wtm);
  return FinishSearch();
}
