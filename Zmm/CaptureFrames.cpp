// Sizes are worked out in size_t from checked non-negative ints, so that no
// product of a script's numbers can wrap before it is compared.
#include "CaptureFrames.h"

#include <string.h>

// The signs and the order of the edges are tested together with the outer limits, so after a true
// answer Width() and Height() are non-negative and cannot overflow. The callers below rely on that
// before they use PackedBytes().
bool RectangleWithin(const CaptureRectangle& rect, int32_t width, int32_t height) {
  return width >= 0 && height >= 0 && rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right &&
         rect.top <= rect.bottom && rect.right <= width && rect.bottom <= height;
}

size_t FrameBytes(int32_t width, int32_t height, int32_t bytesPerPixel) {
  if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return 0;
  return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytesPerPixel);
}

std::string PreviewPixels(const uint8_t* frame, size_t length, int32_t bitsPerPixel, int32_t width,
                          int32_t height) {
  // One byte per pixel makes FrameBytes return the pixel count. A zero or negative size gives 0,
  // and the result is then an empty string.
  const size_t pixels = FrameBytes(width, height, 1);
  std::string out(pixels * 3, '\0');
  uint8_t* to = reinterpret_cast<uint8_t*>(&out[0]);
  if (bitsPerPixel == 16) {
    // Halving the length drops an odd last byte, and the smaller count keeps both the read and the
    // write in range. Pixels beyond it stay zero.
    const size_t have = length / 2 < pixels ? length / 2 : pixels;
    for (size_t i = 0; i < have; ++i) {
      Expand555(static_cast<uint16_t>(frame[2 * i] | frame[2 * i + 1] << 8), to + 3 * i);
    }
  } else if (bitsPerPixel == 24) {
    const size_t count = length < out.size() ? length : out.size();
    if (count) memcpy(to, frame, count);
  }
  return out;
}

namespace {

// The first stored byte of the rectangle's bottom row in a frame stored
// bottom row first.
size_t BottomRowStart(int32_t width, int32_t height, const CaptureRectangle& rect, int32_t bytesPerPixel) {
  // A width of 4, a height of 3, left 1 and bottom 2 leave one row below the rectangle, so with 3
  // bytes per pixel its bottom row starts at (1 * 4 + 1) * 3 = 15.
  const size_t rowsBelow = static_cast<size_t>(height - rect.bottom);
  return (rowsBelow * static_cast<size_t>(width) + static_cast<size_t>(rect.left)) *
         static_cast<size_t>(bytesPerPixel);
}

}  // namespace

bool CutSubFrame(const uint8_t* frame, size_t length, int32_t width, int32_t height,
                 const CaptureRectangle& rect, std::string& out) {
  out.clear();
  // The rectangle test also refuses negative frame sizes, for which FrameBytes would answer 0 and
  // let any length pass.
  if (!RectangleWithin(rect, width, height) || length < FrameBytes(width, height)) return false;
  const size_t row = static_cast<size_t>(rect.Width()) * 3;
  const size_t stride = static_cast<size_t>(width) * 3;
  // An empty rectangle takes nothing, and its frame may be no memory at all.
  if (rect.PackedBytes() == 0) return true;
  out.resize(rect.PackedBytes());
  size_t from = BottomRowStart(width, height, rect, 3);
  // Source and output both run upwards from the rectangle's bottom row, so the cut keeps the
  // stored row order.
  for (int32_t y = 0; y < rect.Height(); ++y, from += stride) {
    memcpy(&out[static_cast<size_t>(y) * row], frame + from, row);
  }
  return true;
}

int32_t SubFrameDifference(const uint8_t* frame, size_t length, int32_t width, int32_t height,
                           const CaptureRectangle& rect, const uint8_t* reference, size_t referenceLength) {
  if (!RectangleWithin(rect, width, height) || length < FrameBytes(width, height)) return -1;
  // PackedBytes() means something only after the rectangle has passed, hence this order of the
  // tests.
  if (referenceLength < rect.PackedBytes()) return -1;
  if (rect.PackedBytes() == 0) return 0;
  const size_t row = static_cast<size_t>(rect.Width()) * 3;
  const size_t stride = static_cast<size_t>(width) * 3;
  int32_t largest = 0;
  size_t from = BottomRowStart(width, height, rect, 3);
  for (int32_t y = 0; y < rect.Height(); ++y, from += stride) {
    const uint8_t* a = frame + from;
    // The reference is read bottom row first, the order CutSubFrame writes, so an earlier cut of
    // the same size can serve as the reference.
    const uint8_t* b = reference + static_cast<size_t>(y) * row;
    for (size_t i = 0; i < row; ++i) {
      // The smaller byte is taken from the larger, which keeps the difference between 0 and 255
      // and leaves -1 free to mean failure.
      const int32_t d = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
      if (d > largest) largest = d;
    }
  }
  return largest;
}

FrameConversion ConvertCaptureFrame(const uint8_t* frame, size_t length, int32_t bytesPerPixel, int32_t width,
                                    int32_t height, const CaptureRectangle& rect, uint8_t* out, size_t outSize) {
  // The order of the tests decides which failure is answered when several apply. The depth comes
  // first because the frame length is worked out from it.
  if (bytesPerPixel != 2 && bytesPerPixel != 3) return FrameConversion::kUnsupportedDepth;
  if (!RectangleWithin(rect, width, height)) return FrameConversion::kBadRectangle;
  if (length < FrameBytes(width, height, bytesPerPixel)) return FrameConversion::kShortFrame;
  if (outSize < rect.PackedBytes()) return FrameConversion::kSmallOutput;
  if (rect.PackedBytes() == 0) return FrameConversion::kDone;
  const size_t row = static_cast<size_t>(rect.Width()) * 3;
  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
  size_t from = BottomRowStart(width, height, rect, bytesPerPixel);
  // The first source row is the rectangle's bottom row: it fills the last
  // output row, so that the output reads top row first.
  for (int32_t y = rect.Height() - 1; y >= 0; --y, from += stride) {
    // y counts down while the source offset goes up, which turns the picture over. With a height
    // of 3 the source rows land in output rows 2, 1 and 0.
    uint8_t* to = out + static_cast<size_t>(y) * row;
    const uint8_t* source = frame + from;
    if (bytesPerPixel == 3) {
      memcpy(to, source, row);
      continue;
    }
    for (int32_t x = 0; x < rect.Width(); ++x) {
      Expand555(static_cast<uint16_t>(source[2 * x] | source[2 * x + 1] << 8), to + 3 * x);
    }
  }
  return FrameConversion::kDone;
}

// Dividing by 3 leaves out an incomplete last pixel: 7 bytes give 2 samples.
size_t BlueBytes(const uint8_t* pixels, size_t pixelBytes, uint8_t* out, size_t samples) {
  const size_t n = pixelBytes / 3 < samples ? pixelBytes / 3 : samples;
  for (size_t i = 0; i < n; ++i) out[i] = pixels[3 * i];
  return n;
}

size_t BlueWords(const uint8_t* pixels, size_t pixelBytes, uint8_t* out, size_t samples) {
  const size_t n = pixelBytes / 3 < samples ? pixelBytes / 3 : samples;
  for (size_t i = 0; i < n; ++i) {
    // The largest product, 255 * 16 = 4080 (0x0FF0), fits a 16-bit word. It is stored low byte
    // first, as F0 and then 0F.
    const uint16_t word = static_cast<uint16_t>(pixels[3 * i] * 16);
    out[2 * i] = static_cast<uint8_t>(word & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
  return n;
}
