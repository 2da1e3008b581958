// Personality terms: the table of search settings that personality files (".cpf") list, set
// and save.
#pragma once

struct SearchBlock;

int OptionPersonality(SearchBlock* tree);
// Called by exit: true when a personality file is being loaded, which the exit then ends
// (instead of the command file or the keyboard input around it).
bool PersonalityExit();
// Personality files being loaded, one inside the other.
int PersonalityDepth();
