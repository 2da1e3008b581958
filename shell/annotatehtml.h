// The HTML document of the annotator: head, board diagrams of small square images under
// bitmaps/, and foot.
#pragma once

#include <cstdio>
#include <string>

struct SearchBlock;

// Who the document names as its maker (the head's LINK rev="made").
constexpr const char ANNOTATE_CONTACT[] = "mailto:brenik@example.org";

// The text with &, <, > and " written as entities, so that a tag value stays text.
std::string HtmlEscape(const char* text);

void AnnotateHeaderHTML(const char* title, FILE* file);
void AnnotatePositionHTML(SearchBlock* tree, int wtm, FILE* file);
void AnnotateFooterHTML(FILE* file);
