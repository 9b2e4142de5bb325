// The light greys of a bitmap file image taken over by another colour.
//
// A bitmap file is a 14-byte file header (the offset of the pixel bits at
// byte 10), an information header, a colour table and the pixel rows. The
// bytes come from scripts, so every field that says where something lies
// or how much of it there is may be wrong: the image is recoloured only as
// far as everything it names lies inside the bytes, and left unchanged
// otherwise.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <windows.h>

namespace zk::gui {

// Recolours the image in place: the colour-table entries of a 1-, 4-, 8- or
// 16-bit image (the used-colours count, or 2 to the power of the bit count
// for up to 8 bits, none for 16 bits, when that count is 0), the pixels of
// a 24-bit image with a positive height. Compressed images, other depths,
// a negative height and the colour 0xC0C0C0 change nothing. False when the
// bytes do not hold what the headers promise, or the pixels would start
// inside the headers (nothing is changed then).
bool RecolourBmpFileGreys(uint8_t* file, size_t size, COLORREF colour);

}  // namespace zk::gui
