// The game driver.
#pragma once

// Reads lines until the program ends: commands go to the interpreter, other lines are played
// as moves for the side to move. Never returns: the program ends through end or quit, or at
// the end of standard input.
[[noreturn]] void MainLoop();
