// Iterative deepening: the one entry point of the search.
#pragma once

#include <atomic>

#include "engine/types.h"

struct SearchBlock;

// abort_search codes.
constexpr int ABORT_NONE = 0;
constexpr int ABORT_KEEP = 1;     // stop and play the best move found so far
constexpr int ABORT_DISCARD = 2;  // stop and throw the result away: input waits

constexpr int MAX_ITERATION = 124;
constexpr int MAX_SOLUTIONS = 10;

extern int iteration;                   // the current iteration, the root search's depth
extern int draw_score[2];               // per side, from the view of that side
extern std::atomic<int> abort_search;   // read by every search thread
extern int book_move;                   // the move came from the book
extern int last_root_value;             // the value of the last completed answer
extern int last_value;                  // the previous search's value (set by the caller)
extern int failhi_delta;
extern int faillo_delta;
extern int nodes_between_time_checks;
// Thread 0's countdown to the next clock check, decremented at every node.
struct alignas(CACHE_LINE) NodeCountdown {
  int left;
};
extern NodeCountdown next_time_check;
extern uint64 nodes_per_second;
extern int kibitz_depth;                // the iteration of the last line shown
extern int search_depth;                // fixed iteration limit, 0 none
extern uint64 search_nodes;             // node limit, 0 none
extern int early_exit;                  // test suites: stop after this many correct iterations
extern int number_of_solutions;
extern int solutions[MAX_SOLUTIONS];
extern int solution_type;               // 0 best moves, 1 moves to avoid
extern uint64 game_max_blocks;          // split blocks ever used in this game
extern int busy_percent;
extern int elo;                         // skill setting, above 3600 off
extern int knps_target;

// What a search is for; TimeSet sets its limits by it.
enum SearchType {
  SEARCH_NORMAL = 1,         // a game move, analysis, pondering, test positions, the book's search
  SEARCH_PUZZLE = 2,         // the short search for a move to ponder on: a tenth of the time
  SEARCH_ANNOTATE = 4,       // the annotator's searches
  SEARCH_SHOW_LIMITS = 999,  // no search: TimeSet only shows the limits (the clock commands)
};

// Searches the position of block[0]; returns the root value and leaves the line in ply_pv[0].
// search_type goes to TimeSet; root_list_done skips building the root move list.
int Iterate(int wtm, SearchType search_type, int root_list_done);
// Records a new best root move found during an iteration.
void Output(SearchBlock* tree);
// busy_percent for the elapsed time of the search from the threads' idle times.
void UpdateBusyPercent(uint32 elapsed);
