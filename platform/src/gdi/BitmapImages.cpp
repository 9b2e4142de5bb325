// Bitmaps as images: LoadImage(IMAGE_BITMAP) from .bmp files and RT_BITMAP
// resources, LoadBitmap, and CopyImage of bitmaps.
//
// What a load makes: with LR_CREATEDIBSECTION a DIB section of the file's
// own depth, table and row order (RLE pictures become uncompressed rows of
// their depth); otherwise a device bitmap, monochrome for 1-bit pictures and
// with LR_MONOCHROME, else at the screen's depth. A size other than the
// picture's stretches it by the nearest pixel (the one under the centre of
// each new pixel), as StretchBlt does.
#include "BitmapImages.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "../LastError.h"
#include "DibFormat.h"
#include "GdiObjects.h"
#include "Metafiles.h"
#include "platform/winicon.h"
#include "platform/winresource.h"

namespace zk {
namespace gdi {

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

// A .bmp file past this cannot hold a picture the layer takes: 2^26 pixels
// of 32 bits, the largest table and a header.
constexpr size_t kMaxBitmapFile = (size_t(1) << 28) + 4096;
constexpr size_t kFileHeaderBytes = 14;

uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A global block holding a copy of some bytes; freed with the object.
class PackedDib {
 public:
  PackedDib() = default;
  PackedDib(const PackedDib&) = delete;
  PackedDib& operator=(const PackedDib&) = delete;
  ~PackedDib() {
    if (!block_) return;
    // GlobalUnlock clears the last error; a refusal's must reach the caller.
    const DWORD error = GetLastError();
    GlobalUnlock(block_);
    GlobalFree(block_);
    SetLastError(error);
  }
  // The bytes of `parts` one after another.
  bool Assign(std::initializer_list<std::pair<const uint8_t*, size_t>> parts) {
    size_t total = 0;
    for (const auto& part : parts) total += part.second;
    block_ = GlobalAlloc(GMEM_FIXED, total ? total : 1);
    if (!block_) return false;
    bytes_ = static_cast<uint8_t*>(GlobalLock(block_));
    size_t at = 0;
    for (const auto& part : parts) {
      if (part.second) std::memcpy(bytes_ + at, part.first, part.second);
      at += part.second;
    }
    return true;
  }
  const uint8_t* Bytes() const { return bytes_; }

 private:
  HGLOBAL block_ = 0;
  uint8_t* bytes_ = nullptr;
};

// A file's picture as a packed DIB: the header and table after the file
// header, then the bits from bfOffBits (0: right after the table) to the end.
bool PackFile(const std::vector<uint8_t>& file, PackedDib* out) {
  if (file.size() < kFileHeaderBytes + 12 || file[0] != 'B' || file[1] != 'M')
    return Fail(ERROR_INVALID_PARAMETER, false);
  const uint32_t offBits = U32(file.data() + 10);
  const uint8_t* info = file.data() + kFileHeaderBytes;
  const size_t infoBytes = file.size() - kFileHeaderBytes;
  // Read the header and table inside a block of their own first, so that
  // the reader cannot look past the file.
  PackedDib headerOnly;
  if (!headerOnly.Assign({{info, infoBytes}})) return Fail(ERROR_NOT_ENOUGH_MEMORY, false);
  DibInfo dib;
  if (!ReadDibInfo(headerOnly.Bytes(), DIB_RGB_COLORS, &dib)) return false;
  const size_t tableEnd = kFileHeaderBytes + dib.headerSize + dib.tableBytes;
  if (offBits == 0 || offBits == tableEnd) return out->Assign({{info, infoBytes}});
  if (offBits < tableEnd || offBits > file.size()) return Fail(ERROR_INVALID_PARAMETER, false);
  return out->Assign({{info, dib.headerSize + dib.tableBytes}, {file.data() + offBits, file.size() - offBits}});
}

bool PackResource(HINSTANCE instance, LPCSTR name, PackedDib* out) {
  HRSRC info = FindResourceA(instance, name, RT_BITMAP);
  if (!info) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(instance, info)));
  const DWORD size = SizeofResource(instance, info);
  if (!bytes || size == 0) return Fail(ERROR_INVALID_PARAMETER, false);
  return out->Assign({{bytes, size}});
}

// The form of a bitmap to make.
struct Shape {
  bool dibSection = false;
  int bitsPerPixel = 32;
  bool topDown = false;             // DIB sections
  std::vector<uint32_t> colors;     // indexed DIB sections: rgb
  ChannelMasks masks;               // direct DIB sections
};

HBITMAP Make(const Shape& shape, int width, int height) {
  if (!shape.dibSection) return CreateBitmap(width, height, 1, UINT(shape.bitsPerPixel), nullptr);
  const ChannelMasks usual = DefaultMasks(shape.bitsPerPixel);
  const bool bitfields = (shape.bitsPerPixel == 16 || shape.bitsPerPixel == 32) &&
                         (shape.masks.red != usual.red || shape.masks.green != usual.green ||
                          shape.masks.blue != usual.blue);
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 4 * (bitfields ? 3 : shape.colors.size()), 0);
  BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = width;
  h->biHeight = shape.topDown ? -height : height;
  h->biPlanes = 1;
  h->biBitCount = WORD(shape.bitsPerPixel);
  h->biCompression = bitfields ? BI_BITFIELDS : BI_RGB;
  h->biClrUsed = bitfields ? 0 : DWORD(shape.colors.size());
  uint8_t* table = info.data() + sizeof(BITMAPINFOHEADER);
  if (bitfields) {
    const uint32_t m[3] = {shape.masks.red, shape.masks.green, shape.masks.blue};
    std::memcpy(table, m, sizeof m);
  } else {
    for (size_t i = 0; i < shape.colors.size(); ++i) {
      const uint32_t rgb = shape.colors[i];
      table[4 * i] = uint8_t(rgb);
      table[4 * i + 1] = uint8_t(rgb >> 8);
      table[4 * i + 2] = uint8_t(rgb >> 16);
    }
  }
  return CreateDIBSection(0, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, nullptr, 0, 0);
}

// Nearest-pixel copy of src onto the whole of dst; values copy unchanged
// between bitmaps that store colours alike.
void StretchValues(BitmapObject& src, BitmapObject& dst) {
  PixelView from = src.View(), to = dst.View();
  const bool same = src.SameColorsAs(dst);
  for (int y = 0; y < dst.height; ++y) {
    const int sy = int((2 * int64_t(y) + 1) * src.height / (2 * int64_t(dst.height)));
    for (int x = 0; x < dst.width; ++x) {
      const int sx = int((2 * int64_t(x) + 1) * src.width / (2 * int64_t(dst.width)));
      const uint32_t v = from.Get(sx, sy);
      to.Put(x, y, same ? v : dst.ValueOfRgb(src.RgbOfValue(v)));
    }
  }
}

// A new bitmap of `shape` at the size asked for, with src's picture.
HBITMAP MakeFrom(BitmapObject& src, const Shape& shape, int width, int height) {
  HBITMAP made = Make(shape, width, height);
  if (!made) return 0;
  auto dst = LookupHandleOf<BitmapObject>(made, HandleKind::Bitmap);
  if (!dst) return 0;
  StretchValues(src, *dst);
  return made;
}

// The table an indexed device bitmap's values stand for.
std::vector<uint32_t> DdbColors(int bitsPerPixel) {
  if (bitsPerPixel == 1) return {0x000000u, 0xFFFFFFu};
  if (bitsPerPixel == 4) return std::vector<uint32_t>(kSixteenColors, kSixteenColors + 16);
  const SystemPalette& system = SystemColors();
  return std::vector<uint32_t>(system.rgb, system.rgb + 256);
}

bool CheckSize(int width, int height) {
  if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxPixels)
    return Fail(ERROR_INVALID_PARAMETER, false);
  return true;
}

HBITMAP BitmapFromPacked(const PackedDib& packed, int cx, int cy, UINT flags) {
  DibInfo dib;
  if (!ReadDibInfo(packed.Bytes(), DIB_RGB_COLORS, &dib)) return 0;
  const int width = cx ? cx : dib.width, height = cy ? cy : dib.height;
  if (!CheckSize(width, height)) return 0;
  Shape shape;
  const bool monochrome = (flags & LR_MONOCHROME) != 0;
  if (flags & LR_CREATEDIBSECTION) {
    shape.dibSection = true;
    shape.topDown = dib.topDown;
    shape.bitsPerPixel = monochrome ? 1 : dib.bitsPerPixel;
    if (monochrome) shape.colors = DdbColors(1);
    else if (dib.Indexed()) shape.colors = DibTableRgb(dib, nullptr);
    else shape.masks = dib.compression == BI_BITFIELDS ? dib.masks : DefaultMasks(dib.bitsPerPixel);
  } else {
    shape.bitsPerPixel = monochrome || dib.bitsPerPixel == 1 ? 1 : Screen().bitsPerPixel;
  }
  HBITMAP full = Make(shape, dib.width, dib.height);
  if (!full) return 0;
  const uint8_t* bits = packed.Bytes() + dib.headerSize + dib.tableBytes;
  if (SetDIBits(0, full, 0, UINT(dib.height), bits, reinterpret_cast<const BITMAPINFO*>(packed.Bytes()),
                DIB_RGB_COLORS) == 0) {
    DWORD error = GetLastError();
    DeleteObject(full);
    return Fail(error ? error : DWORD(ERROR_INVALID_PARAMETER), HBITMAP(0));
  }
  if (width == dib.width && height == dib.height) return full;
  Guard guard(GdiLock());
  auto src = LookupHandleOf<BitmapObject>(full, HandleKind::Bitmap);
  HBITMAP sized = src ? MakeFrom(*src, shape, width, height) : HBITMAP(0);
  DeleteObject(full);
  return sized;
}

}  // namespace

HBITMAP LoadBitmapImage(HINSTANCE instance, LPCSTR name, int cx, int cy, UINT flags) {
  if (!name || cx < 0 || cy < 0) return Fail(ERROR_INVALID_PARAMETER, HBITMAP(0));
  PackedDib packed;
  if (flags & LR_LOADFROMFILE) {
    if (IS_INTRESOURCE(name)) return Fail(ERROR_INVALID_PARAMETER, HBITMAP(0));
    std::vector<uint8_t> file;
    if (!ReadWholeFile(name, &file)) return 0;
    if (file.size() > kMaxBitmapFile) return Fail(ERROR_INVALID_PARAMETER, HBITMAP(0));
    if (!PackFile(file, &packed)) return 0;
  } else {
    // The system's own bitmaps (instance 0) are not offered.
    if (instance == 0) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, HBITMAP(0));
    if (!PackResource(instance, name, &packed)) return 0;
  }
  return BitmapFromPacked(packed, cx, cy, flags);
}

HBITMAP CopyBitmapImage(HBITMAP original, int cx, int cy, UINT flags) {
  Guard guard(GdiLock());
  auto src = LookupHandleOf<BitmapObject>(original, HandleKind::Bitmap);
  if (!src) return Fail(ERROR_INVALID_HANDLE, HBITMAP(0));
  if (cx < 0 || cy < 0) return Fail(ERROR_INVALID_PARAMETER, HBITMAP(0));
  const int width = cx ? cx : src->width, height = cy ? cy : src->height;
  const bool wantDib = (flags & LR_CREATEDIBSECTION) != 0, monochrome = (flags & LR_MONOCHROME) != 0;
  if ((flags & LR_COPYRETURNORG) && width == src->width && height == src->height &&
      (!monochrome || src->bitsPerPixel == 1) && wantDib == src->dibSection)
    return original;
  if (!CheckSize(width, height)) return 0;
  Shape shape;
  if (wantDib) {
    shape.dibSection = true;
    shape.bitsPerPixel = monochrome ? 1 : src->bitsPerPixel;
    shape.topDown = src->dibSection && src->topDown;
    if (monochrome) shape.colors = DdbColors(1);
    else if (src->bitsPerPixel <= 8) shape.colors = src->dibSection ? src->colors : DdbColors(src->bitsPerPixel);
    else shape.masks = src->masks;
  } else if (monochrome || src->bitsPerPixel == 1) {
    shape.bitsPerPixel = 1;
  } else {
    // A device bitmap keeps its depth; a DIB section becomes one of the screen's.
    shape.bitsPerPixel = src->dibSection ? Screen().bitsPerPixel : src->bitsPerPixel;
  }
  HBITMAP copy = MakeFrom(*src, shape, width, height);
  if (copy && (flags & LR_COPYDELETEORG)) DeleteObject(original);
  return copy;
}

}  // namespace gdi
}  // namespace zk

extern "C" {

HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
  return zk::gdi::LoadBitmapImage(hInstance, lpBitmapName, 0, 0, 0);
}

HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  return HBITMAP(LoadImageW(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0, 0));
}

}  // extern "C"
