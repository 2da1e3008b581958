// The LaTeX document of the annotator, for the chess12 typesetting package: preamble, board
// diagrams and foot.
#pragma once

#include <cstdio>
#include <string>

struct SearchBlock;

// The text with TeX's special characters escaped, so that a tag value stays text.
std::string TexEscape(const char* text);

void AnnotateHeaderTeX(FILE* file);
void AnnotatePositionTeX(SearchBlock* tree, int wtm, FILE* file);
void AnnotateFooterTeX(FILE* file);
