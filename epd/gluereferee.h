// Slave mode under the Duplex referee: messages are EPD records exchanged through two files.
#pragma once

#include "epd/glue.h"

// epdcomm <base>: writes base.pc0, reads base.pc1, until the referee disconnects or fails.
bool EGSlaveToDuplex(const EGTokens& tokens);
