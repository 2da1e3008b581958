// The address space the test program holds, for tests that leave it little room to grow: under
// a limit just above it, large allocations fail without taking the machine's memory.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

// Bytes of address space in use now; 0 when the system does not say.
inline long AddressSpaceInUse() {
  long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
  std::fclose(statm);
  return pages * sysconf(_SC_PAGESIZE);
}
