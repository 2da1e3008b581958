// Where book learning joins the game flow. The learning module installs these entry points when
// it is built in; while they are null the game is played without learning.
#pragma once

struct LearningHooks {
  // After each move the program plays: value and depth + 2 of its search (LearnValue) and the
  // record of the book line played so far.
  void (*after_move)(int value, int depth);
  // The game's learn value from the program's view is known (the program resigned, or a result
  // or the opponent's resignation came in): store it and write it into the book (LearnBook).
  void (*game_result)(int learn_value);
  // The program ends (end, quit): a game that has left the book writes what it learned.
  void (*game_end)();
};

extern LearningHooks learning_hooks;
