// libFuzzer entry point for the conversion of a TWAIN source's transferred
// bitmap: any bytes, as a block of exactly their length, are converted with
// and without keeping 16-bit samples. The conversion may refuse, but never
// reads outside the block, and what it accepts holds exactly width x height
// pixels of the bitmap's bytes per pixel, the same for both.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "TwainBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's length, so that a read past it is caught.
  std::vector<uint8_t> block(data, data + size);
  TwainPixels kept, shifted;
  const bool a = ConvertTwainBitmap(block.data(), block.size(), true, kept);
  const bool b = ConvertTwainBitmap(block.data(), block.size(), false, shifted);
  if (a != b) __builtin_trap();
  if (!a) return 0;
  const size_t bytes = static_cast<size_t>((kept.BitsPerPixel + 7) / 8);
  if (kept.Data.size() != static_cast<size_t>(kept.Width) * static_cast<size_t>(kept.Height) * bytes) __builtin_trap();
  if (shifted.Data.size() != kept.Data.size() || shifted.Width != kept.Width || shifted.Height != kept.Height)
    __builtin_trap();
  return 0;
}
