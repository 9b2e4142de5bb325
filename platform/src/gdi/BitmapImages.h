// Layer-internal: bitmaps as images, the IMAGE_BITMAP side of LoadImage and
// CopyImage (icons and cursors keep theirs in Icons.cpp and IconsLoad.cpp).
//
// A loaded bitmap is read as a packed DIB (header, table, bits) copied into
// a global block of exactly its size, so the DIB reader's reads end with the
// bytes there are, whether they came from a .bmp file (whose bits may lie
// anywhere after the table, at bfOffBits) or from an RT_BITMAP resource.
#ifndef ZELK_PLATFORM_SRC_GDI_BITMAPIMAGES_H
#define ZELK_PLATFORM_SRC_GDI_BITMAPIMAGES_H

#include <windows.h>

namespace zk {
namespace gdi {

HBITMAP LoadBitmapImage(HINSTANCE instance, LPCSTR name, int cx, int cy, UINT flags);
HBITMAP CopyBitmapImage(HBITMAP original, int cx, int cy, UINT flags);

}  // namespace gdi
}  // namespace zk

#endif
