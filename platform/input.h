// Reading the command streams and polling standard input without waiting.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads up to `wanted` bytes of `stream`, waiting for at least one: the count, 0 at the end of
// the stream, -1 when it cannot be read.
long ReadStream(std::FILE* stream, char* bytes, std::size_t wanted);
// Standard input is a terminal (a console), not a pipe or a file.
bool StandardInputIsTerminal();
// Bytes wait on standard input (or its end has come), so a read would not block.
bool StandardInputWaiting();
