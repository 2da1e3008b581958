/*
 * Answers console commands that show or tune output: the board, the settings, an evaluation
 * breakdown, line width, move format, noise level and a move generator timing. A handler takes its
 * words from the shared nargs and args, prints or changes engine globals, and returns OPTION_DONE
 * whether or not the input was accepted. The breakdown runs the evaluation terms one at a time on
 * the caller's search block and measures what a term adds to the middlegame and endgame sums. Both
 * the breakdown and the timing work on live state, so the block is prepared first and the pawn
 * entry or the position is put back afterwards.
 */
#include "shell/display.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "book/probe.h"
#include "engine/boarddisplay.h"
#include "engine/evaluate.h"
#include "engine/format.h"
#include "engine/gamestate.h"
#include "engine/hash.h"
#include "engine/kingsafety.h"
#include "engine/makemove.h"
#include "engine/movegen.h"
#include "engine/notation.h"
#include "engine/output.h"
#include "engine/pawns.h"
#include "engine/pieces.h"
#include "engine/print.h"
#include "engine/timecontrol.h"
#include "engine/searchblock.h"
#include "engine/smp.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/protocol.h"
#include "shell/option.h"

namespace {

constexpr long MAX_LINE_LENGTH = 1000;  // wider than any terminal, well inside the line buffers
constexpr double MAX_NOISE_SECONDS = 1e12;  // far beyond any search, well inside a 64-bit count

// Ties one bit of display_options to the word that switches it and to the text that reports it.
struct DisplayClass {
  int bit;
  const char* keyword;
  const char* description;
};
// The order matters because OptionDisplay takes the first keyword found inside the argument.
// "moveinfo" also contains "info", so it has to stand before that entry or it would switch the
// wrong class.
constexpr DisplayClass display_classes[] = {
    {DISPLAY_MOVEINFO, "moveinfo", "display move time/results/etc"},
    {DISPLAY_PV, "pv", "principal variation"},
    {DISPLAY_FAIL, "fail", "fail highs/lows"},
    {DISPLAY_STATS, "stats", "search statistics"},
    {DISPLAY_MOVES, "moves", "root moves as they are searched"},
    {DISPLAY_INFO, "info", "general information"},
    {DISPLAY_PLY1, "ply1", "ply1 move list after each iteration"},
    {DISPLAY_MOVELIST, "movelist", "root move list and scores prior to search"},
};

}  // namespace

int OptionDisplay(SearchBlock*) {
  if (nargs < 2) {
    DisplayChessBoard(stdout, display);
    return OPTION_DONE;
  }
  const char* option = args[1];
  // Kept so that the report below can find the changed bit by exclusive or; a class already in the
  // wanted state prints nothing.
  const int before = display_options;
  const bool all = !std::strcmp(option, "all");
  if (!all)
    for (const auto& c : display_classes)
      if (std::strstr(option, c.keyword)) {
        // The keyword may sit anywhere in the word, and a "no" anywhere in it clears the bit:
        // "nopv" matches "pv" and turns it off. A new keyword must not itself contain "no", or it
        // could never be switched on.
        display_options = std::strstr(option, "no") ? display_options & ~c.bit : display_options | c.bit;
        break;
      }
  // "all" lists the state of the whole table without changing a bit; otherwise only a class whose
  // bit has just flipped is shown.
  for (const auto& c : display_classes)
    if (all || ((before ^ display_options) & c.bit)) {
      Print(DISPLAY_INFO, "display ");
      if (!(display_options & c.bit)) Print(DISPLAY_INFO, "no");
      Print(DISPLAY_INFO, "%s (%s)\n", c.keyword, c.description);
    }
  return OPTION_DONE;
}

namespace {

constexpr int kCentisecondsPerMinute = 6000;

// Mode 2 is a move-count control followed by a sudden-death one, mode 1 is sudden death from the
// start, and other values mean two move-count controls. Times are in centiseconds: 9000 gives 9000
// / 6000 = 1 minute and 9000 / 100 % 60 = 30 seconds.
void InfoTimeControl() {
  if (tc_sudden_death == 2) {
    Print(DISPLAY_INFO, "%d moves/%d minutes primary time control\n", tc_moves, tc_time / kCentisecondsPerMinute);
    Print(DISPLAY_INFO, "game/%d minutes secondary time control\n", tc_secondary_time / kCentisecondsPerMinute);
  } else if (tc_sudden_death == 1) {
    Print(DISPLAY_INFO, " game/%d minutes primary time control\n", tc_time / kCentisecondsPerMinute);
  } else {
    Print(DISPLAY_INFO, "%d moves/%d minutes %d seconds primary time control\n", tc_moves,
          tc_time / kCentisecondsPerMinute, tc_time / 100 % 60);
    Print(DISPLAY_INFO, "%d moves/%d minutes %d seconds secondary time control\n", tc_secondary_moves,
          tc_secondary_time / kCentisecondsPerMinute, tc_secondary_time / 100 % 60);
  }
  if (tc_increment) Print(DISPLAY_INFO, "increment %d seconds.\n", tc_increment / 100);
}

}  // namespace

int OptionInfo(SearchBlock*) {
  Print(DISPLAY_INFO, "Brenik version %s\n", version);
  Print(DISPLAY_INFO, "number of threads =         %2d\n", smp_max_threads);
  // The table size counts entries, so it is multiplied by the entry size for bytes and printed as
  // it is for the entry count.
  Print(DISPLAY_INFO, "hash table memory = %s bytes", DisplayKMB(hash_table_size * sizeof(HashEntry), 1));
  Print(DISPLAY_INFO, " (%s entries).\n", DisplayKMB(hash_table_size, 0));
  Print(DISPLAY_INFO, "pawn hash table memory = %5s\n", DisplayKMB(pawn_hash_table_size * sizeof(PawnHashEntry), 1));
  InfoTimeControl();
  Print(DISPLAY_INFO, "book frequency (freq)..............%4.2f\n", book_weight_freq);
  Print(DISPLAY_INFO, "book static evaluation (eval)......%4.2f\n", book_weight_eval);
  Print(DISPLAY_INFO, "book learning (learn)..............%4.2f\n", book_weight_learn);
  return OPTION_DONE;
}

namespace {

// A middlegame and an endgame score, kept apart until ScoreTerm blends them by phase.
struct Change {
  int mg, eg;
};

// The middlegame and endgame sums a term works on: the accumulators and the pawn entry copy.
Change Sums(const SearchBlock* tree) {
  // A term may add to either place, so both are summed; reading the accumulators alone would miss
  // what goes into the pawn entry.
  return {tree->score_mg + tree->pawn_entry_copy.score_mg, tree->score_eg + tree->pawn_entry_copy.score_eg};
}

// Resets the four sums only. The pawn entry's key and flags stay, which the pawn race test in
// OptionScore relies on.
void ClearSums(SearchBlock* tree) {
  tree->score_mg = tree->score_eg = 0;
  tree->pawn_entry_copy.score_mg = tree->pawn_entry_copy.score_eg = 0;
}

using SideTerm = void (*)(SearchBlock* tree, int side);

// One line of the breakdown: the term for Black, then for White, each side's own change.
void ScoreTerm(SearchBlock* tree, const char* label, SideTerm term, int phase) {
  // Indexed by side, so black and white must be 0 and 1. The sums are cleared once and run on
  // across both sides, hence the before and after readings.
  Change change[2];
  ClearSums(tree);
  for (int side = black; side <= white; side++) {
    const Change before = Sums(tree);
    term(tree, side);
    const Change after = Sums(tree);
    change[side] = {after.mg - before.mg, after.eg - before.eg};
  }
  int composite[2];
  // Blends by phase, where 62 is pure middlegame and 0 pure endgame. With mg 40, eg 10 and phase
  // 31 the result is (1240 + 310) / 62 = 25.
  for (int side = black; side <= white; side++)
    composite[side] = (change[side].mg * phase + change[side].eg * (62 - phase)) / 62;
  Print(DISPLAY_INFO, "%s%s  |", label, DisplayEvaluation(composite[white] + composite[black], 1));
  Print(DISPLAY_INFO, " %s", DisplayEvaluation(composite[white], 1));
  Print(DISPLAY_INFO, " %s", DisplayEvaluation(change[white].mg, 1));
  Print(DISPLAY_INFO, " %s  |", DisplayEvaluation(change[white].eg, 1));
  Print(DISPLAY_INFO, " %s", DisplayEvaluation(composite[black], 1));
  Print(DISPLAY_INFO, " %s", DisplayEvaluation(change[black].mg, 1));
  Print(DISPLAY_INFO, " %s  |\n", DisplayEvaluation(change[black].eg, 1));
}

}  // namespace

int OptionScore(SearchBlock* tree) {
  const Position& pos = tree->position;
  // 1. cleared accumulators, the root ply as the game position
  tree->score_mg = tree->score_eg = 0;
  root_wtm = !game_wtm;
  // The evaluation below runs at ply 1, so that ply needs the game position's status rather than
  // what an earlier search left there.
  tree->ply_status[1] = tree->ply_status[0];
  // 2. header, 3. material
  Print(DISPLAY_INFO, "note: scores are for the white side\n");
  Print(DISPLAY_INFO, "                       ");
  Print(DISPLAY_INFO, " +-----------white----------+");
  Print(DISPLAY_INFO, "-----------black----------+\n");
  EvaluateMaterial(tree, game_wtm);
  Print(DISPLAY_INFO, "material.......%s", DisplayEvaluation(tree->score_mg, 1));
  Print(DISPLAY_INFO, "  |    comp     mg      eg   |");
  Print(DISPLAY_INFO, "    comp     mg      eg   |\n");
  // 4. the whole evaluation, White's view
  int total = Evaluate(tree, 1, game_wtm, -99999, 99999);
  // Evaluate scores for the side to move, so the sign is turned when Black is to move. This total
  // is printed at the end as it stands; it is not added up from the rows.
  if (!game_wtm) total = -total;
  // the breakdown below works in the block's pawn entry copy: the cached entry comes back after
  const PawnHashEntry cached = tree->pawn_entry_copy;
  // 5. term by term
  const int material = pos.piece_counts[white][0] + pos.piece_counts[black][0];
  // The cap keeps the endgame weight, 62 - phase, from going negative: a count of 70 becomes 62
  // and leaves the endgame a weight of 0.
  const int phase = material < 62 ? material : 62;
  // An empty entry under the current pawn key, so scores and flags from the full evaluation do not
  // leak into the rows.
  tree->pawn_entry_copy = PawnHashEntry{pos.pawn_hash_key, 0, 0, {}};
  tree->all_pawns = pos.color_bitboards[white][pawn] | pos.color_bitboards[black][pawn];
  // Cleared once for the whole breakdown, not per term, so whatever the terms add here carries
  // over to later ones. Reordering the rows could therefore change their values.
  tree->tropism[black] = tree->tropism[white] = 0;
  EvaluateDanger(tree);
  ScoreTerm(tree, "pawns..........", EvaluatePawns, phase);
  ScoreTerm(tree, "passed pawns...", EvaluatePassedPawns, phase);
  ScoreTerm(tree, "knights........", EvaluateKnights, phase);
  ScoreTerm(tree, "bishops........", EvaluateBishops, phase);
  ScoreTerm(tree, "rooks..........", EvaluateRooks, phase);
  ScoreTerm(tree, "queens.........", EvaluateQueens, phase);
  // EvaluateKing takes a ply as well, so a lambda without captures fits it to the SideTerm pointer
  // and passes ply 1, whose status was set above.
  ScoreTerm(tree, "kings..........", [](SearchBlock* t, int side) { EvaluateKing(t, 1, side); }, phase);
  // 6. pawn races
  ClearSums(tree);
  const uint8* flags = tree->pawn_entry_copy.pawn_flags;
  // Runs only if one side's piece count is zero and the other side's flag is set. Otherwise
  // score_eg is still zero from ClearSums and the row shows zero.
  if ((!pos.piece_counts[white][0] && flags[6 + black]) || (!pos.piece_counts[black][0] && flags[6 + white]))
    EvaluatePassedPawnRaces(tree, game_wtm);
  Print(DISPLAY_INFO, "pawn races.....%s", DisplayEvaluation(tree->score_eg, 1));
  Print(DISPLAY_INFO, "  +--------------------------+--------------------------+\n");
  // 7. total
  Print(DISPLAY_INFO, "total..........%s\n", DisplayEvaluation(total, 1));
  tree->pawn_entry_copy = cached;
  return OPTION_DONE;
}

int OptionLinelength(SearchBlock*) {
  if (nargs > 2) {
    std::printf("usage:  linelength <n>\n");
    return OPTION_DONE;
  }
  if (nargs == 2) {
    // Text that is no number reads as 0 and fails the range test, leaving the old length in force.
    // With no argument the command just reports the current length.
    const long n = std::strtol(args[1], nullptr, 10);
    if (n < 1 || n > MAX_LINE_LENGTH) {
      std::printf("usage:  linelength <n>\n");
      return OPTION_DONE;
    }
    line_length = static_cast<int>(n);
  }
  std::printf("line length set to %d.\n", line_length);
  return OPTION_DONE;
}

namespace {

void PrintOutputFormat() {
  Print(DISPLAY_INFO, output_format ? "output moves in long algebraic format\n"
                                    : "output moves in short algebraic format\n");
}

}  // namespace

int OptionOutput(SearchBlock*) {
  if (nargs < 2) {
    std::printf("usage:  output long|short\n");
  } else if (!std::strcmp(args[1], "long") || !std::strcmp(args[1], "short")) {
    output_format = !std::strcmp(args[1], "long");
    PrintOutputFormat();
  } else {
    // An unknown word leaves the format alone and shows which one is in force.
    std::printf("usage:  output long|short\n");
    PrintOutputFormat();
  }
  return OPTION_DONE;
}

int OptionNoise(SearchBlock*) {
  if (nargs < 2) {
    std::printf("usage:  noise <n>\n");
    return OPTION_DONE;
  }
  // Text without a number reads as 0, but "nan" is parsed as such and compares false with
  // everything, so the limit test alone would let it through to the integer conversion.
  const double seconds = std::atof(args[1]);
  // No number, or none that a count of centiseconds holds.
  if (std::isnan(seconds) || seconds > MAX_NOISE_SECONDS) {
    Print(DISPLAY_ALWAYS, "ERROR.  noise must be at most %g seconds\n", MAX_NOISE_SECONDS);
    return OPTION_DONE;
  }
  // Stored in centiseconds: 1.5 becomes 150 and is reported as 1.50. Negative input becomes 0,
  // since converting it to an unsigned type would be undefined.
  noise_level = seconds > 0 ? uint64(seconds * 100) : 0;
  Print(DISPLAY_INFO, "noise level set to %.2f seconds.\n", noise_level / 100.0);
  return OPTION_DONE;
}

namespace {

constexpr int PERF_LOOPS = 4000000;

// Starts timing at a fresh tick of the processor clock.
std::clock_t NextTick() {
  // Spins until the clock value changes, so a run does not begin partway through a tick.
  const std::clock_t start = std::clock();
  std::clock_t now;
  while ((now = std::clock()) == start) {
  }
  return now;
}

double Seconds(std::clock_t since) { return double(std::clock() - since) / CLOCKS_PER_SEC; }

// Gives 0 when no time was measured, which avoids a division by zero.
int PerSecond(int moves, double seconds) { return seconds > 0 ? int(moves / seconds) : 0; }

}  // namespace

int OptionPerf(SearchBlock* tree) {
  const int wtm = game_wtm;
  int32* list = tree->move_buffer;
  std::clock_t start = NextTick();
  int32* end = list;
  for (int i = 0; i < PERF_LOOPS; i++) {
    // Captures start again at the head of the list in each round and the other moves follow them,
    // so the buffer holds one round's moves.
    end = GenerateCaptures(tree, 0, wtm, list);
    end = GenerateNoncaptures(tree, 0, wtm, end);
  }
  double seconds = Seconds(start);
  // Each round yields the same list, so one length times the rounds is the total: 40 moves give
  // 160,000,000. The product fits an int up to 536 moves.
  const int generated = int(end - list) * PERF_LOOPS;
  std::printf("generated %d moves, time=%.2f seconds\n", generated, seconds);
  std::printf("generated %d moves per second\n", PerSecond(generated, seconds));
  start = NextTick();
  for (int i = 0; i < PERF_LOOPS; i++) {
    end = GenerateCaptures(tree, 0, wtm, list);
    end = GenerateNoncaptures(tree, 0, wtm, end);
    for (const int32* m = list; m < end; m++) {
      MakeMove(tree, 0, wtm, *m);
      // Taking the move back at once lets the next one start from the same position, and leaves
      // the game position unchanged at the end.
      UnmakeMove(tree, 0, wtm, *m);
    }
  }
  seconds = Seconds(start);
  std::printf("generated/made/unmade %d moves, time=%.2f seconds\n", generated, seconds);
  std::printf("generated/made/unmade %d moves per second\n", PerSecond(generated, seconds));
  return OPTION_DONE;
}
