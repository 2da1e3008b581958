/*
 * Gives the three callbacks non-null defaults; only the book pointer needs a test.
 */
#include "engine/host.h"

#include <cstdlib>

namespace {

int NoInput() { return 0; }

void NoInterrupt() {}

void EndProgram(int status) { std::exit(status); }

}  // namespace

EngineHost engine_host = {NoInput, NoInterrupt, EndProgram, nullptr};
