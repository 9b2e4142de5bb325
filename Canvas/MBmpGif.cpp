// MBmp's GIF files, through the library's own codec GifImage.
//
// Loading makes a palette picture of the file's first image: the colour
// table becomes the bitmap's palette and the DIB's table, the rows are
// padded to 32 bits and turned bottom row first. Saving reduces the picture
// to a 1-, 4- or 8-bit palette DIB and writes its rows as they stand, pad
// pixels included, so the file is as wide as a padded row.
#include <string.h>

#include <vector>

#include "DrawFrame.h"
#include "GifImage.h"
#include "MBmp.h"
#include "MPalette.h"
#include "PackedDib.h"
#include "Variable.h"
#include "ZelkError.h"

// The run time's file-name conversion (a String or WString value into a
// path of at most 260 characters; 0 for a longer one).
int ConvertFileName(char* out, const Variable& name);

using namespace drawlib;

namespace {

constexpr int kPathRoom = 261;

}  // namespace

int MBmp::LoadGIF(Variable& name) {
  DeletePicture();
  char path[kPathRoom];
  GifImage gif;
  if (!ConvertFileName(path, name) || !gif.Read(path)) {
    ZelkError(ERR_FILE_READ_ERROR);
    return 0;
  }

  int32_t n = gif.ColorCount();
  const GifColor* table = gif.ColorTable();
  MPalette* palette;
  if (n > 0) {
    std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(n), 0);
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(n);
    for (int32_t i = 0; i < n; ++i)
      logical->palPalEntry[i] = {table[i].red, table[i].green, table[i].blue, 0};
    palette = new MPalette(logical);
  } else {
    palette = new MPalette(PAL_SCREEN);
  }
  SetPaletteObject(palette);
  if (!palette->IsHandle()) {
    DeletePicture();
    return 0;
  }

  // Header and table. An image without any colour table gets the screen
  // palette's first entries for its depth.
  int32_t depth = gif.BitsPerPixel();
  int32_t entries = n > 0 ? n : 1 << depth;
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * static_cast<size_t>(entries), 0);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = gif.Width();
  header->biHeight = gif.Height();
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(depth);
  header->biCompression = BI_RGB;
  header->biSizeImage = 0;
  header->biXPelsPerMeter = 1000;
  header->biYPelsPerMeter = 1000;
  header->biClrUsed = static_cast<DWORD>(n);
  header->biClrImportant = static_cast<DWORD>(n);
  auto* quads = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
  for (int32_t i = 0; i < entries; ++i) {
    if (n > 0) {
      quads[i] = {table[i].blue, table[i].green, table[i].red, 0};
    } else {
      COLORREF c = palette->GetRGB(i);
      quads[i] = {GetBValue(c), GetGValue(c), GetRValue(c), 0};
    }
  }

  // Rows padded to 32 bits, then bottom row first.
  uint32_t rowBytes = gif.RowBytes();
  uint32_t padded = DibRowBytes(gif.Width(), static_cast<uint32_t>(depth));
  std::vector<BYTE> rows(static_cast<size_t>(padded) * static_cast<size_t>(gif.Height()), 0);
  for (int32_t y = 0; y < gif.Height(); ++y)
    memcpy(rows.data() + static_cast<size_t>(y) * padded, gif.Pixels() + static_cast<size_t>(y) * rowBytes, rowBytes);
  FlipDibRows(rows.data(), gif.Width(), gif.Height(), depth);

  if (!MakeBitmap(reinterpret_cast<const BITMAPINFO*>(info.data()), rows.data(), false)) {
    DeletePicture();
    return 0;
  }
  return 1;
}

int MBmp::SaveGIF(Variable& name) {
  HGLOBAL dib = BitmapToDIBWithPalette();
  if (!dib) return 0;
  BYTE* bytes = static_cast<BYTE*>(GlobalLock(dib));
  if (!bytes) {
    GlobalFree(dib);
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  int ok = 0;
  DibShape shape;
  if (ReadDibShape(bytes, GlobalSize(dib), &shape) && shape.compression == BI_RGB &&
      (shape.bitCount == 1 || shape.bitCount == 4 || shape.bitCount == 8)) {
    int32_t n = static_cast<int32_t>(DibNumColors(bytes));
    BYTE* pixels = bytes + shape.bitsOffset;
    int32_t height = shape.height < 0 ? -shape.height : shape.height;
    int32_t rowBytes = static_cast<int32_t>(shape.rowBytes);
    // A bottom-up DIB is turned top row first, as the file wants it.
    if (shape.height > 0) rowBytes = FlipDibRows(pixels, shape.width, height, shape.bitCount);
    int32_t width = rowBytes * (8 / shape.bitCount);
    GifImage gif(n, reinterpret_cast<const RGBQUAD*>(bytes + shape.headerSize), width, height, pixels);
    char path[kPathRoom];
    if (ConvertFileName(path, name) && gif.Write(path)) ok = 1;
  }
  GlobalUnlock(dib);
  GlobalFree(dib);
  if (!ok) ZelkError(ERR_FILE_WRITE_ERROR);
  return ok;
}
