// The program's version, as the banner, the protocol and the files it writes name it.
#pragma once

constexpr const char* version = "25.6";
