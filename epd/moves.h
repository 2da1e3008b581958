// The kit's chess rules on its own board: attack test, move generation, execution and
// retraction on the stacks, the legal list with its SAN flags, leaf counts, validity, and
// setting and reading the current position.
#pragma once

#include <cstdint>

#include "epd/kit.h"

int EPDSquareAttacked(int color, int square);

// The pseudo-legal list of the current position becomes the current list of the current ply.
void EPDGeneratePL();

// Plays `move`, an entry of the current list, which becomes the current move; pushes the stacks
// and sets the move's illegal and check flags.
void EPDExecute(EPDMove* move);
// Retracts `move` (the last executed one); EPDUndoLast retracts the saved current move.
void EPDUnplay(const EPDMove* move);
void EPDUndoLast();
void EPDUndoAll();
// Finds the list move equal to `move` and executes it; none is fatal.
void EPDExecuteUpdate(const EPDMove* move);

// The legal list (illegal moves dropped) with its from-file and from-rank flags.
void EPDGenerateLegal();
// Marks the checkmating and stalemating moves of the current (legal) list.
void EPDMarkTerminalMoves();

// Legal move sequences of `depth` plies (depth >= 1) from the current position.
std::uint64_t EPDCountLeaves(int depth);

// 1 when a move of the current list can be executed and EPDListMoves run after it without
// reaching the stacks' or the tree's limit.
int EPDTreeHasRoom();

int EPDPositionIsValid();

// Sets the current position and locates the kings; the ply and stacks are left alone.
void EPDSetPosition(const EPDColorPiece board[EPD_SQUARES], int actc, int cast, int ep, int hmvc,
                    int fmvn);
void EPDSetInitialPosition();

// The seven state values of the current position, as the stacks save them.
EPDSavedState EPDCurrentState();

int EPDGetActiveColor();
int EPDGetCastling();
int EPDGetEnPassant();
int EPDGetHalfMoveClock();
int EPDGetFullMoveNumber();
EPDColorPiece EPDBoardAt(int square);
// A copy of the 64 codes in a static array that the next call overwrites.
const EPDColorPiece* EPDBoardSnapshot();

// The current move list and the ply stacks as the commands use them.
// With the ply above 0: the current position becomes the new base and the stacks are emptied.
void EPDDropPlyStacks();
// EPDDropPlyStacks, then the initial position.
void EPDResetToStart();
// The legal list with its check, mate and stalemate flags.
void EPDListMoves();
int EPDMoveCount();
// A copy of move i of the current list, in a static buffer that the next call overwrites.
const EPDMove* EPDMoveAt(int index);
// Copies into `move` the flags of the equal list move and returns them; unchanged if none.
int EPDMoveFlags(EPDMove* move);
