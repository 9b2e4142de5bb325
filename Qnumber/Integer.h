// Integer: the signed integer of any size, an UnsignedInteger magnitude and a
// sign flag.
//
// Sign and magnitude rather than two's complement, so that every operation
// works on the unsigned kernel and a one-limb value stays inline. The sign of
// zero is not normalised: negating zero, a product with a negative zero
// factor, or a sum of opposite values whose left one is negative leaves a
// zero with the flag set (a negative zero). Equality and the orderings take
// it for zero; the hexadecimal text shows it as -0x0.
#pragma once

#include <stdint.h>

#include "UnsignedInteger.h"

class Integer {
 public:
  Integer() : Negative(0) {}
  // |n| in one limb (-2^31 gives 0x80000000), negative when n < 0.
  Integer(int32_t n);
  explicit Integer(const UnsignedInteger& magnitude) : Magnitude(magnitude), Negative(0) {}
  Integer(const UnsignedInteger& magnitude, bool negative) : Magnitude(magnitude), Negative(negative) {}
  Integer(const Integer& other) = default;
  Integer(Integer&& other) noexcept = default;
  Integer& operator=(const Integer& other);
  Integer& operator=(Integer&& other);

  Integer operator-() const;
  Integer operator+(const Integer& b) const;
  Integer operator-(const Integer& b) const;
  Integer operator*(const Integer& b) const;
  Integer operator*(int32_t n) const;
  // Truncated towards zero; a zero divisor throws (UnsignedInteger).
  Integer operator/(const Integer& b) const;
  // The remainder of the magnitudes, with the dividend's sign.
  Integer operator%(const Integer& b) const;

  bool operator==(const Integer& b) const;
  bool operator!=(const Integer& b) const { return !(*this == b); }
  bool operator==(int32_t n) const;
  // Whether this - b is positive (a negative zero difference is not).
  bool operator>(const Integer& b) const;
  bool operator<(const Integer& b) const;

  // The lowest limb, negated when the flag is set: larger values wrap.
  int32_t ToLong() const;
  double ToDouble() const;
  bool IsZero() const { return Magnitude.IsInlineZero(); }
  // Whether the value is above zero (flag clear, magnitude not zero).
  bool IsPositive() const { return !Negative && !Magnitude.IsZero(); }

  uint64_t HexTextSize() const { return 1 + Magnitude.HexTextSize(); }
  // "-" when the flag is set, then the magnitude's text; returns the length.
  int PrintHex(char* buffer) const;

  // |a| < |b| as the magnitudes order.
  static bool MagnitudeLess(const Integer& a, const Integer& b);

  UnsignedInteger Magnitude;  // the absolute value, trimmed
  uint8_t Negative;           // 1 when negative (also for a negative zero)
};
