/*
 * Turns one game into a change of the learn scores in book.bin. During play LearnAfterMove extends
 * the line of remembered book positions and, out of book, hands search values to LearnValue, which
 * fixes learn_value at the eleventh search; a known result can set it instead. LearnBook then
 * scales the value, spreads it over the line and rewrites the records. It clears learn first, so
 * later calls do nothing until learn is set again. The offset, key and move count come from
 * globals the book probe leaves behind, so a move's probe must precede its LearnAfterMove.
 */
#include "book/learn.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <vector>

#include "book/bookfile.h"
#include "book/books.h"
#include "engine/gamestate.h"
#include "engine/print.h"

int learn = 1;
int learning = 100;
int learn_value = 0;
int brenik_rating = 2500;
int opponent_rating = 2500;
int book_learn_eval[LEARN_EVALS];
int book_learn_depth[LEARN_EVALS];
long book_learn_seekto = 0;
uint64 book_learn_key = 0;
int book_learn_nmoves = 0;
long learn_seekto[LEARN_POSITIONS];
uint64 learn_key[LEARN_POSITIONS];
int learn_nmoves[LEARN_POSITIONS];
int learn_positions_count = 0;

namespace {

constexpr const char* LEARN_ERROR = "Learn() fread error: ";
constexpr const char* CLEAR_ERROR = "Option() fread error: ";
constexpr int CLAMP_FACTOR = 5;          // values are clamped to +-5 L
constexpr int SHALLOW_DEPTH = 10;        // searches this shallow teach nothing
constexpr int MAX_DEPTH_FACTOR = 19;
constexpr int RATING_STEP = 200;
constexpr int RATING_INDEX_MIDDLE = 5;
constexpr int RATING_LIMIT = 999;
constexpr int RATING_INDEXES = 11;
constexpr float NO_LEARN_SCORE = 0.0001f;
constexpr float SHARE_UNIT = 100.0f;
constexpr int ADJUST_DIVISOR = 10;

// Multipliers by rating difference: for values that hurt (t) and that please (ut).
constexpr float rating_mult_t[RATING_INDEXES] = {0.00625f, 0.0125f, 0.025f, 0.05f, 0.075f, 0.1f,
                                                 0.15f,    0.2f,    0.25f,  0.3f,  0.35f};
// The two tables run in opposite directions: the stronger the program is against its opponent, the
// more a bad value counts and the less a good one does.
constexpr float rating_mult_ut[RATING_INDEXES] = {0.25f,  0.2f,   0.15f,  0.1f,   0.05f, 0.025f,
                                                  0.012f, 0.006f, 0.003f, 0.001f, 0.0f};

// Division truncates toward zero, so differences from -199 to 199 share index 5, while 200 gives 6
// and -999 gives 1. Only differences beyond +-999 reach the end entries 0 and 10.
int RatingIndex(int difference) {
  if (difference < -RATING_LIMIT) return 0;
  if (difference > RATING_LIMIT) return RATING_INDEXES - 1;
  return difference / RATING_STEP + RATING_INDEX_MIDDLE;
}

// The value and depth the first ten searches out of book stand for: a maximum reached after
// the first minimum, else a minimum reached after the first maximum, else their average.
void Summarize(int call_depth, int* value, int* depth) {
  const int* v = book_learn_eval;
  const int max_i = static_cast<int>(std::max_element(v, v + LEARN_EVALS) - v);
  const int min_i = static_cast<int>(std::min_element(v, v + LEARN_EVALS) - v);
  const int max_v = v[max_i], min_v = v[min_i];
  // Both scans start at the first opposite extreme. With values falling steadily from 50 to 5, the
  // largest from the minimum on is 5, not 50, but the smallest from the maximum on is 5, so 5 is
  // taken.
  const int later_max = *std::max_element(v + min_i, v + LEARN_EVALS);
  const int later_min = *std::min_element(v + max_i, v + LEARN_EVALS);
  if (max_v == later_max || min_v == later_min) {
    *value = max_v == later_max ? max_v : min_v;
    *depth = call_depth;
    // The deepest search that returned the chosen value counts, with call_depth as the floor.
    for (int i = 0; i < LEARN_EVALS; i++)
      if (v[i] == *value) *depth = std::max(*depth, book_learn_depth[i]);
    return;
  }
  int sum = 0, depths = 0;
  for (int i = 0; i < LEARN_EVALS; i++) {
    sum += v[i];
    depths += book_learn_depth[i];
  }
  *value = sum / LEARN_EVALS;
  *depth = depths / LEARN_EVALS;
}

// The game's line is written: the next game starts a line of its own.
void ForgetLine() {
  learn_positions_count = 0;
  // The zeros matter beyond the count: UpdateLine stops at a zero offset, and LearnBook counts
  // choices over all the slots without looking at learn_positions_count.
  std::fill(learn_seekto, learn_seekto + LEARN_POSITIONS, 0L);
  std::fill(learn_key, learn_key + LEARN_POSITIONS, 0ULL);
  std::fill(learn_nmoves, learn_nmoves + LEARN_POSITIONS, 0);
}

// Blends each position's share into the learn score of the move played there.
bool UpdateLine(const float* shares) {
  for (int i = 0; i < LEARN_POSITIONS; i++) {
    const long offset = learn_seekto[i];
    if (offset == 0) break;
    if (offset < 0) continue;
    // The cluster is read anew for each entry because entries can name the same one, and must then
    // build on the score just written. This overwrites book_buffer, which the probe fills too.
    const int count = BookReadCluster(book_file, offset, book_buffer, LEARN_ERROR);
    if (count == 0) break;
    BookRecord* record = nullptr;
    for (int r = 0; r < count && !record; r++)
      if (book_buffer[r].key == learn_key[i]) record = &book_buffer[r];
    if (!record) break;
    const float old = record->learn_score;
    // A score near zero counts as unlearned and takes the share whole; otherwise the two are
    // averaged, so 0.20 with a share of 0.30 becomes 0.25.
    record->learn_score = std::fabs(old) < NO_LEARN_SCORE ? shares[i] : (old + shares[i]) * 0.5f;
    if (!BookRewriteCluster(book_file, offset, count, book_buffer)) return false;
  }
  return true;
}

void WriteFailed(const char* what) {
  Print(DISPLAY_ALWAYS, "ERROR!  unable to write book.bin, %s: %s\n", what,
        errno ? std::strerror(errno) : "write failed");
}

}  // namespace

void LearnAfterMove(int value, int depth) {
  if (learning && moves_out_of_book > 0 && learn_value == 0) LearnValue(value, depth);
  // Every move joins the line; one out of book repeats what the last probe left behind.
  if (learn_positions_count < LEARN_POSITIONS - 1) {
    // One slot is left unfilled, so a zero offset follows even the longest line.
    learn_seekto[learn_positions_count] = book_learn_seekto;
    learn_key[learn_positions_count] = book_learn_key;
    learn_nmoves[learn_positions_count] = book_learn_nmoves;
    learn_positions_count++;
  }
}

void LearnValue(int value, int depth) {
  if (!book_file || !learn || learn_value != 0) return;
  const int m = moves_out_of_book;
  if (m >= 1 && m <= LEARN_EVALS) {
    book_learn_eval[m - 1] = value;
    book_learn_depth[m - 1] = depth;
    return;
  }
  // The eleventh search only triggers the summary: its depth is used, its value is not.
  if (m != LEARN_EVALS + 1) return;
  int v, d;
  Summarize(depth, &v, &d);
  learn_value = LearnFunction(v, d, brenik_rating - opponent_rating, v < 0);
}

// With learning 100 and equal ratings, value 60 at depth 15 gives 60 * 5 * 0.025 = 7.5, cut to 7;
// value -60 with negative set gives -60 * 5 * 0.1 = -30.
int LearnFunction(int value, int depth, int rating_difference, int negative) {
  // A wide range must not overflow: the clamp and the product are taken in 64 bits.
  const int64_t limit = CLAMP_FACTOR * static_cast<int64_t>(std::max(learning, 0));
  const int64_t clamped = std::clamp<int64_t>(value, -limit, limit);
  const int factor = depth <= SHALLOW_DEPTH ? 0 : std::min(depth - SHALLOW_DEPTH, MAX_DEPTH_FACTOR);
  const int i = RatingIndex(rating_difference);
  const float multiplier = static_cast<float>(factor) * (negative ? rating_mult_t[i] : rating_mult_ut[i]);
  const float product = static_cast<float>(clamped) * multiplier;
  // The bounds are compared as double because float cannot hold INT_MAX exactly, and rounding it
  // up would let the cast overflow.
  return static_cast<int>(std::clamp<double>(std::trunc(product), INT_MIN, INT_MAX));
}

int LearnAdjust(int value) {
  // Below 10 the inner integer division would give zero and the outer one would divide by it. At
  // learning 100 a win of 300 becomes 30 and a draw of 1 becomes 0.
  if (learning < ADJUST_DIVISOR) return 0;
  return value / (learning / ADJUST_DIVISOR);
}

bool LearnBook() {
  if (!book_file || !learn) return true;
  // A value whose magnitude equals learning is taken unscaled.
  if (std::abs(learn_value) != learning) learn_value = LearnAdjust(learn_value);
  learn = 0;
  Print(DISPLAY_INFO, "LearnBook() updating book database\n");
  int choices = 0;
  for (int i = 0; i < LEARN_POSITIONS; i++) choices += learn_nmoves[i] > 1;
  choices = std::max(choices, 1);
  float shares[LEARN_POSITIONS];
  // Positions with more than one book move are the choices, and the share grows with each one
  // passed. For move counts 3, 1, 2 and a value of 30 the shares are 0.15, 0.15 and 0.30.
  for (int i = 0, k = 0; i < LEARN_POSITIONS; i++) {
    k += learn_nmoves[i] > 1;
    shares[i] = static_cast<float>(learn_value) / SHARE_UNIT * static_cast<float>(k) /
                static_cast<float>(choices);
  }
  // Cleared so that WriteFailed cannot report an error left by some earlier call.
  errno = 0;
  const bool written = UpdateLine(shares);
  if (!written) WriteFailed("the game was not learned");
  ForgetLine();
  return written;
}

void LearnResult(int value) {
  learn_value = value;
  LearnBook();
}

void LearnGameEnd() {
  // A game that ends while still in book leaves the scores untouched.
  if (moves_out_of_book) LearnBook();
}

bool LearnClear() {
  if (!book_file) {
    Print(DISPLAY_ALWAYS, "ERROR!  no book.bin is open, no learned values to clear\n");
    return false;
  }
  // The whole index is loaded before the loop, which moves about the file to read and rewrite
  // clusters.
  std::vector<unsigned char> index(BOOK_INDEX_BYTES);
  errno = 0;
  if (std::fseek(book_file, 0, SEEK_SET) != 0 ||
      std::fread(index.data(), 1, index.size(), book_file) != index.size()) {
    BookFileError(CLEAR_ERROR);
    return false;
  }
  for (int slot = 0; slot < BOOK_INDEX_SLOTS; slot++) {
    const uint32 offset = BookIn32(&index[4 * slot]);
    if (offset == 0 || offset >= BOOK_OFFSET_LIMIT) continue;
    const int count = BookReadCluster(book_file, offset, book_buffer, CLEAR_ERROR);
    if (count == 0) continue;
    for (int r = 0; r < count; r++) book_buffer[r].learn_score = 0.0f;
    errno = 0;
    if (!BookRewriteCluster(book_file, offset, count, book_buffer)) {
      WriteFailed("learned values not cleared");
      // Clusters already rewritten stay cleared; running the command again simply sets them to
      // zero once more.
      return false;
    }
  }
  return true;
}
