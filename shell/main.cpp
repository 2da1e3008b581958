#include "engine/bitboard.h"

int main() {
  InitializeMasks();
  InitializeMagic();
  InitializeAttackBoards();
  InitializePawnMasks();
  return 0;
}
