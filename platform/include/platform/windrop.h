// windrop.h: dropped files (HDROP), the block behind CF_HDROP.
//
// An HDROP is a global memory block holding a DROPFILES header (20 bytes
// on the 32-bit build) and, from its pFiles offset on, the paths, each
// ended by a 0, the list ended by one more 0: bytes as the file functions
// take them, or UTF-16 units with fWide. The readers never look past the
// block: a header that does not fit, an offset outside the block, or a
// path whose 0 is missing before the block's end ends the list there.
#ifndef ZELK_PLATFORM_WINDROP_H
#define ZELK_PLATFORM_WINDROP_H

#include <string>
#include <vector>

#include "platform/wingeom.h"
#include "platform/winglobal.h"
#include "platform/wintypes.h"

typedef HANDLE HDROP;

typedef struct _DROPFILES {
  DWORD pFiles;  // offset of the path list from the block's start
  POINT pt;      // where the drop happened (or the drag started)
  BOOL fNC;      // pt lies in the non-client area
  BOOL fWide;    // the paths are UTF-16
} DROPFILES, *LPDROPFILES;
static_assert(sizeof(DROPFILES) == 20, "DROPFILES is 20 bytes");

extern "C" {

// iFile 0xFFFFFFFF: the number of paths. Otherwise the length of path
// iFile (without its 0) when lpszFile is null, else the characters copied
// into lpszFile, at most cch - 1, and a closing 0; 0 for a path that is
// not there. Wide paths come back as the file system's UTF-8.
UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
// The header's point; TRUE when it lies in the client area (fNC 0).
BOOL DragQueryPoint(HDROP hDrop, LPPOINT ppt);
// Frees the block.
void DragFinish(HDROP hDrop);

}  // extern "C"

// A block of the paths (movable, shareable, zero-filled; 0 when a path is
// empty or memory runs out): header {20, pt, fNC, 0}, then the bytes.
HGLOBAL ZkCreateDropFiles(const std::vector<std::string>& paths, POINT pt, BOOL fNC);

// The paths of a block's bytes, by the rule above.
std::vector<std::string> ZkReadDropFiles(const BYTE* data, size_t size);

#endif
