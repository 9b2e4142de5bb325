// The per-thread lists of free double blocks (DoubleBlocks.h): the list
// itself, and its return to the pool when the thread ends.
#include "DoubleBlocks.h"

namespace DoubleBlocks {

thread_local ThreadList tList __attribute__((tls_model("initial-exec"))) = {nullptr, 0, false};

namespace {

// Its destructor runs when the thread ends (for the first thread, when
// the process exits) and frees what the list still keeps.
struct ListReturner {
  ~ListReturner() {
    ReleaseThreadList();
    // Blocks that later destructors of the thread release go straight back:
    // the list counts as full from here on.
    tList.Count = kDoubleBlocksKept;
  }
};

}  // namespace

void ReleaseThreadList() {
  ThreadList& list = tList;
  while (FreeBlock* block = list.Head) {
    list.Head = block->Next;
    HFREE(block);
  }
  list.Count = 0;
}

void ArmCleanup() {
  static thread_local ListReturner returner;
  (void)&returner;
  tList.CleanupArmed = true;
}

}  // namespace DoubleBlocks
