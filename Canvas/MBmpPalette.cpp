// Palette reduction of bitmaps: a picture as a packed DIB of 1, 4 or 8 bits
// whose colour table is a palette, for saving by palette, copies and the
// clipboard, and the rebuilding of a picture in new colours.
//
// Every source pixel is mapped once, row by row in storage order, through a
// ColorIndexCache over the target palette; sources of 16 or 32 bits (and
// compressed ones) are first turned into 24-bit rows by the drawing layer,
// so that the converters only ever read 4-, 8- and 24-bit rows of the size
// the source's own header gives.
#include <string.h>

#include <vector>

#include "BitmapSupport.h"
#include "BmpFile.h"
#include "ColorIndexCache.h"
#include "MBmp.h"
#include "MPalette.h"
#include "Variable.h"
#include "ZelkError.h"

int ConvertFileName(char* out, const Variable& name);

using namespace drawlib;

namespace {

// Source rows of 4, 8 or 24 bits into target rows of 4 or 8 bits. `colours`
// are the source table's colours (4 and 8 bits; an index past them is
// black); a 24-bit pixel is blue << 16 | green << 8 | red.
void ConvertRows(const BYTE* source, uint32_t sourceBits, const std::vector<COLORREF>& colours,
                 int32_t width, int32_t rows, BYTE* target, uint32_t targetBits, ColorIndexCache& cache) {
  uint32_t sourceRow = DibRowBytes(width, sourceBits);
  uint32_t targetRow = DibRowBytes(width, targetBits);
  for (int32_t y = 0; y < rows; ++y) {
    const BYTE* in = source + size_t(y) * sourceRow;
    BYTE* out = target + size_t(y) * targetRow;
    COLORREF previous = 0;
    int previousIndex = -1;
    for (int32_t x = 0; x < width; ++x) {
      int index;
      if (sourceBits == 24) {
        const BYTE* p = in + 3 * x;
        COLORREF colour = COLORREF(p[0]) << 16 | p[1] << 8 | p[2];
        // A run of one colour takes the index of its first pixel.
        if (previousIndex >= 0 && colour == previous) {
          index = previousIndex;
        } else {
          index = cache.Lookup(colour);
          previous = colour;
          previousIndex = index;
        }
      } else {
        uint32_t entry = sourceBits == 8 ? in[x] : (x % 2 == 0 ? in[x / 2] >> 4 : in[x / 2] & 0x0F);
        index = cache.Lookup(entry < colours.size() ? colours[entry] : 0);
      }
      if (targetBits == 8) out[x] = BYTE(index);
      else if (x % 2 == 0) out[x / 2] = BYTE(index << 4);
      else out[x / 2] = BYTE(out[x / 2] + (index & 0x0F));
    }
  }
}

// The colours of a checked DIB's table.
std::vector<COLORREF> TableColours(const BYTE* dib, const DibShape& shape) {
  std::vector<COLORREF> colours(shape.colors);
  const BYTE* table = dib + shape.headerSize;
  size_t step = shape.core ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD);
  for (uint32_t i = 0; i < shape.colors; ++i) {
    const BYTE* e = table + i * step;
    colours[i] = RGB(e[2], e[1], e[0]);
  }
  return colours;
}

bool IsBlackAndWhite(MPalette* palette) {
  return palette && palette->GetNumColors() == 2 && palette->GetRGB(0) == 0x000000 &&
         palette->GetRGB(1) == 0xFFFFFF;
}

}  // namespace

HGLOBAL MBmp::BitmapToDIBPaletteWithWinAPI() {
  if (!HasPicture() || !Pal) return 0;
  // A 1-bit table holds two colours, whatever the palette holds.
  const uint32_t entries = 2;
  BITMAPINFOHEADER header;
  InitBitmapInfoHeader(&header, Width, Height, 1, false);
  header.biClrUsed = entries;
  size_t tableBytes = entries * sizeof(RGBQUAD);
  HGLOBAL block = GlobalAlloc(GHND, sizeof header + tableBytes + header.biSizeImage);
  if (!block) return 0;
  BYTE* bytes = static_cast<BYTE*>(GlobalLock(block));
  if (!bytes) {
    GlobalFree(block);
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  memcpy(bytes, &header, sizeof header);
  int rows = 0;
  {
    ScreenDC dc;
    HPALETTE chosen = Pal->GetNumColors() < 17 ? HPALETTE(GetStockObject(DEFAULT_PALETTE)) : GetPalette();
    if (dc) {
      HPALETTE old = SelectPalette(dc, chosen, FALSE);
      RealizePalette(dc);
      rows = GetDIBits(dc, Hnd, 0, UINT(Height), bytes + sizeof header + tableBytes,
                       reinterpret_cast<BITMAPINFO*>(bytes), DIB_RGB_COLORS);
      if (old) SelectPalette(dc, old, FALSE);
    }
  }
  reinterpret_cast<BITMAPINFOHEADER*>(bytes)->biClrUsed = entries;
  // Bit 0 and 1 are entries 0 and 1 of a two-colour palette (a monochrome
  // picture's bits are its palette indices), so the table shows its
  // colours rather than black and white.
  if (Pal->GetNumColors() == 2) {
    auto* quads = reinterpret_cast<RGBQUAD*>(bytes + sizeof header);
    for (int i = 0; i < 2; ++i) {
      COLORREF c = Pal->GetRGB(i);
      quads[i] = {GetBValue(c), GetGValue(c), GetRValue(c), 0};
    }
  }
  GlobalUnlock(block);
  if (rows == 0) {
    GlobalFree(block);
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  return block;
}

HGLOBAL MBmp::BitmapToDIBWithPalette(HGLOBAL given) {
  if (!HasPicture() || !Pal) return 0;
  if (IsBlackAndWhite(Pal)) return BitmapToDIBPaletteWithWinAPI();
  HGLOBAL source = given ? given : BitmapToDIB(Hnd, GetPalette(), Pal->IsDef() != 0);
  if (!source) return 0;
  auto dropSource = [&]() {
    if (!given) GlobalFree(source);
  };
  BYTE* src = static_cast<BYTE*>(GlobalLock(source));
  if (!src) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return source;
  }
  DibShape shape;
  if (!ReadDibShape(src, GlobalSize(source), &shape)) {
    GlobalUnlock(source);
    dropSource();
    return 0;
  }
  int32_t rows = shape.height < 0 ? -shape.height : shape.height;

  // The target palette: the bitmap's own; the screen's stand-in on a palette
  // screen; else one made from the pixels. A palette without entries gives
  // the pixels' palette too, so that the table always holds the colours the
  // header counts.
  int32_t n = Pal->GetNumColors();
  bool ownUsable = Pal->IsHandle() && n > 0;
  uint32_t targetBits = n >= 1 && n <= 16 ? 4 : 8;
  if (!given && shape.bitCount == targetBits && ownUsable) {
    GlobalUnlock(source);
    return source;
  }
  if (shape.bitCount == 1) {
    GlobalUnlock(source);
    dropSource();
    return BitmapToDIBPaletteWithWinAPI();
  }

  // Pixels the converters read: 4-, 8- or 24-bit rows.
  std::vector<BYTE> converted;
  const BYTE* pixels = src + shape.bitsOffset;
  uint32_t sourceBits = shape.bitCount;
  if (shape.compression != BI_RGB || (sourceBits != 4 && sourceBits != 8 && sourceBits != 24)) {
    if (!DibTo24BitRows(src, shape, &converted)) {
      GlobalUnlock(source);
      dropSource();
      return 0;
    }
    pixels = converted.data();
    sourceBits = 24;
  }

  MPalette* target;
  if (ownUsable && !Pal->IsDef()) {
    target = new MPalette(*Pal);
  } else if (ownUsable && ScreenHasPalette() && Pal->IsDef()) {
    target = new MPalette(*Pal);
  } else if (sourceBits == 24) {
    target = new MPalette(pixels, shape.width, rows);
  } else {
    std::vector<BYTE> rgb;
    target = DibTo24BitRows(src, shape, &rgb) ? new MPalette(rgb.data(), shape.width, rows) : nullptr;
  }
  if (!target || !target->IsHandle() || target->GetNumColors() <= 0) {
    delete target;
    GlobalUnlock(source);
    dropSource();
    return 0;
  }
  if (n <= 0) {
    n = target->GetNumColors();
    targetBits = n <= 16 ? 4 : 8;
  }

  // Converted rows are bottom-up whatever the source's order was.
  BITMAPINFOHEADER header;
  InitBitmapInfoHeader(&header, shape.width, converted.empty() ? shape.height : rows, int(targetBits), false);
  uint32_t targetRow = DibRowBytes(shape.width, targetBits);
  header.biSizeImage = targetRow * uint32_t(rows);
  header.biClrUsed = DWORD(n);
  size_t tableBytes = size_t(n) * sizeof(RGBQUAD);
  HGLOBAL block = GlobalAlloc(GHND, sizeof header + tableBytes + header.biSizeImage);
  if (!block) {
    delete target;
    GlobalUnlock(source);
    dropSource();
    return 0;
  }
  BYTE* out = static_cast<BYTE*>(GlobalLock(block));
  if (!out) {
    ZelkError(ERR_OUT_OF_MEMORY);
    GlobalFree(block);
    delete target;
    GlobalUnlock(source);
    return source;
  }
  memcpy(out, &header, sizeof header);
  std::vector<COLORREF> colours(size_t(n), 0);
  int32_t have = target->GetRGBPalette(colours.data(), uint32_t(n));
  auto* quads = reinterpret_cast<RGBQUAD*>(out + sizeof header);
  for (int32_t i = 0; i < have && i < n; ++i)
    quads[i] = {GetBValue(colours[i]), GetGValue(colours[i]), GetRValue(colours[i]), 0};

  {
    ColorIndexCache cache(colours.data(), have, HPALETTE(target->GetHandle()));
    std::vector<COLORREF> sourceColours;
    if (sourceBits != 24) sourceColours = TableColours(src, shape);
    ConvertRows(pixels, sourceBits, sourceColours, shape.width, rows, out + sizeof header + tableBytes,
                targetBits, cache);
  }
  GlobalUnlock(block);
  GlobalUnlock(source);
  dropSource();
  delete target;
  return block;
}

int MBmp::SetRGBPalette(const COLORREF* colors, int32_t count) {
  if (!HasPicture() || !Pal || !colors || count < 1 || count > 256) return 0;
  MPalette* old = Pal;
  HGLOBAL dib = 0;
  if (old->IsDef()) {
    Pal = new MPalette(colors, count);
    dib = BitmapToDIBWithPalette();
  } else {
    HGLOBAL first = BitmapToDIBWithPalette();
    if (!first) return 0;
    Pal = new MPalette(colors, count);
    dib = BitmapToDIBWithPalette(first);
    if (dib == first) dib = 0;
    GlobalFree(first);
  }
  if (!dib) {
    delete Pal;
    Pal = old;
    return 0;
  }
  if (!GlobalLock(dib)) {
    ZelkError(ERR_OUT_OF_MEMORY);
    delete Pal;
    Pal = old;
    GlobalFree(dib);
    return 0;
  }
  GlobalUnlock(dib);
  // The picture is made anew from the DIB, whose table gives the palette.
  DeletePicture();
  int ok = CreateBmp(dib);
  GlobalFree(dib);
  delete old;
  return ok;
}

int MBmp::SavePaletteImage(const Variable& fileName) {
  char path[261];
  if (!ConvertFileName(path, fileName)) {
    if (!HasPicture()) return 0;
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    ReportFileWriteError();
    return 0;
  }
  return SavePaletteImageFile(path);
}

int MBmp::SavePaletteImageFile(const char* path) {
  if (!HasPicture()) return 0;
  HGLOBAL dib = BitmapToDIBWithPalette();
  if (!dib) return 0;
  int ok = SaveDIB(path, dib);
  GlobalFree(dib);
  return ok;
}
