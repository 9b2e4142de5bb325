/*
 * Validates packed DIB blocks, finds their pixels, and fills headers or reverses rows for
 * uncompressed pictures. ReadDibShape is the gate: it checks header, table and pixel data against
 * the block's size. The helpers that take only a header have no size to check against, so they
 * rely on that check having passed. ReadDibShape and FindDibBits both take the table length from
 * TableBytes, which keeps their pixel offsets equal. Nothing is remembered between calls.
 */
#include "PackedDib.h"

#include <stdlib.h>
#include <string.h>

namespace drawlib {

namespace {

// Assembled byte by byte, low byte first, so `p` needs no alignment. The top byte is widened to
// unsigned before the shift, because 0x80 << 24 does not fit a signed int.
uint32_t ReadU32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t ReadU16(const BYTE* p) { return uint16_t(p[0] | p[1] << 8); }

bool IsInfoSize(uint32_t size) {
  return size == kInfoHeaderSize || size == kV4HeaderSize || size == kV5HeaderSize;
}

// A core header allows neither 16 nor 32 bits.
bool DepthAllowed(uint32_t bitCount, bool core) {
  switch (bitCount) {
    case 1: case 4: case 8: case 24: return true;
    case 16: case 32: return !core;
    default: return false;
  }
}

}  // namespace

uint32_t ColorsForBitCount(uint32_t bitCount) {
  switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

bool IsInfoHeader(const void* header) { return IsInfoSize(ReadU32(static_cast<const BYTE*>(header))); }

uint32_t DibNumColors(const void* header) {
  const BYTE* p = static_cast<const BYTE*>(header);
  if (IsInfoHeader(header)) {
    const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(p);
    // A count the header states wins over the depth: 8 bits with biClrUsed 16 means 16 entries,
    // with 0 it means 256.
    if (info->biClrUsed != 0) return info->biClrUsed;
    return ColorsForBitCount(info->biBitCount);
  }
  // In the 12-byte header the bit count is the word at offset 10, and there is no colours-used
  // field.
  return ColorsForBitCount(ReadU16(p + 10));
}

uint32_t DibPaletteSize(const void* header) {
  return DibNumColors(header) * (IsInfoHeader(header) ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE));
}

namespace {
// The table bytes with the masks that follow a 40-byte BI_BITFIELDS header
// (the longer headers hold their masks themselves).
uint32_t TableBytes(const void* header) {
  const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
  uint32_t bytes = DibPaletteSize(header);
  // The size test comes first, so biCompression is never read from a 12-byte core header, which
  // ends before that field. Example: a 40-byte header, 16 bits, BI_BITFIELDS and no colours gives
  // 0 + 12 bytes, so the pixels start at 52.
  if (info->biSize == kInfoHeaderSize && info->biCompression == BI_BITFIELDS) bytes += 3 * sizeof(DWORD);
  return bytes;
}
}  // namespace

BYTE* FindDibBits(void* header) {
  BYTE* p = static_cast<BYTE*>(header);
  return p + ReadU32(p) + TableBytes(header);
}

// The cast selects the overload above, which only computes an address and writes nothing.
const BYTE* FindDibBits(const void* header) { return FindDibBits(const_cast<void*>(header)); }

uint32_t DibRowBytes(int32_t width, uint32_t bitCount) {
  // Computed in 64 bits so that width times depth cannot overflow. Five pixels at 24 bits are 120
  // bits: (120 + 31) / 32 = 4 words, 16 bytes.
  return uint32_t((uint64_t(uint32_t(width)) * bitCount + 31) / 32 * 4);
}

bool ReadDibShape(const void* dib, size_t size, DibShape* shape) {
  if (!dib || size < 4) return false;
  const BYTE* p = static_cast<const BYTE*>(dib);
  // Filled locally and copied out at the very end, so a refusal leaves the caller's shape as it
  // was.
  DibShape s;
  s.headerSize = ReadU32(p);
  if (s.headerSize != kCoreHeaderSize && !IsInfoSize(s.headerSize)) return false;
  // Must precede every field read below, since only the first four bytes are known to exist until
  // here.
  if (size < s.headerSize) return false;
  s.core = s.headerSize == kCoreHeaderSize;
  uint32_t planes;
  if (s.core) {
    s.width = ReadU16(p + 4);
    s.height = ReadU16(p + 6);
    planes = ReadU16(p + 8);
    s.bitCount = ReadU16(p + 10);
    s.compression = BI_RGB;
  } else {
    const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(p);
    s.width = info->biWidth;
    s.height = info->biHeight;
    planes = info->biPlanes;
    s.bitCount = info->biBitCount;
    s.compression = info->biCompression;
  }
  if (planes != 1 || !DepthAllowed(s.bitCount, s.core)) return false;
  // INT32_MIN is refused because its positive counterpart does not fit in int32_t.
  if (s.width <= 0 || s.height == 0 || s.height == INT32_MIN) return false;
  uint64_t rows = uint64_t(s.height < 0 ? -int64_t(s.height) : s.height);
  if (uint64_t(s.width) * rows > kMaxDibPixels) return false;

  switch (s.compression) {
    case BI_RGB: break;
    // Run-length data is accepted only at its own depth and only with a positive height, bottom
    // row first.
    case BI_RLE8: if (s.bitCount != 8 || s.height < 0) return false; break;
    case BI_RLE4: if (s.bitCount != 4 || s.height < 0) return false; break;
    case BI_BITFIELDS: if (s.bitCount != 16 && s.bitCount != 32) return false; break;
    default: return false;
  }

  // A table longer than the depth allows (or, above 8 bits, than any
  // palette) describes no picture.
  uint32_t limit = s.bitCount <= 8 ? ColorsForBitCount(s.bitCount) : 256;
  if (!s.core) {
    uint32_t used = reinterpret_cast<const BITMAPINFOHEADER*>(p)->biClrUsed;
    // Has to come before the table size is computed: with at most 256 entries the multiplication
    // by the entry size cannot wrap.
    if (used > limit) return false;
  }
  s.colors = DibNumColors(p);
  s.tableBytes = TableBytes(p);

  if (s.compression == BI_RLE8 || s.compression == BI_RLE4) {
    s.rowBytes = 0;
    // Compressed rows have no fixed length, so the size must come from the header, and a zero
    // there leaves nothing to check against.
    s.imageBytes = reinterpret_cast<const BITMAPINFOHEADER*>(p)->biSizeImage;
    if (s.imageBytes == 0) return false;
  } else {
    s.rowBytes = DibRowBytes(s.width, s.bitCount);
    uint64_t image = uint64_t(s.rowBytes) * rows;
    if (image > UINT32_MAX) return false;
    s.imageBytes = uint32_t(image);
  }
  s.bitsOffset = s.headerSize + s.tableBytes;
  // The sum is widened because a stated image size near 4 GB would wrap in 32 bits and seem to
  // fit.
  if (uint64_t(s.bitsOffset) + s.imageBytes > size) return false;
  *shape = s;
  return true;
}

void InitBitmapInfoHeader(BITMAPINFOHEADER* header, int32_t width, int32_t height, int bits,
                          bool force24) {
  memset(header, 0, sizeof(*header));
  header->biSize = kInfoHeaderSize;
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  if (force24) bits = 24;
  // Rounds up to the next depth offered, so 2 becomes 4 and 5 becomes 8, while 16 and 32 both end
  // as 24.
  if (bits <= 1) bits = 1;
  else if (bits <= 4) bits = 4;
  else if (bits <= 8) bits = 8;
  else bits = 24;
  header->biBitCount = WORD(bits);
  header->biCompression = BI_RGB;
  header->biSizeImage = DWORD((int64_t(width) * bits + 31) / 32 * 4 * height);
}

int32_t FlipDibRows(BYTE* pixels, int32_t width, int32_t height, int bits) {
  int32_t rowBytes;
  switch (bits) {
    case 1: rowBytes = (width + 7) / 8; break;
    case 4: rowBytes = (width + 1) / 2; break;
    case 8: rowBytes = width; break;
    case 24: rowBytes = 3 * width; break;
    default: return width;
  }
  // Rounds up to a multiple of four: 5 pixels at 24 bits are 15 bytes, stored as 16.
  rowBytes = (rowBytes + 3) & ~3;
  // At least one byte is requested, as malloc(0) may answer null and would look like a failure.
  BYTE* spare = static_cast<BYTE*>(malloc(rowBytes ? rowBytes : 1));
  if (!spare) return rowBytes;
  // Swaps row i with its mirror row. With 5 rows, 0 and 4 then 1 and 3 change places and row 2
  // stays; a height below 2 swaps nothing.
  for (int32_t i = 0; i < height / 2; ++i) {
    BYTE* a = pixels + size_t(i) * rowBytes;
    BYTE* b = pixels + size_t(height - 1 - i) * rowBytes;
    memcpy(spare, a, rowBytes);
    memcpy(a, b, rowBytes);
    memcpy(b, spare, rowBytes);
  }
  free(spare);
  return rowBytes;
}

}  // namespace drawlib
