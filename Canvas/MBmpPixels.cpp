/*
 * Reads a bitmap's pixels back through GDI and measures its device storage. One function fetches
 * padded 24-bit rows with the picture's palette selected into a screen DC, then closes the gaps;
 * the other works from the handle's BITMAP record alone.
 */
#include "MBmpPixels.h"

#include <string.h>

#include "BitmapSupport.h"
#include "MBmp.h"
#include "PackedDib.h"

namespace drawlib {

bool PackedRgbPixels(MBmp& bitmap, std::vector<BYTE>* pixels) {
  if (!bitmap.HasPicture()) return false;
  const int32_t width = bitmap.GetWidth(), height = bitmap.GetHeight();
  if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxDibPixels) return false;
  BITMAPINFOHEADER header;
  InitBitmapInfoHeader(&header, width, height, 24, true);
  bitmap.DoInverse(&header);
  // Width 5 gives row 15 and padded 16, so row 1 later moves from offset 16 to 15. Going upwards
  // from row 1 never overwrites a row still to be moved.
  const size_t row = size_t(width) * 3, padded = DibRowBytes(width, 24);
  std::vector<BYTE> rows(padded * size_t(height), 0);
  int copied = 0;
  {
    ScreenDC dc;
    if (!dc) return false;
    HPALETTE palette = bitmap.GetPalette();
    HPALETTE old = palette ? SelectPalette(dc, palette, FALSE) : 0;
    if (palette) RealizePalette(dc);
    copied = GetDIBits(dc, HBITMAP(bitmap.GetHandle()), 0, UINT(height), rows.data(),
                       reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    if (old) {
      SelectPalette(dc, old, FALSE);
      RealizePalette(dc);
    }
  }
  if (copied <= 0) return false;
  // Rows close together: only when 3 * width leaves pad bytes.
  if (padded != row)
    for (int32_t y = 1; y < height; ++y) memmove(rows.data() + y * row, rows.data() + y * padded, row);
  rows.resize(row * size_t(height));
  // The caller's vector changes only here, so every failure leaves it as it was.
  pixels->swap(rows);
  return true;
}

int64_t DeviceBitsLength(MBmp& bitmap) {
  BITMAP info;
  if (!bitmap.HasPicture() || !GetObjectA(bitmap.GetHandle(), sizeof info, &info)) return -1;
  int64_t length = int64_t(info.bmPlanes) * info.bmHeight * info.bmWidthBytes;
  if (length < 0) return -1;
  // 15 becomes 16, while 16 stays.
  return (length + 1) & ~int64_t(1);
}

}  // namespace drawlib
