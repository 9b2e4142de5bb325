// The pixel-buffer algorithms. Resampling steps are 32-bit floats, as the
// images scripts have made so far were computed with them; positions, sums
// and products are long double so that every element lands where it always
// has.
#include "PixelBuffers.h"

#include <string.h>

namespace drawlib {

namespace {

uint32_t Word(const uint8_t* at) { return uint32_t(at[0]) | (uint32_t(at[1]) << 8); }

void PutWord(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

// The buffer holds width * height elements of `size` bytes; sizes are
// positive here. Products in 64 bits so that large sizes cannot wrap.
bool Holds(int32_t length, int32_t width, int32_t height, int32_t size) {
  return length >= 0 && int64_t(width) * height * size <= length;
}

// Reads and writes one channel value of an element: bytes for sizes 1 and
// 3, little-endian words for size 2.
struct Sample {
  int32_t size;     // bytes an element
  int32_t values;   // channel values an element (1, or 3 for colour pixels)
  int32_t width;    // bytes a channel value
  uint32_t Get(const uint8_t* element, int32_t channel) const {
    return width == 2 ? Word(element) : element[channel];
  }
  void Put(uint8_t* element, int32_t channel, uint32_t value) const {
    if (width == 2) PutWord(element, value);
    else element[channel] = uint8_t(value);
  }
};

Sample SampleOf(int32_t elementSize) {
  if (elementSize == 2) return {2, 1, 2};
  if (elementSize == 3) return {3, 3, 1};
  return {1, 1, 1};
}

bool SameSizes(int32_t dw, int32_t dh, int32_t sw, int32_t sh) { return dw == sw && dh == sh; }

// Checks shared by both resamplings: the minimum size, then the lengths.
PixelOutcome CheckResampling(int32_t destinationLength, int32_t dw, int32_t dh, int32_t sourceLength,
                             int32_t sw, int32_t sh, int32_t size, int32_t minimum) {
  // Equal sizes below 1 would otherwise copy a product of negatives.
  if (dw < 1 || dh < 1 || sw < 1 || sh < 1) return kPixelsNothing;
  if (!SameSizes(dw, dh, sw, sh) && (dw < minimum || dh < minimum || sw < minimum || sh < minimum))
    return kPixelsNothing;
  if (!Holds(destinationLength, dw, dh, size) || !Holds(sourceLength, sw, sh, size)) return kShortBuffer;
  return kPixelsDone;
}

void CopySameSize(uint8_t* destination, const uint8_t* source, int32_t w, int32_t h, int32_t size) {
  memmove(destination, source, size_t(w) * size_t(h) * size_t(size));
}

// A position cut toward zero, kept inside 0..last so that the rounding of
// the float steps can never step past the image.
int32_t Cut(long double position, int32_t last) {
  int64_t cut = int64_t(position);
  if (cut < 0) return 0;
  return cut > last ? last : int32_t(cut);
}

}  // namespace

// ---- conversions ------------------------------------------------------------

bool Byte3ToByte(const uint8_t* source, int32_t length, int32_t channel, Bytes* out) {
  out->clear();
  if (channel < -1 || channel > 2) return false;
  int32_t n = source && length > 0 ? length / 3 : 0;
  out->assign(size_t(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* pixel = source + 3 * i;
    (*out)[i] = channel < 0 ? uint8_t((pixel[0] + pixel[1] + pixel[2]) / 3) : pixel[channel];
  }
  return true;
}

void ByteToByte3(const uint8_t* source, int32_t length, Bytes* out) {
  int32_t n = source && length > 0 ? length : 0;
  out->assign(size_t(n) * 3, 0);
  for (int32_t i = 0; i < n; ++i) memset(out->data() + 3 * size_t(i), source[i], 3);
}

void ByteToByte3Ex(const uint8_t* source, int32_t length, int32_t channel, Bytes* out) {
  int32_t n = source && length > 0 ? length : 0;
  out->assign(size_t(n) * 3, 0);
  if (channel < 0 || channel > 2) return;
  for (int32_t i = 0; i < n; ++i) (*out)[3 * size_t(i) + channel] = source[i];
}

bool Byte2ToByte(const uint8_t* source, int32_t length, int32_t selector, Bytes* out) {
  int32_t n = source && length > 0 ? length / 2 : 0;
  out->assign(size_t(n), 0);
  if (selector != 0 && selector != 1) return false;
  for (int32_t i = 0; i < n; ++i) (*out)[i] = source[2 * i + selector];
  return true;
}

bool ByteToByte2(const uint8_t* source, int32_t length, int32_t selector, Bytes* out) {
  int32_t n = source && length > 0 ? length : 0;
  out->assign(size_t(n) * 2, 0);
  if (selector != 0 && selector != 1) return false;
  for (int32_t i = 0; i < n; ++i) (*out)[2 * size_t(i) + selector] = source[i];
  return true;
}

bool WordToWord2(const uint8_t* source, int32_t length, int32_t selector, Bytes* out) {
  int32_t bytes = source && length > 0 ? length : 0;
  int32_t n = bytes / 2;
  out->assign(size_t(bytes) * 2, 0);
  if (selector != 0 && selector != 1) return false;
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* value = out->data() + 4 * size_t(i) + 2 * selector;
    value[0] = source[2 * i];
    value[1] = source[2 * i + 1];
  }
  return true;
}

// ---- scans ------------------------------------------------------------------

bool IsGrayDIBits(const uint8_t* source, int32_t length, double tolerance) {
  int32_t n = source && length > 0 ? length / 3 : 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* pixel = source + 3 * i;
    int32_t mean = (pixel[0] + pixel[1] + pixel[2]) / 3;
    for (int32_t c = 0; c < 3; ++c) {
      int32_t difference = pixel[c] > mean ? pixel[c] - mean : mean - pixel[c];
      if (difference > tolerance) return false;
    }
  }
  return true;
}

namespace {

template <class Better>
bool FindExtreme(const uint8_t* source, int32_t length, int32_t elementSize, int32_t* value, Better better) {
  // Size 0 has no element count; sizes other than 1 and 2 answer nothing.
  if (!source || length <= 0 || (elementSize != 1 && elementSize != 2)) return false;
  int32_t n = length / elementSize;
  if (n < 1) return false;
  int32_t best = elementSize == 1 ? source[0] : int32_t(Word(source));
  for (int32_t i = 1; i < n; ++i) {
    int32_t v = elementSize == 1 ? source[i] : int32_t(Word(source + 2 * i));
    if (better(v, best)) best = v;
  }
  *value = best;
  return true;
}

}  // namespace

bool FindMin(const uint8_t* source, int32_t length, int32_t elementSize, int32_t* value) {
  return FindExtreme(source, length, elementSize, value, [](int32_t a, int32_t b) { return a < b; });
}

bool FindMax(const uint8_t* source, int32_t length, int32_t elementSize, int32_t* value) {
  return FindExtreme(source, length, elementSize, value, [](int32_t a, int32_t b) { return a > b; });
}

// ---- resampling ---------------------------------------------------------------

PixelOutcome Stretch(uint8_t* destination, int32_t destinationLength, int32_t dw, int32_t dh,
                     const uint8_t* source, int32_t sourceLength, int32_t sw, int32_t sh, int32_t elementSize) {
  if (!destination || !source) return kShortBuffer;
  const int32_t k = SampleOf(elementSize).size;
  PixelOutcome checked = CheckResampling(destinationLength, dw, dh, sourceLength, sw, sh, k, 1);
  if (checked != kPixelsDone) return checked;
  if (SameSizes(dw, dh, sw, sh)) {
    CopySameSize(destination, source, sw, sh, k);
    return kPixelsDone;
  }
  const float xs = float(static_cast<long double>(sw) / dw);
  const float ys = float(static_cast<long double>(sh) / dh);
  uint8_t* to = destination;
  long double y = 0;
  for (int32_t row = 0; row < dh; ++row, y += ys) {
    const uint8_t* line = source + size_t(Cut(y, sh - 1)) * size_t(sw) * k;
    long double x = 0;
    for (int32_t column = 0; column < dw; ++column, x += xs) {
      memcpy(to, line + size_t(Cut(x, sw - 1)) * k, size_t(k));
      to += k;
    }
  }
  return kPixelsDone;
}

PixelOutcome QStretch(uint8_t* destination, int32_t destinationLength, int32_t dw, int32_t dh,
                      const uint8_t* source, int32_t sourceLength, int32_t sw, int32_t sh, int32_t elementSize) {
  if (!destination || !source) return kShortBuffer;
  const Sample sample = SampleOf(elementSize);
  const int32_t k = sample.size;
  PixelOutcome checked = CheckResampling(destinationLength, dw, dh, sourceLength, sw, sh, k, 3);
  if (checked != kPixelsDone) return checked;
  if (SameSizes(dw, dh, sw, sh)) {
    CopySameSize(destination, source, sw, sh, k);
    return kPixelsDone;
  }
  const long double margin = 1.1f;
  const float xs = float((sw - margin) / (dw - 1));
  const float ys = float((sh - margin) / (dh - 1));
  const size_t rowBytes = size_t(sw) * k;
  const uint32_t top = sample.width == 2 ? 0xFFFF : 0xFF;
  uint8_t* to = destination;

  int32_t iy = 0;  // source row of the upper samples
  long double y = 0;
  for (int32_t row = 0; row < dh; ++row, y += ys) {
    long double fy = y - iy;
    int64_t m = int64_t(fy);
    if (m >= 1) {
      fy -= m;
      iy += int32_t(m);
    }
    // The two rows stay inside the image whatever the float steps did.
    const int32_t upper = iy < sh - 2 ? iy : sh - 2;
    const uint8_t* current = source + size_t(upper) * rowBytes;
    const uint8_t* next = current + rowBytes;
    const long double w0 = float(1 - fy);

    // L and R: the vertical samples at the column position and the element
    // after it, per channel, cut to the sample width.
    uint32_t L[3], R[3];
    auto vertical = [&](int32_t c) {
      if (c > sw - 2) c = sw - 2;
      for (int32_t ch = 0; ch < sample.values; ++ch) {
        const size_t a = size_t(c) * k, b = size_t(c + 1) * k;
        L[ch] = uint32_t(int64_t(sample.Get(current + a, ch) * w0 + sample.Get(next + a, ch) * fy)) & top;
        R[ch] = uint32_t(int64_t(sample.Get(current + b, ch) * w0 + sample.Get(next + b, ch) * fy)) & top;
      }
    };
    int32_t ix = 0;  // column position
    vertical(0);
    long double x = 0;
    for (int32_t column = 0; column < dw; ++column, x += xs) {
      long double fx = x - ix;
      int64_t mx = int64_t(fx);
      if (mx >= 1) {
        fx -= mx;
        ix += int32_t(mx);
        vertical(ix);
      }
      for (int32_t ch = 0; ch < sample.values; ++ch)
        sample.Put(to, ch, uint32_t(int64_t((1 - fx) * L[ch] + R[ch] * fx)));
      to += k;
    }
  }
  return kPixelsDone;
}

PixelOutcome Stretch2To1(uint8_t* buffer, int32_t length, int32_t width, int32_t height, int32_t elementSize) {
  const int32_t k = SampleOf(elementSize).size;
  const int32_t hw = width / 2, hh = height / 2;
  if (hw < 1 || hh < 1) return kPixelsNothing;
  if (!buffer || !Holds(length, width, height, k)) return kShortBuffer;
  // The input stride 2 * hw + w is 2w for even widths; for odd ones it is
  // one element short of two rows, so each output row starts one element
  // further left than row 2r. Kept: images halved so far were made so.
  const size_t inputStride = size_t(2 * hw + width);
  uint8_t* to = buffer;
  for (int32_t r = 0; r < hh; ++r) {
    for (int32_t c = 0; c < hw; ++c) {
      const uint8_t* from = buffer + (size_t(r) * inputStride + 2 * size_t(c)) * k;
      memmove(to, from, size_t(k));
      to += k;
    }
  }
  return kPixelsDone;
}

PixelOutcome Stretch2To21(uint8_t* buffer, int32_t length, int32_t width, int32_t height, int32_t elementSize) {
  const int32_t k = SampleOf(elementSize).size;
  const int32_t hh = height / 2;
  if (hh < 1 || width < 1) return kPixelsNothing;
  if (!buffer || !Holds(length, width, height, k)) return kShortBuffer;
  const size_t rowBytes = size_t(width) * k;
  for (int32_t r = 1; r < hh; ++r) memmove(buffer + size_t(r) * rowBytes, buffer + size_t(2 * r) * rowBytes, rowBytes);
  return kPixelsDone;
}

}  // namespace drawlib
