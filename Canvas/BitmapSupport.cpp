/*
 * Tells whether the screen uses a palette, and converts a packed DIB by drawing it into a 24-bit
 * DIB section and copying the section's bytes out.
 */
#include "BitmapSupport.h"

#include <string.h>

namespace drawlib {

bool ScreenHasPalette() {
  ScreenDC dc;
  return dc && GetDeviceCaps(dc, SIZEPALETTE) != 0;
}

bool DibTo24BitRows(const BYTE* dib, const DibShape& shape, std::vector<BYTE>* rows) {
  // A negative height marks a top-down DIB; the section gets the positive one and so is bottom-up.
  int32_t height = shape.height < 0 ? -shape.height : shape.height;
  BITMAPINFOHEADER header;
  InitBitmapInfoHeader(&header, shape.width, height, 24, true);
  void* bits = nullptr;
  HBITMAP section =
      CreateDIBSection(0, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, 0, 0);
  if (!section || !bits) return false;
  HDC memory = CreateCompatibleDC(0);
  bool ok = false;
  if (memory) {
    HGDIOBJ old = SelectObject(memory, section);
    ok = StretchDIBits(memory, 0, 0, shape.width, height, 0, 0, shape.width, height,
                       dib + shape.bitsOffset, reinterpret_cast<const BITMAPINFO*>(dib),
                       DIB_RGB_COLORS, SRCCOPY) != 0;
    if (ok) {
      // GDI may batch drawing calls, so they are flushed before the section's memory is read
      // directly.
      GdiFlush();
      const BYTE* p = static_cast<const BYTE*>(bits);
      rows->assign(p, p + header.biSizeImage);
    }
    // The section must be out of the device context before it is deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  DeleteObject(section);
  return ok;
}

}  // namespace drawlib
