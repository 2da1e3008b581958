// Command files and directories: leaving a command file, the book, log and tablebase paths.
#pragma once

struct SearchBlock;

int OptionExit(SearchBlock* tree);
int OptionPath(SearchBlock* tree);
