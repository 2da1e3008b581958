/*
 * Shows and changes the engine's tunable settings: null move, pruning and reduction tables,
 * tablebases, pondering and a few switches. A handler usually checks the word count, stores new
 * values in shared globals and prints what is now in force; several commands given without
 * arguments only print. Commands that change the LMP or LMR parameters must also rebuild the table
 * made from them.
 */
#include "shell/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/gamestate.h"
#include "engine/notation.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/reductions.h"
#include "engine/rootmoves.h"
#include "engine/search.h"
#include "engine/timecontrol.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/numbers.h"
#include "shell/option.h"
#include "tablebases/tablebase.h"

int scale = 100;

namespace {

constexpr int LMP_SHOWN = 15;             // depths of the pruning table shown
constexpr int LMR_COMPRESSED_ROWS = 15;   // depths 3, 5, .. 31
constexpr int LMR_COMPRESSED_COLUMNS = 16;  // moves 2, 6, .. 62
constexpr int LMR_FIRST_ROW = 3;
constexpr int LMR_FIRST_COLUMN = 2;
constexpr int LMR_ROW_STEP = 2;
constexpr int LMR_COLUMN_STEP = 4;

// The tablebase scan runs once per program run; later egtb commands reuse what it found.
int EGTB_setup = 0;
// Keeps the scan's outcome: the piece count, 0 for no files, or TB_NOT_BUILT.
int egtb_found = 0;

// Returns OPTION_DONE so that a handler can leave with `return Usage(...)` before it changes a
// setting.
int Usage(const char* text) {
  std::printf("%s\n", text);
  return OPTION_DONE;
}

void ShowLmrCompressed() {
  // Read downwards, the label spells "depth left" beside the table. It has 15 characters, one for
  // each row, and must grow with LMR_COMPRESSED_ROWS.
  static const char label[] = "||depth left|||";
  Print(DISPLAY_INFO, "  ----------------------moves searched------------------\n |      ");
  for (int c = 0; c < LMR_COMPRESSED_COLUMNS; c++)
    Print(DISPLAY_INFO, "%3d", LMR_FIRST_COLUMN + c * LMR_COLUMN_STEP);
  Print(DISPLAY_INFO, "\n");
  for (int r = 0; r < LMR_COMPRESSED_ROWS; r++) {
    const int depth = LMR_FIRST_ROW + r * LMR_ROW_STEP;
    Print(DISPLAY_INFO, " %c %3d: ", label[r], depth);
    for (int c = 0; c < LMR_COMPRESSED_COLUMNS; c++)
      Print(DISPLAY_INFO, " %2d", LMR[depth][LMR_FIRST_COLUMN + c * LMR_COLUMN_STEP]);
    Print(DISPLAY_INFO, "\n");
  }
  Print(DISPLAY_INFO, "    note:  table is shown compressed, each index is in\n"
                      "    units of 1, all rows/columns are not shown above\n");
}

void ShowLmrFull() {
  // The label has 32 characters, one per depth, so LMR_DEPTHS may not exceed that without a longer
  // text.
  static const char label[] = "|||||||||||depth left|||||||||||";
  Print(DISPLAY_INFO, "  ----------------------moves searched-----------------\n |      ");
  for (int m = 0; m < LMR_MOVES; m++) Print(DISPLAY_INFO, "%3d", m);
  Print(DISPLAY_INFO, "\n");
  for (int d = 0; d < LMR_DEPTHS; d++) {
    Print(DISPLAY_INFO, " %c %3d: ", label[d], d);
    for (int m = 0; m < LMR_MOVES; m++) Print(DISPLAY_INFO, " %2d", LMR[d][m]);
    Print(DISPLAY_INFO, "\n");
  }
}

int SetPonder(int on) {
  ponder = on;
  Print(DISPLAY_INFO, on ? "pondering enabled.\n" : "pondering disabled.\n");
  return OPTION_DONE;
}

}  // namespace

int OptionNull(SearchBlock*) {
  // The count includes the command word: one word shows the setting and three change it.
  if (nargs == 2 || nargs > 3) return Usage("usage:  null <min> <divisor>");
  if (nargs == 3) {
    const int divisor = IntegerValue(args[2]);
    // The search divides the depth by it.
    if (divisor < 1) {
      Print(DISPLAY_ALWAYS, "ERROR.  the null-move divisor must be at least 1\n");
      return OPTION_DONE;
    }
    // Both numbers are checked before either global is written, so a refused command leaves the
    // old pair intact. By the formula printed below, "null 3 6" gives R = 3 + 12 / 6 = 5 at depth
    // 12.
    int reduction = 0;
    if (!ReadInteger(args[1], -MAX_DEPTH_SETTING, MAX_DEPTH_SETTING, "the null-move reduction",
                     &reduction))
      return OPTION_DONE;
    null_depth = reduction;
    null_divisor = divisor;
  }
  Print(DISPLAY_INFO, "null move:  R = %d + depth / %d\n", null_depth, null_divisor);
  return OPTION_DONE;
}

int OptionLmp(SearchBlock*) {
  if (nargs == 2 || nargs == 3 || nargs > 4) return Usage("usage:  lmp <maxdepth> <base> <scale>");
  if (nargs == 4) {
    LMP_depth = IntegerValue(args[1]);
    LMP_base = IntegerValue(args[2]);
    LMP_scale = std::atof(args[3]);
    // The search-side table is computed from the three parameters, so this call has to follow the
    // assignments; otherwise the counts shown below would be the old ones.
    InitializeLMP();
  }
  Print(DISPLAY_INFO, "LMP depth=%d  base=%d  scale=%f\n", LMP_depth, LMP_base, LMP_scale);
  Print(DISPLAY_INFO, "depth:  ");
  for (int d = 1; d <= LMP_SHOWN; d++) Print(DISPLAY_INFO, "%4d", d);
  Print(DISPLAY_INFO, "\nmovcnt: ");
  for (int d = 1; d <= LMP_SHOWN; d++) Print(DISPLAY_INFO, "%4d", LMP[d]);
  Print(DISPLAY_INFO, "\n");
  return OPTION_DONE;
}

int OptionLmr(SearchBlock*) {
  // Five values make six words. A seventh word is not read; its presence alone selects the full
  // table instead of the compressed one.
  if (nargs != 1 && nargs != 6 && nargs != 7)
    return Usage("usage:  lmr <min> <max> <depth bias> <move bias> <scale>");
  if (nargs > 1) {
    LMR_min = IntegerValue(args[1]);
    // The maximum is capped at LMR_LIMIT before the table is built from it.
    LMR_max = std::min(IntegerValue(args[2]), LMR_LIMIT);
    LMR_db = std::atof(args[3]);
    LMR_mb = std::atof(args[4]);
    LMR_s = std::atof(args[5]);
    InitializeLMR();
  }
  Print(DISPLAY_INFO, "LMR values:  %d(min) %d(max) %.2f(depth) %.2f(moves) %.2f(scale).\n",
        LMR_min, LMR_max, LMR_db, LMR_mb, LMR_s);
  Print(DISPLAY_INFO, "\n                 LMR reductions[depth][moves]\n");
  if (nargs == 7)
    ShowLmrFull();
  else
    ShowLmrCompressed();
  return OPTION_DONE;
}

int OptionEgtb(SearchBlock*) {
  if (nargs > 1 && !std::strcmp(args[1], "off")) {
    // Turning access off clears only the limit. The scan's result stays in egtb_found, so a later
    // "egtb" restores access without scanning again.
    EGTBlimit = 0;
  } else {
    if (!EGTB_setup) {
      egtb_found = TablebaseInit(tb_path);
      // Set even when no files were found, so a tb_path changed after this point is not scanned in
      // the same run.
      EGTB_setup = 1;
      if (!egtb_found) Print(DISPLAY_INFO, "no tablebase files found in \"%s\"\n", tb_path);
    }
    // TB_NOT_BUILT is a marker, not a piece count, so the handler leaves before it could reach
    // EGTBlimit.
    if (egtb_found == TB_NOT_BUILT) {
      Print(DISPLAY_ERROR, "ERROR, endgame tablebases are not available in this build.\n");
      return OPTION_DONE;
    }
    EGTBlimit = egtb_found;
  }
  if (EGTBlimit)
    Print(DISPLAY_INFO, "SYZYGY EGTB access enabled, %d piece TBs found\n", EGTBlimit);
  else
    Print(DISPLAY_INFO, "SYZYGY EGTB access disabled.\n");
  return OPTION_DONE;
}

int OptionEgtbd(SearchBlock*) {
  if (nargs > 1) EGTB_depth = IntegerValue(args[1]);
  Print(DISPLAY_INFO, "EGTB probe depth set to %d\n", EGTB_depth);
  return OPTION_DONE;
}

int OptionSwindle(SearchBlock*) {
  if (nargs > 1 && !std::strcmp(args[1], "on"))
    swindle_mode = 1;
  else if (nargs > 1 && !std::strcmp(args[1], "off"))
    swindle_mode = 0;
  else
    return Usage("usage:  swindle on|off");
  return OPTION_DONE;
}

int OptionPonder(SearchBlock* tree) {
  if (nargs < 2) return Usage("usage:  ponder off|on|<move>");
  if (!std::strcmp(args[1], "on")) return SetPonder(1);
  if (!std::strcmp(args[1], "off")) return SetPonder(0);
  // Any other word is read as a move for the side to move, the opponent's reply to ponder on. The
  // last PV is dropped afterwards, whatever InputMove returned.
  ponder_move = InputMove(tree, 0, game_wtm, 0, 0, args[1]);
  ForgetLastPV();
  return OPTION_DONE;
}

// "hard" and "easy" are the xboard protocol's names for pondering on and off, so both share
// SetPonder with the console command.
int OptionHard(SearchBlock*) { return SetPonder(1); }

int OptionEasy(SearchBlock*) { return SetPonder(0); }

int OptionTrace(SearchBlock*) {
  Print(DISPLAY_INFO, "Sorry, but I can't display traces unless compiled with -DTRACE\n");
  if (nargs < 2) return Usage("usage:  trace <depth>");
  trace_level = IntegerValue(args[1]);
  Print(DISPLAY_INFO, "trace=%d\n", trace_level);
  return OPTION_DONE;
}

int OptionDebug(SearchBlock*) {
  Print(DISPLAY_INFO, "ERROR:  no debug code included\n");
  return OPTION_DONE;
}

int OptionScale(SearchBlock*) {
  if (nargs < 2) return Usage("usage:  scale <n>");
  scale = IntegerValue(args[1]);
  return OPTION_DONE;
}
