// Slave mode under the Duplex referee: messages are EPD records exchanged through two files.
#pragma once

#include <string>

#include "epd/glue.h"

struct EPDGame;
struct EPDRecord;

// Carries out one referee command: the reply to send, or none; clears *ok to end slave mode.
using EPDCommHandlerFunction = EPDRecord* (*)(const EPDRecord* record, bool* ok);

// epdcomm <base>: writes base.pc0, reads base.pc1, until the referee disconnects or fails.
bool EGSlaveToDuplex(const EGTokens& tokens);
// Signs on, then hands every referee line to the handler; true only when the referee
// disconnected.
bool EPDCommSlaveLoop(EPDCommHandlerFunction handler, const std::string& base);
// The program's handler: sets *ok on entry and takes the command from the record's refcom.
EPDRecord* EPDCommHandler(const EPDRecord* record, bool* ok);
// The roster tags among the name and value pairs of the record's ptp operation, into the game.
void EPDCopyTagPairs(EPDGame* game, const EPDRecord* record);
