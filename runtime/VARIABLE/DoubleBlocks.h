// DoubleBlocks: the 8-byte heap blocks that hold the values of doubles.
//
// A double keeps its number in a block of its own (its payload is 32 bits),
// so floating-point code takes and frees one block per result. The blocks
// a thread frees go onto a short free list of that thread and are taken
// from there again, inline, without the pool's lock; only an empty or full
// list goes to HMALLOC or HFREE. Every block on a list came from HMALLOC, so
// a block taken from a list may still be released with HFREE anywhere, and
// a block from HMALLOC may end on a list.
//
// The list is per thread because values are made and released outside the
// global lock too (extension and file threads). It holds at most
// kDoubleBlocksKept blocks, so what it keeps from the pool is bounded; a
// thread's list goes back to the pool when the thread ends, and when the
// pool's statistics are read on that thread.
#pragma once

#include "ZelkHeap.h"

namespace DoubleBlocks {

// Most blocks one thread keeps for reuse (2 KB).
constexpr int kDoubleBlocksKept = 256;

// A kept block is a link of the list while it is free.
struct FreeBlock {
  FreeBlock* Next;
};

// The list of one thread; plain data, so that the hot path reads it from
// the thread's static block without an initialisation test.
struct ThreadList {
  FreeBlock* Head;      // first kept block, null when none
  int Count;            // blocks on the list
  bool CleanupArmed;    // the thread's end returns the list to the pool
};

extern thread_local ThreadList tList __attribute__((tls_model("initial-exec")));

// Arms the return of the list at the thread's end; once per thread.
void ArmCleanup();
// Returns every block of the calling thread's list to the pool.
void ReleaseThreadList();

// A block for a double, or null when memory is out (reported by HMALLOC).
inline double* Take() {
  ThreadList& list = tList;
  if (FreeBlock* block = list.Head) {
    list.Head = block->Next;
    --list.Count;
    return reinterpret_cast<double*>(block);
  }
  return static_cast<double*>(HMALLOC(sizeof(double)));
}

// Gives a double's block back.
inline void Give(double* block) {
  ThreadList& list = tList;
  if (list.Count >= kDoubleBlocksKept || !block) {
    HFREE(block);
    return;
  }
  if (!list.CleanupArmed) ArmCleanup();
  FreeBlock* link = reinterpret_cast<FreeBlock*>(block);
  link->Next = list.Head;
  list.Head = link;
  ++list.Count;
}

}  // namespace DoubleBlocks
