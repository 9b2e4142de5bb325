// Reading DIB headers, tables and bits with every length checked.
#include "DibFormat.h"

#include <cstring>

#include "../LastError.h"
#include "../memory/GlobalBlocks.h"
#include "DeviceContext.h"

namespace zk {
namespace gdi {
namespace {

// What may be read from p: up to the end of its global block, else (a bare
// pointer) as much as asked.
constexpr size_t kUnbounded = SIZE_MAX / 4;

// Puts the value together byte by byte, low byte first, so p needs no alignment and the host's
// byte order does not matter.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

bool ValidDepth(int bpp) {
  return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

}  // namespace

// Fills a local DibInfo and moves it to *out at the very end, so a refused DIB leaves *out as it
// was.
bool ReadDibInfo(const void* info, UINT usage, DibInfo* out, bool headerOnly) {
  if (!info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) return Refuse();
  const uint8_t* p = static_cast<const uint8_t*>(info);
  size_t available = GlobalBytesFrom(p, kUnbounded);
  // The header's size is its first four bytes, so these must be readable before the size can be
  // checked.
  if (available < 4) return Refuse();
  DibInfo dib;
  dib.usage = usage;
  dib.headerSize = U32(p);
  if (dib.headerSize != 12 && dib.headerSize != 40 && dib.headerSize != 108 && dib.headerSize != 124)
    return Refuse();
  if (available < dib.headerSize) return Refuse();
  int planes;
  uint32_t clrUsed = 0;
  if (dib.headerSize == 12) {
    dib.width = U16(p + 4);
    dib.height = U16(p + 6);
    planes = U16(p + 8);
    dib.bitsPerPixel = U16(p + 10);
    // A 12-byte header has no compression field and no masks: dib.compression keeps its default
    // BI_RGB, and 16 and 32 bits are refused.
    if (dib.bitsPerPixel != 1 && dib.bitsPerPixel != 4 && dib.bitsPerPixel != 8 && dib.bitsPerPixel != 24)
      return Refuse();
  } else {
    int32_t w = int32_t(U32(p + 4)), h = int32_t(U32(p + 8));
    // INT32_MIN has no positive counterpart, so the negation below would overflow.
    if (w <= 0 || h == 0 || h == INT32_MIN) return Refuse();
    dib.width = w;
    dib.topDown = h < 0;
    dib.height = h < 0 ? -h : h;
    planes = U16(p + 12);
    dib.bitsPerPixel = U16(p + 14);
    dib.compression = U32(p + 16);
    dib.sizeImage = U32(p + 20);
    clrUsed = U32(p + 32);
  }
  if (planes != 1 || dib.width <= 0 || dib.height <= 0 || !ValidDepth(dib.bitsPerPixel)) return Refuse();
  // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass.
  if (uint64_t(dib.width) * uint64_t(dib.height) > kMaxPixels) return Refuse();
  switch (dib.compression) {
    case BI_RGB: break;
    // An RLE stream is decoded from the bottom row up, so a negative height does not go with it.
    case BI_RLE8: if (dib.bitsPerPixel != 8 || dib.topDown) return Refuse(); break;
    case BI_RLE4: if (dib.bitsPerPixel != 4 || dib.topDown) return Refuse(); break;
    case BI_BITFIELDS: if (dib.bitsPerPixel != 16 && dib.bitsPerPixel != 32) return Refuse(); break;
    default: return Refuse();
  }
  dib.masks = DefaultMasks(dib.bitsPerPixel);
  size_t offset = dib.headerSize;
  if (dib.compression == BI_BITFIELDS) {
    // The masks start at byte 40 in either case. After a 40-byte header they are 12 extra bytes
    // and push the colour table on; in the longer headers they are fields, so offset stays. With
    // headerOnly and a 40-byte header the default masks remain.
    const uint8_t* m = p + 40;  // inside the longer headers
    if (dib.headerSize == 40) {
      if (headerOnly) m = nullptr;
      else if (available < 52) return Refuse();
      offset += 12;
    }
    if (m) {
      dib.masks.red = U32(m);
      dib.masks.green = U32(m + 4);
      dib.masks.blue = U32(m + 8);
    }
    // A mask may not reach outside the pixel: 16 bits at most for 16-bit pixels, the low 24 bits
    // for 32-bit ones.
    uint32_t limit = dib.bitsPerPixel == 16 ? 0xFFFFu : 0x00FFFFFFu;
    if (((dib.masks.red | dib.masks.green | dib.masks.blue) & ~limit) || !MasksAreUsable(dib.masks))
      return Refuse();
  }
  // The table: every entry the depth allows unless biClrUsed says fewer;
  // direct formats carry biClrUsed entries (a hint for palette devices).
  size_t entries;
  // At 4 bits, biClrUsed 0 means all 16 entries, 5 means 5, and 17 is refused.
  if (dib.bitsPerPixel <= 8) {
    size_t full = size_t(1) << dib.bitsPerPixel;
    entries = clrUsed == 0 ? full : clrUsed;
    if (entries > full) return Refuse();
  } else {
    entries = clrUsed;
    if (entries > 256) return Refuse();
  }
  size_t entryBytes = usage == DIB_PAL_COLORS ? 2 : (dib.headerSize == 12 ? 3 : 4);
  size_t tableBytes = entries * entryBytes;
  // With headerOnly no entry is read, yet tableBytes keeps the size worked out above. In the other
  // case offset was already checked against available, so the subtraction cannot wrap.
  if (headerOnly) entries = 0;
  else if (available - offset < tableBytes) return Refuse();
  const uint8_t* t = p + offset;
  if (usage == DIB_PAL_COLORS) {
    for (size_t i = 0; i < entries; ++i) dib.paletteIndices.push_back(U16(t + 2 * i));
  } else {
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t* e = t + entryBytes * i;
      // Entries are stored blue, green, red: the bytes 10 20 30 (hex) become 0x302010. The fourth
      // byte of an RGBQUAD is ignored.
      dib.colors.push_back((uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0]);
    }
  }
  // Counts the masks as well as the table: 12 for a 16-bit BI_BITFIELDS DIB with a 40-byte header
  // and no colours, 1024 for a full 8-bit table of RGBQUADs.
  dib.tableBytes = offset - dib.headerSize + tableBytes;
  dib.rowBytes = RowBytes(dib.width, dib.bitsPerPixel, 4);
  *out = std::move(dib);
  return true;
}

bool DibBitsBytes(const DibInfo& dib, UINT lines, size_t* out) {
  if (dib.compression == BI_RLE8 || dib.compression == BI_RLE4) {
    if (dib.sizeImage == 0) return Refuse();
    *out = dib.sizeImage;
    return true;
  }
  uint64_t bytes = uint64_t(dib.rowBytes) * lines;
  if (bytes > kUnbounded) return Refuse();
  *out = size_t(bytes);
  return true;
}

namespace {

// RLE streams: runs of one value, absolute runs, end of line, end of
// picture and moves. The picture starts at the bottom left. Pixels the
// stream skips stay 0.
bool DecodeRle(const DibInfo& dib, const uint8_t* s, size_t size, std::vector<uint32_t>* values) {
  // The caller must have sized *values to width times height. x and y may run past the picture;
  // put drops such pixels, so a long run is cut at the right edge and does not wrap.
  bool four = dib.compression == BI_RLE4;
  int w = dib.width, h = dib.height;
  auto put = [&](int x, int yFromBottom, uint32_t v) {
    if (x < w && yFromBottom < h) (*values)[size_t(h - 1 - yFromBottom) * w + x] = v;
  };
  int x = 0, y = 0;
  size_t i = 0;
  while (size - i >= 2) {
    uint8_t count = s[i], value = s[i + 1];
    i += 2;
    if (count > 0) {
      // In RLE4 the two halves of the byte take turns, high half first: count 5 with value 0x12
      // gives 1 2 1 2 1.
      for (int k = 0; k < count; ++k, ++x)
        put(x, y, four ? ((k & 1) ? (value & 0xF) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // move right and up
      if (size - i < 2) return Refuse();
      x += s[i];
      y += s[i + 1];
      i += 2;
    } else {  // absolute run of `value` pixels, padded to 16 bits
      // Five RLE4 pixels take 3 bytes, padded to 4.
      size_t bytes = four ? (size_t(value) + 1) / 2 : value;
      size_t padded = (bytes + 1) & ~size_t(1);
      if (size - i < bytes) return Refuse();
      for (int k = 0; k < value; ++k, ++x) {
        uint8_t b = s[i + (four ? k / 2 : k)];
        put(x, y, four ? ((k & 1) ? (b & 0xF) : (b >> 4)) : b);
      }
      // The last run of a stream may lack its padding byte; stopping at size keeps size - i from
      // wrapping in the loop's test.
      i += padded < size - i ? padded : size - i;
    }
    if (y >= h) return true;
  }
  return true;  // the stream may end without its end mark
}

}  // namespace

bool DecodeDibBits(const DibInfo& dib, const void* bits, UINT lines, std::vector<uint32_t>* values) {
  if (!bits) return Refuse();
  bool compressed = dib.compression == BI_RLE8 || dib.compression == BI_RLE4;
  // An RLE stream cannot be cut by rows without decoding it, so the caller's count is replaced by
  // the full height.
  if (compressed) lines = UINT(dib.height);
  if (lines > UINT(dib.height)) lines = UINT(dib.height);
  size_t need;
  if (!DibBitsBytes(dib, lines, &need)) return false;
  const uint8_t* b = static_cast<const uint8_t*>(bits);
  // The length is checked before the output is allocated and before a pixel is read.
  if (GlobalBytesFrom(b, kUnbounded) < need) return Refuse();
  try {
    values->assign(size_t(dib.width) * lines, 0);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  if (compressed) return DecodeRle(dib, b, need, values);
  PixelView rows;
  rows.width = dib.width;
  rows.height = int(lines);
  rows.bitsPerPixel = dib.bitsPerPixel;
  if (dib.topDown) {
    rows.top = const_cast<uint8_t*>(b);
    rows.pitch = ptrdiff_t(dib.rowBytes);
  } else {
    // The view starts at the last stored row and walks backwards: with 3 rows of 16 bytes, top is
    // b + 32 and the pitch -16, so y = 0 is the picture's top row.
    rows.top = const_cast<uint8_t*>(b) + dib.rowBytes * (lines ? lines - 1 : 0);
    rows.pitch = -ptrdiff_t(dib.rowBytes);
  }
  uint32_t* out = values->data();
  for (int y = 0; y < int(lines); ++y) {
    for (int x = 0; x < dib.width; ++x) {
      uint32_t v = rows.Get(x, y);
      // Indices and 24-bit pixels go out as Get returns them; 16 and 32-bit ones are taken apart
      // by the masks.
      if (dib.bitsPerPixel == 16 || dib.bitsPerPixel == 32) v = UnpackRgb(v, dib.masks);
      *out++ = v;
    }
  }
  return true;
}

// Without a DC, indices below 20 come from kStaticColors and higher ones become black (0).
std::vector<uint32_t> DibTableRgb(const DibInfo& dib, DeviceContext* dc) {
  if (dib.usage != DIB_PAL_COLORS) return dib.colors;
  std::vector<uint32_t> table;
  for (uint16_t index : dib.paletteIndices)
    table.push_back(dc ? dc->ResolveRgb(PALETTEINDEX(index)) : (index < 20 ? kStaticColors[index] : 0));
  return table;
}

}  // namespace gdi
}  // namespace zk
