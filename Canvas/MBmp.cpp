/*
 * Holds a picture as a GDI bitmap handle with an owned palette object, and moves it between files,
 * packed DIBs, raw pixels, windows and the clipboard. Files, clipboard contents and copies arrive
 * as a packed DIB, from which CreateBmp makes the palette first and the bitmap second; saving,
 * copying and reading pixels go back through BitmapToDIB. That order matters, because MakeBitmap
 * draws with the palette already in Pal. Inverse decides which way up DIB rows are read. A palette
 * marked default only stands in for true colour, and saving or copying such a picture uses 24
 * bits.
 */
#include "MBmp.h"

#include <string.h>

#include <vector>

#include "BitmapSupport.h"
#include "BmpFile.h"
#include "MPalette.h"
#include "PackedDib.h"
#include "Variable.h"
#include "ZelkError.h"

// The run time's file-name conversion (a String or WString value into a
// path of at most 260 characters; 0 for a longer one).
int ConvertFileName(char* out, const Variable& name);

using namespace drawlib;

namespace {

// Room for 260 characters, the most ConvertFileName writes, and the terminating zero.
constexpr int kPathRoom = 261;

// The palette of the screen marked default: the stand-in palette of a
// true-colour picture.
MPalette* DefaultScreenPalette() {
  // The mark is what IsRGBBitmap, Copy and SaveFile test: a marked palette does not describe the
  // pixels. The caller owns the new object.
  auto* palette = new MPalette(PAL_SCREEN);
  palette->SetDef(1);
  return palette;
}

// Selects the picture's palette on a DC for the life of the object and puts
// the previous one back (realised) at its end. `realise` says whether the
// chosen palette is realised too.
class PaletteSelection {
 public:
  // Declare it after the ScreenDC it works on: objects are destroyed in reverse order, so the old
  // palette goes back while the DC object still exists. With a null DC or palette nothing is
  // selected, old_ stays 0 and the destructor does nothing.
  PaletteSelection(HDC dc, HPALETTE palette, bool realise) : dc_(dc) {
    if (!dc || !palette) return;
    old_ = SelectPalette(dc, palette, FALSE);
    if (realise) RealizePalette(dc);
  }
  ~PaletteSelection() {
    if (old_) {
      SelectPalette(dc_, old_, FALSE);
      RealizePalette(dc_);
    }
  }
  PaletteSelection(const PaletteSelection&) = delete;
  PaletteSelection& operator=(const PaletteSelection&) = delete;

 private:
  HDC dc_;
  HPALETTE old_ = 0;
};

// The palette a picture is drawn with while its bitmap is made: its own
// with 17 or more entries (realised); with fewer the stock palette on a
// palette screen, whose static colours hold such a palette, else its own.
HPALETTE PaletteForBitmap(const MPalette* palette, bool* realise) {
  *realise = false;
  // A result of 0 makes PaletteSelection leave the DC's palette as it is.
  if (!palette || !palette->IsHandle()) return 0;
  if (palette->GetNumColors() >= 17) {
    *realise = true;
    return palette->GetHandle();
  }
  if (ScreenHasPalette()) return HPALETTE(GetStockObject(DEFAULT_PALETTE));
  return palette->GetHandle();
}

// The path the user named, as the system shows paths (forward slashes).
void ShownPath(const char* path, char* shown) {
  size_t i = 0;
  // The bound keeps the last byte for the terminator: a 300-character path is cut to indexes 0 to
  // 259, with the zero at 260. The buffer must therefore hold kPathRoom bytes.
  for (; path[i] && i + 1 < kPathRoom; ++i) shown[i] = path[i] == '\\' ? '/' : path[i];
  shown[i] = 0;
}

}  // namespace

// ---- construction ----------------------------------------------------------

MBmp::MBmp() : MHandle(TYPE_BITMAP), Width(0), Height(0), Pal(nullptr), Inverse(1) {}

MBmp::MBmp(const Variable& fileName) : MBmp() { Load(fileName); }

// Tries an indexed picture first, with each pixel 0, through the Load that takes a colour table.
// Without a palette, or when Load refuses (it takes at most 256 colours), a screen-compatible
// bitmap is made instead. A given palette is copied and the copy's default mark cleared; without
// one the picture gets the marked screen palette.
MBmp::MBmp(int32_t width, int32_t height, const MPalette* palette) : MBmp() {
  bool made = false;
  if (palette && width > 0 && height > 0 && int64_t(width) * height <= kMaxDibPixels) {
    std::vector<COLORREF> colours(palette->GetNumColors() > 0 ? palette->GetNumColors() : 1);
    int32_t n = palette->GetRGBPalette(colours.data(), uint32_t(colours.size()));
    // Room for every pixel form of Load: a byte a pixel, or monochrome
    // device rows of 16-bit words.
    size_t bytes = size_t(width) * height;
    // A picture 1 pixel wide and 10 high needs 10 bytes at a byte a pixel but 20 as device rows,
    // since (1 + 15) / 16 is one word a row. The larger count is taken, because Load picks the
    // form from the number of colours.
    size_t mono = size_t((width + 15) / 16) * 2 * height;
    std::vector<BYTE> pixels(bytes > mono ? bytes : mono, 0);
    if (n > 0 && Load(colours.data(), n, pixels.data(), width, height)) {
      auto* copy = new MPalette(*palette);
      copy->SetDef(0);
      SetPaletteObject(copy);
      made = true;
    }
  }
  if (!made) {
    DeletePicture();
    ScreenDC dc;
    HBITMAP bitmap = 0;
    if (dc && width > 0 && height > 0) {
      PaletteSelection selection(dc, palette && palette->IsHandle() ? HPALETTE(palette->GetHandle()) : 0, true);
      bitmap = CreateCompatibleBitmap(dc, width, height);
    }
    if (!bitmap) {
      ZelkError(ERR_OUT_OF_MEMORY);
      return;
    }
    Hnd = bitmap;
    Width = width;
    Height = height;
    if (palette) {
      auto* copy = new MPalette(*palette);
      copy->SetDef(0);
      SetPaletteObject(copy);
    } else {
      SetPaletteObject(DefaultScreenPalette());
    }
  }
  // The picture is kept only with a usable palette; otherwise the object ends empty.
  if (!Pal || !Pal->IsHandle()) DeletePicture();
}

MBmp::MBmp(const MBmp& other) : MBmp() { Copy(other); }

// The picture is rebuilt from a DIB of the bitmap, which is not taken over. Without a palette the
// DIB is forced to 24 bits; with one, the palette CreateBmp derived from the DIB is replaced by an
// object made from the given handle.
MBmp::MBmp(HBITMAP bitmap, HPALETTE palette) : MBmp() {
  HGLOBAL dib = BitmapToDIB(bitmap, palette, palette == 0);
  if (!dib) return;
  if (CreateBmp(dib) && palette) SetPaletteObject(new MPalette(palette, CopyOfPaletteHandle()));
  GlobalFree(dib);
  if (!Pal || !Pal->IsHandle()) DeletePicture();
}

MBmp::MBmp(const COLORREF* entries, int32_t count, const BYTE* pixels, int32_t width, int32_t height)
    : MBmp() {
  Load(entries, count, pixels, width, height);
}

MBmp::~MBmp() { DeletePicture(); }

MBmp& MBmp::operator=(const MBmp& other) {
  if (this != &other) Copy(other);
  return *this;
}

HPALETTE MBmp::GetPalette() { return Pal && Pal->IsHandle() ? HPALETTE(Pal->GetHandle()) : 0; }

// ---- state -----------------------------------------------------------------

void MBmp::DeletePicture() {
  DeleteHandle();
  SetPaletteObject(nullptr);
}

// BeforePictureDeleted runs while Hnd is still valid. The palette is left alone, which lets
// MakeBitmap exchange the bitmap under a palette that was set just before.
void MBmp::DeleteHandle() {
  if (IsHandle()) {
    BeforePictureDeleted();
    DeleteObject(Hnd);
  }
  Hnd = 0;
}

// Takes ownership of the palette and deletes the previous one; null just clears it. Without the
// equality test, setting the same object again would leave Pal pointing at deleted memory.
void MBmp::SetPaletteObject(MPalette* palette) {
  if (Pal == palette) return;
  delete Pal;
  Pal = palette;
}

// A DIB with positive height is stored bottom-up, one with negative height top-down. With Inverse
// 0 a height of 10 becomes -10, so GDI takes the first stored row as the top one; the pixels
// themselves are not moved.
void MBmp::DoInverse(BITMAPINFOHEADER* header) const {
  if (Inverse == 0) header->biHeight = -header->biHeight;
}

int32_t MBmp::GetNumColors() const { return Pal ? Pal->GetNumColors() : 0; }

bool MBmp::IsRGBBitmap() const {
  return !Pal || !Pal->GetHandle() || Pal->GetType() == TYPE_NONE || Pal->IsDef();
}

int MBmp::GetRGBPalette(COLORREF* colors, uint32_t capacity) {
  if (!Pal || !colors) return 0;
  return Pal->GetRGBPalette(colors, capacity);
}

// ---- from packed DIBs ------------------------------------------------------

int MBmp::PaletteOfDib(const BYTE* dib, const DibShape& shape) {
  MPalette* palette = nullptr;
  if (shape.colors == 0) {
    if (ScreenHasPalette()) {
      // The pixels' own palette; it reads bottom-up 24-bit rows, into which
      // other depths are converted first.
      int32_t height = shape.height < 0 ? -shape.height : shape.height;
      if (shape.bitCount == 24 && shape.compression == BI_RGB) {
        palette = new MPalette(dib + shape.bitsOffset, shape.width, height);
      } else {
        std::vector<BYTE> rows;
        // When the conversion fails the palette stays null, so the old one is dropped below and
        // the result is 0.
        if (DibTo24BitRows(dib, shape, &rows)) palette = new MPalette(rows.data(), shape.width, height);
      }
    } else {
      palette = DefaultScreenPalette();
    }
  } else {
    // LOGPALETTE already contains one entry, so the block has room for one more than is used.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + shape.colors * sizeof(PALETTEENTRY), 0);
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = WORD(shape.colors);
    const BYTE* table = dib + shape.headerSize;
    size_t step = shape.core ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD);
    for (uint32_t i = 0; i < shape.colors; ++i) {
      // Table entries are stored blue, green, red: bytes 10, 20, 30 give peRed 30, peGreen 20 and
      // peBlue 10. Core tables step by 3 bytes, the others by 4, and the fourth byte is skipped.
      const BYTE* entry = table + i * step;
      log->palPalEntry[i].peRed = entry[2];
      log->palPalEntry[i].peGreen = entry[1];
      log->palPalEntry[i].peBlue = entry[0];
      log->palPalEntry[i].peFlags = 0;
    }
    palette = new MPalette(log);
  }
  SetPaletteObject(palette);
  return Pal && Pal->IsHandle() ? 1 : 0;
}

// Replaces the palette alone and keeps the bitmap. Called before DIBToBitmap it supplies the
// palette that a DIB with a 40-byte header is then drawn with.
int MBmp::CreateDIBPalette(HGLOBAL dib) {
  LockedBlock lock(dib);
  if (!lock.get()) {
    if (dib) ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  DibShape shape;
  if (!ReadDibShape(lock.get(), lock.size(), &shape)) return 0;
  return PaletteOfDib(lock.get(), shape);
}

// Pal must already be the picture's palette, because the bitmap is created with it selected. The
// pixels may lie apart from the header, but the colour table must follow it directly.
int MBmp::MakeBitmap(const BITMAPINFO* info, const void* bits, bool inverse) {
  ScreenDC dc;
  if (!dc) return 0;
  // The header and table are copied so that turning the picture over
  // leaves the caller's bytes alone.
  const BITMAPINFOHEADER& source = info->bmiHeader;
  // The distance from header to pixels is the size of header and table together: 40 bytes and 16
  // quads make 104.
  size_t tableBytes = size_t(static_cast<const BYTE*>(FindDibBits(info)) - reinterpret_cast<const BYTE*>(info));
  std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(info), reinterpret_cast<const BYTE*>(info) + tableBytes);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(copy.data());
  if (inverse) DoInverse(header);
  HBITMAP bitmap;
  {
    bool realise;
    HPALETTE palette = PaletteForBitmap(Pal, &realise);
    PaletteSelection selection(dc, palette, realise);
    bitmap = CreateDIBitmap(dc, header, CBM_INIT, bits, reinterpret_cast<const BITMAPINFO*>(copy.data()),
                            DIB_RGB_COLORS);
  }
  Width = source.biWidth;
  Height = source.biHeight < 0 ? -source.biHeight : source.biHeight;
  if (!bitmap) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  // The old bitmap is deleted only once the new one exists.
  DeleteHandle();
  Hnd = bitmap;
  return 1;
}

int MBmp::CoreDibToBitmap(const BYTE* dib, const DibShape& shape) {
  // The same picture behind a 40-byte header, its triples as quads.
  uint32_t n = shape.colors;
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + n * sizeof(RGBQUAD), 0);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  InitBitmapInfoHeader(header, shape.width, shape.height, shape.bitCount, false);
  header->biClrUsed = n;
  auto* quads = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
  const BYTE* triples = dib + shape.headerSize;
  // Triples and quads share the order blue, green, red, so the three bytes go over in place and
  // the fourth is 0.
  for (uint32_t i = 0; i < n; ++i) quads[i] = {triples[3 * i], triples[3 * i + 1], triples[3 * i + 2], 0};
  const BYTE* bits = dib + shape.bitsOffset;
  auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());
  if (n == 2) {
    // Two colours: a monochrome bitmap, the colours in the palette object.
    HBITMAP bitmap = CreateBitmap(shape.width, shape.height, 1, 1, nullptr);
    ScreenDC dc;
    if (!bitmap || !dc || !SetDIBits(dc, bitmap, 0, UINT(shape.height), bits, bmi, DIB_RGB_COLORS)) {
      if (bitmap) DeleteObject(bitmap);
      ZelkError(ERR_OUT_OF_MEMORY);
      return 0;
    }
    COLORREF colours[2] = {RGB(quads[0].rgbRed, quads[0].rgbGreen, quads[0].rgbBlue),
                           RGB(quads[1].rgbRed, quads[1].rgbGreen, quads[1].rgbBlue)};
    // Palette and bitmap are exchanged only after SetDIBits has worked, so a failure in this
    // branch leaves the former picture as it was.
    SetPaletteObject(new MPalette(colours, 2));
    DeleteHandle();
    Hnd = bitmap;
    Width = shape.width;
    Height = shape.height;
    return 1;
  }
  // Other depths: the palette of the 40-byte form (its table, or for 24
  // bits its pixels), then its bitmap, not turned over.
  std::vector<BYTE> whole(info);
  // The shape is read again from one packed block because the offsets have moved: with 16 colours
  // a 12-byte header and 48 bytes of triples put the pixels at 60, while 40 bytes and 64 bytes of
  // quads put them at 104.
  whole.insert(whole.end(), bits, bits + shape.imageBytes);
  DibShape converted;
  if (!ReadDibShape(whole.data(), whole.size(), &converted)) return 0;
  if (!PaletteOfDib(whole.data(), converted)) return 0;
  return MakeBitmap(reinterpret_cast<const BITMAPINFO*>(whole.data()), whole.data() + converted.bitsOffset,
                    false);
}

int MBmp::DIBToBitmap(HGLOBAL dib) {
  LockedBlock lock(dib);
  if (!lock.get()) {
    if (dib) ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  DibShape shape;
  if (!ReadDibShape(lock.get(), lock.size(), &shape)) return 0;
  // A core DIB brings its own palette along; the other form is drawn with the one the object
  // already has.
  if (shape.core) return CoreDibToBitmap(lock.get(), shape);
  return MakeBitmap(reinterpret_cast<const BITMAPINFO*>(lock.get()), lock.get() + shape.bitsOffset, true);
}

// The old picture goes first, even if the DIB turns out to be bad, and a failure at any later step
// leaves the object empty. The block stays the caller's: LoadFile and Copy free theirs, while the
// clipboard keeps its own.
int MBmp::CreateBmp(HGLOBAL dib) {
  DeletePicture();
  LockedBlock lock(dib);
  if (!lock.get()) {
    if (dib) ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  DibShape shape;
  if (!ReadDibShape(lock.get(), lock.size(), &shape)) return 0;
  int ok;
  if (shape.core) {
    ok = CoreDibToBitmap(lock.get(), shape);
  } else {
    ok = PaletteOfDib(lock.get(), shape) &&
         MakeBitmap(reinterpret_cast<const BITMAPINFO*>(lock.get()), lock.get() + shape.bitsOffset, true);
  }
  if (!ok) DeletePicture();
  return ok;
}

// ---- loading ---------------------------------------------------------------

int MBmp::Load(const Variable& fileName) {
  char path[kPathRoom];
  if (!ConvertFileName(path, fileName)) {
    // A name that cannot be converted costs the old picture too, just like a file that cannot be
    // read.
    DeletePicture();
    const char* given = fileName.GetData();
    char shown[kPathRoom];
    ShownPath(given ? given : "", shown);
    ZelkError(ERR_FILE_READ_ERROR, shown);
    return 0;
  }
  return LoadFile(path);
}

int MBmp::LoadFile(const char* path) {
  DeletePicture();
  char shown[kPathRoom];
  ShownPath(path ? path : "", shown);
  HGLOBAL dib = ReadBmpFile(path ? path : "", shown);
  if (!dib) return 0;
  int ok = CreateBmp(dib);
  GlobalFree(dib);
  return ok;
}

int MBmp::Load(const void* bytes, size_t length) {
  DeletePicture();
  HGLOBAL dib = ReadBmpImage(bytes, length);
  if (!dib) return 0;
  int ok = CreateBmp(dib);
  GlobalFree(dib);
  return ok;
}

// The count picks the form the pixels must have: exactly 2 means monochrome device rows of 16-bit
// words, 1 or 3 to 16 means two pixels to a byte, and 17 to 256 means a byte a pixel. Rows of the
// last two forms come without padding. Refused input leaves the object empty.
int MBmp::Load(const COLORREF* entries, int32_t count, const BYTE* pixels, int32_t width, int32_t height) {
  DeletePicture();
  // A picture needs colours to index (at most 256) and pixels.
  if (!entries || !pixels || count < 1 || count > 256 || width <= 0 || height <= 0 ||
      int64_t(width) * height > kMaxDibPixels)
    return 0;
  if (count == 2) {
    // CreateBitmap takes the bits as device rows, so Inverse plays no part here, and the two
    // colours live only in the palette object.
    HBITMAP bitmap = CreateBitmap(width, height, 1, 1, pixels);
    if (!bitmap) {
      ZelkError(ERR_OUT_OF_MEMORY);
      return 0;
    }
    Hnd = bitmap;
    Width = width;
    Height = height;
    SetPaletteObject(new MPalette(entries, 2));
    if (!Pal->IsHandle()) {
      DeletePicture();
      return 0;
    }
    return 1;
  }
  int bits = count < 17 ? 4 : 8;
  // At width 5, 4-bit rows take 3 bytes packed and 4 padded; 8-bit rows take 5 and 8.
  size_t packed = bits == 4 ? size_t(width + 1) / 2 : size_t(width);
  size_t padded = DibRowBytes(width, bits);
  size_t tableBytes = size_t(count) * sizeof(RGBQUAD);
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + tableBytes + padded * height, 0);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  InitBitmapInfoHeader(header, width, height, bits, false);
  // The table may be shorter than the depth allows, and this count tells readers where it ends: 10
  // colours at 4 bits give 40 bytes of quads, so the pixels start at 80 rather than at 104.
  header->biClrUsed = DWORD(count);
  auto* quads = reinterpret_cast<RGBQUAD*>(dib.data() + sizeof(BITMAPINFOHEADER));
  for (int32_t i = 0; i < count; ++i)
    quads[i] = {GetBValue(entries[i]), GetGValue(entries[i]), GetRValue(entries[i]), 0};
  BYTE* rows = dib.data() + sizeof(BITMAPINFOHEADER) + tableBytes;
  // Rows without padding are spread to 32-bit boundaries; the pad stays 0.
  for (int32_t y = 0; y < height; ++y) memcpy(rows + y * padded, pixels + y * packed, packed);
  DibShape shape;
  if (!ReadDibShape(dib.data(), dib.size(), &shape) || !PaletteOfDib(dib.data(), shape) ||
      !MakeBitmap(reinterpret_cast<const BITMAPINFO*>(dib.data()), rows, true)) {
    DeletePicture();
    return 0;
  }
  Width = width;
  Height = height;
  return 1;
}

int MBmp::LoadRawRGBBmp(const BYTE* pixels, int32_t width, int32_t height, const MPalette* palette) {
  DeletePicture();
  if (!pixels || width <= 0 || height <= 0 || int64_t(width) * height > kMaxDibPixels) return 0;
  MPalette* own;
  if (palette) own = new MPalette(*palette);
  else if (ScreenHasPalette()) own = new MPalette(pixels, width, height);
  else own = DefaultScreenPalette();
  SetPaletteObject(own);
  BITMAPINFOHEADER header;
  // A 24-bit DIB has no colour table, so the bare header can be passed as a BITMAPINFO below.
  InitBitmapInfoHeader(&header, width, height, 24, true);
  DoInverse(&header);
  ScreenDC dc;
  HBITMAP bitmap = 0;
  if (dc) {
    PaletteSelection selection(dc, GetPalette(), true);
    bitmap = CreateDIBitmap(dc, &header, CBM_INIT, pixels, reinterpret_cast<const BITMAPINFO*>(&header),
                            DIB_RGB_COLORS);
  }
  Width = width;
  Height = height;
  if (!bitmap) {
    ZelkError(ERR_OUT_OF_MEMORY);
    DeletePicture();
    return 0;
  }
  Hnd = bitmap;
  return 1;
}

// Writes new pixels into the existing bitmap, so handle and palette stay the same. It returns 0
// without touching the picture unless the size matches and planes times bits is at least 9: 1 x 32
// passes, 1 x 8 does not. Rows must be padded to 32 bits.
int MBmp::ReplaceBmp(const BYTE* pixels, int32_t width, int32_t height) {
  if (!HasPicture() || !pixels) return 0;
  BITMAP info;
  if (!GetObjectA(Hnd, sizeof info, &info)) return 0;
  if (info.bmPlanes * info.bmBitsPixel < 9 || info.bmWidth != width || info.bmHeight != height) return 0;
  BITMAPINFOHEADER header;
  InitBitmapInfoHeader(&header, width, height, 24, true);
  DoInverse(&header);
  ScreenDC dc;
  if (!dc) return 0;
  PaletteSelection selection(dc, GetPalette(), true);
  return SetDIBits(dc, Hnd, 0, UINT(height), pixels, reinterpret_cast<const BITMAPINFO*>(&header),
                   DIB_RGB_COLORS) != 0
             ? 1
             : 0;
}

int MBmp::LoadRGBBmp(const BYTE* pixels, int32_t width, int32_t height, const MPalette* palette) {
  if (!pixels || width <= 0 || height <= 0 || int64_t(width) * height > kMaxDibPixels) {
    DeletePicture();
    return 0;
  }
  size_t row = size_t(width) * 3;
  std::vector<BYTE> padded;
  const BYTE* rows = pixels;
  if (row % 4 != 0) {
    // Adding 3 and clearing the two low bits rounds up to a multiple of 4: width 5 has rows of 15
    // bytes, which become 16. Width 4 has rows of 12, so the caller's buffer is used directly.
    size_t room = (row + 3) & ~size_t(3);
    padded.assign(room * height, 0);
    for (int32_t y = 0; y < height; ++y) memcpy(padded.data() + y * room, pixels + y * row, row);
    rows = padded.data();
  }
  // Reuse is tried first; if it is refused, LoadRawRGBBmp deletes the old picture and makes a new
  // one.
  if (ReplaceBmp(rows, width, height)) return 1;
  return LoadRawRGBBmp(rows, width, height, palette);
}

// ---- to packed DIBs and files ----------------------------------------------

HGLOBAL MBmp::BitmapToDIB(HBITMAP bitmap, HPALETTE palette, bool force24) {
  // The result is an unlocked block that the caller must release with GlobalFree, or 0. GetDIBits
  // needs a bitmap that is not selected into a DC at the time.
  if (!bitmap) return 0;
  BITMAP info;
  if (!GetObjectA(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return 0;
  BITMAPINFOHEADER header;
  InitBitmapInfoHeader(&header, info.bmWidth, info.bmHeight, info.bmPlanes * info.bmBitsPixel, force24);
  size_t tableBytes = ColorsForBitCount(header.biBitCount) * sizeof(RGBQUAD);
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
    HPALETTE chosen = palette;
    bool realise = header.biBitCount >= 8;
    // Below 8 bits the palette is not realised, and on a palette screen the stock palette takes
    // its place, much as PaletteForBitmap does for small palettes.
    if (palette && !realise && ScreenHasPalette()) chosen = HPALETTE(GetStockObject(DEFAULT_PALETTE));
    PaletteSelection selection(dc, chosen, realise);
    if (dc)
      rows = GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), bytes + sizeof header + tableBytes,
                       reinterpret_cast<BITMAPINFO*>(bytes), DIB_RGB_COLORS);
  }
  // The header as built: colours used stays 0 whatever GetDIBits wrote.
  memcpy(bytes, &header, sizeof header);
  GlobalUnlock(block);
  // GetDIBits returns the number of rows it copied, so 0 means that the block holds no picture.
  if (rows == 0) {
    GlobalFree(block);
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  return block;
}

int MBmp::SaveDIB(const char* path, HGLOBAL dib) { return WriteBmpFile(path, dib); }

int MBmp::Save(const Variable& fileName) {
  char path[kPathRoom];
  if (!ConvertFileName(path, fileName)) {
    if (!HasPicture()) return 0;
    // No system call has failed at this point, so the fitting error code is set by hand before the
    // report.
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    ReportFileWriteError();
    return 0;
  }
  return SaveFile(path);
}

int MBmp::SaveFile(const char* path) {
  if (!HasPicture()) return 0;
  HGLOBAL dib = BitmapToDIB(Hnd, GetPalette(), Pal->IsDef() != 0);
  if (!dib) return 0;
  int ok = SaveDIB(path, dib);
  GlobalFree(dib);
  return ok;
}

// ---- copies, captures and the clipboard ------------------------------------

int MBmp::Copy(const MBmp& other) {
  // Without this test DeletePicture would destroy the source before it is read.
  if (this == &other) return HasPicture() ? 1 : 0;
  DeletePicture();
  if (!other.HasPicture() || !other.Pal) return 0;
  // The cast is needed because GetPalette is not a const member.
  MBmp& source = const_cast<MBmp&>(other);
  HGLOBAL dib = other.Pal->IsDef() ? BitmapToDIB(other.Hnd, source.GetPalette(), true)
                                   : source.BitmapToDIBWithPalette();
  if (!dib) return 0;
  int ok = CreateBmp(dib);
  GlobalFree(dib);
  if (!ok) {
    DeletePicture();
    return 0;
  }
  // CreateBmp has just made a palette from the DIB; if the source's own has no handle, a copy of
  // that object replaces it, so both pictures answer alike.
  if (!other.Pal->IsHandle()) SetPaletteObject(new MPalette(*other.Pal));
  return 1;
}

int MBmp::CopyWinRect(HWND window, const RECT& rect) {
  DeletePicture();
  int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return 0;
  // GetDC covers the client area, so the rectangle is in client coordinates, or in screen
  // coordinates for a null window.
  HDC source = GetDC(window);
  if (!source) return 0;
  HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
  if (bitmap) {
    HDC memory = CreateCompatibleDC(source);
    HGDIOBJ old = memory ? SelectObject(memory, bitmap) : 0;
    if (memory) BitBlt(memory, 0, 0, width, height, source, rect.left, rect.top, SRCCOPY);
    if (memory) {
      // The bitmap must be out of the memory DC before it becomes Hnd, because GDI does not let a
      // bitmap be selected into two DCs at once.
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  }
  ReleaseDC(window, source);
  if (!bitmap) return 0;
  auto* palette = new MPalette(PAL_SCREEN);
  if (!palette->IsHandle()) {
    if (palette->GetType() == TYPE_NONE) ZelkError(ERR_OUT_OF_MEMORY);
    delete palette;
    // Hnd does not hold the bitmap yet, so DeletePicture would not release it and it is deleted
    // here.
    DeleteObject(bitmap);
    return 0;
  }
  SetPaletteObject(palette);
  Hnd = bitmap;
  Width = width;
  Height = height;
  return 1;
}

// The clipboard is opened before the old picture is deleted, so one that another program holds
// open leaves the picture alone. After that a failure leaves the object empty.
int MBmp::ClipboardToMBmp() {
  if (!OpenClipboard(0)) return 0;
  DeletePicture();
  int ok = 0;
  if (IsClipboardFormatAvailable(CF_DIB)) {
    // The clipboard keeps its block; the picture is made from its bytes.
    HGLOBAL dib = GetClipboardData(CF_DIB);
    if (dib) ok = CreateBmp(dib);
  } else if (IsClipboardFormatAvailable(CF_BITMAP)) {
    HBITMAP bitmap = GetClipboardData(CF_BITMAP);
    HPALETTE palette = IsClipboardFormatAvailable(CF_PALETTE) ? GetClipboardData(CF_PALETTE) : 0;
    HGLOBAL dib = BitmapToDIB(bitmap, palette, false);
    if (dib) {
      ok = CreateBmp(dib);
      // This block was made here, unlike the CF_DIB one, so it is freed; the bitmap and palette
      // handles remain the clipboard's.
      GlobalFree(dib);
    }
  }
  CloseClipboard();
  if (!ok) DeletePicture();
  return ok;
}

int MBmp::MBmpToClipboard() {
  if (!HasPicture() || !Pal) return 0;
  if (!OpenClipboard(0)) return 0;
  HGLOBAL dib = Pal->IsDef() && Pal->GetNumColors() >= 17 ? BitmapToDIB(Hnd, GetPalette(), true)
                                                          : BitmapToDIBWithPalette();
  if (dib) {
    // Emptied only now that the DIB exists, so a failed conversion leaves the former contents in
    // place.
    EmptyClipboard();
    // From here on the clipboard owns the block; one it refused is freed.
    if (!SetClipboardData(CF_DIB, dib)) GlobalFree(dib);
  }
  CloseClipboard();
  return 1;
}

// ---- pixels ----------------------------------------------------------------

int MBmp::GetBitmapBits(void* buffer, int32_t length) {
  if (!HasPicture() || !Pal) return 0;
  HGLOBAL dib = BitmapToDIB(Hnd, GetPalette(), Pal->IsDef() != 0);
  if (!dib) return 0;
  int ok = 0;
  {
    // The inner block ends the lock before GlobalFree releases the memory.
    LockedBlock lock(dib);
    if (!lock.get()) {
      ZelkError(ERR_OUT_OF_MEMORY);
    } else {
      auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(lock.get());
      uint32_t n = length > 0 ? uint32_t(length) : 0;
      // The copy stops at the smaller of the two sizes: with an image of 24 bytes a length of 100
      // copies 24 and a length of 10 copies 10. A negative length counts as 0, and a null buffer
      // or zero length still gives 1.
      if (n > header->biSizeImage) n = header->biSizeImage;
      if (buffer && n) memcpy(buffer, FindDibBits(lock.get()), n);
      ok = 1;
    }
  }
  GlobalFree(dib);
  return ok;
}

int MBmp::SetBitmapBits(const void* bytes, int32_t length) {
  if (!HasPicture() || !bytes || length <= 0) return 0;
  // The bytes go in the bitmap's own device layout, with rows in 16-bit words, not as the DIB rows
  // GetBitmapBits hands out. The result is the number of bytes set, 0 on failure.
  return int(::SetBitmapBits(Hnd, DWORD(length), bytes));
}
