// The parallel-search setting commands.
#pragma once

struct SearchBlock;

int OptionSmpAffinity(SearchBlock* tree);
int OptionSmpMin(SearchBlock* tree);
int OptionSmpGroup(SearchBlock* tree);
// smpmt, mt and cores: the thread count.
int OptionSmpMt(SearchBlock* tree);
int OptionSmpNice(SearchBlock* tree);
int OptionSmpNuma(SearchBlock* tree);
int OptionSmpRoot(SearchBlock* tree);
int OptionSmpGsl(SearchBlock* tree);
int OptionSmpGsd(SearchBlock* tree);
