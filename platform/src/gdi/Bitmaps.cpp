// Device bitmaps, DIB sections, and the DIB conversions GetDIBits and
// SetDIBits.
#include <cstring>

#include "../LastError.h"
#include "DeviceContext.h"
#include "DibFormat.h"

namespace zk {
namespace gdi {

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

// The table of 4-bit DIBs written from bitmaps of another format.
const uint32_t kSixteenColors[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

bool DepthAllowed(int bpp) {
  return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

std::shared_ptr<BitmapObject> LookupBitmap(HBITMAP h) {
  auto bm = LookupHandleOf<BitmapObject>(h, HandleKind::Bitmap);
  if (!bm) SetLastError(ERROR_INVALID_HANDLE);
  return bm;
}

// Device-bitmap bytes (rows top-down, padded to 16 bits) <-> the store.
size_t DdbBytes(const BitmapObject& bm) { return RowBytes(bm.width, bm.bitsPerPixel, 2) * size_t(bm.height); }

// Copies out of the bitmap when out is set, otherwise into it from in. The count is capped at the
// bitmap's size and may end within a row. Three 24-bit pixels use 9 bytes of a 10-byte row, so the
// tenth is written as 0 on the way out and ignored on the way in.
size_t CopyDdbBits(BitmapObject& bm, uint8_t* out, size_t cb, const uint8_t* in) {
  size_t row = RowBytes(bm.width, bm.bitsPerPixel, 2);
  size_t total = row * size_t(bm.height), n = cb < total ? cb : total;
  PixelView v = bm.View();
  size_t used = RowBytes(bm.width, bm.bitsPerPixel, 1);  // bytes that hold pixels
  for (size_t done = 0, y = 0; done < n; ++y) {
    size_t take = n - done < row ? n - done : row;
    uint8_t* stored = v.RowAt(int(y));
    if (out) {
      std::memset(out + done, 0, take);
      std::memcpy(out + done, stored, take < used ? take : used);
    } else {
      std::memcpy(stored, in + done, take < used ? take : used);
      if (bm.bitsPerPixel == 32)  // the top byte of a surface pixel stays 0
        for (int x = 0; x < bm.width && size_t(x) * 4 + 3 < take; ++x) stored[x * 4 + 3] = 0;
    }
    done += take;
  }
  return n;
}

// The depth of bitmaps made compatible with a DC.
int CompatibleDepth(DeviceContext* dc) {
  // Only a device bitmap selected into a memory DC passes its depth on, and only if it is 1-bit or
  // matches the screen. A selected DIB section, another kind of DC or no DC at all gives the
  // screen's depth.
  if (dc && dc->kind == DcKind::Memory && dc->state.bitmap) {
    int bpp = dc->state.bitmap->bitsPerPixel;
    if (!dc->state.bitmap->dibSection && (bpp == 1 || bpp == Screen().bitsPerPixel)) return bpp;
  }
  return Screen().bitsPerPixel;
}

// Maps DIB values (indices or rgb) to values of the bitmap.
class DibToBitmapColors {
 public:
  // For indexed DIBs the colour matching is done once per table entry here, not once per pixel.
  // Entries the table lacks count as black.
  DibToBitmapColors(const DibInfo& dib, DeviceContext* dc, const BitmapObject& bm)
      : bm_(bm), indexed_(dib.Indexed()) {
    if (!indexed_) return;
    std::vector<uint32_t> table = DibTableRgb(dib, dc);
    // With equal depth and equal tables the indices pass through unchanged. Matching by colour
    // could merge two entries that hold the same colour, and a later change to one of them would
    // then affect the wrong pixels.
    bool sameTable = bm.dibSection && bm.bitsPerPixel == dib.bitsPerPixel && table == bm.colors;
    size_t n = size_t(1) << dib.bitsPerPixel;
    map_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      if (sameTable) map_[i] = uint32_t(i);
      else map_[i] = bm.ValueOfRgb(i < table.size() ? table[i] : 0);
    }
  }
  // Direct colours remember the last conversion, since neighbouring pixels often repeat. The
  // starting key has its top byte set, so no 24-bit rgb matches it before a real lookup.
  uint32_t operator()(uint32_t v) {
    if (indexed_) return v < map_.size() ? map_[v] : 0;
    if (v == lastRgb_) return lastValue_;
    lastRgb_ = v;
    lastValue_ = bm_.ValueOfRgb(v);
    return lastValue_;
  }

 private:
  const BitmapObject& bm_;
  bool indexed_;
  std::vector<uint32_t> map_;
  uint32_t lastRgb_ = 0xFFFFFFFFu, lastValue_ = 0;
};

}  // namespace

// SetDIBits' work, shared with CreateDIBitmap: scans counted in the DIB's
// order (from the bottom for bottom-up DIBs).
int PutDibIntoBitmap(DeviceContext* dc, BitmapObject& bm, UINT start, UINT lines, const void* bits,
                     const BITMAPINFO* bmi, UINT usage) {
  // Takes no lock itself: SetDIBits and CreateDIBitmap hold GdiLock around the call.
  DibInfo dib;
  if (!ReadDibInfo(bmi, usage, &dib)) return 0;
  bool compressed = dib.compression == BI_RLE8 || dib.compression == BI_RLE4;
  // Run-length rows have no fixed size, so a given scan cannot be found without decoding from the
  // beginning. The caller's range is replaced by the whole picture.
  if (compressed) {
    start = 0;
    lines = UINT(dib.height);
  }
  if (start >= UINT(dib.height)) return 0;
  // Compared by subtraction, as start + lines could wrap; start is already known to be below the
  // height.
  if (lines > UINT(dib.height) - start) lines = UINT(dib.height) - start;
  std::vector<uint32_t> values;
  if (!DecodeDibBits(dib, bits, lines, &values)) return 0;
  DibToBitmapColors colors(dib, dc, bm);
  PixelView v = bm.View();
  for (UINT r = 0; r < lines; ++r) {
    int y = dib.topDown ? int(start + r) : int(int64_t(dib.height) - start - lines + r);
    // Rows are placed by the DIB's height, so one taller than the bitmap loses its lowest rows and
    // a shorter one fills the top. Skipped rows still count in the result.
    if (y < 0 || y >= bm.height) continue;
    const uint32_t* row = values.data() + size_t(r) * dib.width;
    for (int x = 0; x < dib.width && x < bm.width; ++x) v.Put(x, y, colors(row[x]));
  }
  return int(lines);
}

}  // namespace gdi
}  // namespace zk

using namespace zk;
using namespace zk::gdi;

extern "C" {

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  Guard guard(GdiLock());
  // Planes and bits multiply into a single depth: 4 planes of 1 bit make a 4-bit bitmap, and a
  // product such as 2 is refused below.
  int bpp = int(nPlanes * nBitCount);
  if (nWidth < 0 || nHeight < 0 || !DepthAllowed(bpp)) return Fail(ERROR_INVALID_PARAMETER, HBITMAP(0));
  // An empty size hands back the shared default bitmap's handle, not a new object.
  if (nWidth == 0 || nHeight == 0) return DefaultBitmap()->handle;
  auto bm = MakeDeviceBitmap(nWidth, nHeight, bpp);
  if (!bm) return 0;
  // No byte count comes with lpBits, so the caller must supply all DdbBytes: rows top-down, each
  // padded to 16 bits.
  if (lpBits) CopyDdbBits(*bm, nullptr, DdbBytes(*bm), static_cast<const uint8_t*>(lpBits));
  return RegisterObject(bm);
}

HBITMAP CreateBitmapIndirect(const BITMAP* pbm) {
  if (!pbm) return Fail(ERROR_INVALID_PARAMETER, HBITMAP(0));
  return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  if (cx < 0 || cy < 0) return Fail(ERROR_INVALID_PARAMETER, HBITMAP(0));
  if (cx == 0 || cy == 0) return DefaultBitmap()->handle;
  auto bm = MakeDeviceBitmap(cx, cy, CompatibleDepth(dc.get()));
  return bm ? RegisterObject(bm) : 0;
}

LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
  Guard guard(GdiLock());
  auto bm = LookupBitmap(hbit);
  if (!bm) return 0;
  // A null buffer asks for the size needed, whatever cb says.
  if (!lpvBits) return LONG(DdbBytes(*bm));
  if (cb <= 0) return 0;
  return LONG(CopyDdbBits(*bm, static_cast<uint8_t*>(lpvBits), size_t(cb), nullptr));
}

LONG SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits) {
  Guard guard(GdiLock());
  auto bm = LookupBitmap(hbm);
  if (!bm) return 0;
  if (!pvBits) return Fail(ERROR_INVALID_PARAMETER, LONG(0));
  return LONG(CopyDdbBits(*bm, nullptr, cb, static_cast<const uint8_t*>(pvBits)));
}

BOOL SetBitmapDimensionEx(HBITMAP hbm, int w, int h, LPSIZE lpsz) {
  Guard guard(GdiLock());
  auto bm = LookupBitmap(hbm);
  if (!bm) return FALSE;
  // The old value must go out before the new one is stored.
  if (lpsz) *lpsz = bm->dimension;
  bm->dimension = SIZE{w, h};
  return TRUE;
}

BOOL GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize) {
  Guard guard(GdiLock());
  auto bm = LookupBitmap(hbit);
  if (!bm || !lpsize) return FALSE;
  *lpsize = bm->dimension;
  return TRUE;
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                         HANDLE hSection, DWORD offset) {
  Guard guard(GdiLock());
  // Cleared before any check, so each failure below leaves the caller a null pointer.
  if (ppvBits) *ppvBits = nullptr;
  std::shared_ptr<DeviceContext> dc;
  if (hdc) {
    dc = LookupDc(hdc);
    if (!dc) return 0;
  }
  // Sections over file mappings are not offered: the pixels are the layer's own memory.
  if (hSection || offset) return Fail(ERROR_INVALID_PARAMETER, HBITMAP(0));
  DibInfo dib;
  if (!ReadDibInfo(pbmi, usage, &dib)) return 0;
  // Callers write pixels straight into a section's memory, which needs rows of a fixed size;
  // run-length data has none.
  if (dib.compression == BI_RLE8 || dib.compression == BI_RLE4) return Fail(ERROR_INVALID_PARAMETER, HBITMAP(0));
  auto bm = std::make_shared<BitmapObject>();
  bm->dibSection = true;
  bm->width = dib.width;
  bm->height = dib.height;
  bm->bitsPerPixel = dib.bitsPerPixel;
  bm->topDown = dib.topDown;
  bm->masks = dib.masks;
  bm->rowBytes = dib.rowBytes;
  if (dib.Indexed()) {
    bm->colors = DibTableRgb(dib, dc.get());
    // Filled up to 2, 16 or 256 entries, so every index a pixel can hold has a colour even when
    // the DIB gave a shorter table.
    bm->colors.resize(size_t(1) << dib.bitsPerPixel, 0);
  }
  try {
    bm->bytes.assign(dib.rowBytes * size_t(dib.height), 0);
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY, HBITMAP(0));
  }
  BITMAPINFOHEADER& h = bm->header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = dib.width;
  h.biHeight = dib.topDown ? -dib.height : dib.height;
  h.biPlanes = 1;
  h.biBitCount = WORD(dib.bitsPerPixel);
  h.biCompression = dib.compression;
  h.biSizeImage = DWORD(bm->bytes.size());
  h.biClrUsed = DWORD(bm->colors.size());
  HBITMAP handle = RegisterObject(bm);
  // The caller draws through this pointer into the object's own vector. Resizing or reassigning
  // bytes later would leave it dangling.
  if (handle && ppvBits) *ppvBits = bm->bytes.data();
  return handle;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                       const BITMAPINFO* pbmi, UINT iUsage) {
  Guard guard(GdiLock());
  std::shared_ptr<DeviceContext> dc;
  if (hdc) {
    dc = LookupDc(hdc);
    if (!dc) return 0;
  }
  if (!pbmih) return Fail(ERROR_INVALID_PARAMETER, HBITMAP(0));
  // The size comes from the header alone; the table and bits only matter
  // when the bitmap is filled.
  DibInfo size;
  if (!ReadDibInfo(pbmih, DIB_RGB_COLORS, &size, true)) return 0;
  auto bm = MakeDeviceBitmap(size.width, size.height, CompatibleDepth(dc.get()));
  if (!bm) return 0;
  if (flInit & CBM_INIT) {
    // Without pbmi the table is read from right after pbmih. If filling fails, the bitmap was
    // never registered and is freed with its last shared pointer.
    if (!PutDibIntoBitmap(dc.get(), *bm, 0, UINT(size.height), pjBits, pbmi ? pbmi : reinterpret_cast<const BITMAPINFO*>(pbmih), iUsage))
      return 0;
  }
  return RegisterObject(bm);
}

int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
              const BITMAPINFO* lpbmi, UINT ColorUse) {
  Guard guard(GdiLock());
  std::shared_ptr<DeviceContext> dc;
  if (hdc) {
    dc = LookupDc(hdc);
    if (!dc) return 0;
  }
  auto bm = LookupBitmap(hbm);
  if (!bm) return 0;
  return PutDibIntoBitmap(dc.get(), *bm, start, cLines, lpBits, lpbmi, ColorUse);
}

// Works in stages: a bit count of 0 only describes the bitmap; otherwise the header and colour
// table are written, and the pixels follow if lpvBits is given. The requested depth, compression
// and sign of the height are read first, because the header is then overwritten in place.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
              UINT usage) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  auto bm = LookupBitmap(hbm);
  if (!bm) return 0;
  if (!lpbmi || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) return Fail(ERROR_INVALID_PARAMETER, 0);
  // Both header layouts begin with their size, so it can be read before knowing which one this is;
  // 12 means the core header with its 16-bit fields.
  DWORD headerSize = lpbmi->bmiHeader.biSize;
  if (headerSize != 12 && headerSize != 40 && headerSize != 108 && headerSize != 124)
    return Fail(ERROR_INVALID_PARAMETER, 0);
  bool core = headerSize == 12;
  BITMAPCOREHEADER* ch = reinterpret_cast<BITMAPCOREHEADER*>(lpbmi);
  BITMAPINFOHEADER* ih = &lpbmi->bmiHeader;
  int bpp = core ? ch->bcBitCount : ih->biBitCount;
  bool topDown = !core && ih->biHeight < 0;
  DWORD compression = core ? BI_RGB : ih->biCompression;

  if (bpp == 0) {  // describe the bitmap only
    if (lpvBits) return Fail(ERROR_INVALID_PARAMETER, 0);
    bpp = bm->bitsPerPixel;
    if (core) {
      ch->bcWidth = WORD(bm->width);
      ch->bcHeight = WORD(bm->height);
      ch->bcPlanes = 1;
      ch->bcBitCount = WORD(bpp);
      return 1;
    }
    ih->biWidth = bm->width;
    // The description is bottom-up even for a top-down section, so a caller reusing this header to
    // fetch the pixels gets bottom-up rows unless it negates the height.
    ih->biHeight = bm->height;
    ih->biPlanes = 1;
    ih->biBitCount = WORD(bpp);
    ih->biCompression = BI_RGB;
    ih->biSizeImage = DWORD(RowBytes(bm->width, bpp, 4) * size_t(bm->height));
    ih->biXPelsPerMeter = ih->biYPelsPerMeter = 0;
    ih->biClrUsed = ih->biClrImportant = 0;
    return 1;
  }
  if (!DepthAllowed(bpp) || (core && bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24))
    return Fail(ERROR_INVALID_PARAMETER, 0);
  if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
    return Fail(ERROR_INVALID_PARAMETER, 0);

  // The table of the written DIB.
  std::vector<uint32_t> table;
  // Set when the bitmap's stored indices already refer to the table being written, which skips
  // colour matching and keeps duplicate entries apart.
  bool sameValues = false;  // values copy unchanged
  if (bpp <= 8) {
    size_t n = size_t(1) << bpp;
    if (bm->dibSection && bm->bitsPerPixel == bpp) {
      table = bm->colors;
      sameValues = true;
    } else if (!bm->dibSection && bm->bitsPerPixel == bpp && bpp == 1) {
      table = {0x000000, 0xFFFFFF};
      sameValues = true;
    } else if (!bm->dibSection && bm->bitsPerPixel == bpp && bpp == 8) {
      table.assign(SystemColors().rgb, SystemColors().rgb + 256);
      sameValues = true;
    } else if (bpp == 1) {
      table = {0x000000, 0xFFFFFF};
    } else if (bpp == 4) {
      table.assign(kSixteenColors, kSixteenColors + 16);
    } else {
      // Reached for 8-bit output from a bitmap of another depth: the table comes from the palette
      // selected in the DC, and the resize below pads it with black.
      const PaletteObject& pal = *dc->state.palette;
      for (size_t i = 0; i < pal.entries.size() && i < 256; ++i) table.push_back(pal.RgbAt(i));
    }
    table.resize(n, 0);
    // This table will hold palette positions 0, 1, 2 and so on, so pixels have to be matched to
    // the DC's palette and not copied as the bitmap's own indices.
    if (usage == DIB_PAL_COLORS) sameValues = false;
  }
  ChannelMasks masks = DefaultMasks(bpp);
  if (compression == BI_BITFIELDS && bpp == 16) masks = ChannelMasks{0xF800u, 0x07E0u, 0x001Fu};

  size_t rowBytes = RowBytes(bm->width, bpp, 4);
  uint8_t* tableAt = reinterpret_cast<uint8_t*>(lpbmi) + headerSize;
  if (core) {
    ch->bcWidth = WORD(bm->width);
    ch->bcHeight = WORD(bm->height);
    ch->bcPlanes = 1;
  } else {
    ih->biWidth = bm->width;
    ih->biHeight = topDown ? -bm->height : bm->height;
    ih->biPlanes = 1;
    ih->biSizeImage = DWORD(rowBytes * size_t(bm->height));
    ih->biXPelsPerMeter = ih->biYPelsPerMeter = 0;
    ih->biClrUsed = ih->biClrImportant = 0;
    if (compression == BI_BITFIELDS) {
      uint32_t m[3] = {masks.red, masks.green, masks.blue};
      // Both choices are byte 40: a 40-byte header ends there and the masks follow it, while the
      // longer headers keep their mask fields at that offset.
      std::memcpy(headerSize == 40 ? tableAt : reinterpret_cast<uint8_t*>(lpbmi) + 40, m, sizeof m);
    }
  }
  for (size_t i = 0; i < table.size(); ++i) {
    // Entries are 2-byte palette indices, 3-byte core triples or 4-byte quads, so entry 5 begins
    // at byte 10, 15 or 20 of the table.
    uint8_t* e = tableAt + (usage == DIB_PAL_COLORS ? 2 : core ? 3 : 4) * i;
    if (usage == DIB_PAL_COLORS) {
      e[0] = uint8_t(i);
      e[1] = uint8_t(i >> 8);
      continue;
    }
    e[0] = uint8_t(table[i]);
    e[1] = uint8_t(table[i] >> 8);
    e[2] = uint8_t(table[i] >> 16);
    if (!core) e[3] = 0;
  }
  // Without a buffer the call ends here with 1, meaning the header and table were filled, not that
  // a line was copied.
  if (!lpvBits) return 1;

  if (start >= UINT(bm->height)) return 0;
  UINT lines = cLines < UINT(bm->height) - start ? cLines : UINT(bm->height) - start;
  PixelView src = bm->View();
  PixelView out;
  out.width = bm->width;
  out.height = int(lines);
  out.bitsPerPixel = bpp;
  out.pitch = ptrdiff_t(rowBytes);
  out.top = static_cast<uint8_t*>(lpvBits);
  // Clears the padding at the row ends, which the pixel loop never writes. The buffer must hold
  // lines rows of rowBytes each.
  std::memset(lpvBits, 0, rowBytes * lines);
  const PaletteObject& pal = *dc->state.palette;
  uint32_t lastRgb = 0xFFFFFFFFu, lastValue = 0;
  for (UINT i = 0; i < lines; ++i) {
    // Scans count in the order of the written DIB: at height 10 and start 2, the first row out is
    // y = 2 for top-down and y = 7 for bottom-up.
    int y = topDown ? int(start + i) : bm->height - 1 - int(start + i);
    for (int x = 0; x < bm->width; ++x) {
      uint32_t v = src.Get(x, y);
      if (!sameValues) {
        uint32_t rgb = bm->RgbOfValue(v);
        // Matching is repeated only when the colour changes, since searching a table for each
        // pixel of a flat area would be slow.
        if (rgb != lastRgb) {
          lastRgb = rgb;
          if (bpp > 8) lastValue = bpp == 24 ? rgb : PackRgb(rgb, masks);
          else if (usage == DIB_PAL_COLORS) lastValue = uint32_t(pal.Nearest(rgb)) & ((1u << bpp) - 1);
          else lastValue = uint32_t(NearestIndex(table.data(), int(table.size()), rgb));
        }
        v = lastValue;
      }
      out.Put(x, int(i), v);
    }
  }
  return int(lines);
}

UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc || !dc->state.bitmap || !dc->state.bitmap->dibSection || !prgbq) return 0;
  // Sections above 8 bits have an empty table, so the loop copies nothing and the result is 0. A
  // range past the end is cut short.
  const std::vector<uint32_t>& colors = dc->state.bitmap->colors;
  UINT n = 0;
  for (; n < cEntries && iStart + n < colors.size(); ++n) {
    uint32_t c = colors[iStart + n];
    prgbq[n] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
  }
  return n;
}

UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc || !dc->state.bitmap || !dc->state.bitmap->dibSection || !prgbq) return 0;
  std::vector<uint32_t>& colors = dc->state.bitmap->colors;
  UINT n = 0;
  for (; n < cEntries && iStart + n < colors.size(); ++n) {
    const RGBQUAD& q = prgbq[n];
    // Only the table changes; the pixels keep their indices and so show the new colours at once.
    colors[iStart + n] = (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
  }
  return n;
}

BOOL GdiFlush(void) { return TRUE; }

}  // extern "C"
