/*
 * Does signed arithmetic by choosing, from the two sign flags, which unsigned operation to run on
 * the magnitudes and which flag the result gets. Magnitudes are subtracted larger minus smaller,
 * because the unsigned kernel throws rather than give a negative result. The orderings subtract
 * and test the sign of the difference.
 */
#include "Integer.h"

#include <utility>

// Negating in unsigned arithmetic avoids the signed overflow that -n would have for -2^31.
Integer::Integer(int32_t n)
    : Magnitude(n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n)), Negative(n < 0) {}

Integer& Integer::operator=(const Integer& other) {
  Magnitude = other.Magnitude;
  Negative = other.Negative;
  return *this;
}

Integer& Integer::operator=(Integer&& other) {
  Magnitude = std::move(other.Magnitude);
  Negative = other.Negative;
  return *this;
}

Integer Integer::operator-() const { return Integer(Magnitude, !Negative); }

bool Integer::MagnitudeLess(const Integer& a, const Integer& b) { return a.Magnitude < b.Magnitude; }

Integer Integer::operator+(const Integer& b) const {
  if (Negative == b.Negative) return Integer(Magnitude + b.Magnitude, Negative);
  // For 3 + (-5) the magnitudes give 5 - 3 = 2 and the flag comes from b, so the result is -2.
  if (MagnitudeLess(*this, b)) return Integer(b.Magnitude - Magnitude, b.Negative);
  return Integer(Magnitude - b.Magnitude, Negative);
}

Integer Integer::operator-(const Integer& b) const {
  if (Negative != b.Negative) return Integer(Magnitude + b.Magnitude, Negative);
  if (MagnitudeLess(*this, b)) return Integer(b.Magnitude - Magnitude, !Negative);
  return Integer(Magnitude - b.Magnitude, Negative);
}

Integer Integer::operator*(const Integer& b) const {
  return Integer(Magnitude * b.Magnitude, (Negative ^ b.Negative) != 0);
}

Integer Integer::operator*(int32_t n) const {
  uint32_t w = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  return Integer(Magnitude * w, (Negative ^ (n < 0)) != 0);
}

Integer Integer::operator/(const Integer& b) const {
  return Integer(Magnitude / b.Magnitude, (Negative ^ b.Negative) != 0);
}

// -7 % 3 gives 7 % 3 = 1 with the dividend's flag, so -1; this agrees with the truncating
// division, as -2 * 3 - 1 = -7.
Integer Integer::operator%(const Integer& b) const { return Integer(Magnitude % b.Magnitude, Negative != 0); }

bool Integer::operator==(const Integer& b) const {
  return Magnitude == b.Magnitude && (Negative == b.Negative || Magnitude.IsInlineZero());
}

bool Integer::operator==(int32_t n) const {
  uint32_t w = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  // The test for n == 0 lets a negative zero equal 0, although the flags differ.
  return Magnitude.IsInline() && Magnitude.Word == w && (Negative == (n < 0) || n == 0);
}

bool Integer::operator>(const Integer& b) const { return (*this - b).IsPositive(); }

bool Integer::operator<(const Integer& b) const { return (b - *this).IsPositive(); }

int32_t Integer::ToLong() const {
  uint32_t low = Magnitude.Limb(0);
  return static_cast<int32_t>(Negative ? 0u - low : low);
}

double Integer::ToDouble() const {
  double d = Magnitude.ToDouble();
  return Negative ? -d : d;
}

int Integer::PrintHex(char* buffer) const {
  int n = 0;
  if (Negative) buffer[n++] = '-';
  return n + Magnitude.PrintHex(buffer + n);
}
