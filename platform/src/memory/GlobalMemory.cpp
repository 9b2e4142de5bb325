// Global memory blocks: handle-table objects over heap allocations, with a
// map from addresses to blocks for GlobalHandle and for bounded readers.
#include "GlobalBlocks.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "../HandleTable.h"
#include "../LastError.h"

namespace zk {
namespace {

constexpr UINT kKnownFlags = GMEM_MOVEABLE | GMEM_NOCOMPACT | GMEM_NODISCARD | GMEM_ZEROINIT |
                             GMEM_MODIFY | GMEM_DISCARDABLE | GMEM_NOT_BANKED | GMEM_SHARE |
                             0x0004u /* GMEM_LOWER, ignored */ | 0x4000u /* GMEM_NOTIFY */;

class GlobalBlock : public KernelObject {
 public:
  GlobalBlock() : KernelObject(HandleKind::GlobalBlock) {}
  ~GlobalBlock() override { std::free(bytes); }
  bool ClosesWithCloseHandle() const override { return false; }  // GlobalFree does
  unsigned char* bytes = nullptr;  // at least one byte is allocated, even for size 0
  size_t size = 0;                 // the size asked for
  UINT flags = 0;                  // GMEM_MOVEABLE, GMEM_DISCARDABLE as given
  int locks = 0;                   // GlobalLock count (movable blocks)
};

// Every block's first byte -> (size, handle); guarded by BlockLock().
struct Placement {
  size_t size;
  HGLOBAL handle;
};
std::mutex& BlockLock() {
  static std::mutex lock;
  return lock;
}
std::map<uintptr_t, Placement>& Placements() {
  static std::map<uintptr_t, Placement> places;
  return places;
}
int g_failCountdown = 0;  // guarded by BlockLock()

// Whether this allocation is the one the test hook fails.
bool InjectedFailure() {
  std::lock_guard<std::mutex> guard(BlockLock());
  if (g_failCountdown <= 0) return false;
  return --g_failCountdown == 0;
}

unsigned char* AllocateZeroed(size_t size) {
  return static_cast<unsigned char*>(std::calloc(size ? size : 1, 1));
}

std::shared_ptr<GlobalBlock> Lookup(HGLOBAL h) {
  return LookupHandleOf<GlobalBlock>(h, HandleKind::GlobalBlock);
}

}  // namespace

size_t GlobalBytesFrom(const void* p, size_t otherwise) {
  uintptr_t at = reinterpret_cast<uintptr_t>(p);
  std::lock_guard<std::mutex> guard(BlockLock());
  auto& places = Placements();
  auto it = places.upper_bound(at);
  if (it == places.begin()) return otherwise;
  --it;
  if (at >= it->first && at < it->first + it->second.size) return it->first + it->second.size - at;
  // Just past a block's end (or at a block of size 0): nothing is left. No
  // other block starts there, since every block has at least one byte and
  // the heap keeps its bookkeeping between blocks.
  if (at == it->first + it->second.size) return 0;
  return otherwise;
}

}  // namespace zk

using namespace zk;

extern "C" {

void ZkFailNthGlobalAlloc(int n) {
  std::lock_guard<std::mutex> guard(BlockLock());
  g_failCountdown = n > 0 ? n : 0;
}

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  if (uFlags & ~kKnownFlags & ~GMEM_MODIFY) return Fail(ERROR_INVALID_PARAMETER, HGLOBAL(0));
  if (dwBytes > 0x7FFFFFF0u || InjectedFailure()) return Fail(ERROR_NOT_ENOUGH_MEMORY, HGLOBAL(0));
  auto block = std::make_shared<GlobalBlock>();
  block->bytes = AllocateZeroed(dwBytes);
  if (!block->bytes) return Fail(ERROR_NOT_ENOUGH_MEMORY, HGLOBAL(0));
  block->size = dwBytes;
  block->flags = uFlags & (GMEM_MOVEABLE | GMEM_DISCARDABLE);
  HGLOBAL h = RegisterHandle(block);
  if (!h) return 0;
  std::lock_guard<std::mutex> guard(BlockLock());
  Placements()[reinterpret_cast<uintptr_t>(block->bytes)] = Placement{dwBytes, h};
  return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  auto block = Lookup(hMem);
  if (!block) return Fail(ERROR_INVALID_HANDLE, HGLOBAL(0));
  if (uFlags & GMEM_MODIFY) {
    block->flags = (block->flags & GMEM_MOVEABLE) | (uFlags & GMEM_DISCARDABLE);
    if ((uFlags & GMEM_MOVEABLE) && !(block->flags & GMEM_MOVEABLE)) block->flags |= GMEM_MOVEABLE;
    return hMem;
  }
  if (dwBytes > 0x7FFFFFF0u) return Fail(ERROR_NOT_ENOUGH_MEMORY, HGLOBAL(0));
  bool mayMove = ((block->flags & GMEM_MOVEABLE) && block->locks == 0) || (uFlags & GMEM_MOVEABLE);
  if (dwBytes <= block->size) {
    // Shrinking stays in place; the bytes past the new end are cleared so a
    // later growth shows zeros.
    std::memset(block->bytes + dwBytes, 0, block->size - dwBytes);
  } else {
    if (!mayMove || InjectedFailure()) return Fail(ERROR_NOT_ENOUGH_MEMORY, HGLOBAL(0));
    unsigned char* grown = AllocateZeroed(dwBytes);
    if (!grown) return Fail(ERROR_NOT_ENOUGH_MEMORY, HGLOBAL(0));
    std::memcpy(grown, block->bytes, block->size);
    std::lock_guard<std::mutex> guard(BlockLock());
    Placements().erase(reinterpret_cast<uintptr_t>(block->bytes));
    std::free(block->bytes);
    block->bytes = grown;
  }
  block->size = dwBytes;
  std::lock_guard<std::mutex> guard(BlockLock());
  Placements()[reinterpret_cast<uintptr_t>(block->bytes)] = Placement{dwBytes, hMem};
  return hMem;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
  auto block = Lookup(hMem);
  if (!block) return Fail(ERROR_INVALID_HANDLE, hMem);
  {
    std::lock_guard<std::mutex> guard(BlockLock());
    Placements().erase(reinterpret_cast<uintptr_t>(block->bytes));
  }
  UnregisterHandle(hMem);
  return 0;
}

LPVOID GlobalLock(HGLOBAL hMem) {
  auto block = Lookup(hMem);
  if (!block) return Fail(ERROR_INVALID_HANDLE, LPVOID(nullptr));
  std::lock_guard<std::mutex> guard(BlockLock());
  if ((block->flags & GMEM_MOVEABLE) && block->locks < 0xFF) ++block->locks;
  return block->bytes;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  auto block = Lookup(hMem);
  if (!block) return Fail(ERROR_INVALID_HANDLE, FALSE);
  std::lock_guard<std::mutex> guard(BlockLock());
  if (block->locks == 0) {
    SetLastError(block->flags & GMEM_MOVEABLE ? ERROR_NOT_LOCKED : NO_ERROR);
    return FALSE;
  }
  --block->locks;
  if (block->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
  auto block = Lookup(hMem);
  if (!block) return Fail(ERROR_INVALID_HANDLE, SIZE_T(0));
  return block->size;
}

UINT GlobalFlags(HGLOBAL hMem) {
  auto block = Lookup(hMem);
  if (!block) return Fail(ERROR_INVALID_HANDLE, UINT(GMEM_INVALID_HANDLE));
  std::lock_guard<std::mutex> guard(BlockLock());
  return static_cast<UINT>(block->locks) | (block->flags & GMEM_DISCARDABLE);
}

HGLOBAL GlobalHandle(LPCVOID pMem) {
  std::lock_guard<std::mutex> guard(BlockLock());
  auto it = Placements().find(reinterpret_cast<uintptr_t>(pMem));
  if (it == Placements().end()) return Fail(ERROR_INVALID_HANDLE, HGLOBAL(0));
  return it->second.handle;
}

}  // extern "C"
