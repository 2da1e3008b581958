// The help command: topics of the help file "brenik.hlp" in the current directory.
#pragma once

struct SearchBlock;

int OptionHelp(SearchBlock* tree);
