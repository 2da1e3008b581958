// The program's start-up: the environment, the two passes of the command-line arguments and of
// the start-up command file around the one-time initialisation, the banner and the default
// personality.
#pragma once

void StartUp(int argc, char* argv[]);
