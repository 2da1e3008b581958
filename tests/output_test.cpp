/*
 * Checks the text the engine prints about a search by calling its display functions with a fixed
 * state and comparing captured standard output to the character. The fixture sets the globals
 * those functions read, such as the time limit, line width and iteration. A test then builds a
 * line of moves by playing it on the root tree and taking it back, and hands it to a display
 * helper. The position, the side to move and the globals are shared, so a line has to be built
 * before it is shown, and building another one replaces the position and side used by the next
 * call.
 */
#include "engine/output.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/gamestate.h"
#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/print.h"
#include "engine/rootmoves.h"
#include "engine/timecontrol.h"
#include "tests/support.h"

namespace {

// A game position set up as the main loop hands it to a search: ply 1 is the root ply.
void SetRoot(SearchBlock* tree, const std::string& fen) {
  SetFen(tree, fen);
  // FindMove and MakeMove work from ply 1 below, so the status that belongs to the position has to
  // stand there as well as at ply 0.
  tree->ply_status[1] = tree->ply_status[0];
}

const std::string kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

std::string Blanks(int n) { return std::string(n, ' '); }

// Line texts are padded to 30 characters.
std::string Padded(std::string text) {
  // The size test comes first, so the subtraction can't go negative: "1. e4" gets 25 blanks, and a
  // text of 30 characters or more stays as it is.
  if (text.size() < 30) text += Blanks(30 - static_cast<int>(text.size()));
  return text;
}

class SearchOutput : public testing::Test {
 protected:
  // The display classes are the program's own setting: the other tests expect it back.
  const int saved_display_options = display_options;
  // The saved value is taken when the fixture is constructed, before SetUp overwrites the global,
  // so this restores the program's setting even after a failed test.
  ~SearchOutput() override { display_options = saved_display_options; }
  void SetUp() override {
    tree = RootBlock();
    display_options = DISPLAY_PV | DISPLAY_FAIL | DISPLAY_STATS;
    move_number = 1;
    pondering = analyze_mode = puzzling = 0;
    // Output at a time below this is held back. The helpers default to a time of 500, which
    // passes, and the tests use 99 to fall just under it.
    noise_level = 100;
    line_length = 80;
    kibitz = post = 0;
    search_time_limit = 0;
    // Times are in hundredths of a second, so this appears as 30.00 in the expected lines.
    time_limit = 3000;
    difficulty = 100;
    start_time = 1000;
    end_time = 1500;
    // Fail lines show this as their depth, while PV lines take the depth stored in the path; 9 and
    // 7 keep the two apart.
    iteration = 9;
    n_root_moves = 0;
    tree->stats = SearchStatistics{};
  }

  // The line of the given coordinate moves from the position set by fen.
  SearchPath Line(const std::string& fen, std::initializer_list<const char*> moves, int depth = 7,
                  int value = 35) {
    SetRoot(tree, fen);
    // The side comes from the FEN, and ShowPV reads it later. In a call such as ShowPV(level,
    // Line(...)) the argument is evaluated before the body runs, so the new side is already in
    // place.
    wtm = fen.find(" w ") != std::string::npos;
    SearchPath pv{};
    int side = wtm, ply = 1;
    for (const char* text : moves) {
      pv.moves[ply] = FindMove(tree, ply, side, text);
      // This check doesn't stop the helper; it names the move text that wasn't found in the
      // position.
      EXPECT_NE(pv.moves[ply], 0) << text;
      MakeMove(tree, ply, side, pv.moves[ply]);
      side ^= 1;
      ply++;
    }
    // Moves are taken back in reverse order, each with the side that made it. After two moves from
    // White's side, ply is 3 and side is 1; the first pass steps to ply 2 and side 0, Black's
    // move, and the second to ply 1 and side 1.
    while (--ply >= 1) {
      side ^= 1;
      UnmakeMove(tree, ply, side, pv.moves[ply]);
    }
    // Entry 0 of the move array isn't used, so the length is one more than the number of moves:
    // six moves give 7.
    pv.pathl = static_cast<int>(moves.size()) + 1;
    pv.depth = depth;
    pv.value = value;
    return pv;
  }

  std::string ShowPV(int level, const SearchPath& pv, int time = 500, int force = 0) {
    testing::internal::CaptureStdout();
    DisplayPV(tree, level, wtm, time, &pv, force);
    return testing::internal::GetCapturedStdout();
  }

  std::string ShowFail(int type, int move, int value, int time = 500) {
    testing::internal::CaptureStdout();
    DisplayFail(tree, type, wtm, time, move, value);
    return testing::internal::GetCapturedStdout();
  }

  SearchBlock* tree = nullptr;
  int wtm = 1;
};

TEST_F(SearchOutput, PVLineColumnsAndPadding) {
  const SearchPath pv = Line(kStart, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"});
  // The pieces are 9, 5, 13, 7 and 3 characters wide, so the moves begin after 37 columns. The
  // value 35 is in hundredths of a pawn and prints as 0.35.
  const std::string head = Blanks(9) + " 7-> " + "  5.00/30.00 " + "   0.35" + "   ";
  // The six moves take 29 characters, so padding to 30 adds the single blank before the newline.
  EXPECT_EQ(ShowPV(PV_ITERATION_END, pv), head + "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 \n");
  EXPECT_STREQ(kibitz_text, "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 ");
  // A new best move inside the iteration has no arrow.
  EXPECT_EQ(ShowPV(PV_NEW_BEST, pv).substr(0, 14), Blanks(10) + "7   ");
}

TEST_F(SearchOutput, PVLineFromBlacksSideAndEndTags) {
  // The value 20 is from Black's point of view, and the line shows -0.20 because printed scores
  // are White's.
  SearchPath pv = Line(kAfterE4, {"e7e5", "g1f3"}, 12, 20);
  const char* const tags[] = {"", " <HT>", " <3-fold>", " <50-move>", " <EGTB>"};
  // The end reason is the index into the tags, and 0 adds nothing. The tag counts towards the 30
  // characters that the text is padded to.
  for (int reason = 0; reason <= 4; reason++) {
    pv.end_reason = reason;
    const std::string text = Padded(std::string("1. ... e5 2. Nf3") + tags[reason]);
    EXPECT_EQ(ShowPV(PV_ITERATION_END, pv),
              Blanks(9) + "12-> " + "  5.00/30.00 " + "  -0.20" + "   " + text + "\n");
  }
}

TEST_F(SearchOutput, PVLineWhilePondering) {
  pondering = 1;
  // The predicted move is shown in parentheses ahead of the line, with the number of the move it
  // belongs to.
  std::snprintf(ponder_text, PONDER_TEXT_SIZE, "e4");
  ShowPV(PV_ITERATION_END, Line(kAfterE4, {"e7e5", "g1f3"}));
  EXPECT_EQ(kibitz_text, Padded("1. (e4) e5 2. Nf3"));
  move_number = 2;
  std::snprintf(ponder_text, PONDER_TEXT_SIZE, "e5");
  ShowPV(PV_ITERATION_END,
         Line("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", {"g1f3", "b8c6"}));
  // White is to move at move 2, so the predicted Black move belongs to move 1 and the numbering
  // starts one lower.
  EXPECT_EQ(kibitz_text, Padded("1. ... (e5) 2. Nf3 Nc6"));
  analyze_mode = 1;  // analysis shows the plain form
  ShowPV(PV_ITERATION_END, Line(kAfterE4, {"e7e5"}));
  // The number comes from move_number, still 2 here, and not from the FEN, which says 1.
  EXPECT_EQ(kibitz_text, Padded("2. ... e5"));
}

TEST_F(SearchOutput, PVLineHeldBackWhileTheSearchIsYoung) {
  const SearchPath pv = Line(kStart, {"e2e4"});
  noise_block = 1;
  // A time of 99 is under the noise level, so nothing is printed and noise_block stays set, but
  // the text is still formatted into kibitz_text.
  EXPECT_EQ(ShowPV(PV_ITERATION_END, pv, 99), "");
  EXPECT_EQ(noise_block, 1);
  EXPECT_EQ(kibitz_text, Padded("1. e4"));
  // The last argument forces the line out at the same early time, and printing it clears
  // noise_block.
  EXPECT_NE(ShowPV(PV_ITERATION_END, pv, 99, 1), "");
  EXPECT_EQ(noise_block, 0);
}

TEST_F(SearchOutput, LongLinesWrapUnderTheFirstMove) {
  std::initializer_list<const char*> shuffle = {
      "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8",
      "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"};
  const SearchPath pv = Line(kStart, shuffle);
  // Continuation lines are indented by the 37 columns of this head. At width 80 the first row ends
  // at column 76, since one more " Ng8" would reach 80, while the third row may run to 78.
  const std::string head = Blanks(9) + " 7-> " + "  5.00/30.00 " + "   0.35" + "   ";
  // No piece ends in a move number: "8." goes to the next line with its move.
  EXPECT_EQ(ShowPV(PV_ITERATION_END, pv),
            head + "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1\n" +
            Blanks(37) + "Ng8 5. Nf3 Nf6 6. Ng1 Ng8 7. Nf3 Nf6\n" +
            Blanks(37) + "8. Ng1 Ng8 9. Nf3 Nf6 10. Ng1 Ng8 11. Nf3\n" +
            Blanks(37) + "Nf6 12. Ng1 Ng8\n");
  // At this width the first row ends at column 69, because " 4. Ng1" would take it to 76.
  line_length = 73;
  EXPECT_EQ(ShowPV(PV_ITERATION_END, pv),
            head + "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6\n" +
            Blanks(37) + "4. Ng1 Ng8 5. Nf3 Nf6 6. Ng1 Ng8\n" +
            Blanks(37) + "7. Nf3 Nf6 8. Ng1 Ng8 9. Nf3 Nf6\n" +
            Blanks(37) + "10. Ng1 Ng8 11. Nf3 Nf6 12. Ng1 Ng8\n");
  // The position is as it was.
  EXPECT_EQ(tree->position.board[G1], knight);
}

TEST_F(SearchOutput, FailLines) {
  SetRoot(tree, kStart);
  wtm = 1;
  const int e4 = FindMove(tree, 1, 1, "e2e4");
  // The depth has no arrow here, and the score column is replaced by the ++ or -- mark and the
  // bound after the move.
  const std::string head = Blanks(9) + " 9   " + "  5.00/30.00 " + "     ";
  EXPECT_EQ(ShowFail(FAIL_HIGH, e4, 40), head + "++   1. e4! (>+0.40)" + Blanks(19) + "\n");
  EXPECT_STREQ(kibitz_text, "1. e4!");
  // The 19 blanks are a fixed tail: they are the same after the longer Black text below, unlike
  // the padding of a PV line.
  EXPECT_EQ(ShowFail(FAIL_LOW, e4, -40), head + "--   1. e4? (<-0.40)" + Blanks(19) + "\n");
  SetRoot(tree, kAfterE4);
  wtm = 0;
  // The mark and the bound turn round for Black, but the ! or ? after the move still follows the
  // fail type.
  const int e5 = FindMove(tree, 1, 0, "e7e5");
  // Black's fail low is White's gain.
  EXPECT_EQ(ShowFail(FAIL_LOW, e5, -40), head + "++   1. ... e5? (>+0.40)" + Blanks(19) + "\n");
  // Fail lines obey the noise level too, so a time of 99 prints nothing.
  EXPECT_EQ(ShowFail(FAIL_HIGH, e5, 40, 99), "");
}

TEST_F(SearchOutput, PostLineScoresFromWhitesSide) {
  post = 1;
  // An expected line holds depth, score, time, nodes and text. Scores stay in whole hundredths,
  // negated when Black is to move, so 35 becomes -35. The book text loses its leading "book move
  // ", and a mate announcement prints nothing.
  struct {
    int type, wtm, value;
    const char* text;
    const char* line;
  } const cases[] = {
      {PV_ITERATION_END, 1, 35, "1. e4 e5", "       7     35     500 123456 1. e4 e5\n"},
      {PV_ITERATION_END, 0, 35, "1. ... e5", "       7    -35     500 123456 1. ... e5\n"},
      {PV_NEW_BEST, 1, -32764, "1. Qh5", "       7  -32764     500 123456 1. Qh5\n"},
      {KIBITZ_SUMMARY, 1, 35, "x", "       7     35     500 123456 x\n"},
      {KIBITZ_TEXT, 1, 0, "book move e4 (33%)", "       7      0     500 123456 e4 (33%)\n"},
      {KIBITZ_MATE, 1, 3, "x", ""},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    Kibitz(c.type, c.wtm, 7, 500, c.value, 123456, 100, 0, c.text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.type << " " << c.text;
  }
  // Puzzling silences the post line that the first case printed.
  puzzling = 1;
  testing::internal::CaptureStdout();
  Kibitz(PV_ITERATION_END, 1, 7, 500, 35, 123456, 100, 0, "x");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(SearchOutput, KibitzLines) {
  // Each kind of message has a lowest level, shown by a row that prints and one just below it that
  // doesn't: 1 for mates, 2 for the summary, 4 for text and 5 for the PV. Adding 16 turns "kibitz"
  // into "whisper". The rate is nodes over seconds: 123456 / 5.00 gives 24.7K. A PV with just 5000
  // nodes stays silent.
  struct {
    int level, type, value;
    uint64 nodes, tb_hits;
    const char* line;
  } const cases[] = {
      {1, KIBITZ_MATE, 3, 0, 0, "kibitz mate in 3 moves.\n\n"},
      {1, KIBITZ_MATE, -2, 0, 0, "kibitz mated in 2 moves.\n\n"},
      {0, KIBITZ_MATE, 3, 0, 0, ""},
      {2, KIBITZ_SUMMARY, 35, 123456, 7,
       "kibitz ply=7; eval=+0.35; nps=24.7K; time=5.00(90%); egtb=7\n"},
      {1, KIBITZ_SUMMARY, 35, 123456, 7, ""},
      {4, KIBITZ_TEXT, 0, 0, 0, "kibitz 1. e4 e5\n"},
      {3, KIBITZ_TEXT, 0, 0, 0, ""},
      {5, PV_ITERATION_END, 35, 123456, 0, "kibitz d7-> 24.7K/s 5.00(90%) +0.35 1. e4 e5 \n"},
      {5, PV_ITERATION_END, 35, 123456, 2500,
       "kibitz d7-> 24.7K/s 5.00(90%) +0.35 1. e4 e5 egtb=2.5K\n"},
      {5, PV_ITERATION_END, 35, 5000, 0, ""},
      {4, PV_ITERATION_END, 35, 123456, 0, ""},
      {5, PV_NEW_BEST, 35, 123456, 0, ""},
      {16 + 4, KIBITZ_TEXT, 0, 0, 0, "whisper 1. e4 e5\n"},
  };
  for (const auto& c : cases) {
    kibitz = c.level;
    testing::internal::CaptureStdout();
    Kibitz(c.type, 1, 7, 500, c.value, c.nodes, 90, c.tb_hits, "1. e4 e5");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.level << " " << c.type;
  }
}

TEST_F(SearchOutput, PathTexts) {
  SearchPath pv = Line(kAfterE4, {"e7e5", "g1f3"});
  pv.end_reason = 1;
  EXPECT_EQ(DisplayPath(tree, wtm, &pv), Padded(" 1. ... e5 2. Nf3 <HT>"));
  EXPECT_EQ(kibitz_text, Padded(" 1. ... e5 2. Nf3 <HT>"));
  // FormatPV gives the bare moves: no end tag, although end_reason is still 1, and no padding.
  EXPECT_STREQ(FormatPV(tree, wtm, &pv), " 1. ... e5 2. Nf3");
}

TEST_F(SearchOutput, StatisticsLines) {
  SetRoot(tree, kStart);
  SearchStatistics& s = tree->stats;
  s.nodes = 1234567;
  s.fail_high_count = 999;
  // 899 of 999 is 89.99 percent and prints as 90, so the share is rounded and not cut.
  s.fail_high_first_count = 899;
  s.check_extension_count = 1500;
  s.quiescence_check_count = 20;
  s.futility_pruned_count = 3000000;
  s.move_count_pruned_count = 0;
  // The zero at 4 must leave a gap in the list, and the other entries are enough to make it wrap
  // twice.
  for (int r = 1; r <= 15; r++) s.lmr_count[r] = r == 4 ? 0 : 1000000ULL * r;
  s.null_move_count[3] = 1200;
  s.null_move_count[5] = 7;
  end_time = start_time + 750;
  nodes_per_second = 164608;
  // The fifty-move count follows the predicted move, the first of the line the search began with.
  tree->ply_pv[0] = Line(kStart, {"e2e4"});
  // The two lines begin with different kinds of move so that the output tells which one was used:
  // the knight move gives 50move=1, where the pawn move would give 0.
  last_pv = Line(kStart, {"g1f3"});
  testing::internal::CaptureStdout();
  DisplayStatistics(tree);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "        time=7.50(100%)  nodes=1234567(1.2M)  fh1=90%  pred=0  nps=164.6K\n"
            "        chk=1.5K  qchk=20  fp=3.0M  mcp=0  50move=1\n"
            "        LMReductions:  1/1.0M  2/2.0M  3/3.0M  5/5.0M  6/6.0M  7/7.0M\n"
            "              8/8.0M  9/9.0M  10/10.0M  11/11.0M  12/12.0M  13/13.0M\n"
            "              14/14.0M  15/15.0M\n"
            "        null-move (R):  3/1.2K  5/7\n");
  // A pawn move resets the fifty-move count; tablebase hits show when there are any.
  tree->ply_pv[0] = Line(kStart, {"g1f3"});
  last_pv = Line(kStart, {"e2e4"});
  s.tb_hit_count = 42;
  // Clearing this one count must remove the whole null-move line; the 7 set for index 5 isn't
  // touched here.
  s.null_move_count[3] = 0;
  testing::internal::CaptureStdout();
  DisplayStatistics(tree);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("  50move=0  egtb=42\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("null-move"), std::string::npos) << out;
  // last_pv is a global, so it is emptied to keep this line out of later tests.
  last_pv = SearchPath{};
}

}  // namespace
