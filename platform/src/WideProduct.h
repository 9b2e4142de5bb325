// Layer-internal: exact products of two 64-bit magnitudes, for the shape
// tests whose squared distances outgrow 64 bits (coordinates up to 2^27
// make squares of squares near 2^116).
#ifndef ZELK_PLATFORM_SRC_WIDEPRODUCT_H
#define ZELK_PLATFORM_SRC_WIDEPRODUCT_H

#include <cstdint>

namespace zk {

// An unsigned 128-bit value as two halves, ordered.
struct Wide {
  uint64_t hi;
  uint64_t lo;
  bool operator<(const Wide& o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }
  bool operator<=(const Wide& o) const { return !(o < *this); }
  bool operator==(const Wide& o) const { return hi == o.hi && lo == o.lo; }
};

inline Wide Multiply(uint64_t a, uint64_t b) {
  uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  Wide w;
  w.lo = (middle << 32) | (p00 & 0xFFFFFFFFu);
  w.hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
  return w;
}

inline uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

}  // namespace zk

#endif
