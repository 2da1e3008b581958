// What the engine needs from the program around it: input polling during a search, acting on
// that input, ending the program, the opening book and the endgame tables. The shell installs
// its functions at start-up, the tables theirs once they are set up; until then the engine runs
// alone, with no input, no book and no tables.
#pragma once

struct SearchBlock;

// The tables' answers: win/draw/loss from the side to move's view.
constexpr unsigned TB_WDL_LOSS = 0;
constexpr unsigned TB_WDL_BLESSED_LOSS = 1;  // lost, but the fifty-move rule saves it
constexpr unsigned TB_WDL_DRAW = 2;
constexpr unsigned TB_WDL_CURSED_WIN = 3;    // won, but the fifty-move rule spoils it
constexpr unsigned TB_WDL_WIN = 4;
constexpr unsigned TB_NO_ANSWER = 0xFFFFFFFFu;

struct EngineHost {
  int (*check_input)();          // a complete input line waits
  void (*interrupt)();           // acts on the waiting lines; called from the search's clock poll
  void (*end_program)(int status);
  // The book's move at the root: nonzero when found. Null while there is no book.
  int (*book)(SearchBlock* tree, int wtm);
  // The tables' win/draw/loss of ply's position, for positions without castling rights and with
  // a reversible count of 0; TB_NO_ANSWER when they have none.
  unsigned (*tablebase_wdl)(SearchBlock* tree, int ply, int wtm);
  // The root answer for ply's position: its win/draw/loss and, in *move, the move that keeps
  // it; with no legal move, TB_WDL_WIN for checkmated and TB_WDL_DRAW for stalemate.
  unsigned (*tablebase_root)(SearchBlock* tree, int ply, int wtm, int* move);
};

extern EngineHost engine_host;
