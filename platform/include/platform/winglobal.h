// winglobal.h: global memory blocks (GlobalAlloc and family).
//
// A block is a heap allocation named by an HGLOBAL from the layer's handle
// table, fixed and movable blocks alike (so a handle is never a pointer; code
// reaches the bytes through GlobalLock). The layer remembers where every
// block lies, which lets readers of outside data bound what they read by the
// block that holds it (a DIB in a block cannot be read past the block's end).
// GMEM_DISCARDABLE is kept as a flag but nothing is ever discarded.
#ifndef ZELK_PLATFORM_WINGLOBAL_H
#define ZELK_PLATFORM_WINGLOBAL_H

#include "platform/wintypes.h"

typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_NOCOMPACT 0x0010u
#define GMEM_NODISCARD 0x0020u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_DISCARDABLE 0x0100u
#define GMEM_NOT_BANKED 0x1000u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GMEM_LOCKCOUNT 0x00FFu
#define GMEM_DISCARDED 0x4000u
#define GMEM_INVALID_HANDLE 0x8000u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158u
#endif

extern "C" {

// Null with ERROR_NOT_ENOUGH_MEMORY when the memory cannot be had (or the
// test hook below says so); unknown flags give ERROR_INVALID_PARAMETER. The
// bytes are zero whether or not GMEM_ZEROINIT is given.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// A movable block may move while it is not locked; a fixed or locked one
// moves only with GMEM_MOVEABLE. GMEM_MODIFY changes the flags alone.
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
// Null on success, else the handle (ERROR_INVALID_HANDLE).
HGLOBAL GlobalFree(HGLOBAL hMem);
LPVOID GlobalLock(HGLOBAL hMem);
// FALSE once the lock count is 0 (last error NO_ERROR then, as on Windows).
BOOL GlobalUnlock(HGLOBAL hMem);
SIZE_T GlobalSize(HGLOBAL hMem);
// Lock count in the low byte, GMEM_DISCARDABLE; GMEM_INVALID_HANDLE for an
// unknown handle.
UINT GlobalFlags(HGLOBAL hMem);
// The block whose first byte is pMem.
HGLOBAL GlobalHandle(LPCVOID pMem);

// Test hook: the n-th GlobalAlloc or growing GlobalReAlloc from now on fails
// (1 = the next one); 0 switches the hook off.
void ZkFailNthGlobalAlloc(int n);

}  // extern "C"

#endif
