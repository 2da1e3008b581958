// The book at the root: screening, weights, narrowing, the choice, the reply to ponder on,
// and the book sub-commands that steer them. Books are written by the tests' own writer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "book/books.h"
#include "book/probe.h"
#include "engine/gamestate.h"
#include "engine/hash.h"
#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/movegen.h"
#include "engine/notation.h"
#include "engine/output.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/rootmoves.h"
#include "engine/smp.h"
#include "engine/timecontrol.h"
#include "shell/init.h"
#include "shell/protocol.h"
#include "tests/book_validator.h"
#include "tests/command_runner.h"
#include "tests/search_harness.h"
#include "tests/support.h"
#include "tests/temporary_folder.h"

namespace {

// Puts a small book file in front of the root probe and checks the return value, the printed table
// and the move left in the principal variation. SetUp brings the engine's globals to known values,
// Key computes the book key of a move from the current root, and Open writes records and hands
// back the file for book_file or books_file. Probe builds a fresh root move list, calls Book and
// keeps its output for Shows and the other checks. Keys depend on the position, so it must be set
// up before they are taken. The last tests send book commands through RunCommand instead.
constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// These status bits go in the top byte of a record's second word and the count in the lower 24
// bits: 0x80 << 24 | 100 gives 0x80000064. The unsigned type keeps the shift into the top bit well
// defined.
constexpr std::uint32_t kWhiteWon = 0x80, kBlackWon = 0x20;

// Time stands still for whatever reads the clock source, so the results do not hang on the speed
// of the machine.
uint32 FixedClock() { return 100; }

class BookProbe : public testing::Test {
 protected:
  // Initialised when the fixture is constructed, thus before SetUp overwrites the global.
  const int saved_display_options = display_options;
  // All of these are globals that an earlier test or command may have changed, so each test sets
  // them again rather than relying on defaults.
  void SetUp() override {
    HarnessSetUp(kStart);
    InitializeHashTables(0);
    SetClockSource(FixedClock);
    display_options = 2107;
    moves_out_of_book = 0;
    puzzling = pondering = booking = analyze_mode = 0;
    mode = MODE_NORMAL;
    book_random = 1;
    book_selection_width = 5;
    // The two masks complement each other: a move is rejected for either of the two lowest mark
    // bits, and every other bit is accepted.
    book_accept_mask = ~3;
    book_reject_mask = 3;
    book_weight_freq = book_weight_learn = 1.0;
    book_weight_eval = 0.0;  // the positions' evaluations differ; the tests weigh the rest
    show_book = 1;
    search_depth = 0;
    EGTBlimit = 0;
    smp_max_threads = 0;
    last_pv = SearchPath{};
    tc_time_remaining[0] = tc_time_remaining[1] = 180000;
    tc_moves_remaining[0] = tc_moves_remaining[1] = 60;
    tc_sudden_death = 0;
  }
  // Closes whichever books a test left open and nulls both handles, so that no later probe reads
  // through a closed file.
  void TearDown() override {
    for (FILE** file : {&book_file, &books_file})
      if (*file) std::fclose(*file);
    book_file = books_file = nullptr;
    SetClockSource(nullptr);
    display_options = saved_display_options;
    show_book = 0;
    search_depth = 0;
    book_weight_eval = 0.1;
  }

  // The key of a move (coordinates) of wtm from the root position.
  static std::uint64_t Key(int wtm, const std::string& move_text) {
    SearchBlock* tree = block[0];
    const int move = FindMove(tree, 1, wtm, move_text);
    EXPECT_NE(move, 0) << move_text;
    const std::uint64_t before = tree->position.hash_key;
    MakeMove(tree, 1, wtm, move);
    // The hash is inverted after a move by Black and taken as it stands after one by White, so the
    // key also tells who moved.
    const std::uint64_t after = tree->position.hash_key ^ (wtm ? 0 : ~0ULL);
    UnmakeMove(tree, 1, wtm, move);
    // The top 16 bits come from the position before the move and the low 48 from the one after it.
    // All moves of one position therefore share their top bits and lie together in the file.
    return (before & 0xFFFF000000000000ULL) | (after & 0xFFFFFFFFFFFFULL);
  }
  // The file is opened for reading and writing, and the caller owns the handle. Storing it in
  // book_file or books_file leaves the closing to TearDown.
  FILE* Open(const std::string& name, std::vector<PlannedRecord> records) {
    WriteBookFile(folder_.File(name), records);
    return std::fopen(folder_.File(name).c_str(), "rb+");
  }
  // The root list is generated anew each time because a probe may narrow it. output_ holds the
  // text of the latest probe only.
  int Probe(int wtm) {
    RootMoveList(wtm);
    testing::internal::CaptureStdout();
    const int answer = Book(block[0], wtm);
    output_ = testing::internal::GetCapturedStdout();
    return answer;
  }
  // A line of the output that begins and ends so (the score column between them varies).
  bool Shows(const std::string& begin, const std::string& end) const {
    // The length check comes before the comparison of the ending. It keeps the two parts from
    // overlapping and the subtraction from wrapping round on a line shorter than the ending.
    std::istringstream lines(output_);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(begin, 0) == 0 && line.size() >= begin.size() + end.size() &&
          line.compare(line.size() - end.size(), end.size(), end) == 0)
        return true;
    return false;
  }
  // Reads the move for the side in game_wtm, with the root position still on the board.
  std::string Played() const {
    return OutputMove(block[0], 1, game_wtm, block[0]->ply_pv[0].moves[1]);
  }

  TemporaryFolder folder_;
  std::string output_;
};

TEST_F(BookProbe, FrequencyWeightsAndTheRareMove) {
  // The counts add up to 154, and the shares are cut, not rounded: 100 is 64%, 50 is 32% and 4 is
  // 2%.
  book_file = Open("book.bin", {{Key(1, "e2e4"), kWhiteWon << 24 | 100, 0.0f},
                                {Key(1, "d2d4"), kWhiteWon << 24 | 50, 0.0f},
                                {Key(1, "c2c4"), kWhiteWon << 24 | 4, 0.0f}});
  // This far out of book the probe gives up without printing anything, although the position has
  // book moves.
  moves_out_of_book = 7;
  EXPECT_EQ(Probe(1), 0);
  EXPECT_EQ(output_, "");
  moves_out_of_book = 0;
  ASSERT_EQ(Probe(1), 1) << output_;
  EXPECT_TRUE(Shows("    e4        100   64 ", "     0.00     991.1   0  Y")) << output_;
  EXPECT_TRUE(Shows("    d4         50   32 ", "     0.00     496.0   0  Y")) << output_;
  EXPECT_NE(output_.find("    c4?         4    2"), std::string::npos) << output_;
  EXPECT_NE(output_.find("               book moves {e4, d4}\n"), std::string::npos) << output_;
  // The score reads 991.0 here and 991.1 above, so e4 must appear on two separate lines.
  EXPECT_TRUE(Shows("    e4        100   64 ", "     991.0   0  Y")) << output_;
  // With book_random set to 1 either move of the narrowed list may be chosen.
  EXPECT_TRUE(Played() == "e4" || Played() == "d4") << output_;
  EXPECT_EQ(block[0]->ply_pv[0].depth, 0);
  EXPECT_EQ(std::string(kibitz_text), "book moves (e4 64%, d4 32%)\n");
}

TEST_F(BookProbe, ABrilliantMoveIsForcedAndLosingMovesAreScreened) {
  // Nf3 carries the extra mark 0x10 and must win over e4, though it was played 30 times against
  // 100.
  book_file = Open("book.bin", {{Key(1, "e2e4"), kWhiteWon << 24 | 100, 0.0f},
                                {Key(1, "d2d4"), kBlackWon << 24 | 90, 0.0f},
                                {Key(1, "c2c4"), kWhiteWon << 24 | 80, 0.0f},
                                {Key(1, "g1f3"), (kWhiteWon | 0x10u) << 24 | 30, 0.0f},
                                {Key(1, "b2b3"), kWhiteWon << 24 | 20, 0.0f}});
  book_random = 0;  // a forced move is played without the book's search
  ASSERT_EQ(Probe(1), 1) << output_;
  EXPECT_NE(output_.find("               book moves {Nf3}\n"), std::string::npos) << output_;
  EXPECT_NE(output_.find("    d4?"), std::string::npos) << "only Black won with d4\n" << output_;
  EXPECT_EQ(Played(), "Nf3");
  EXPECT_EQ(output_.find("depth"), std::string::npos) << "no search ran\n" << output_;
}

TEST_F(BookProbe, SelectionBookPercentagesTakeTheirShare) {
  // In a selection book the count field is a percentage and no result bits are set. Neither move
  // is in the main book, which is why their played counts show as 0 below.
  books_file = Open("books.bin", {{Key(1, "d2d4"), 60, 0.0f}, {Key(1, "c2c4"), 40, 0.0f}});
  EXPECT_EQ(Probe(1), 0) << "no main book, no book move";
  book_file = Open("book.bin", {{Key(1, "e2e4"), kWhiteWon << 24 | 100, 0.0f}});
  ASSERT_EQ(Probe(1), 1) << output_;
  EXPECT_NE(output_.find("               book moves {d4, c4}\n"), std::string::npos) << output_;
  // 60 and 40 add up to 100, taken as 99: the base is 1000 / 0.01.
  EXPECT_TRUE(Shows("    d4!         0    0 ", "  60  Y")) << output_;
  EXPECT_TRUE(Shows("    c4!         0    0 ", "  40  Y")) << output_;
  // Each move gets its percentage of the base of 100000, so 60 gives 60000 and 40 gives 40000.
  EXPECT_NE(output_.find("   60000."), std::string::npos) << output_;
  EXPECT_NE(output_.find("   40000."), std::string::npos) << output_;
  EXPECT_TRUE(Played() == "d4" || Played() == "c4");
}

TEST_F(BookProbe, PonderMoveIsTheMostPlayedReplyFirstGeneratedOnTies) {
  SearchBlock* tree = block[0];
  const int e4 = FindMove(tree, 1, 1, "e2e4");
  MakeMove(tree, 1, 1, e4);
  // Taken with e4 on the board, because the replies start from there. Key cannot serve here, as it
  // makes its move at ply 1.
  const std::uint64_t before = tree->position.hash_key;
  const auto reply_key = [&](const std::string& text) {
    const int move = FindMove(tree, 2, 0, text);
    MakeMove(tree, 2, 0, move);
    const std::uint64_t key = (before & 0xFFFF000000000000ULL) | (~tree->position.hash_key & 0xFFFFFFFFFFFFULL);
    UnmakeMove(tree, 2, 0, move);
    return key;
  };
  book_file = Open("book.bin", {{reply_key("c7c5"), kWhiteWon << 24 | 7, 0.0f},
                                {reply_key("e7e5"), kWhiteWon << 24 | 7, 0.0f},
                                {reply_key("d7d5"), kWhiteWon << 24 | 3, 0.0f}});
  // c5 and e5 tie at 7 plays. The expected winner is looked up in the generated list, so the test
  // does not fix the generator's order.
  int first = 0;
  for (int move : AllMoves(tree, 2, 0))
    if (!first && (MoveText(move) == "c7c5" || MoveText(move) == "e7e5")) first = move;
  EXPECT_EQ(BookPonderMove(tree, 0), first);
  // The first query needed e4 on the board. Back at the start White is to move, and the book holds
  // only Black's replies.
  UnmakeMove(tree, 1, 1, e4);
  EXPECT_EQ(BookPonderMove(tree, 1), 0) << "no reply of White in the book";
}

TEST_F(BookProbe, ABadSearchHandsEveryLegalMoveBackToTheSearch) {
  // Black's only book move allows mate in one.
  SetFen(block[0], "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3");
  // SetFen leaves the position at ply 0, while the keys and the probe work at ply 1.
  block[0]->ply_status[1] = block[0]->ply_status[0];
  book_file = Open("book.bin", {{Key(0, "g8f6"), kBlackWon << 24 | 10, 0.0f}});
  // With 0 the book move is searched before it is played, and depth 3 is enough to see Nf6
  // answered by Qxf7 mate.
  book_random = 0;
  search_depth = 3;
  RootMoveList(0);
  // Counted before the probe, which narrows the list to the one book move and must restore it when
  // the search turns out badly.
  const int legal = n_root_moves;
  EXPECT_EQ(Probe(0), 0) << output_;
  EXPECT_NE(output_.find("depth"), std::string::npos) << "the book's own search ran\n" << output_;
  EXPECT_EQ(n_root_moves, legal);
}

TEST_F(BookProbe, ARepeatingRootMoveEndsTheProbe) {
  NewGame();
  // The book is written after these moves because its key belongs to the position they lead to.
  PlayMoves({"Nf3", "Nf6"});
  block[0]->ply_status[1] = block[0]->ply_status[0];
  book_file = Open("book.bin", {{Key(1, "e2e4"), kWhiteWon << 24 | 10, 0.0f}});
  EXPECT_EQ(Probe(1), 1) << "no root move repeats yet\n" << output_;
  // Now Ng1 would bring back the position after 1.Nf3 with Black to move.
  PlayMoves({"Ng1", "Ng8", "Nf3", "Nf6"});
  block[0]->ply_status[1] = block[0]->ply_status[0];
  // Closed first, since the assignment below would otherwise lose the handle. e4 is in the new
  // book as well, so only the repetition can explain the answer 0.
  std::fclose(book_file);
  book_file = Open("book.bin", {{Key(1, "e2e4"), kWhiteWon << 24 | 10, 0.0f}});
  EXPECT_EQ(Probe(1), 0) << output_;
  // Drops the game's position history so that it cannot count as a repetition in a later test.
  NewGame();
}

TEST_F(BookProbe, ARepetitionNeedsTheSameSideToMove) {
  NewGame();
  // Without castling rights, rook and king moves change nothing but the squares and the side to
  // move.
  SetFen(block[0], "4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  // At the end the pieces stand as in the starting position, but Black is to move, so even this is
  // no repetition.
  PlayMoves({"Ra2", "Kd8", "Ra1", "Ke8", "Ra3", "Kf8", "Ra2", "Ke8", "Ra1"});
  block[0]->ply_status[1] = block[0]->ply_status[0];
  // Kd8 sets up the board of the position after 2.Ra1, but with White to move this time.
  book_file = Open("book.bin", {{Key(0, "e8d8"), kBlackWon << 24 | 10, 0.0f}});
  ASSERT_EQ(Probe(0), 1) << output_;
  EXPECT_EQ(OutputMove(block[0], 1, 0, block[0]->ply_pv[0].moves[1]), std::string("Kd8"));
  NewGame();
}

TEST_F(BookProbe, PredictingInTournamentModeSearchesTheMovesOffTheBook) {
  book_file = Open("book.bin", {{Key(1, "e2e4"), kWhiteWon << 24 | 100, 0.0f},
                                {Key(1, "d2d4"), kWhiteWon << 24 | 90, 0.0f}});
  puzzling = 1;
  mode = MODE_TOURNAMENT;
  search_depth = 1;
  EXPECT_EQ(Probe(1), 1) << output_;
  // TearDown does not reset these two, so they are put back before the checks.
  puzzling = 0;
  mode = MODE_NORMAL;
  EXPECT_NE(output_.find("               moves considered {only non-book moves}\n"), std::string::npos) << output_;
  // Of the 20 legal first moves the two book moves are taken out.
  EXPECT_EQ(n_root_moves, 18);
  const std::string move = MoveText(block[0]->ply_pv[0].moves[1]);
  EXPECT_TRUE(move != "e2e4" && move != "d2d4") << move;
}

TEST_F(BookProbe, LearnScoresOutOfRangeAreBounded) {
  // Equal counts leave the learned value as the only difference. A NaN compares false with
  // everything and could upset an ordering by score, so it is tried beside both extremes.
  book_file = Open("book.bin", {{Key(1, "e2e4"), kWhiteWon << 24 | 100, std::nanf("")},
                                {Key(1, "d2d4"), kWhiteWon << 24 | 100, 1.0e30f},
                                {Key(1, "c2c4"), kWhiteWon << 24 | 100, -1.0e30f}});
  ASSERT_EQ(Probe(1), 1) << output_;
  // A huge learned value marks d4 "!", which narrows the choice to it; c4 is marked "?".
  EXPECT_NE(output_.find("               book moves {d4}\n"), std::string::npos) << output_;
  EXPECT_NE(output_.find("    c4?"), std::string::npos) << output_;
}

TEST_F(BookProbe, SubCommands) {
  NewGame();
  struct Case {
    const char* line;
    const char* reply;
  };
  // The order matters, as the commands build on one another: "book random 0" widens the choice to
  // 99 and "book width 3" turns random choice back on. The last reply shows the 0.50 set just
  // before it, with the other two weights from SetUp.
  const Case cases[] = {
      {"book random", "usage:  book random <n>\n"},
      {"book random 0", "play best book line after search.\n  ..book selection width set to 99.\n"},
      {"book width 3", "choose from 3 best moves.\n  ..book random set to 1.\n"},
      {"book trigger 7", "search book moves if the most popular was not played\nat least 7 times.\n"},
      {"book mask accept !", ""},
      {"book mask", "usage:  book mask accept|reject value\n"},
      {"book frobnicate", "usage:  book [option] [filename] [maxply] [minplay]\n"},
      {"show book", "don't show book statistics\n"},
      {"bookw frequency 0.5", ""},
      {"bookw", "frequency (freq)..............0.50\nstatic evaluation (eval)......0.00\n"
                "learning (learn)..............1.00\n"},
  };
  EXPECT_EQ(RunCommand("book random 5").text, "valid options are 0-1.\n");
  EXPECT_EQ(book_random, 5) << "an unknown choice is kept, as given";
  for (const Case& c : cases) EXPECT_EQ(RunCommand(c.line).text, c.reply) << c.line;
  EXPECT_EQ(book_random, 1) << "width set 1";
  EXPECT_EQ(book_selection_width, 3);
  EXPECT_EQ(book_search_trigger, 7);
  // Accepting ! replaces the whole mask, while the reject mask keeps its value from SetUp.
  EXPECT_EQ(book_accept_mask, 0x08);
  EXPECT_EQ(book_reject_mask, 0x03);
  RunCommand("book mask reject ?!");
  EXPECT_EQ(book_reject_mask, 0x0A);
  // The mark ?! is 0x08 and 0x02 together. Rejecting it takes 0x08 out of the accept mask, so that
  // no bit stands in both.
  EXPECT_EQ(book_accept_mask, 0x00);
  // SetUp does not set the trigger, so the test puts it back itself.
  book_search_trigger = 20;
}

TEST_F(BookProbe, OffAndOnReportWhatTheyOpen) {
  NewGame();
  char saved_path[PATH_SIZE];
  // book_path is shared by the whole program. The checks before it is restored are all EXPECT, so
  // a failure cannot skip the last line.
  std::snprintf(saved_path, sizeof saved_path, "%s", book_path);
  std::snprintf(book_path, sizeof book_path, "%s", folder_.path().c_str());
  WriteBookFile(folder_.File("book.bin"), {{Key(1, "e2e4"), kWhiteWon << 24 | 1, 0.0f}});
  EXPECT_EQ(RunCommand("book off").text, "book file disabled.\n");
  EXPECT_EQ(book_file, nullptr);
  EXPECT_NE(RunCommand("book on").text.find("book file enabled.\n"), std::string::npos);
  EXPECT_NE(book_file, nullptr);
  // Switching the book off closes it before the file is removed, and the next "book on" has to
  // look for it again.
  RunCommand("book off");
  std::filesystem::remove(folder_.File("book.bin"));
  const std::string missing = RunCommand("book on").text;
  EXPECT_NE(missing.find("unable to open book file"), std::string::npos) << missing;
  EXPECT_EQ(missing.find("enabled"), std::string::npos) << missing;
  std::snprintf(book_path, sizeof book_path, "%s", saved_path);
}

TEST_F(BookProbe, AClusterTooLongForTheBufferIsRefused) {
  std::vector<PlannedRecord> records;
  // Keeps the top 15 bits of the key, the part that the records of one cluster share. The 8001
  // fillers differ only below them and, with e4 itself, make 8002 records, just over the limit.
  const std::uint64_t slot_bits = Key(1, "e2e4") & ~((1ULL << 49) - 1);
  for (std::uint64_t i = 1; i <= 8001; i++) records.push_back({slot_bits | i, kWhiteWon << 24 | 1, 0.0f});
  records.push_back({Key(1, "e2e4"), kWhiteWon << 24 | 100, 0.0f});
  book_file = Open("book.bin", records);
  EXPECT_EQ(Probe(1), 0);
  EXPECT_NE(output_.find("more than 8000"), std::string::npos) << output_;
}

TEST_F(BookProbe, BuildingWaitsForAnIdleEngine) {
  NewGame();
  thinking = 1;
  // While the engine thinks, building answers 2 instead of running, whereas a plain setting is
  // carried out at once and answers 1.
  EXPECT_EQ(RunCommand("book create games.pgn 10").result, 2);
  EXPECT_EQ(RunCommand("book width 4").result, 1);
  // SetUp does not clear this flag, and later tests would find the engine still thinking.
  thinking = 0;
  EXPECT_EQ(book_selection_width, 4);
}

}  // namespace
