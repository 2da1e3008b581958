/*
 * Runs start-up once, then hands control to the endless game loop.
 */
#include "shell/mainloop.h"
#include "shell/startup.h"

int main(int argc, char* argv[]) {
  StartUp(argc, argv);
  MainLoop();
}
