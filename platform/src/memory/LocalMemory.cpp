// Local memory: the global blocks under their local names. The calls that
// take a block also take its first byte's address, since FormatMessage
// hands out addresses.
#include <windows.h>

#include <cstdint>

#include "../HandleTable.h"

namespace {

// The block a handle or an address names (0 when neither).
HGLOBAL BlockOf(HLOCAL h) {
  if (!h) return 0;
  if (zk::LookupHandleOf<zk::KernelObject>(h, zk::HandleKind::GlobalBlock)) return h;
  DWORD saved = GetLastError();
  HGLOBAL byAddress = GlobalHandle(reinterpret_cast<LPCVOID>(uintptr_t(h)));
  if (byAddress) SetLastError(saved);
  return byAddress;
}

}  // namespace

extern "C" {

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) { return GlobalAlloc(uFlags, uBytes); }

HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
  HGLOBAL b = BlockOf(hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return GlobalReAlloc(b, uBytes, uFlags);
}

HLOCAL LocalFree(HLOCAL hMem) {
  if (!hMem) return 0;
  HGLOBAL b = BlockOf(hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  return GlobalFree(b) ? hMem : HLOCAL(0);
}

LPVOID LocalLock(HLOCAL hMem) {
  HGLOBAL b = BlockOf(hMem);
  return b ? GlobalLock(b) : GlobalLock(hMem);
}

BOOL LocalUnlock(HLOCAL hMem) {
  HGLOBAL b = BlockOf(hMem);
  return GlobalUnlock(b ? b : hMem);
}

SIZE_T LocalSize(HLOCAL hMem) {
  HGLOBAL b = BlockOf(hMem);
  return GlobalSize(b ? b : hMem);
}

}  // extern "C"
