// The evaluation symmetry test: every position of a file against its three mirrors.
#pragma once

struct SearchBlock;

void EVTest(SearchBlock* tree, const char* filename);
int OptionEvtest(SearchBlock* tree);
