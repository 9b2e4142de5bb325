// zkdcsurface.h: a DC's pixels handed to a renderer that writes them
// itself (the OpenGL layer renders a scene straight into a memory bitmap,
// a DIB section or, with the window layer, a window's surface).
//
// The surface describes the pixels of the bitmap the DC draws on: the
// first byte of the top row, the size, the bytes from one row to the row
// below (negative for a bottom-up DIB section) and the bits per pixel:
// 32 (bytes B, G, R, unused) or 24 (bytes B, G, R). Other depths and
// 32-bit DIB sections with other channel masks are not handed out. While
// a surface is held the bitmap stays alive, even when it is deselected
// or deleted; ZkReleaseDcSurface lets it go.
#ifndef ZELK_PLATFORM_ZKDCSURFACE_H
#define ZELK_PLATFORM_ZKDCSURFACE_H

#include "platform/wingeom.h"

typedef struct ZkDcSurface {
  void* pixels;      // first byte of the top row
  int width;
  int height;
  int stride;        // bytes from a row to the row below it
  int bitsPerPixel;  // 32 or 24
  DWORD hold;        // what ZkReleaseDcSurface lets go
} ZkDcSurface;

extern "C" {

// FALSE with ERROR_INVALID_HANDLE for an unknown DC, ERROR_NOT_SUPPORTED
// for a DC without pixels or of another depth, ERROR_INVALID_PARAMETER
// for a null record.
BOOL ZkGetDcSurface(HDC hdc, ZkDcSurface* surface);
// Ends the hold of a surface; FALSE when it was not held.
BOOL ZkReleaseDcSurface(ZkDcSurface* surface);

}  // extern "C"

#endif
