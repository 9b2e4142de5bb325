// Layer-internal: the reader of device-independent bitmaps (DIBs).
//
// A DIB is a header (12, 40, 108 or 124 bytes), a colour table (RGBTRIPLEs
// after a 12-byte header, RGBQUADs or 16-bit palette indices otherwise; the
// three BI_BITFIELDS masks after a 40-byte header) and pixel rows padded to
// 32 bits, bottom row first unless the height is negative, or an RLE stream.
//
// Outside bytes come as bare pointers, as the Win32 calls take them. The
// reader never trusts a length it cannot see: when the bytes lie in a global
// block (a packed DIB, a file read into a block, the clipboard), the block's
// end bounds every read, and a header, table or bits that run past it are
// refused with ERROR_INVALID_PARAMETER; elsewhere the header's own sizes are
// all there is. Decoded pictures are limited to kMaxPixels.
#ifndef ZELK_PLATFORM_SRC_GDI_DIBFORMAT_H
#define ZELK_PLATFORM_SRC_GDI_DIBFORMAT_H

#include <windows.h>

#include <cstdint>
#include <vector>

#include "PixelView.h"

namespace zk {
namespace gdi {

class DeviceContext;

struct DibInfo {
  size_t headerSize = 0;    // 12, 40, 108 or 124
  int width = 0;            // > 0
  int height = 0;           // > 0 (the absolute value of the header's)
  bool topDown = false;     // the header's height was negative
  int bitsPerPixel = 0;     // 1, 4, 8, 16, 24 or 32
  DWORD compression = BI_RGB;
  DWORD sizeImage = 0;      // the header's biSizeImage
  ChannelMasks masks;       // 16 and 32 bits
  UINT usage = DIB_RGB_COLORS;
  std::vector<uint32_t> colors;      // DIB_RGB_COLORS: the table as rgb
  std::vector<uint16_t> paletteIndices;  // DIB_PAL_COLORS: the table as indices
  size_t tableBytes = 0;    // bytes between the header and the bits (table or masks)
  size_t rowBytes = 0;      // bytes of one uncompressed row
  bool Indexed() const { return bitsPerPixel <= 8; }
  size_t TableEntries() const { return usage == DIB_PAL_COLORS ? paletteIndices.size() : colors.size(); }
};

// Reads the header and table at `info`. False with ERROR_INVALID_PARAMETER
// for unknown header sizes, formats or usages, sizes that overflow, and
// tables that run past the block holding them.
// With headerOnly the table is neither read nor checked (CreateDIBitmap's
// separate header).
bool ReadDibInfo(const void* info, UINT usage, DibInfo* out, bool headerOnly = false);

// Bytes the pixel data of `lines` scan lines take (compressed DIBs: the
// header's biSizeImage, which must not be 0).
bool DibBitsBytes(const DibInfo& dib, UINT lines, size_t* out);

// Decodes `lines` scan lines (all of them for compressed DIBs) into one value
// per pixel, top row first: indices for indexed formats, rgb for direct ones.
// False with ERROR_INVALID_PARAMETER when the bits run past their block or an
// RLE stream runs past biSizeImage.
bool DecodeDibBits(const DibInfo& dib, const void* bits, UINT lines, std::vector<uint32_t>* values);

// The table as rgb colours, DIB_PAL_COLORS resolved through the DC's palette
// (dc may be null: then through the default palette).
std::vector<uint32_t> DibTableRgb(const DibInfo& dib, DeviceContext* dc);

}  // namespace gdi
}  // namespace zk

#endif
