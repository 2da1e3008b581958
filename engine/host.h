// What the engine needs from the program around it: input polling during a search, acting on
// that input, ending the program, and the opening book. The shell installs its functions at
// start-up; until then the engine runs alone, with no input and no book.
#pragma once

struct SearchBlock;

struct EngineHost {
  int (*check_input)();          // a complete input line waits
  void (*interrupt)();           // acts on the waiting lines; called from the search's clock poll
  void (*end_program)(int status);
  // The book's move at the root: nonzero when found. Null while there is no book.
  int (*book)(SearchBlock* tree, int wtm);
};

extern EngineHost engine_host;
