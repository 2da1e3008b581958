// The help paragraphs of the glue commands that epdmore prints.
#pragma once

constexpr int EG_COMMAND_COUNT = 26;

struct EGHelpParagraph {
  const char* title;
  const char* body;  // its lines, each ending in a newline
};

// The paragraph of the command at this index of the command table (0 .. EG_COMMAND_COUNT - 1).
const EGHelpParagraph& EGHelpFor(int index);
