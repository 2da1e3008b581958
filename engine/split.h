// Split points: a busy thread offers a node to idle threads, which join it with a split block
// of their own, take moves from the node's shared move selection and merge their results back.
#pragma once

#include "engine/types.h"

struct SearchBlock;

// 1 when the node may be split now; done is the number of moves searched at it.
int ThreadSplit(SearchBlock* tree, int ply, int depth, int alpha, int entry_alpha, int done);
// Searches the node, whose split fields the caller has filled, as a split point: 1 once it is
// done (its result is in the block's value, helper_best_move and ply_pv[ply]), 0 when no split
// block was free or the node was stopped meanwhile.
int Split(SearchBlock* tree);
// The wait-and-work loop of every thread; waiting is the caller's own split point, or null at
// a helper's top level.
int ThreadWait(int tid, SearchBlock* waiting);
// 1 when the idle thread attached itself to a split point (its work is then set).
int Join(int tid);
// A free split block of thread tid attached to parent (whose lock the caller holds), or null.
SearchBlock* GetBlock(SearchBlock* parent, int tid);
// The part of the node's state that changes while the split point lives (the move being
// handed out, the best value and line of merged helpers): under the point's lock.
void CopyChangingFromParent(SearchBlock* child);
// The rest of the node's state, which only a merge that rewrites the move tables changes.
// Every block attached to the point, the owner's own too, copies it after the lock is
// released, counted in the point's copying, which that merge waits out.
void CopyFromParent(SearchBlock* child);
// Merges a helper's result and counters into its split point; the parent's lock is held.
void CopyToParent(SearchBlock* parent, SearchBlock* child, int value);
// Stops a block and every block working below it.
void ThreadStop(SearchBlock* tree);
// 1 when the next root move to be searched may be searched in parallel.
int NextRootMoveParallel();
// The block's index in block[], or -1.
int FindBlockID(const SearchBlock* tree);
// Prints the tree of split blocks below tree; brief shows only the groups of helpers.
void ThreadTrace(SearchBlock* tree, int depth, int brief);
