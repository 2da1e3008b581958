// The NUMA layer's system calls on Windows.
#pragma once

#include "platform/numa.h"

NumaTopology WindowsTopology();
