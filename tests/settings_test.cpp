// The engine settings commands through the interpreter: hash table sizes and xboard's memory,
// adaptive sizing, the search tunables, the skill setting, pondering and the small settings.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "engine/evaluate.h"
#include "engine/gamestate.h"
#include "engine/hash.h"
#include "engine/iterate.h"
#include "engine/pawns.h"
#include "engine/reductions.h"
#include "engine/rootmoves.h"
#include "engine/search.h"
#include "engine/timecontrol.h"
#include "shell/hashsize.h"
#include "shell/option.h"
#include "shell/protocol.h"
#include "shell/settings.h"
#include "tests/address_space.h"
#include "tests/command_runner.h"
#include "tests/engine_process.h"
#include "tests/missing.h"
#include "tests/support.h"

namespace {

constexpr uint64 kEntries = 1 << 16;  // small tables between the cases

// Starts each command test from a new game with small tables, and afterwards clears the modes that
// change how commands run. The null-move, LMP and LMR values are not touched here, so the test
// that changes them puts them back itself.
class Settings : public testing::Test {
 protected:
  void SetUp() override {
    NewGame();
    // The memory command runs only while this is 1, and a successful hash command clears it.
    allow_memory = 1;
    ASSERT_EQ(AllocateHashTable(kEntries), 1);
    ASSERT_EQ(AllocateHashPath(kEntries / 16), 1);
    ASSERT_EQ(InitializePawnHash(kEntries), 1);
  }
  void TearDown() override {
    thinking = pondering = xboard = 0;
    allow_memory = 1;
    adaptive_hash = 0;
  }
};

TEST_F(Settings, HashSizesRoundDownAndRespectTheirMinimums) {
  // An entry takes 16 bytes: 100M bytes would hold 6553600 entries, which is rounded down to the
  // power of two 4194304, or 64M bytes.
  EXPECT_EQ(RunCommand("hash 100M").text, "hash table memory = 64M bytes (4M entries).\n");
  EXPECT_EQ(hash_table_size, uint64(4194304));
  // The mask leaves the two low bits clear, so a masked index is a multiple of 4 and starts a
  // group of four entries.
  EXPECT_EQ(hash_mask, uint64(4194304 - 4));
  EXPECT_EQ(allow_memory, 0);
  // hash=32M is the same command.
  EXPECT_EQ(RunCommand("hash=32M").text, "hash table memory = 32M bytes (2M entries).\n");
  // One byte below the minimum. The refused command leaves the 2097152 entries of hash=32M in
  // place.
  EXPECT_EQ(RunCommand("hash 65535").text, "ERROR.  Minimum hash table size is 64K bytes.\n");
  EXPECT_EQ(hash_table_size, uint64(2097152));
  EXPECT_EQ(RunCommand("hash").text, "hash table memory = 32M bytes (2M entries).\n");
  // A pawn entry takes 24 bytes: 1048576 / 24 is 43690, rounded down to 32768 entries, which fill
  // 768K bytes. The mask is the size less 1, as single entries are indexed.
  EXPECT_EQ(RunCommand("hashp 1M").text, "pawn hash table memory = 768K bytes (32K entries).\n");
  EXPECT_EQ(pawn_hash_table_size, uint64(32768));
  EXPECT_EQ(pawn_hash_mask, uint64(32767));
  EXPECT_EQ(RunCommand("hashp 16383").text,
            "ERROR.  Minimum pawn hash table size is 16K bytes.\n");
  // A path entry takes 536 bytes: 1048576 / 536 is 1956, rounded down to 1024 entries. The mask
  // clears four low bits, for groups of 16.
  EXPECT_EQ(RunCommand("phash 1M").text, "hash path table memory = 536K bytes (1K entries).\n");
  EXPECT_EQ(hash_path_size, uint64(1024));
  EXPECT_EQ(hash_path_mask, uint64(1024 - 16));
  // 65536 / 536 is 122, rounded down to 64 entries. Their 34304 bytes are no whole number of K, so
  // the size is printed in bytes.
  EXPECT_EQ(RunCommand("phash 64K").text, "hash path table memory = 34304 bytes (64 entries).\n");
  EXPECT_EQ(RunCommand("phash 65535").text, "ERROR.  Minimum phash table size is 64K bytes.\n");
}

TEST_F(Settings, ATableThatCannotGrowKeepsItsSizeAndTheProgramRuns) {
  RunCommand("hash 1M");
  RunCommand("hashp 64K");
  // 64MB reads as 64 M times 2^30 bytes; 2^62 bytes is more than any machine has.
  for (const char* line : {"hash 64MB", "hashp 64MB"}) {
    const CommandOutput out = RunCommand(line);
    EXPECT_EQ(out.text.find("AlignedRemalloc() failed, not enough memory.\n"), 0u) << line;
  }
  // Still the sizes from the first two commands: 1M / 16 is 65536 entries, and 64K / 24 is 2730,
  // rounded down to 2048.
  EXPECT_EQ(hash_table_size, uint64(65536));
  EXPECT_EQ(pawn_hash_table_size, uint64(2048));
  // A size that does not even fit in 64 bits is refused.
  EXPECT_EQ(RunCommand("hash 99999999999999999999").text,
            "ERROR.  99999999999999999999 is more memory than can be addressed\n");
  EXPECT_EQ(hash_table_size, uint64(65536));
}

TEST_F(Settings, XboardWarnsThatItsMemoryOptionIsOverridden) {
  xboard = 1;
  EXPECT_EQ(RunCommand("hash 1M").text,
            "Warning--  xboard 'memory' option disabled\nhash table memory = 1M bytes (64K entries).\n");
  // The hash command has cleared the flag, so it is set again to try hashp under the same
  // condition.
  allow_memory = 1;
  EXPECT_EQ(RunCommand("hashp 1M").text.find("Warning--  xboard 'memory' option disabled\n"), 0u);
  allow_memory = 1;
  // The path table is no part of xboard's memory.
  EXPECT_EQ(RunCommand("phash 1M").text.find("Warning"), std::string::npos);
  EXPECT_EQ(allow_memory, 1);
}

// The memory command's tables change as a pair or not at all: 2^40 megabytes can be had on no
// machine, while the 16 megabytes for the pawn table would fit on any.
TEST_F(Settings, MemoryThatCannotBeHadAsAWholeChangesNeitherTable) {
  const uint64 hash = hash_table_size, pawns = pawn_hash_table_size;
  // The number is 2^40 + 16: the largest power of two goes to the transposition table and the rest
  // to the pawn table.
  EXPECT_EQ(RunCommand("memory 1099511627792").text,
            "ERROR - 1099511627792 megabytes of memory are not available, the hash tables keep "
            "their sizes\n");
  EXPECT_EQ(hash_table_size, hash);
  EXPECT_EQ(pawn_hash_table_size, pawns);
  // A failed command does not use up the permission, so memory can be given again with a smaller
  // size.
  EXPECT_EQ(allow_memory, 1);
  // Room for either new table but not for both: the transposition table alone would grow.
  const long in_use = AddressSpaceInUse();
  if (!in_use) GTEST_SKIP() << "no /proc/self/statm";
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
  // again.
  rlimit tight = saved;
  // 1200M above present use. Of 1536M, 1024M goes to the hash table and the other 512M rounds down
  // to a 384M pawn table: each fits alone, but together they need 1408M.
  tight.rlim_cur = rlim_t(in_use + (1200L << 20));
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  allow_memory = 1;
  const std::string text = RunCommand("memory 1536").text;
  // The limit is lifted before any check, so that a failing one does not leave the rest of the
  // program short of memory.
  setrlimit(RLIMIT_AS, &saved);
  EXPECT_EQ(text, "ERROR - 1536 megabytes of memory are not available, the hash tables keep their "
                  "sizes\n");
  EXPECT_EQ(hash_table_size, hash);
  EXPECT_EQ(pawn_hash_table_size, pawns);
}

TEST_F(Settings, MemorySplitsBetweenTheTables) {
  // 64 is the largest power of two in 96. The other 32M would hold 1398101 pawn entries, rounded
  // down to 1048576, or 24M bytes.
  EXPECT_EQ(RunCommand("memory 96").text,
            "hash table memory = 64M bytes (4M entries).\n"
            "pawn hash table memory = 24M bytes (1M entries).\n");
  // The first memory command has cleared allow_memory, so the second has no effect.
  EXPECT_EQ(RunCommand("memory 96").text, "WARNING - memory command ignored.\n");
  allow_memory = 1;
  // A power of two leaves the pawn table as it is.
  EXPECT_EQ(RunCommand("memory 4").text, "hash table memory = 4M bytes (256K entries).\n");
  // The pawn table size is still the one that memory 96 gave.
  EXPECT_EQ(pawn_hash_table_size, uint64(1048576));
  allow_memory = 1;
  EXPECT_EQ(RunCommand("memory 0").text, "ERROR - memory size can not be zero\n");
  EXPECT_EQ(RunCommand("memory").text, "usage:  memory <size>\n");
  // While the engine ponders the line waits for the search to stop; nothing changes yet.
  pondering = 1;
  EXPECT_EQ(RunCommand("memory 8").result, OPTION_BUSY);
  EXPECT_EQ(allow_memory, 1);
  // The 256K entries of memory 4: a busy answer must leave the tables alone, since a search is
  // using them.
  EXPECT_EQ(hash_table_size, uint64(262144));
}

TEST_F(Settings, AdaptiveSizingFollowsTheTimeControl) {
  EXPECT_EQ(RunCommand("adaptive 1 2 3").text, "usage:  adaptive NPS hmin hmax pmin pmax\n");
  EXPECT_EQ(RunCommand("adaptive 100K 1M 16M 256K 4M").text,
            "adaptive estimated NPS =  100K\nadaptive minimum hsize =  1M\n"
            "adaptive maximum hsize =  16M\nadaptive minimum psize =  256K\n"
            "adaptive maximum psize =  4M\n");
  // Game in 60 minutes: the search time in seconds times the speed, within the bounds.
  const std::string out = RunCommand("level 0 60 0").text;
  EXPECT_NE(out.find("optimal="), std::string::npos) << out;
  EXPECT_GE(hash_table_size * sizeof(HashEntry), uint64(1) << 20);
  EXPECT_LE(hash_table_size * sizeof(HashEntry), uint64(16) << 20);
  // The lower bound checked is half of the 256K minimum, because rounding to a power of two
  // entries can lose almost half: 256K / 24 is 10922, rounded down to 8192 entries or 192K bytes.
  EXPECT_GE(pawn_hash_table_size * 24, uint64(128) << 10);
  // Equal hash bounds: the pawn table gets its minimum.
  RunCommand("adaptive 100K 2M 2M 512K 4M");
  const std::string equal = RunCommand("level 0 60 0").text;
  EXPECT_NE(equal.find("hash table memory = 2M bytes"), std::string::npos) << equal;
  // The 512K minimum holds 21845 entries, rounded down to 16384, which take 384K bytes.
  EXPECT_NE(equal.find("pawn hash table memory = 384K bytes"), std::string::npos) << equal;
  // A speed that no product with the time can hold asks for the largest table.
  RunCommand("adaptive 99999999999999999999 1M 2M 256K 512K");
  const std::string fastest = RunCommand("level 0 60 0").text;
  EXPECT_NE(fastest.find("hash table memory = 2M bytes"), std::string::npos) << fastest;
}

TEST_F(Settings, NullMoveLateMovePruningAndReductions) {
  EXPECT_EQ(RunCommand("null 2 4").text, "null move:  R = 2 + depth / 4\n");
  EXPECT_EQ(RunCommand("null").text, "null move:  R = 2 + depth / 4\n");
  for (const char* line : {"null 1", "null 1 2 3"})
    EXPECT_EQ(RunCommand(line).text, "usage:  null <min> <divisor>\n") << line;
  EXPECT_EQ(RunCommand("null 3 0").text, "ERROR.  the null-move divisor must be at least 1\n");
  // The command is refused before its divisor is stored: 4 is left from null 2 4.
  EXPECT_EQ(null_divisor, 4);
  // Back to the defaults, as these globals are shared with the other tests of the program.
  RunCommand("null 3 6");

  for (const char* line : {"lmp 1", "lmp 1 2", "lmp 1 2 3 4"})
    EXPECT_EQ(RunCommand(line).text, "usage:  lmp <maxdepth> <base> <scale>\n") << line;
  const std::string lmp = RunCommand("lmp 12 4 2.0").text;
  // Only the first line is compared here; the table of move counts follows it.
  EXPECT_EQ(lmp.substr(0, lmp.find('\n') + 1), "LMP depth=12  base=4  scale=2.000000\n");
  EXPECT_EQ(LMP[3], 16);  // 3.5 squared + 4
  // The counts for depths 1, 2 and 3 are the base 4 plus 1.5, 2.5 and 3.5 squared, cut to whole
  // numbers: 6.25, 10.25 and 16.25 give 6, 10 and 16.
  EXPECT_NE(lmp.find("movcnt:    6  10  16"), std::string::npos) << lmp;
  RunCommand("lmp 16 3 1.9");

  for (const char* line : {"lmr 1", "lmr 1 2 3 4", "lmr 1 2 3 4 5 6 7"})
    EXPECT_EQ(RunCommand(line).text,
              "usage:  lmr <min> <max> <depth bias> <move bias> <scale>\n") << line;
  const std::string lmr = RunCommand("lmr 1 20 1.8 1.0 2.0").text;
  // The requested maximum of 20 is lowered to 15, and the printed line shows the bounded value.
  EXPECT_EQ(LMR_max, 15);
  EXPECT_EQ(lmr.find("LMR values:  1(min) 15(max) 1.80(depth) 1.00(moves) 2.00(scale).\n"), 0u);
  EXPECT_NE(lmr.find(" d   7:   1  2  2  3"), std::string::npos) << lmr;
  EXPECT_NE(lmr.find("note:  table is shown compressed"), std::string::npos);
  // Besides asking for the uncompressed table, this puts the default reduction settings back.
  const std::string full = RunCommand("lmr 1 15 1.8 1.0 2.0 full").text;
  EXPECT_NE(full.find("\n |      "
                      "  0  1  2  3"), std::string::npos) << full;
  EXPECT_NE(full.find(" |  31: "), std::string::npos);
  EXPECT_EQ(full.find("compressed"), std::string::npos);
}

TEST_F(Settings, EloBandsInterpolate) {
  // A rating inside a band, so the speed target and the randomizing percentage are worked out
  // between the band's ends.
  EXPECT_EQ(RunCommand("elo 2100").text, "Elo set to 2100\n");
  EXPECT_EQ(nps_loop, 6000);
  EXPECT_EQ(knps_target, 35);
  EXPECT_EQ(elo_randomize, 72);
  EXPECT_EQ(RunCommand("elo").text, "Elo set to 2100\n");
  RunCommand("elo 100");
  // Ratings below 800 are raised to 800, which gives the slowest target and no randomizing.
  EXPECT_EQ(elo, 800);
  EXPECT_EQ(nps_loop, 8000);
  EXPECT_EQ(knps_target, 1);
  EXPECT_EQ(elo_randomize, 0);
  RunCommand("elo 3500");
  EXPECT_EQ(knps_target, 225000);
  EXPECT_EQ(elo_randomize, 100);
  EXPECT_EQ(RunCommand("elo 3600").text, "Elo set to 3600\n");
  EXPECT_EQ(knps_target, 0);
  EXPECT_EQ(RunCommand("elo 9999").text, "Elo skill setting disabled\n");
  // Anything above 3600 ends up as 3601, the value that stands for no skill setting.
  EXPECT_EQ(elo, 3601);
  // Turns the skill setting on again, so that the next command has a delay loop and randomizing to
  // clear. Its argument also shows that off may be shortened.
  RunCommand("elo 1500");
  EXPECT_EQ(RunCommand("elo of").text, "Elo skill setting disabled\n");
  EXPECT_EQ(nps_loop, 0);
  EXPECT_EQ(elo_randomize, 0);
  // Set by hand, far above the targets of the bands, so that later tests do not run under one of
  // them.
  knps_target = 9999999;
}

TEST_F(Settings, PonderingSwitchesAndTheMoveToPonder) {
  EXPECT_EQ(RunCommand("ponder off").text, "pondering disabled.\n");
  EXPECT_EQ(ponder, 0);
  EXPECT_EQ(RunCommand("hard").text, "pondering enabled.\n");
  EXPECT_EQ(ponder, 1);
  EXPECT_EQ(RunCommand("easy").text, "pondering disabled.\n");
  EXPECT_EQ(RunCommand("ponder on").text, "pondering enabled.\n");
  EXPECT_EQ(RunCommand("ponder").text, "usage:  ponder off|on|<move>\n");
  // A length other than 0, to show that naming a move to ponder drops the line of the last search.
  last_pv.pathl = 5;
  RunCommand("ponder e4");
  EXPECT_EQ(MoveText(ponder_move), "e2e4");
  EXPECT_EQ(last_pv.pathl, 0);
  // White is to move in the starting position and has no move to e5, so the ponder move is cleared
  // and e2e4 does not stay.
  RunCommand("ponder e5");
  EXPECT_EQ(ponder_move, 0);
  // While pondering only hard runs.
  pondering = 1;
  EXPECT_EQ(RunCommand("easy").result, OPTION_BUSY);
  EXPECT_EQ(RunCommand("ponder off").result, OPTION_BUSY);
  EXPECT_EQ(RunCommand("hard").result, OPTION_DONE);
  EXPECT_EQ(ponder, 1);
}

TEST_F(Settings, SmallSettings) {
  EXPECT_EQ(RunCommand("trace 3").text,
            "Sorry, but I can't display traces unless compiled with -DTRACE\ntrace=3\n");
  // The level is stored even though the build cannot display traces.
  EXPECT_EQ(trace_level, 3);
  trace_level = 0;
  EXPECT_EQ(RunCommand("debug").text, "ERROR:  no debug code included\n");
  RunCommand("scale 150");
  EXPECT_EQ(scale, 150);
  // This name may not be shortened: the line is not taken as the command and the scale stays at
  // 150.
  EXPECT_EQ(RunCommand("sca 90").result, OPTION_NOT_COMMAND);
  EXPECT_EQ(scale, 150);
  // A successful switch prints nothing; the variable is the only sign of it.
  EXPECT_EQ(RunCommand("swindle off").text, "");
  EXPECT_EQ(swindle_mode, 0);
  EXPECT_EQ(RunCommand("swindle maybe").text, "usage:  swindle on|off\n");
  RunCommand("swindle on");
  EXPECT_EQ(swindle_mode, 1);
  EXPECT_EQ(RunCommand("egtbd 4").text, "EGTB probe depth set to 4\n");
  EXPECT_EQ(RunCommand("egtbd").text, "EGTB probe depth set to 4\n");
  EXPECT_EQ(EGTB_depth, 4);
  EGTB_depth = 0;
  EXPECT_EQ(RunCommand("egtb off").text, "SYZYGY EGTB access disabled.\n");
  EXPECT_EQ(EGTBlimit, 0);
}

// The tablebase scan runs once per program, so these run the program itself.
class Egtb : public testing::Test {
 protected:
  // Feeds the lines to a new engine process that has the test's temporary folder as its directory,
  // and returns all its output. The inputs hold no quitting command, so the program must end with
  // status 0 when they run out.
  std::string Run(const std::string& input) {
    EngineOptions options;
    options.directory = folder.path();
    const EngineRun run = RunEngine(options, input);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
  }
  TemporaryFolder folder;
};

TEST_F(Egtb, TheSharedTablesAnswerAWonRookEnding) {
  const std::string tables = std::string(BRENIK_SHARED_DIR) + "/syzygy";
  if (!std::filesystem::exists(tables + "/KRPvKR.rtbw"))
    PEER_OR_DATA_MISSING() << "no KRPvKR tables in " << tables;
  // The rook on e1 hangs: the tables answer at once with the capture into a won ending.
  const std::string out = Run("tbpath=" + tables + "\negtb\ntbpath=" + folder.path() +
                              "\negtb\nsetboard 8/8/8/3k4/8/8/1P6/K3r2R w - - 0 1\nst 5\ngo\n");
  const std::string enabled = "SYZYGY EGTB access enabled, 5 piece TBs found\n";
  // Has to stop the test on failure: the search below starts one past this match, and npos + 1
  // would wrap round to 0.
  ASSERT_NE(out.find(enabled), std::string::npos) << out;
  // A second egtb does not scan the new path again.
  EXPECT_NE(out.find(enabled, out.find(enabled) + 1), std::string::npos) << out;
  EXPECT_NE(out.find("Won    1. Rxe1"), std::string::npos) << out;
  EXPECT_NE(out.find("<EGTB>"), std::string::npos) << out;
  EXPECT_NE(out.find("White(1): Rxe1\n"), std::string::npos) << out;
}

TEST_F(Egtb, APathWithoutTablesSaysSoAndTheSearchNeverProbes) {
  // The same position with a search limited to depth 4 instead of a time limit, since the tables
  // cannot answer it.
  const std::string out = Run("tbpath=" + folder.path() + "\negtb\nsetboard 8/8/8/3k4/8/8/1P6/K3r2R w - - 0 1\nsd 4\ngo\n");
  EXPECT_NE(out.find("no tablebase files found in \"" + folder.path() + "\"\n"
                     "SYZYGY EGTB access disabled.\n"), std::string::npos) << out;
  // Without the tablebase mark, the capture checked next must come from the search itself.
  EXPECT_EQ(out.find("<EGTB>"), std::string::npos) << out;
  EXPECT_NE(out.find("White(1): Rxe1\n"), std::string::npos) << out;
}

}  // namespace
