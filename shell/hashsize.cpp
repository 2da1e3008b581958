#include "shell/hashsize.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/bitboard.h"
#include "engine/format.h"
#include "engine/gamestate.h"
#include "engine/hash.h"
#include "engine/memory.h"
#include "engine/pawns.h"
#include "engine/print.h"
#include "engine/timecontrol.h"
#include "shell/input.h"
#include "shell/numbers.h"
#include "shell/option.h"
#include "shell/protocol.h"

std::int64_t adaptive_hash = 0;
std::int64_t adaptive_hash_min = 0;
std::int64_t adaptive_hash_max = 0;
std::int64_t adaptive_hashp_min = 0;
std::int64_t adaptive_hashp_max = 0;

namespace {

constexpr std::int64_t MEGABYTE = std::int64_t{1} << 20;
constexpr std::int64_t ADAPTIVE_ROUNDING = 16;  // the optimal size is a multiple of this
constexpr int ADAPTIVE_VALUES = 5;

// One of the three tables as its size command sees it.
struct TableCommand {
  const char* label;          // "... memory = %s bytes"
  const char* minimum_error;  // the size is below `minimum`
  std::int64_t minimum;
  std::uint64_t entry_bytes;
  bool ends_memory_option;    // a size given by hand overrides the GUI's memory command
  int (*allocate)(uint64 entries);
  const uint64* entries;
};

int AllocatePawnTable(uint64 entries) { return InitializePawnHash(entries); }

constexpr TableCommand transposition_table = {
    "hash table memory", "ERROR.  Minimum hash table size is 64K bytes.\n", 65536,
    sizeof(HashEntry), true, AllocateHashTable, &hash_table_size};
constexpr TableCommand path_table = {
    "hash path table memory", "ERROR.  Minimum phash table size is 64K bytes.\n", 65536,
    sizeof(HashPathEntry), false, AllocateHashPath, &hash_path_size};
constexpr TableCommand pawn_table = {
    "pawn hash table memory", "ERROR.  Minimum pawn hash table size is 16K bytes.\n", 16384,
    sizeof(PawnHashEntry), true, AllocatePawnTable, &pawn_hash_table_size};

uint64 PowerOfTwoFloor(uint64 n) { return n ? uint64(1) << HighestBit(n) : 0; }

// A size with a letter that is no size letter (1T) is refused, not read as its number alone.
bool SizeOrError(const char* text) {
  if (SizeText(text)) return true;
  Print(DISPLAY_ALWAYS, "ERROR.  %s is not a size: bytes, or K, M or G after the number\n", text);
  return false;
}

// Resizes the table to the size in args[1]; false when the size is refused.
bool Resize(const TableCommand& table) {
  if (table.ends_memory_option) {
    allow_memory = 0;
    if (xboard) Print(DISPLAY_ALWAYS, "Warning--  xboard 'memory' option disabled\n");
  }
  if (!SizeOrError(args[1])) return false;
  const std::int64_t size = atoiKMB(args[1]);
  if (size < table.minimum) {
    Print(DISPLAY_ALWAYS, "%s", table.minimum_error);
    return false;
  }
  // atoiKMB holds a size that does not fit in 64 bits at the largest value.
  if (size == INT64_MAX) {
    Print(DISPLAY_ALWAYS, "ERROR.  %s is more memory than can be addressed\n", args[1]);
    return false;
  }
  const uint64 entries = PowerOfTwoFloor(uint64(size) / table.entry_bytes);
  if (!table.allocate(entries))
    Print(DISPLAY_ALWAYS, "AlignedRemalloc() failed, not enough memory.\n"
                          "The table keeps its old size.\n");
  return true;
}

// With a size the table is resized first; either way its size is shown and the tables cleared.
int TableSize(const TableCommand& table) {
  const uint64 before = *table.entries;
  if (nargs > 1 && !Resize(table)) return OPTION_DONE;
  const uint64 entries = *table.entries;
  Print(DISPLAY_INFO, "%s = %s bytes", table.label, DisplayKMB(entries * table.entry_bytes, 1));
  Print(DISPLAY_INFO, " (%s entries).\n", DisplayKMB(entries, 1));
  InitializeHashTables(entries != before);
  return OPTION_DONE;
}

// The bytes the table takes when its size command is given megabytes; SIZE_MAX when that is
// more than can be addressed.
std::size_t TableBytes(const TableCommand& table, uint64 megabytes) {
  if (megabytes > (SIZE_MAX >> 20)) return SIZE_MAX;
  return PowerOfTwoFloor((megabytes << 20) / table.entry_bytes) * table.entry_bytes;
}

// Runs a composed size line through the interpreter as if it had been typed.
int RunLine(SearchBlock* tree, const char* format, long long value) {
  std::snprintf(buffer, BUFFER_SIZE, format, value);
  return Option(tree);
}

}  // namespace

int OptionHash(SearchBlock*) { return TableSize(transposition_table); }

int OptionPhash(SearchBlock*) { return TableSize(path_table); }

int OptionHashp(SearchBlock*) { return TableSize(pawn_table); }

int OptionMemory(SearchBlock* tree) {
  if (nargs < 2) {
    std::printf("usage:  memory <size>\n");
    return OPTION_DONE;
  }
  if (!allow_memory) {
    Print(DISPLAY_ALWAYS, "WARNING - memory command ignored.\n");
    return OPTION_DONE;
  }
  const long long megabytes = std::strtoll(args[1], nullptr, 10);
  if (megabytes <= 0) {
    Print(DISPLAY_ALWAYS, "ERROR - memory size can not be zero\n");
    return OPTION_DONE;
  }
  const auto hash = static_cast<long long>(PowerOfTwoFloor(uint64(megabytes)));
  const auto pawns = static_cast<long long>(PowerOfTwoFloor(uint64(megabytes - hash)));
  // A busy engine runs the memory line again once the search has stopped.
  if (thinking || pondering) return OPTION_BUSY;
  // Both tables change or neither: the new pair must fit while the old one is still held.
  if (!MemoryAvailable(TableBytes(transposition_table, uint64(hash)),
                       pawns ? TableBytes(pawn_table, uint64(pawns)) : 0)) {
    Print(DISPLAY_ALWAYS, "ERROR - %lld megabytes of memory are not available, the hash tables "
                          "keep their sizes\n", megabytes);
    return OPTION_DONE;
  }
  RunLine(tree, "hash %lldM\n", hash);
  // A power of two goes to the transposition table whole; the pawn table keeps its size.
  if (pawns) RunLine(tree, "hashp %lldM\n", pawns);
  return OPTION_DONE;
}

int OptionAdaptive(SearchBlock*) {
  if (nargs != ADAPTIVE_VALUES + 1) {
    std::printf("usage:  adaptive NPS hmin hmax pmin pmax\n");
    return OPTION_DONE;
  }
  std::int64_t* const settings[ADAPTIVE_VALUES] = {&adaptive_hash, &adaptive_hash_min,
                                                   &adaptive_hash_max, &adaptive_hashp_min,
                                                   &adaptive_hashp_max};
  const char* const labels[ADAPTIVE_VALUES] = {
      "adaptive estimated NPS =  %s\n", "adaptive minimum hsize =  %s\n",
      "adaptive maximum hsize =  %s\n", "adaptive minimum psize =  %s\n",
      "adaptive maximum psize =  %s\n"};
  for (int i = 0; i < ADAPTIVE_VALUES; i++)
    if (!SizeOrError(args[i + 1])) return OPTION_DONE;
  for (int i = 0; i < ADAPTIVE_VALUES; i++) {
    *settings[i] = std::max<std::int64_t>(atoiKMB(args[i + 1]), 0);
    Print(DISPLAY_INFO, labels[i], DisplayKMB(uint64(*settings[i]), 1));
  }
  return OPTION_DONE;
}

void AdaptiveHashSizing(SearchBlock* tree) {
  TimeSet(SEARCH_NORMAL);
  time_limit /= 100;
  // The optimal size holds what a search of the normal length would store; a rate beyond any
  // machine's gives the largest size.
  const std::int64_t seconds = time_limit;
  const std::int64_t product = seconds > 0 && adaptive_hash > INT64_MAX / seconds
                                   ? INT64_MAX
                                   : seconds * adaptive_hash;
  const std::int64_t optimal = product / ADAPTIVE_ROUNDING * ADAPTIVE_ROUNDING;
  Print(DISPLAY_INFO, "optimal=%lld\n", static_cast<long long>(optimal));
  const std::int64_t low = adaptive_hash_min, high = std::max(adaptive_hash_max, low);
  const std::int64_t h = std::clamp(optimal, low, high);
  RunLine(tree, "hash=%lld\n", h);
  // The pawn table grows in proportion; equal bounds leave it at its minimum.
  std::int64_t p = adaptive_hashp_min;
  if (high > low)
    p = std::max(p, static_cast<std::int64_t>(static_cast<float>(h - low) / (high - low) *
                                                   (adaptive_hashp_max - adaptive_hashp_min) +
                                               adaptive_hashp_min));
  RunLine(tree, "hashp=%lld\n", p);
}
