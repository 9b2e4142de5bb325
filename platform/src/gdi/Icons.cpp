// Icons and cursors: records made from bitmaps and from resource bytes, the
// bitmaps handed out, and drawing (the mask ANDed, then the image XORed).
#include "Icons.h"

#include <cstring>

#include "../LastError.h"
#include "../memory/GlobalBlocks.h"
#include "BitmapImages.h"
#include "DibFormat.h"
#include "GdiObjects.h"
#include "platform/winicon.h"

namespace zk {
namespace gdi {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Builds icon and cursor records, each holding a mask value and an rgb value per pixel plus a hot
// spot, and draws them or hands them out again. Bit planes are first made into temporary bitmaps,
// so they share CreateIconIndirect's path with bitmaps given by the caller; resource bytes go
// through DecodeIconImage instead. On the way out, fresh bitmaps are made from the record, which
// GetIconInfo gives to its caller and DrawIconImage deletes after use. The helpers that read or
// make bitmaps run with GdiLock held, and nested calls may take it again because it is recursive.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Assembled byte by byte, so p needs no alignment; the casts keep the shift by 24 out of signed
// arithmetic.
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// The pixels of a bitmap of the table as rgb colours; false for a handle
// that names no bitmap.
bool ReadBitmap(HBITMAP handle, int* width, int* height, std::vector<uint32_t>* rgb) {
  auto bm = LookupHandleOf<BitmapObject>(handle, HandleKind::Bitmap);
  if (!bm) return false;
  PixelView view = bm->View();
  *width = bm->width;
  *height = bm->height;
  // Row 0 of the result is the top row however the bitmap stores its rows, because the view hides
  // the direction.
  rgb->resize(size_t(bm->width) * size_t(bm->height));
  for (int y = 0; y < bm->height; ++y)
    for (int x = 0; x < bm->width; ++x) (*rgb)[size_t(y) * bm->width + x] = bm->RgbOfValue(view.Get(x, y));
  return true;
}

// A new bitmap of the table holding the values: a monochrome one (values 0
// and 1) or one at the screen's depth (rgb colours).
HBITMAP MakeBitmap(int width, int height, bool mono, const uint32_t* values) {
  auto bm = MakeDeviceBitmap(width, height, mono ? 1 : Screen().bitsPerPixel);
  if (!bm) return 0;
  PixelView view = bm->View();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t v = values[size_t(y) * width + x];
      // On an 8-bpp screen ValueOfRgb picks the nearest system colour in use, so the image may
      // lose colours here.
      view.Put(x, y, mono ? (v & 1) : bm->ValueOfRgb(v));
    }
  return RegisterObject(bm);
}

// A given rows must not exceed the image's height, as the values hold only that many rows.
HBITMAP MaskBitmap(const IconImage& image, int rows = -1) {
  std::vector<uint32_t> values(image.mask.begin(), image.mask.end());
  return MakeBitmap(image.width, rows < 0 ? image.height : rows, true, values.data());
}

HBITMAP ColorBitmap(const IconImage& image) {
  return MakeBitmap(image.width, image.height, false, image.rgb.data());
}

bool Destroy(HANDLE handle) {
  auto icon = LookupIcon(handle);
  if (!icon) return false;
  // Shared icons keep their handle: destroying one fails with access denied and leaves it usable.
  if (icon->shared) return Fail(ERROR_ACCESS_DENIED, false);
  return UnregisterHandle(handle);
}

int SystemSize(bool isIcon, bool horizontal) {
  if (isIcon) return GetSystemMetrics(horizontal ? SM_CXICON : SM_CYICON);
  return GetSystemMetrics(horizontal ? SM_CXCURSOR : SM_CYCURSOR);
}

// The size an image is made at: asked for, else the system's (with
// LR_DEFAULTSIZE), else its own.
int SizeFor(int asked, bool defaultSize, bool isIcon, bool horizontal, int own) {
  // Zero means no size was asked for: 48 gives 48, while 0 gives the system size or the image's
  // own, depending on defaultSize.
  if (asked > 0) return asked;
  return defaultSize ? SystemSize(isIcon, horizontal) : own;
}

}  // namespace

std::shared_ptr<IconObject> LookupIcon(HANDLE handle) {
  std::shared_ptr<KernelObject> object = LookupHandle(handle);
  // Either kind is accepted, so the icon calls also work on cursors and the reverse. The check is
  // also what makes the static cast below valid.
  if (!object || (object->Kind() != HandleKind::Icon && object->Kind() != HandleKind::Cursor)) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<IconObject>(object);
}

HANDLE RegisterIcon(const std::shared_ptr<IconObject>& object) { return RegisterHandle(object); }

std::shared_ptr<IconObject> MakeIcon(bool isIcon, IconImage image, POINT hotSpot) {
  auto object = std::make_shared<IconObject>(isIcon);
  // An icon ignores the hot spot passed in and uses its centre, (16, 16) for 32 x 32; only a
  // cursor keeps the caller's point.
  object->hotSpot = isIcon ? POINT{image.width / 2, image.height / 2} : hotSpot;
  object->image = std::move(image);
  return object;
}

// Takes the nearest source pixel for each target pixel, without blending, so the mask stays
// strictly 0 or 1.
IconImage StretchImage(const IconImage& image, int width, int height) {
  if (width == image.width && height == image.height) return image;
  IconImage out;
  out.width = width;
  out.height = height;
  out.mask.resize(size_t(width) * height);
  out.rgb.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    // Samples at pixel centres: going from 4 rows to 2, y = 0 gives 1 * 4 / 4 = 1 and y = 1 gives
    // 3 * 4 / 4 = 3. The result stays below image.height, and 64 bits keep the product from
    // overflowing.
    int sy = int((int64_t(2 * y + 1) * image.height) / (2 * int64_t(height)));
    for (int x = 0; x < width; ++x) {
      int sx = int((int64_t(2 * x + 1) * image.width) / (2 * int64_t(width)));
      size_t from = size_t(sy) * image.width + sx, to = size_t(y) * width + x;
      // Mask and colour come from the same source pixel, so they stay aligned after scaling.
      out.mask[to] = image.mask[from];
      out.rgb[to] = image.rgb[from];
    }
  }
  return out;
}

// Writes *out and *hotSpot only on success; a caller must not use them after false.
bool DecodeIconImage(const uint8_t* bytes, size_t size, bool isIcon, IconImage* out, POINT* hotSpot) {
  if (!bytes) return Refuse();
  POINT hot{0, 0};
  if (!isIcon) {
    if (size < 4) return Refuse();
    // Cursor bytes start with the hot spot as two 16-bit words, x then y; the DIB follows them, so
    // all later offsets count from there.
    hot = POINT{U16(bytes), U16(bytes + 2)};
    bytes += 4;
    size -= 4;
  }
  // The header alone first: its own size, then the table's, are checked
  // against the bytes before anything behind them is read.
  if (size < 4) return Refuse();
  const size_t headerSize = U32(bytes);
  if (headerSize != 12 && headerSize != 40 && headerSize != 108 && headerSize != 124) return Refuse();
  if (size < headerSize) return Refuse();
  DibInfo head;
  if (!ReadDibInfo(bytes, DIB_RGB_COLORS, &head, true)) return false;
  if (head.compression != BI_RGB && head.compression != BI_BITFIELDS) return Refuse();
  // The stored height counts the colour rows and the mask rows together, so it must be even: 64
  // means an image 32 rows high.
  if (head.topDown || head.height < 2 || head.height % 2 != 0) return Refuse();
  const int height = head.height / 2;
  const uint64_t tableEnd = uint64_t(headerSize) + head.tableBytes;
  if (tableEnd > size) return Refuse();
  // The header with the image's own height, so that the DIB reader sees
  // the colour rows alone.
  std::vector<uint8_t> header(bytes, bytes + size_t(tableEnd));
  // The 12-byte header keeps its height as 16 bits at offset 6, the larger ones as 32 bits at
  // offset 8. The change is made in a copy, so the caller's bytes stay as they were.
  if (headerSize == 12) {
    header[6] = uint8_t(height);
    header[7] = uint8_t(height >> 8);
  } else {
    int32_t h = height;
    std::memcpy(&header[8], &h, 4);
  }
  DibInfo dib;
  if (!ReadDibInfo(header.data(), DIB_RGB_COLORS, &dib)) return false;
  const uint64_t colorBytes = uint64_t(dib.rowBytes) * uint64_t(height);
  // Mask rows are padded to 4 bytes: 32 pixels take 4 bytes, 33 take 8.
  const uint64_t maskRow = RowBytes(dib.width, 1, 4);
  const uint64_t maskBytes = maskRow * uint64_t(height);
  // Must come before the decoding and the mask loop, which read this far. For 32 x 32 at 4 bits
  // with a 40-byte header and a 64-byte table, that is 104 + 512 + 128 = 744 bytes.
  if (tableEnd + colorBytes + maskBytes > size) return Refuse();
  std::vector<uint32_t> values;
  if (!DecodeDibBits(dib, bytes + tableEnd, UINT(height), &values)) return false;
  IconImage image;
  image.width = dib.width;
  image.height = height;
  image.rgb.resize(values.size());
  // Indexed formats decode to table positions, which become rgb here; a position past the table
  // turns black.
  if (dib.Indexed()) {
    for (size_t i = 0; i < values.size(); ++i)
      image.rgb[i] = values[i] < dib.colors.size() ? dib.colors[values[i]] : 0;
  } else {
    image.rgb = std::move(values);
  }
  // The mask's rows, bottom row first, one bit per pixel.
  const uint8_t* mask = bytes + tableEnd + colorBytes;
  image.mask.resize(size_t(dib.width) * height);
  for (int y = 0; y < height; ++y) {
    // Flips the order so that y = 0 reads the last stored row, the top of the picture.
    const uint8_t* row = mask + size_t(maskRow) * size_t(height - 1 - y);
    // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5.
    for (int x = 0; x < dib.width; ++x) image.mask[size_t(y) * dib.width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
  *out = std::move(image);
  *hotSpot = hot;
  return true;
}

BOOL DrawIconImage(HDC hdc, int x, int y, int width, int height, const IconImage& image, UINT parts,
                   DWORD imageRop) {
  Guard guard(GdiLock());
  HDC source = CreateCompatibleDC(hdc);
  if (!source) return FALSE;
  HBITMAP mask = MaskBitmap(image);
  HBITMAP color = ColorBitmap(image);
  // Failure to make either bitmap skips the drawing but still runs the clean-up below.
  BOOL ok = mask && color;
  // Monochrome sources take the destination's text colour for 0 and its
  // background colour for 1: black and white give the mask as it is.
  COLORREF text = SetTextColor(hdc, 0x000000);
  COLORREF back = SetBkColor(hdc, 0xFFFFFF);
  HGDIOBJ old = 0;
  auto blit = [&](HBITMAP bitmap, DWORD rop) {
    HGDIOBJ previous = SelectObject(source, bitmap);
    // Remembers only the first bitmap replaced, the one the DC came with; on the second call
    // previous is the mask.
    if (!old) old = previous;
    ok = ok && StretchBlt(hdc, x, y, width, height, source, 0, 0, image.width, image.height, rop);
  };
  if (ok) {
    if (parts == DI_NORMAL) {
      // Where the mask is 1 the AND keeps the destination, and a black image pixel then leaves it
      // unchanged. Where it is 0 the AND clears to black and the XOR puts the image colour in. The
      // mask must therefore go first.
      blit(mask, SRCAND);
      blit(color, imageRop);
    } else if (parts == DI_MASK) {
      blit(mask, SRCCOPY);
    } else {
      // Without the mask step nothing has been cleared, so an XOR would mix with the destination;
      // a plain copy replaces it. Other raster operations are kept.
      blit(color, imageRop == SRCINVERT ? SRCCOPY : imageRop);
    }
  }
  SetTextColor(hdc, text);
  SetBkColor(hdc, back);
  // The bitmaps must leave the DC before DeleteObject, which only marks an object that a DC still
  // holds.
  if (old) SelectObject(source, old);
  DeleteDC(source);
  if (mask) DeleteObject(mask);
  if (color) DeleteObject(color);
  return ok;
}

}  // namespace gdi
}  // namespace zk

using namespace zk;
using namespace zk::gdi;

extern "C" {

// The pixels are copied into the record, so the caller still owns both bitmaps and may delete them
// afterwards.
HICON CreateIconIndirect(PICONINFO info) {
  if (!info || !info->hbmMask) return Fail(ERROR_INVALID_PARAMETER, HICON(0));
  Guard guard(GdiLock());
  int mw, mh;
  std::vector<uint32_t> mask;
  if (!ReadBitmap(info->hbmMask, &mw, &mh, &mask)) return Fail(ERROR_INVALID_PARAMETER, HICON(0));
  IconImage image;
  std::vector<uint32_t> color;
  if (info->hbmColor) {
    int cw, ch;
    if (!ReadBitmap(info->hbmColor, &cw, &ch, &color)) return Fail(ERROR_INVALID_PARAMETER, HICON(0));
    // The colour bitmap gives the size; the mask must cover it.
    if (mw < cw || mh < ch) return Fail(ERROR_INVALID_PARAMETER, HICON(0));
    image.width = cw;
    image.height = ch;
    image.rgb = std::move(color);
    image.mask.resize(size_t(cw) * ch);
    // Source and target rows differ in length: with a mask 40 wide and an image 32 wide, row 1
    // starts at 40 in one and 32 in the other. Only pure white counts as a set mask bit.
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) image.mask[size_t(y) * cw + x] = mask[size_t(y) * mw + x] == 0xFFFFFFu;
  } else {
    // A monochrome image: the mask's upper half is the mask, the lower half
    // the image.
    if (mh < 2 || mh % 2) return Fail(ERROR_INVALID_PARAMETER, HICON(0));
    image.width = mw;
    image.height = mh / 2;
    // n is the pixel count of one half, so mask[n + i] lies directly below mask[i]: for 32 x 64, n
    // is 1024.
    size_t n = size_t(mw) * image.height;
    image.mask.resize(n);
    image.rgb.resize(n);
    for (size_t i = 0; i < n; ++i) {
      image.mask[i] = mask[i] == 0xFFFFFFu;
      image.rgb[i] = mask[n + i] == 0xFFFFFFu ? 0xFFFFFFu : 0;
    }
  }
  POINT hot{LONG(info->xHotspot), LONG(info->yHotspot)};
  HICON handle = RegisterIcon(MakeIcon(info->fIcon != FALSE, std::move(image), hot));
  return handle;
}

namespace {

// CreateIcon and CreateCursor: planes of 16-bit padded rows, as CreateBitmap
// takes them.
HANDLE FromPlanes(bool isIcon, POINT hot, int width, int height, int bitsPerPixel, const void* andBits,
                  const void* xorBits) {
  if (width <= 0 || height <= 0 || !andBits || !xorBits || uint64_t(width) * uint64_t(height) > kMaxPixels)
    return Fail(ERROR_INVALID_PARAMETER, HANDLE(0));
  Guard guard(GdiLock());
  HBITMAP mask = CreateBitmap(width, height, 1, 1, andBits);
  HBITMAP color = CreateBitmap(width, height, 1, UINT(bitsPerPixel), xorBits);
  HANDLE handle = 0;
  if (mask && color) {
    // The colour bitmap is always given, even at 1 bit, so the planes stay separate and the mask
    // is not split into halves.
    ICONINFO info{isIcon, DWORD(hot.x), DWORD(hot.y), mask, color};
    handle = CreateIconIndirect(&info);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  // Both bitmaps were only carriers for the pixels, so they go whether or not the icon was made.
  if (mask) DeleteObject(mask);
  if (color) DeleteObject(color);
  return handle;
}

}  // namespace

HICON CreateIcon(HINSTANCE, int nWidth, int nHeight, BYTE cPlanes, BYTE cBitsPixel, const BYTE* lpbANDbits,
                 const BYTE* lpbXORbits) {
  if (cPlanes != 1) return Fail(ERROR_INVALID_PARAMETER, HICON(0));
  return FromPlanes(true, POINT{0, 0}, nWidth, nHeight, cBitsPixel, lpbANDbits, lpbXORbits);
}

HCURSOR CreateCursor(HINSTANCE, int xHotSpot, int yHotSpot, int nWidth, int nHeight, const void* pvANDPlane,
                     const void* pvXORPlane) {
  return FromPlanes(false, POINT{xHotSpot, yHotSpot}, nWidth, nHeight, 1, pvANDPlane, pvXORPlane);
}

// The caller owns the two new bitmaps and must delete them. The structure is filled only after
// both exist, so a failure leaves it untouched.
BOOL GetIconInfo(HICON hIcon, PICONINFO info) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  auto icon = LookupIcon(hIcon);
  if (!icon) return FALSE;
  Guard guard(GdiLock());
  HBITMAP mask = MaskBitmap(icon->image);
  HBITMAP color = mask ? ColorBitmap(icon->image) : 0;
  if (!color) {
    if (mask) DeleteObject(mask);
    return FALSE;
  }
  info->fIcon = icon->icon;
  info->xHotspot = DWORD(icon->hotSpot.x);
  info->yHotspot = DWORD(icon->hotSpot.y);
  info->hbmMask = mask;
  info->hbmColor = color;
  return TRUE;
}

BOOL DestroyIcon(HICON hIcon) { return Destroy(hIcon); }
BOOL DestroyCursor(HCURSOR hCursor) { return Destroy(hCursor); }

HICON CopyIcon(HICON hIcon) {
  auto icon = LookupIcon(hIcon);
  if (!icon) return 0;
  // The shared flag is not carried over from the original.
  auto copy = std::make_shared<IconObject>(icon->icon);
  copy->hotSpot = icon->hotSpot;
  copy->image = icon->image;
  return RegisterIcon(copy);
}

HANDLE CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags) {
  if (type == IMAGE_BITMAP) return CopyBitmapImage(HBITMAP(h), cx, cy, flags);
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) return Fail(ERROR_INVALID_PARAMETER, HANDLE(0));
  // Whether the copy is an icon or a cursor follows from the record, not from the type passed in.
  auto icon = LookupIcon(h);
  if (!icon) return 0;
  if (cx < 0 || cy < 0) return Fail(ERROR_INVALID_PARAMETER, HANDLE(0));
  bool defaultSize = (flags & LR_DEFAULTSIZE) != 0;
  int width = SizeFor(cx, defaultSize, icon->icon, true, icon->image.width);
  int height = SizeFor(cy, defaultSize, icon->icon, false, icon->image.height);
  // Checked after the defaults are applied, because either side may have come from the system or
  // the image.
  if (uint64_t(width) * uint64_t(height) > kMaxPixels) return Fail(ERROR_INVALID_PARAMETER, HANDLE(0));
  auto copy = std::make_shared<IconObject>(icon->icon);
  copy->image = StretchImage(icon->image, width, height);
  // The hot spot moves with the pixels.
  copy->hotSpot = icon->icon ? POINT{width / 2, height / 2}
                             : POINT{LONG(int64_t(icon->hotSpot.x) * width / icon->image.width),
                                     LONG(int64_t(icon->hotSpot.y) * height / icon->image.height)};
  HANDLE handle = RegisterIcon(copy);
  // The original goes only once the copy has a handle, so a failed copy loses nothing. A shared
  // original is refused by Destroy and stays, and the copy is still returned.
  if (handle && (flags & LR_COPYDELETEORG)) Destroy(h);
  return handle;
}

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
  auto icon = LookupIcon(hIcon);
  if (!icon) return FALSE;
  // DI_NORMAL is the mask and image bits together, so at least one of them must be set. Only step
  // 0 is accepted.
  if (istepIfAniCur != 0 || (diFlags & DI_NORMAL) == 0 || cxWidth < 0 || cyWidth < 0)
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  bool defaultSize = (diFlags & DI_DEFAULTSIZE) != 0;
  int width = SizeFor(cxWidth, defaultSize, icon->icon, true, icon->image.width);
  int height = SizeFor(cyWidth, defaultSize, icon->icon, false, icon->image.height);
  Guard guard(GdiLock());
  // The same picture as drawing into a bitmap filled with the brush first
  // and copying that: the rectangle is filled, then the icon drawn over it.
  if (hbrFlickerFreeDraw) {
    RECT box{xLeft, yTop, xLeft + width, yTop + height};
    FillRect(hdc, &box, hbrFlickerFreeDraw);
  }
  // The flag is reduced to the mask and image bits, since DrawIconImage compares parts for
  // equality and an extra bit would send it down the image-only path.
  return DrawIconImage(hdc, xLeft, yTop, width, height, icon->image, diFlags & DI_NORMAL, SRCINVERT);
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  // Zero sizes with DI_DEFAULTSIZE make SizeFor choose the system's icon or cursor size rather
  // than the image's own.
  return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, 0, DI_NORMAL | DI_DEFAULTSIZE);
}

HICON CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer, int cxDesired,
                               int cyDesired, UINT Flags) {
  // 0x00030000 is the only resource format version accepted.
  if (!presbits || dwVer != 0x00030000u || cxDesired < 0 || cyDesired < 0)
    return Fail(ERROR_INVALID_PARAMETER, HICON(0));
  // Bytes in a global block end with it, whatever size the caller says.
  size_t size = GlobalBytesFrom(presbits, dwResSize);
  // The smaller of the two sizes counts, so decoding never goes past what the caller declared
  // either.
  if (size > dwResSize) size = dwResSize;
  IconImage image;
  POINT hot;
  if (!DecodeIconImage(presbits, size, fIcon != FALSE, &image, &hot)) return 0;
  bool defaultSize = (Flags & LR_DEFAULTSIZE) != 0;
  int width = SizeFor(cxDesired, defaultSize, fIcon != FALSE, true, image.width);
  int height = SizeFor(cyDesired, defaultSize, fIcon != FALSE, false, image.height);
  if (uint64_t(width) * uint64_t(height) > kMaxPixels) return Fail(ERROR_INVALID_PARAMETER, HICON(0));
  if (width != image.width || height != image.height) {
    // Scaled before the image is replaced, because it needs the old size: x = 10 in a width of 32
    // becomes 20 at 64. For icons MakeIcon puts the centre in its place.
    hot = POINT{LONG(int64_t(hot.x) * width / image.width), LONG(int64_t(hot.y) * height / image.height)};
    image = StretchImage(image, width, height);
  }
  auto icon = MakeIcon(fIcon != FALSE, std::move(image), hot);
  // Set before registering, so the handle never exists without its protection from Destroy.
  icon->shared = (Flags & LR_SHARED) != 0;
  return RegisterIcon(icon);
}

HICON CreateIconFromResource(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer) {
  return CreateIconFromResourceEx(presbits, dwResSize, fIcon, dwVer, 0, 0, LR_DEFAULTSIZE);
}

}  // extern "C"
