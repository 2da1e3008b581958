// The annotator: searches the moves of the games of a PGN file and writes each game with the
// engine's alternatives and evaluation symbols as PGN (".can"), HTML (".html") or LaTeX (".tex").
#pragma once

struct SearchBlock;

// Runs the annotate, annotateh or annotatet command line in buffer:
//   annotate <file> <color|player> <moves> <margin> <time> [nmoves]
void Annotate();

// The evaluation symbol of a score for the side to move: a NAG ("$14"), in html the symbol
// itself ("+="), in tex the chess package's macro.
const char* AnnotateVtoNAG(int value, int wtm, int html, int tex);

int OptionAnnotate(SearchBlock* tree);
