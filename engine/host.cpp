/*
 * Supplies default callbacks, so engine_host can be used before others are installed.
 */
#include "engine/host.h"

#include <cstdlib>

namespace {

int NoInput() { return 0; }

void NoInterrupt() {}

void EndProgram(int status) { std::exit(status); }

unsigned NoTables(SearchBlock*, int, int) { return TB_NO_ANSWER; }

unsigned NoRootTables(SearchBlock*, int, int, int*) { return TB_NO_ANSWER; }

}  // namespace

// Only book starts null, so Iterate tests it before calling.
EngineHost engine_host = {NoInput, NoInterrupt, EndProgram, nullptr, NoTables, NoRootTables};
