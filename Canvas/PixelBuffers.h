// Pixel buffers: raw image samples that scripts keep in Strings, and the
// conversions, scans and resamplings the drawing library offers over them.
//
// A buffer is a byte block with its length; the image's width and height
// travel beside it. Elements are 1 byte (grey or one channel), 2 bytes (an
// unsigned little-endian 16-bit sample, "Word") or 3 bytes (a colour pixel
// whose channels are handled one by one in byte order: blue, green, red in
// a DIB). Images are packed: element (x, y) is number y * width + x.
//
// These functions are the pure algorithms behind the script handlers and
// touch nothing but the bytes they are given. Every one is bounded by the
// lengths it gets: a conversion reads whole elements of its source only, a
// scan stops at the end, and a resampling or halving whose stated sizes do
// not fit its buffers answers kShortBuffer without touching anything, so
// that sizes from a script can never reach past a String.
#pragma once

#include <stdint.h>

#include <vector>

namespace drawlib {

using Bytes = std::vector<uint8_t>;

// What a resampling or halving did.
enum PixelOutcome : int {
  kPixelsDone = 0,     // the buffer was written (or the sizes ask for no work)
  kPixelsNothing = 1,  // sizes below the minimum: nothing changed, as asked
  kShortBuffer = 2,    // a buffer is shorter than its sizes: nothing changed
};

// ---- conversions: each fills `out` (cleared first) with the new buffer.

// One byte a pixel: channel 0..2, or -1 for the floor of the mean of the
// three. False, `out` empty, for any other channel.
bool Byte3ToByte(const uint8_t* source, int32_t length, int32_t channel, Bytes* out);
// Each byte v as the pixel (v, v, v).
void ByteToByte3(const uint8_t* source, int32_t length, Bytes* out);
// Each byte v in one channel of a pixel, the others 0; a channel outside
// 0..2 gives all-zero pixels.
void ByteToByte3Ex(const uint8_t* source, int32_t length, int32_t channel, Bytes* out);
// For the three selector conversions: false when the selector is neither 0
// nor 1, with `out` then the zero-filled result of the right length.
// Byte2ToByte: the low (0) or high (1) byte of each word.
bool Byte2ToByte(const uint8_t* source, int32_t length, int32_t selector, Bytes* out);
// ByteToByte2: each byte as a word, v (0) or v << 8 (1).
bool ByteToByte2(const uint8_t* source, int32_t length, int32_t selector, Bytes* out);
// WordToWord2: each word as a 32-bit value, w (0) or w << 16 (1); the
// result is 2 * length bytes, so an odd length leaves two zero bytes at the
// end.
bool WordToWord2(const uint8_t* source, int32_t length, int32_t selector, Bytes* out);

// ---- scans

// True when every whole pixel has each channel within `tolerance` of the
// floor of its mean (also for no pixels); trailing bytes are ignored.
bool IsGrayDIBits(const uint8_t* source, int32_t length, double tolerance);
// The smallest (largest) element of size 1 or 2. False for any other size
// (0 included) and for a buffer without a whole element.
bool FindMin(const uint8_t* source, int32_t length, int32_t elementSize, int32_t* value);
bool FindMax(const uint8_t* source, int32_t length, int32_t elementSize, int32_t* value);

// ---- resampling of packed images with `elementSize` bytes an element
// (1, 2 or 3), destination first. The destination must hold
// dw * dh * elementSize bytes and the source sw * sh * elementSize.

// Nearest neighbour: equal sizes copy; any size below 1 does nothing; else
// the steps source / destination, rounded to 32-bit floats, are added up
// in extended precision and each position cut toward zero.
PixelOutcome Stretch(uint8_t* destination, int32_t destinationLength, int32_t dw, int32_t dh,
                     const uint8_t* source, int32_t sourceLength, int32_t sw, int32_t sh, int32_t elementSize);
// Bilinear: equal sizes copy; any size below 3 does nothing; steps
// (source - 1.1) / (destination - 1) as 32-bit floats, the 1.1 margin
// keeping the second sample of each pair inside the image.
PixelOutcome QStretch(uint8_t* destination, int32_t destinationLength, int32_t dw, int32_t dh,
                      const uint8_t* source, int32_t sourceLength, int32_t sw, int32_t sh, int32_t elementSize);
// In place, halving both sizes: output element r * (w/2) + c is input
// element r * (2 * (w/2) + w) + 2c. For an even width that is row 2r,
// column 2c; for an odd width the rows drift one element a row to the left,
// which stored images made with this function rely on and so is kept.
// Nothing happens when w/2 or h/2 is below 1.
PixelOutcome Stretch2To1(uint8_t* buffer, int32_t length, int32_t width, int32_t height, int32_t elementSize);
// In place, halving the height: row 2r becomes row r. Nothing happens when
// h/2 is below 1 or the width below 1.
PixelOutcome Stretch2To21(uint8_t* buffer, int32_t length, int32_t width, int32_t height, int32_t elementSize);

}  // namespace drawlib
