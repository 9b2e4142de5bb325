// Packed DIBs as the bitmaps of the drawing library hold and exchange them.
//
// A packed DIB is one block of bytes: a header, a colour table and the pixel
// rows, in this order. The header is 40 bytes (BITMAPINFOHEADER), or one of
// the longer headers of later BMP versions (108 and 124 bytes), which begin
// with the same 40 bytes and are read by them, or the 12-byte core header
// (BITMAPCOREHEADER) of the oldest files. The table holds RGBQUADs behind an
// info header and RGBTRIPLEs behind a core header; a 40-byte header with
// BI_BITFIELDS is followed by its three colour masks. Rows are padded to 32
// bits and stored bottom row first when the height is positive.
//
// Blocks come from files, memory images and the clipboard, so their sizes are
// never trusted: ReadDibShape checks that the header, the table and the rows
// all fit into the bytes there are before anything reads them, and every
// other function here expects a block that passed it (or one built here).
//
// Where the pixels start is a fixed rule of the stored format: right behind
// the colour table. The bits offset of a BMP file's own header is not used,
// so a file that leaves a gap between the table and its pixels is read with
// the bytes of the gap as its first pixels; files written here never have a
// gap.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

namespace drawlib {

enum : uint32_t {
  kCoreHeaderSize = 12,
  kInfoHeaderSize = 40,
  kV4HeaderSize = 108,
  kV5HeaderSize = 124,
  kFileHeaderSize = 14,
  // Pictures above this many pixels are refused, as the drawing layer does.
  kMaxDibPixels = 1u << 26,
};

// What ReadDibShape found in a block.
struct DibShape {
  uint32_t headerSize = 0;   // 12, 40, 108 or 124
  bool core = false;         // 12-byte header: 16-bit sizes, RGBTRIPLE entries
  int32_t width = 0;         // > 0
  int32_t height = 0;        // as stored: > 0 bottom row first, < 0 top row first
  uint16_t bitCount = 0;     // 1, 4, 8, 16, 24 or 32 (core: 1, 4, 8 or 24)
  uint32_t compression = 0;  // BI_RGB, BI_RLE8, BI_RLE4 or BI_BITFIELDS
  uint32_t colors = 0;       // entries of the colour table (DibNumColors)
  uint32_t tableBytes = 0;   // bytes between the header and the pixels
  uint32_t rowBytes = 0;     // bytes of one padded row (0 when compressed)
  uint32_t imageBytes = 0;   // bytes of the pixel data
  uint32_t bitsOffset = 0;   // headerSize + tableBytes
};

// Checks the block's bytes and describes them. False for a header of
// another size, a depth, compression, width or height this reader does not
// take, a colour table longer than the depth allows, and for a header,
// table or pixel data that runs past `size`.
bool ReadDibShape(const void* dib, size_t size, DibShape* shape);

// 2 for 1 bit, 16 for 4, 256 for 8, 0 for every other depth.
uint32_t ColorsForBitCount(uint32_t bitCount);

// Whether the header is read as a 40-byte one (sizes 40, 108 and 124).
bool IsInfoHeader(const void* header);

// The entries of the table: an info header's colours used when not 0, else
// the count for its depth; a core header's count for its depth.
uint32_t DibNumColors(const void* header);
// The bytes of those entries: 4 each behind an info header, 3 behind a core.
uint32_t DibPaletteSize(const void* header);
// The first pixel byte: header size + table bytes (the masks of a 40-byte
// BI_BITFIELDS header included) into the block.
BYTE* FindDibBits(void* header);
const BYTE* FindDibBits(const void* header);

// Bytes of a row of `width` pixels at the depth, padded to 32 bits.
uint32_t DibRowBytes(int32_t width, uint32_t bitCount);

// Zeroes the header and fills it for a BI_RGB picture: depth 24 when
// `force24`, else 1 for bits up to 1, 4 up to 4, 8 up to 8 and 24 above;
// image size ((width * depth + 31) / 32) * 4 * height.
void InitBitmapInfoHeader(BITMAPINFOHEADER* header, int32_t width, int32_t height, int bits,
                          bool force24);

// Reverses the order of the rows in place (1, 4, 8 and 24 bits) and answers
// the padded row length; other depths change nothing and answer the width.
// When the spare row cannot be had nothing changes either.
int32_t FlipDibRows(BYTE* pixels, int32_t width, int32_t height, int bits);

}  // namespace drawlib
