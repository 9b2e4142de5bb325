// The pixel work of the capture windows, apart from any window or script
// object so that it can be tested and fuzzed on its own.
//
// A driver frame is width x height pixels of 2 bytes (5-5-5, blue in the
// low bits) or 3 bytes (blue, green, red), stored bottom row first with no
// row padding. A capture rectangle counts rows from the top (row 0 is the
// image's top row). Every routine here checks the rectangle against the
// frame and the lengths of what it reads and writes before it touches a
// byte: a rectangle that is inverted or reaches outside the frame is
// refused, an empty one gives an empty result.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

struct CaptureRectangle {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  // Bytes of the rectangle as packed 24-bit rows.
  size_t PackedBytes() const { return static_cast<size_t>(Width()) * static_cast<size_t>(Height()) * 3; }
};

// Whether the rectangle lies within a frame of w x h pixels, with
// left <= right and top <= bottom (an empty rectangle lies within any frame).
bool RectangleWithin(const CaptureRectangle& rect, int32_t width, int32_t height);

// Bytes a w x h frame of 24-bit pixels takes (0 for a negative size).
size_t FrameBytes(int32_t width, int32_t height, int32_t bytesPerPixel = 3);

// One 5-5-5 pixel as blue, green, red, each 5-bit value shifted left by 3.
inline void Expand555(uint16_t pixel, uint8_t* bgr) {
  bgr[0] = static_cast<uint8_t>((pixel & 0x1F) << 3);
  bgr[1] = static_cast<uint8_t>(((pixel >> 5) & 0x1F) << 3);
  bgr[2] = static_cast<uint8_t>(((pixel >> 10) & 0x1F) << 3);
}

// The preview frame handed to the script: w x h x 3 bytes in the driver's
// row order, 16-bit pixels expanded, 24-bit ones copied, zeros for any
// other bit count or where the driver's frame falls short.
std::string PreviewPixels(const uint8_t* frame, size_t length, int32_t bitsPerPixel, int32_t width,
                          int32_t height);

// GetSubFrame's cut: the rectangle's rows of a 24-bit w x h frame, bottom
// row first as stored. False when the frame is shorter than w x h x 3 bytes
// or the rectangle does not lie within it.
bool CutSubFrame(const uint8_t* frame, size_t length, int32_t width, int32_t height,
                 const CaptureRectangle& rect, std::string& out);

// GetSubFrameDiff's comparison: the largest absolute byte difference
// between the rectangle of the frame and a packed reference, 0 for an empty
// rectangle; -1 when the frame or the reference is too short or the
// rectangle does not lie within the frame.
int32_t SubFrameDifference(const uint8_t* frame, size_t length, int32_t width, int32_t height,
                           const CaptureRectangle& rect, const uint8_t* reference, size_t referenceLength);

enum class FrameConversion {
  kDone,
  kUnsupportedDepth,  // neither 2 nor 3 bytes per pixel: fails without a report
  kBadRectangle,      // the rectangle does not lie within the frame
  kShortFrame,        // the driver's frame holds fewer than w x h pixels
  kSmallOutput,       // the output area cannot take the rectangle (SMALL_BUFFER)
};

// The conversion of a driver frame to the capture rectangle in 24-bit
// pixels, top row first, packed, into `out` of `outSize` bytes.
FrameConversion ConvertCaptureFrame(const uint8_t* frame, size_t length, int32_t bytesPerPixel, int32_t width,
                                    int32_t height, const CaptureRectangle& rect, uint8_t* out, size_t outSize);

// The sample forms of Format 0 and 1 taken from converted pixels: the first
// (blue) byte of each pixel, as a byte or as a 16-bit word times 16. At
// most `samples` samples and never more than the pixels hold; the number
// written.
size_t BlueBytes(const uint8_t* pixels, size_t pixelBytes, uint8_t* out, size_t samples);
size_t BlueWords(const uint8_t* pixels, size_t pixelBytes, uint8_t* out, size_t samples);
