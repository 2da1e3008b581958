/*
 * Turns search paths and counters into text for the console, kibitz and xboard. A line is built in
 * a Text: an opening move number, then moves that AddMoves names by playing them on the tree and
 * taking them back. DisplayPV sends the result through PrintWrapped to the console and then to
 * Kibitz, which picks its output by message type and level. LockSearchOutput gates these PV lines
 * with a flag that is guarded by lock_io, so closing the output and printing a line cannot
 * overlap. Elapsed times come from end_time - start_time, so callers set end_time first.
 */
#include "engine/output.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/bitboard.h"
#include "engine/format.h"
#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/print.h"
#include "engine/reductions.h"
#include "engine/rootmoves.h"
#include "engine/searchblock.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"

char kibitz_text[KIBITZ_TEXT_SIZE];
uint64 noise_level = 100;
int noise_block = 0;
int line_length = 80;
int kibitz = 0;
int post = 0;

namespace {

constexpr int MIN_LINE_TEXT = 30;    // short lines are padded so that what follows aligns
constexpr int PV_TEXT_COLUMN = 37;   // where the line text starts on a PV line
constexpr int PV_WRAP_MARGIN = 38;   // the text of a PV line is at most line_length - 38 wide
constexpr int KIBITZ_NODE_FLOOR = 5000;
constexpr int KIBITZ_LEVEL_MASK = 15;
// Levels are masked to 0-15, so these bit tests act as thresholds: this one passes from level 2
// up, the next from level 4 up.
constexpr int KIBITZ_SUMMARY_LEVELS = 2 | 4 | 8;
constexpr int KIBITZ_TEXT_LEVELS = 4 | 8;
constexpr int KIBITZ_ITERATION_LEVEL = 4;  // end-of-iteration lines above this level
constexpr int BOOK_TAG_LENGTH = 10;        // the book's lines start with a tag the GUI must not see
constexpr int STATS_RIGHT_COLUMN = 75;
constexpr int STATS_CONTINUATION = 12;
constexpr int LMR_COLUMN = 21;
constexpr int NULL_MOVE_COLUMN = 24;
// Last index that PrintCounts reads, so each counter array needs at least 16 entries.
constexpr int MAX_REDUCTION = 15;

bool search_output_closed = false;  // read and written holding lock_io

// Indexed by a path's end_reason, so the order here must match those values.
const char* const end_tags[] = {"", " <HT>", " <3-fold>", " <50-move>", " <EGTB>"};

// A text built in a fixed buffer; what does not fit is cut off.
class Text {
 public:
  // The buffer belongs to the caller, must outlive the Text and needs at least one byte for the
  // terminator.
  Text(char* out, int size) : out_(out), size_(size) { out_[0] = 0; }
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(out_ + length_, size_ - length_, format, ap);
    va_end(ap);
    // vsnprintf returns the untruncated length, so the sum is clamped to keep length_ on the
    // terminator. With size 10 and length 7, adding 5 characters gives min(12, 9) = 9: two are
    // kept, and later calls add nothing.
    if (n > 0) length_ = std::min(length_ + n, size_ - 1);
  }
  void PadTo(int width) {
    while (length_ < width && length_ < size_ - 1) out_[length_++] = ' ';
    out_[length_] = 0;
  }

 private:
  char* out_;
  int size_;
  int length_ = 0;
};

// The move number that opens a line; a ponder search shows the predicted move in brackets.
void AddStart(Text& text, int wtm, bool ponder_form) {
  // With White to move, the predicted move was Black's and belongs to the previous number: at move
  // 13 the line opens "12. ... (Nf6) 13."
  if (ponder_form && wtm)
    text.Add("%d. ... (%s) %d.", move_number - 1, ponder_text, move_number);
  else if (ponder_form)
    text.Add("%d. (%s)", move_number, ponder_text);
  else
    text.Add("%d.%s", move_number, wtm ? "" : " ...");
}

// The moves of pv in SAN; they are made on the tree one by one and unmade at the end.
void AddMoves(Text& text, SearchBlock* tree, int wtm, const SearchPath* pv) {
  // pathl is one past the last move: a pathl of 4 means moves[1] to moves[3].
  const int length = std::min(pv->pathl, MAXPLY);
  int number = move_number;
  int side = wtm;
  for (int ply = 1; ply < length; ply++) {
    // The first move's number is already written by the caller. From move 12 with Black to move,
    // this loop adds " Nf6", then " 13." and " e4".
    if (side && ply > 1) text.Add(" %d.", number);
    // The move is named before it is made, because its text depends on the position it is played
    // from. Add copies the text at once, as the next OutputMove call overwrites it.
    text.Add(" %s", OutputMove(tree, ply, side, pv->moves[ply]));
    MakeMove(tree, ply, side, pv->moves[ply]);
    if (!side) number++;
    side ^= 1;
  }
  // After the loop above, side is the one to move after the last move, so it is flipped before
  // each unmake. Going backwards leaves the tree as it was found.
  for (int ply = length - 1; ply >= 1; ply--) {
    side ^= 1;
    UnmakeMove(tree, ply, side, pv->moves[ply]);
  }
}

// The line as the root move list and annotation show it, with a blank before the number.
void AddPath(Text& text, SearchBlock* tree, int wtm, const SearchPath* pv) {
  text.Add(" %d.%s", move_number, wtm ? "" : " ...");
  AddMoves(text, tree, wtm, pv);
}

const char* EndTag(int reason) {
  return reason >= 0 && reason < static_cast<int>(std::size(end_tags)) ? end_tags[reason] : "";
}

int CountRootMoves(int status_bit) {
  int count = 0;
  for (int i = 0; i < n_root_moves; i++)
    if (root_moves[i].status & status_bit) count++;
  return count;
}

// Where to break text so that the piece fits in width and no move number ends it; 0 for none.
int WrapPoint(const char* text, int width) {
  // Needs text longer than width. Starting at text[width] allows a piece of exactly width
  // characters. For "1. e4 e5 2. Nf3" and width 11, the blank at 11 follows "2.", so the cut moves
  // back to 8 and the next line starts with the number.
  int cut = width;
  while (cut > 0 && text[cut] != ' ') cut--;
  while (cut > 0 && text[cut - 1] == '.') {
    cut--;
    while (cut > 0 && text[cut] != ' ') cut--;
  }
  return cut;
}

// Prints the line text of a PV line, continued lines indented under its first move.
void PrintWrapped(const char* text) {
  const int width = std::max(line_length - PV_WRAP_MARGIN, 1);
  while (static_cast<int>(std::strlen(text)) > width) {
    const int cut = WrapPoint(text, width);
    // Without a usable blank the rest goes out as one overlong line rather than looping forever.
    if (cut == 0) break;
    Print(DISPLAY_PV, "%.*s\n", cut, text);
    text += cut + 1;
    // The rest may be nothing but PadTo's blanks, which need no continuation line.
    if (text[std::strspn(text, " ")] == 0) return;
    Print(DISPLAY_PV, "%*s", PV_TEXT_COLUMN, "");
  }
  Print(DISPLAY_PV, "%s\n", text);
}

// Prints "  a/b" items after a title, wrapping before column 75.
void PrintCounts(const uint64* counts, int first, int column) {
  // column is where the title ended. At column 70, a five-character item needs 7 more, and 77
  // exceeds 75, so it moves to a new line and leaves column at 19.
  char item[48];
  for (int r = first; r <= MAX_REDUCTION; r++) {
    if (!counts[r]) continue;
    std::snprintf(item, sizeof item, "%d/%s", r, DisplayKMB(counts[r], 0));
    const int width = 2 + static_cast<int>(std::strlen(item));
    if (column + width > STATS_RIGHT_COLUMN) {
      Print(DISPLAY_STATS, "\n%*s", STATS_CONTINUATION, "");
      column = STATS_CONTINUATION;
    }
    Print(DISPLAY_STATS, "  %s", item);
    column += width;
  }
}

// The predicted move (the first of the line this search started from) resets the count or not.
int FiftyMoveCount(SearchBlock* tree) {
  // With pathl below 2 there is no moves[1], and 0 stands for no move. Otherwise a quiet piece
  // move after 7 reversible plies gives 8, while a capture or pawn move gives 0.
  const int move = last_pv.pathl >= 2 ? last_pv.moves[1] : 0;
  if (CaptureOrPromote(move) || Piece(move) == pawn) return 0;
  return tree->ply_status[1].reversible_plies + 1;
}

void ShowParallelStatistics() {
  if (parallel_splits <= 0) return;
  // most is the block count of the busiest thread, while game_max_blocks gathers the union over
  // threads and earlier calls. Threads using blocks {0,1} and {0,2} give 2 and 3.
  int most = 0;
  for (int t = 0; t < std::max(smp_max_threads, 1); t++) {
    most = std::max(most, PopCount(thread[t].used_blocks));
    game_max_blocks |= thread[t].used_blocks;
  }
  Print(DISPLAY_STATS, "        splits=%s", DisplayKMB(parallel_splits, 0));
  Print(DISPLAY_STATS, "(%s)", DisplayKMB(parallel_splits_wasted, 0));
  Print(DISPLAY_STATS, "  aborts=%s", DisplayKMB(parallel_aborts, 0));
  Print(DISPLAY_STATS, "  joins=%s", DisplayKMB(parallel_joins, 0));
  Print(DISPLAY_STATS, "  data=%d%%(%d%%)\n", most * 100 / BLOCKS_PER_THREAD,
        PopCount(game_max_blocks) * 100 / BLOCKS_PER_THREAD);
}

}  // namespace

void DisplayStatistics(SearchBlock* tree) {
  const SearchStatistics& s = tree->stats;
  const uint32 elapsed = end_time - start_time;
  // Must run before busy_percent is printed below.
  UpdateBusyPercent(elapsed);
  Print(DISPLAY_STATS, "        time=%s(%d%%)", DisplayTimeKibitz(elapsed), busy_percent);
  Print(DISPLAY_STATS, "  nodes=%llu(%s)", static_cast<unsigned long long>(s.nodes),
        DisplayKMB(s.nodes, 0));
  // Adding 1 to both counts avoids dividing by zero: 899 of 999 shows 90%, and no fail highs at
  // all shows 100%.
  Print(DISPLAY_STATS, "  fh1=%d%%",
        static_cast<int>((s.fail_high_first_count + 1) * 100 / (s.fail_high_count + 1)));
  Print(DISPLAY_STATS, "  pred=%d", predicted);
  Print(DISPLAY_STATS, "  nps=%s\n", DisplayKMB(nodes_per_second, 0));
  Print(DISPLAY_STATS, "        chk=%s", DisplayKMB(s.check_extension_count, 0));
  Print(DISPLAY_STATS, "  qchk=%s", DisplayKMB(s.quiescence_check_count, 0));
  Print(DISPLAY_STATS, "  fp=%s", DisplayKMB(s.futility_pruned_count, 0));
  Print(DISPLAY_STATS, "  mcp=%s", DisplayKMB(s.move_count_pruned_count, 0));
  Print(DISPLAY_STATS, "  50move=%d", FiftyMoveCount(tree));
  if (s.tb_hit_count) Print(DISPLAY_STATS, "  egtb=%s", DisplayKMB(s.tb_hit_count, 0));
  Print(DISPLAY_STATS, "\n        LMReductions:");
  PrintCounts(s.lmr_count, 1, LMR_COLUMN);
  Print(DISPLAY_STATS, "\n");
  // The range test comes first because null_depth is used as an index.
  if (null_depth >= 0 && null_depth <= MAX_REDUCTION && s.null_move_count[null_depth]) {
    Print(DISPLAY_STATS, "        null-move (R):");
    PrintCounts(s.null_move_count, null_depth, NULL_MOVE_COLUMN);
  }
  Print(DISPLAY_STATS, "\n");
  ShowParallelStatistics();
}

void OpenSearchOutput() {
  Lock(lock_io);
  search_output_closed = false;
  Unlock(lock_io);
}

void CloseSearchOutput() {
  Lock(lock_io);
  search_output_closed = true;
  Unlock(lock_io);
}

bool LockSearchOutput() {
  Lock(lock_io);
  // Tested only with the lock held, otherwise CloseSearchOutput could slip in between test and
  // print. On true the caller must unlock lock_io.
  if (!search_output_closed) return true;
  Unlock(lock_io);
  return false;
}

// The text is built before the noise and closed tests, so kibitz_text is updated even when the
// line is not shown.
void DisplayPV(SearchBlock* tree, int level, int wtm, int time, const SearchPath* pv, int force) {
  Text text(kibitz_text, KIBITZ_TEXT_SIZE);
  AddStart(text, wtm, pondering && !analyze_mode);
  AddMoves(text, tree, wtm, pv);
  text.Add("%s", EndTag(pv->end_reason));
  const int alone = CountRootMoves(ROOT_SEARCH_ALONE);
  if (alone >= 2 && smp_max_threads >= 2) text.Add(" (s=%d)", alone);
  text.PadTo(MIN_LINE_TEXT);
  // A negative time is clamped first, since as uint64 it would be huge and pass the noise test.
  if (!force && static_cast<uint64>(std::max(time, 0)) < noise_level) return;
  if (!LockSearchOutput()) return;
  noise_block = 0;
  Print(DISPLAY_PV, "         ");
  Print(DISPLAY_PV, level == PV_NEW_BEST ? "%2i   %s%s   " : "%2i-> %s%s   ", pv->depth,
        Display2Times(time), DisplayEvaluation(pv->value, wtm));
  PrintWrapped(kibitz_text);
  const uint32 elapsed = end_time - start_time;
  UpdateBusyPercent(elapsed);
  // Called before the unlock, so a closer waits for the kibitz and post lines too. level doubles
  // as the message type.
  Kibitz(level, wtm, pv->depth, elapsed, pv->value, tree->stats.nodes, busy_percent,
         tree->stats.tb_hit_count, kibitz_text);
  Unlock(lock_io);
}

void DisplayFail(SearchBlock* tree, int type, int wtm, int time, int move, int value) {
  if (static_cast<uint64>(std::max(time, 0)) < noise_level) return;
  // Whether the true score lies above the bound shown, seen from White.
  const bool above = (type == FAIL_HIGH) == (wtm != 0);
  Print(DISPLAY_FAIL, "         %2i   %s     %2s   ", iteration, Display2Times(end_time - start_time),
        above ? "++" : "--");
  Text text(kibitz_text, KIBITZ_TEXT_SIZE);
  AddStart(text, wtm, pondering);
  text.Add(" %s%c", OutputMove(tree, 1, wtm, move), type == FAIL_HIGH ? '!' : '?');
  noise_block = 0;
  Lock(lock_io);
  Print(DISPLAY_FAIL, "%s", kibitz_text);
  Unlock(lock_io);
  Print(DISPLAY_FAIL, " (%c%s)                   \n", above ? '>' : '<',
        DisplayEvaluationKibitz(value, wtm));
}

void Kibitz(int type, int wtm, int depth, int time, int value, uint64 nodes, int busy,
            uint64 tb_hits, const char* text) {
  if (puzzling) return;
  // time is in centiseconds: 250000 nodes in 50 give 500000 per second. At time 0 the node count
  // itself is used.
  const uint64 nps = time > 0 ? nodes * 100 / static_cast<uint64>(time) : nodes;
  const char* prefix = kibitz & KIBITZ_WHISPER ? "whisper" : "kibitz";
  const int level = kibitz & KIBITZ_LEVEL_MASK;
  if (type == KIBITZ_MATE && level && value > 0) {
    std::printf("%s mate in %d moves.\n\n", prefix, value);
  } else if (type == KIBITZ_MATE && level && value < 0) {
    std::printf("%s mated in %d moves.\n\n", prefix, -value);
  } else if (type == KIBITZ_SUMMARY && (level & KIBITZ_SUMMARY_LEVELS)) {
    std::printf("%s ply=%d; eval=%s; nps=%s; time=%s(%d%%)", prefix, depth,
                DisplayEvaluationKibitz(value, wtm), DisplayKMB(nps, 0), DisplayTimeKibitz(time),
                busy);
    std::printf("; egtb=%s\n", DisplayKMB(tb_hits, 0));
  } else if (type == KIBITZ_TEXT && (level & KIBITZ_TEXT_LEVELS)) {
    std::printf("%s %s\n", prefix, text);
  } else if (type == PV_ITERATION_END && nodes > KIBITZ_NODE_FLOOR &&
             level > KIBITZ_ITERATION_LEVEL) {
    std::printf("%s d%d-> %s/s %s(%d%%) %s %s ", prefix, depth, DisplayKMB(nps, 0),
                DisplayTimeKibitz(time), busy, DisplayEvaluationKibitz(value, wtm), text);
    if (tb_hits > 0) std::printf("egtb=%s", DisplayKMB(tb_hits, 0));
    std::printf("\n");
  }
  // Independent of the kibitz level. The score changes sign when Black is to move, so 35 is posted
  // as -35.
  if (post && type >= KIBITZ_SUMMARY) {
    const char* shown = text;
    // The length test keeps the skip inside the string.
    if (std::strstr(shown, "book") && std::strlen(shown) >= BOOK_TAG_LENGTH) shown += BOOK_TAG_LENGTH;
    std::printf("      %2d  %5d %7d %llu %s\n", depth, wtm ? value : -value, time,
                static_cast<unsigned long long>(nodes), shown);
  }
  // Stdout to a pipe is usually block buffered, so without the flush a GUI would get the lines
  // late.
  std::fflush(stdout);
}

// Returns a static buffer that the next call overwrites, and copies the line to kibitz_text as
// well.
const char* DisplayPath(SearchBlock* tree, int wtm, const SearchPath* pv) {
  static char out[KIBITZ_TEXT_SIZE];
  Text text(out, sizeof out);
  AddPath(text, tree, wtm, pv);
  text.Add("%s", EndTag(pv->end_reason));
  text.PadTo(MIN_LINE_TEXT);
  std::snprintf(kibitz_text, sizeof kibitz_text, "%s", out);
  return out;
}

// Has its own static buffer and leaves kibitz_text and DisplayPath's result untouched.
const char* FormatPV(SearchBlock* tree, int wtm, const SearchPath* pv) {
  static char out[KIBITZ_TEXT_SIZE];
  Text text(out, sizeof out);
  AddPath(text, tree, wtm, pv);
  return out;
}
