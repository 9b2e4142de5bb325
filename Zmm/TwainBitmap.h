// The pixels of an image a TWAIN source transferred: a DIB in a global
// memory block (header, colour table, rows bottom row first, each padded to
// 4 bytes) turned into the rows a TwainBlock holds: top row first, without
// padding, width x height x bytes-per-pixel bytes.
//
// The block comes from a driver, so nothing of it is trusted: every size is
// checked against the block's length before a byte is read, and a bitmap
// the conversion does not serve (other than one plane, compressed, below 8
// or above 24 bits a pixel) gives no pixels at all.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

struct TwainPixels {
  std::string Data;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitsPerPixel = 0;
};

// False when the block holds no bitmap the conversion serves. With 2-byte
// pixels each 16-bit little-endian sample is shifted right by 4 (12-bit
// samples to 8), unless keepSamples.
bool ConvertTwainBitmap(const uint8_t* block, size_t size, bool keepSamples, TwainPixels& pixels);
