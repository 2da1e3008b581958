// The commands of the opening book and of learning: book, bookw, learn and show.
#pragma once

struct SearchBlock;

int OptionBook(SearchBlock* tree);
int OptionBookw(SearchBlock* tree);
int OptionLearn(SearchBlock* tree);
int OptionShow(SearchBlock* tree);
