#include "book/probe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "book/bookfile.h"
#include "book/books.h"
#include "book/learn.h"
#include "engine/attacks.h"
#include "engine/evaluate.h"
#include "engine/format.h"
#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/movegen.h"
#include "engine/notation.h"
#include "engine/output.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/random.h"
#include "engine/repetition.h"
#include "engine/rootmoves.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"

int book_random = 1;
int book_search_trigger = 20;
int book_accept_mask = ~(BOOK_MARK_BLUNDER | BOOK_MARK_MISTAKE);
int book_reject_mask = BOOK_MARK_BLUNDER | BOOK_MARK_MISTAKE;
int show_book = 0;
int book_selection_width = 5;
double book_weight_freq = 1.0;
double book_weight_eval = 0.1;
double book_weight_learn = 1.0;
int mode = MODE_NORMAL;

namespace {

constexpr const char* READ_ERROR = "Book() fread error: ";
constexpr int MAX_BOOK_DISTANCE = 6;      // moves out of book after which the book is not asked
constexpr int BAD_LEARN = -80;            // learn x 100 at or below which a move is marked "?"
constexpr int GOOD_LEARN = 100;           // at or above which it is marked "!"
constexpr int RARE_DIVISOR = 10;          // a move played less than a tenth of the most is "?"
constexpr float WEIGHT_SCALE = 1000.0f;
constexpr int MIN_EVAL_RANGE = 50;
constexpr float MARKED_BONUS = 8000.0f;   // moves marked "!" or "!!"
constexpr float UNMARKED_BONUS = 4000.0f; // moves not marked "?" or "??" when some carry "!"
constexpr int BAD_SEARCH_VALUE = -50;     // below it the book's own search hands over
constexpr int DRAWS_PER_SECOND_CLOCK = 13;
constexpr int RANGE_START = 999999;
constexpr float LEARN_SCORE_BOUND = 1.0e6f;
constexpr int EVAL_WINDOW = 99999;
constexpr int MAX_PERCENT_SUM = 99;
constexpr int ROOT_PLY = 1;
constexpr int REPLY_PLY = 2;
constexpr int GOOD_MARKS = BOOK_MARK_GOOD | BOOK_MARK_BRILLIANT;
constexpr int BAD_MARKS = BOOK_MARK_BLUNDER | BOOK_MARK_MISTAKE;

struct BookMove {
  int move;
  uint64 key;
  int status;
  int played;
  int percent;
  int learn;       // learn score x 100
  int evaluation;  // positional part of the static evaluation, from the mover's view
  float value;     // selection weight
};

BookRecord selection_buffer[BOOK_CLUSTER_MAX];
BookRecord ponder_buffer[BOOK_CLUSTER_MAX];
BookRecord start_moves[BOOK_MAX_POSITION_MOVES];
BookMove moves[BOOK_MAX_POSITION_MOVES];
BookMove listed[BOOK_MAX_POSITION_MOVES];
int32 reply_list[MAX_POSITION_MOVES];

const BookRecord* FindKey(const BookRecord* records, int count, uint64 key) {
  for (int i = 0; i < count; i++)
    if (records[i].key == key) return &records[i];
  return nullptr;
}

// The learn score x 100, truncated; a score no book of ours holds (not finite, or huge) is
// taken at the nearest bound rather than converted past the range of an int.
int LearnPercent(float learn_score) {
  if (std::isnan(learn_score)) return 0;
  return static_cast<int>(std::clamp(learn_score * 100.0f, -LEARN_SCORE_BOUND, LEARN_SCORE_BOUND));
}

int ReadSlot(FILE* file, uint64 hash, BookRecord* records, long* offset) {
  *offset = BookClusterOffset(file, BookSlot(hash), READ_ERROR);
  return *offset ? BookReadCluster(file, *offset, records, READ_ERROR) : 0;
}

// After a root move made at ply 1: the game would repeat or reach the fifty-move limit. The
// new position is compared with the earlier ones that have the same side to move.
bool EndsGame(SearchBlock* tree) {
  rep_index--;
  const int repeated = Repeat(tree, REPLY_PLY);
  rep_index++;
  return repeated != NOT_REPEATED;
}

bool MoverWon(int status, int wtm) { return status & (wtm ? BOOK_WHITE_WON : BOOK_BLACK_WON); }

// The counts of up to 200 moves add up past 31 bits.
int Share(int played, int64_t total) {
  return static_cast<int>(played * INT64_C(100) / std::max<int64_t>(total, 1));
}

// The first mark among the status bits; padded to two characters for the tables.
const char* Mark(int status, bool padded) {
  static const char* const marks[2][5] = {{"??", "?", "=", "!", "!!"}, {"??", "? ", "= ", "! ", "!!"}};
  for (int bit = 0; bit < 5; bit++)
    if (status & (1 << bit)) return marks[padded][bit];
  return padded ? "  " : "";
}

const char* SAN(SearchBlock* tree, int wtm, int move) { return OutputMove(tree, ROOT_PLY, wtm, move); }

void ShowTable(SearchBlock* tree, int wtm, const BookMove* list, int n, int64_t total, bool learned) {
  for (int i = 0; i < n; i++) {
    const BookMove& m = list[i];
    const bool accepted = (m.status & book_accept_mask) && !(m.status & book_reject_mask);
    const bool wanted = !(m.status & book_reject_mask) &&
                        ((m.status & GOOD_MARKS) || m.percent || MoverWon(m.status, wtm));
    Print(DISPLAY_INFO, "%6s%s   %6d  %3d%s", SAN(tree, wtm, m.move), Mark(m.status, true), m.played,
          Share(m.played, total), DisplayEvaluation(m.evaluation, wtm));
    if (learned) Print(DISPLAY_INFO, "%9.2f", m.learn / 100.0);
    Print(DISPLAY_INFO, " %9.1f %3d  %s\n", m.value, m.percent, accepted || wanted ? "Y" : "N");
  }
}

void ShowMoveList(SearchBlock* tree, int wtm, const char* title, const BookMove* list, int n) {
  Print(DISPLAY_INFO, "%s", title);
  for (int i = 0; i < n; i++) Print(DISPLAY_INFO, "%s%s", i ? ", " : "", SAN(tree, wtm, list[i].move));
  Print(DISPLAY_INFO, "}\n");
}

// Step 2: the selection book's records of the root moves. -1 when a root move ends the game.
int ReadSelectionBook(SearchBlock* tree, int wtm) {
  long offset;
  const uint64 root_hash = tree->position.hash_key;
  const int count = books_file ? ReadSlot(books_file, root_hash, selection_buffer, &offset) : 0;
  if (!count) return 0;
  int found = 0;
  for (int i = 0; i < n_root_moves; i++) {
    const int move = root_moves[i].move;
    MakeMove(tree, ROOT_PLY, wtm, move);
    const bool ends = EndsGame(tree);
    const uint64 key = BookKey(root_hash, tree->position.hash_key, wtm);
    UnmakeMove(tree, ROOT_PLY, wtm, move);
    if (ends) return -1;
    const BookRecord* record = FindKey(selection_buffer, count, key);
    if (record && found < BOOK_MAX_POSITION_MOVES) start_moves[found++] = *record;
  }
  return found;
}

// Steps 3-5: the book moves of the root, from book.bin and the selection book. -1 when a root
// move ends the game.
int CollectBookMoves(SearchBlock* tree, int wtm, int starts, int64_t* total) {
  long offset;
  const uint64 root_hash = tree->position.hash_key;
  int count = ReadSlot(book_file, root_hash, book_buffer, &offset);
  if (offset) book_learn_seekto = offset;
  if (!count && !starts) return 0;
  for (int s = 0; s < starts && count < BOOK_CLUSTER_MAX; s++)
    if (!FindKey(book_buffer, count, start_moves[s].key)) {
      book_buffer[count] = start_moves[s];
      book_buffer[count++].status_played &= ~BOOK_COUNT_MASK;
    }
  int n = 0;
  *total = 0;
  for (int i = 0; i < n_root_moves; i++) {
    const int move = root_moves[i].move;
    MakeMove(tree, ROOT_PLY, wtm, move);
    if (EndsGame(tree)) {
      UnmakeMove(tree, ROOT_PLY, wtm, move);
      return -1;
    }
    const uint64 key = BookKey(root_hash, tree->position.hash_key, wtm);
    const BookRecord* record = FindKey(book_buffer, count, key);
    if (record && n < BOOK_MAX_POSITION_MOVES) {
      BookMove& m = moves[n++];
      m = {move, key, BookStatus(*record), BookCount(*record) + (puzzling ? 1 : 0), 0,
           LearnPercent(record->learn_score), 0, 0.0f};
      tree->ply_moves[ROOT_PLY] = move;
      const int material = wtm ? tree->position.material : -tree->position.material;
      m.evaluation = Evaluate(tree, REPLY_PLY, wtm, -EVAL_WINDOW, EVAL_WINDOW) - material;
      if (const BookRecord* start = FindKey(start_moves, starts, key)) {
        m.status |= BookStatus(*start);
        m.percent = BookCount(*start);
      }
      *total += m.played;
    }
    UnmakeMove(tree, ROOT_PLY, wtm, move);
  }
  return n;
}

// Step 6: marks "?" and "!" from learning, results, frequency and the suggested percentages.
// Returns the largest count of the moves not marked "?" before.
int Screen(int n, int wtm) {
  int maxp = -RANGE_START;
  for (int i = 0; i < n; i++)
    if (!(moves[i].status & BOOK_MARK_MISTAKE)) maxp = std::max(maxp, moves[i].played);
  for (int i = 0; i < n; i++) {
    BookMove& m = moves[i];
    const bool unmarked = !(m.status & GOOD_MARKS) && !m.percent;
    if (m.learn <= BAD_LEARN && unmarked) m.status |= BOOK_MARK_MISTAKE;
    if (!MoverWon(m.status, wtm) && unmarked) m.status |= BOOK_MARK_MISTAKE;
    if (m.played < maxp / RARE_DIVISOR && unmarked && book_random) m.status |= BOOK_MARK_MISTAKE;
    if (m.learn >= GOOD_LEARN && !(m.status & BAD_MARKS)) m.status |= BOOK_MARK_GOOD;
    if (m.percent) m.status |= BOOK_MARK_GOOD;
  }
  return maxp;
}

// Steps 7-8: the weight of each move from frequency, learning, evaluation and marks.
void Weigh(int n, int maxp) {
  int minL = RANGE_START, maxL = -RANGE_START, minE = RANGE_START, maxE = -RANGE_START;
  for (int i = 0; i < n; i++) {
    const BookMove& m = moves[i];
    if (m.status & BOOK_MARK_MISTAKE) continue;
    minL = std::min(minL, m.learn);
    maxL = std::max(maxL, m.learn);
    minE = std::min(minE, m.evaluation);
    maxE = std::max(maxE, m.evaluation);
    maxp = std::max(maxp, m.played);
  }
  bool marked = false;
  for (int i = 0; i < n; i++) marked |= (moves[i].status & GOOD_MARKS) != 0;
  for (int i = 0; i < n; i++) {
    BookMove& m = moves[i];
    const float frequency = static_cast<float>(m.played) / static_cast<float>(maxp + 1);
    m.value = static_cast<float>(frequency * WEIGHT_SCALE * book_weight_freq + 1);
    if (maxL > minL) {
      const float learned = static_cast<float>(m.learn - minL) / static_cast<float>(maxL - minL);
      m.value = static_cast<float>(m.value + learned * WEIGHT_SCALE * book_weight_learn);
    }
    if (maxE > minE) {
      const float evaluated = static_cast<float>(m.evaluation - minE) /
                              static_cast<float>(std::max(maxE - minE, MIN_EVAL_RANGE));
      m.value = static_cast<float>(m.value + evaluated * WEIGHT_SCALE * book_weight_eval);
    }
    if (marked && (m.status & GOOD_MARKS)) m.value += MARKED_BONUS;
    if (marked && !(m.status & BAD_MARKS)) m.value += UNMARKED_BONUS;
  }
}

// Step 11: the moves with a suggested percentage, else those not marked "?" or "??".
int Keep(int n) {
  bool any_percent = false;
  for (int i = 0; i < n; i++) any_percent |= moves[i].percent != 0;
  int kept = 0;
  for (int i = 0; i < n; i++) {
    const bool keep = any_percent ? moves[i].percent != 0 : !(moves[i].status & BAD_MARKS);
    if (!keep) continue;
    moves[kept] = moves[i];
    moves[kept++].value = std::trunc(moves[i].value);
  }
  return kept;
}

void SetKibitzText(SearchBlock* tree, int wtm, int kept, int64_t total) {
  kibitz_text[0] = 0;
  if (!kept) return;
  int length = std::snprintf(kibitz_text, KIBITZ_TEXT_SIZE, "book moves (");
  for (int i = 0; i < kept && length < KIBITZ_TEXT_SIZE; i++)
    length += std::snprintf(kibitz_text + length, KIBITZ_TEXT_SIZE - length, "%s%s %d%%", i ? ", " : "",
                            SAN(tree, wtm, moves[i].move), Share(moves[i].played, total));
  if (length < KIBITZ_TEXT_SIZE) std::snprintf(kibitz_text + length, KIBITZ_TEXT_SIZE - length, ")\n");
}

int TakeWith(int kept, int bits, bool any_bit) {
  int taken = 0;
  for (int i = 0; i < kept; i++) {
    const int shared = moves[i].status & bits;
    if (any_bit ? shared != 0 : shared == bits) listed[taken++] = moves[i];
  }
  return taken;
}

// Step 13: the kept moves that the accept mask prefers; forced when marked "!!" or "!" won.
int Narrow(int kept, bool* forced) {
  int taken = 0;
  *forced = false;
  if (!puzzling) {
    if (book_accept_mask & BOOK_MARK_BRILLIANT) taken = TakeWith(kept, BOOK_MARK_BRILLIANT, false);
    if (!taken && (book_accept_mask & BOOK_MARK_GOOD)) taken = TakeWith(kept, BOOK_MARK_GOOD, false);
    *forced = taken > 0;
    if (!taken && (book_accept_mask & BOOK_MARK_EVEN)) taken = TakeWith(kept, BOOK_MARK_EVEN, false);
    if (!taken) taken = TakeWith(kept, book_accept_mask, true);
  }
  if (!taken) taken = TakeWith(kept, 0, false);
  return taken;
}

// Step 15: the best few, and every move marked "!".
int Considered(int n) {
  int good = 0;
  for (int i = 0; i < n; i++) good += (listed[i].status & BOOK_MARK_GOOD) != 0;
  return std::max(std::clamp(book_selection_width, 1, n), good);
}

// Step 16: moves with a suggested percentage take that share of the total weight.
void ApplyPercentages(int considered) {
  float weights = 0.0f;
  int percents = 0;
  for (int i = 0; i < considered; i++) {
    if (listed[i].percent)
      percents += listed[i].percent;
    else
      weights += listed[i].value;
  }
  const float base = (std::fabs(weights) < 0.0001f ? 1000.0f : weights) /
                     (1.0f - static_cast<float>(std::min(percents, MAX_PERCENT_SUM)) / 100.0f);
  for (int i = 0; i < considered; i++)
    if (listed[i].percent) listed[i].value = static_cast<float>(listed[i].percent) * base / 100.0f;
}

void PlayLine(SearchBlock* tree, int move, int value) {
  SearchPath& line = tree->ply_pv[0];
  line.moves[1] = move;
  line.pathl = 2;
  line.depth = 0;
  line.value = value;
}

// The book's own search among root_moves as they stand; its value.
int SearchBookMoves(int wtm) {
  last_pv.depth = 0;
  booking = 1;
  const int value = Iterate(wtm, SEARCH_NORMAL, 1);
  booking = 0;
  return value;
}

// Step 18.1: while predicting the opponent in tournament mode, search the moves off the book.
int SearchNonBookMoves(SearchBlock* tree, int wtm, int considered) {
  RootMoveList(wtm);
  int kept = 0;
  for (int i = 0; i < n_root_moves; i++) {
    bool book = false;
    for (int c = 0; c < considered; c++) book |= MoveBits(root_moves[i].move) == MoveBits(listed[c].move);
    if (!book) root_moves[kept++] = root_moves[i];
  }
  n_root_moves = kept;
  Print(DISPLAY_INFO, "               moves considered {only non-book moves}\n");
  if (n_root_moves >= 2) {
    SearchBookMoves(wtm);
    return 1;
  }
  PlayLine(tree, listed[0].move, tree->ply_pv[0].value);
  return 1;
}

// Step 18.2: search the considered moves, unless one is forced.
int SearchConsidered(SearchBlock* tree, int wtm, int considered, bool forced) {
  if (forced) {
    PlayLine(tree, listed[0].move, 0);
    return 1;
  }
  for (int i = 0; i < considered; i++) {
    root_moves[i].move = listed[i].move;
    root_moves[i].status = 0;
  }
  n_root_moves = considered;
  if (SearchBookMoves(wtm) >= BAD_SEARCH_VALUE) return 1;
  // Every book move looks bad: the normal search gets every legal move back.
  RootMoveList(wtm);
  return 0;
}

// Step 18.3: a weighted random choice, with the most played reply to ponder on.
int ChooseAtRandom(SearchBlock* tree, int wtm, int considered, int64_t total) {
  uint32 r = Random32();
  for (uint32 extra = ReadClock() / 100 % DRAWS_PER_SECOND_CLOCK; extra > 0; extra--) r = Random32();
  const bool squared = listed[0].percent == 0;
  double weights[BOOK_MAX_POSITION_MOVES];
  double sum = 0;
  for (int i = 0; i < considered; i++) {
    weights[i] = squared ? static_cast<double>(listed[i].value) * listed[i].value : listed[i].value;
    sum = std::trunc(sum + weights[i]);
  }
  sum = std::max(sum, 1.0);
  // A draw over the whole sum, also when the weights add up past 31 bits.
  const int64_t magnitude = std::llabs(static_cast<int64_t>(static_cast<int32>(r)));
  double left = sum <= INT32_MAX ? static_cast<double>(magnitude % static_cast<int64_t>(sum))
                                 : std::floor(static_cast<double>(magnitude) / 2147483648.0 * sum);
  int choice = considered - 1;
  for (int i = 0; i < considered; i++) {
    left = std::trunc(left - weights[i]);
    if (left < 0) {
      choice = i;
      break;
    }
  }
  const BookMove& m = listed[choice];
  PlayLine(tree, m.move, 0);
  int reply = 0;
  if (mode != MODE_TOURNAMENT) {
    MakeMove(tree, ROOT_PLY, wtm, m.move);
    reply = BookPonderMove(tree, !wtm);
    UnmakeMove(tree, ROOT_PLY, wtm, m.move);
    if (reply) {
      tree->ply_pv[0].moves[2] = reply;
      tree->ply_pv[0].pathl = 3;
    }
  }
  book_learn_key = m.key;
  Print(DISPLAY_INFO, "               book   0.0s    %3d%%   ", Share(m.played, total));
  Print(DISPLAY_INFO, " %s", SAN(tree, wtm, m.move));
  const int shown = m.status & book_accept_mask & BOOK_MARKS;
  Print(DISPLAY_INFO, "%s", Mark(shown, false));
  if (reply) {
    MakeMove(tree, ROOT_PLY, wtm, m.move);
    Print(DISPLAY_INFO, " %s", OutputMove(tree, REPLY_PLY, !wtm, reply));
    UnmakeMove(tree, ROOT_PLY, wtm, m.move);
  }
  Print(DISPLAY_INFO, "\n");
  return 1;
}

}  // namespace

int Book(SearchBlock* tree, int wtm) {
  // 1. Far out of book the book is not asked.
  if (moves_out_of_book > MAX_BOOK_DISTANCE) return 0;
  // 2. The selection book's records of the root moves.
  const int starts = ReadSelectionBook(tree, wtm);
  if (starts < 0 || !book_file) return 0;
  // 3-5. The book moves with their counts, marks, learn values and evaluations.
  int64_t total = 0;
  if (n_root_moves == 0) return 0;
  const int n = CollectBookMoves(tree, wtm, starts, &total);
  if (n <= 0) return 0;
  book_learn_nmoves = n;
  // 6-9. Screening, weights, and the order by percentage and weight.
  Weigh(n, Screen(n, wtm));
  std::stable_sort(moves, moves + n, [](const BookMove& a, const BookMove& b) {
    return a.percent != b.percent ? a.percent > b.percent : a.value > b.value;
  });
  // 10. The screening table.
  if (show_book) {
    Print(DISPLAY_INFO, "  after screening, the following moves can be played\n");
    Print(DISPLAY_INFO, "  move     played    %%  score    learn    sortv   P%%  P\n");
    ShowTable(tree, wtm, moves, n, total, true);
  }
  // 11-13. The moves kept, the kibitz text, and the narrowing by marks.
  const int kept = Keep(n);
  if (!puzzling) SetKibitzText(tree, wtm, kept, total);
  if (!kept) return 0;
  bool forced = false;
  const int listed_count = Narrow(kept, &forced);
  // 14-17. The listed and the considered moves, and the weights of suggested percentages.
  ShowMoveList(tree, wtm, "               book moves {", listed, listed_count);
  const int considered = Considered(listed_count);
  if (show_book) ShowMoveList(tree, wtm, "               moves considered {", listed, considered);
  ApplyPercentages(considered);
  if (show_book) {
    Print(DISPLAY_INFO, "  move     played    %%  score     sortv  P%%  P\n");
    ShowTable(tree, wtm, listed, considered, total, false);
  }
  // 18. The choice: a search of the moves off the book, of the book moves, or at random.
  if (puzzling && mode == MODE_TOURNAMENT) return SearchNonBookMoves(tree, wtm, considered);
  if (!puzzling && (!book_random || (mode == MODE_TOURNAMENT &&
                                     listed[considered - 1].played < book_search_trigger)))
    return SearchConsidered(tree, wtm, considered, forced);
  return ChooseAtRandom(tree, wtm, considered, total);
}

int BookPonderMove(SearchBlock* tree, int wtm) {
  if (!book_file) return 0;
  long offset;
  const uint64 hash = tree->position.hash_key;
  const int count = ReadSlot(book_file, hash, ponder_buffer, &offset);
  if (!count) return 0;
  int32* end = GenerateCaptures(tree, REPLY_PLY, wtm, reply_list);
  end = GenerateNoncaptures(tree, REPLY_PLY, wtm, end);
  int best = 0, best_count = -1;
  for (const int32* m = reply_list; m < end; m++) {
    MakeMove(tree, REPLY_PLY, wtm, *m);
    const bool legal = !Attacks(tree, !wtm, tree->position.king_square[wtm]);
    const BookRecord* record = FindKey(ponder_buffer, count, BookKey(hash, tree->position.hash_key, wtm));
    UnmakeMove(tree, REPLY_PLY, wtm, *m);
    if (legal && record && BookCount(*record) > best_count) {
      best = *m;
      best_count = BookCount(*record);
    }
  }
  return best;
}
