#include "shell/mainloop.h"
#include "shell/startup.h"

#ifdef __SANITIZE_ADDRESS__
// A hash size that cannot be had is refused by the program; the checked build must let the
// allocation fail as the plain one does instead of stopping.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

int main(int argc, char* argv[]) {
  StartUp(argc, argv);
  MainLoop();
}
