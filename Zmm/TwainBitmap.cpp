/*
 * Turns an untrusted DIB block into tightly packed rows, top row first. It checks the header,
 * works out the sizes in 64 bits, compares them with the block's length, and only then copies. The
 * result is handed over at the end, so a refused block leaves the caller's pixels as they were.
 */
#include "TwainBitmap.h"

#include <string.h>

#include "platform/wingdi.h"

bool ConvertTwainBitmap(const uint8_t* block, size_t size, bool keepSamples, TwainPixels& pixels) {
  BITMAPINFOHEADER header;
  if (!block || size < sizeof header) return false;
  memcpy(&header, block, sizeof header);
  if (header.biSize < sizeof header || header.biSize > size) return false;
  if (header.biPlanes != 1 || header.biCompression != BI_RGB) return false;
  if (header.biBitCount < 8 || header.biBitCount > 24 || header.biWidth <= 0 || header.biHeight == 0) return false;
  // A negative height is a bitmap stored top row first.
  const bool topDown = header.biHeight < 0;
  const uint64_t width = static_cast<uint64_t>(header.biWidth);
  // Negating in 64 bits keeps the lowest 32-bit height from overflowing; -480 becomes 480.
  const uint64_t height = topDown ? 0 - static_cast<int64_t>(header.biHeight) : static_cast<uint64_t>(header.biHeight);
  const uint64_t bytesPerPixel = (header.biBitCount + 7u) / 8u;
  const uint64_t rowBytes = width * bytesPerPixel;
  // Rounds up to a multiple of 4: 3 pixels of 24 bits take 9 bytes, stored in a stride of 12.
  const uint64_t stride = (rowBytes + 3) & ~uint64_t{3};
  const uint64_t table = header.biBitCount == 24 ? 0 : uint64_t{4} * header.biClrUsed;
  const uint64_t start = uint64_t{header.biSize} + table;
  // The start is compared first, since size - start would wrap around if it lay past the end.
  if (rowBytes * height > 0x7FFFFFFF || start > size || stride * height > size - start) return false;

  std::string data(static_cast<size_t>(rowBytes * height), '\0');
  for (uint64_t row = 0; row < height; ++row) {
    const uint64_t from = start + stride * (topDown ? row : height - 1 - row);
    memcpy(&data[static_cast<size_t>(rowBytes * row)], block + from, static_cast<size_t>(rowBytes));
  }
  if (bytesPerPixel == 2 && !keepSamples) {
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
      // The casts to uint8_t stop a byte above 0x7F from being sign-extended into the high half.
      // The bytes BC 0A form 0x0ABC, which is stored back as AB 00.
      const uint16_t sample = static_cast<uint16_t>(static_cast<uint8_t>(data[i]) | static_cast<uint8_t>(data[i + 1]) << 8);
      const uint16_t shifted = static_cast<uint16_t>(sample >> 4);
      data[i] = static_cast<char>(shifted & 0xFF);
      data[i + 1] = static_cast<char>(shifted >> 8);
    }
  }
  pixels.Data.swap(data);
  pixels.Width = static_cast<int32_t>(width);
  pixels.Height = static_cast<int32_t>(height);
  pixels.BitsPerPixel = header.biBitCount;
  return true;
}
