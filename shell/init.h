// Start-up: the settings from the environment, the one-time initialisation.
#pragma once

#include "engine/position.h"

constexpr const char* version = "25.6";

extern Position display;  // the root position as the display commands show it
