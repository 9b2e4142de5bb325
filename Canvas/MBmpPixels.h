// The pixel answers of the bitmap script class: the picture as 24-bit rows
// without padding (what GetDIBits answers and what Rotate and Flip turn),
// and the size of the device bitmap's own bits (what GetBitmapBits
// answers).
#pragma once

#include <stdint.h>
#include <windows.h>

#include <vector>

class MBmp;

namespace drawlib {

// The picture's pixels as blue, green, red, exactly 3 * width * height
// bytes: bottom row first, top row first while the inverse field is 0.
// Fetched through the screen with the picture's palette selected. False
// without a picture or when fetching fails.
bool PackedRgbPixels(MBmp& bitmap, std::vector<BYTE>* pixels);

// planes * height * bytes per row of the device bitmap, rounded up to an
// even number; -1 when the handle tells nothing.
int64_t DeviceBitsLength(MBmp& bitmap);

}  // namespace drawlib
