/*
 * Keeps exact fractions and converts them to and from double. The binary operators build their
 * result in a fresh Q by cross-multiplying and then call Norm, which divides both parts by their
 * Gcd; the compound forms compute that result first and store it with SetValue. Equality compares
 * the parts one by one and so needs both sides in lowest terms, while the orderings multiply
 * across.
 */
#include "Q.h"

#include <math.h>

#include "pwException.h"
#include "pwMemory.h"

namespace {

const char kDivideByZero[] = "Divide by zero in function Q Q::operator/( const Q & r ) const";
const char kNotFinite[] = "in function Q :: Q( double x, int digits ) : the number is not finite";

// |x| = m * 2^e with m odd (or 0), exactly.
void Decompose(double x, uint64_t& m, int& e) {
  int exponent;
  double fraction = frexp(x, &exponent);  // x = fraction * 2^exponent, fraction in [0.5, 1)
  // The fraction times 2^53 is a whole number from 2^52 up to below 2^53, so the cast loses
  // nothing; 1.0 = 0.5 * 2^1 gives m = 2^52 and e = -52.
  m = static_cast<uint64_t>(ldexp(fraction, 53));
  e = exponent - 53;
}

UnsignedInteger FromWide(uint64_t m) {
  UnsignedInteger r(static_cast<uint32_t>(m));
  if (m >> 32) {
    r.Resize(2);
    r.Limbs[1] = static_cast<uint32_t>(m >> 32);
  }
  return r;
}

// The rational m * 2^e, m odd, in lowest terms.
void SetPowerOfTwo(Q& q, uint64_t m, int e) {
  q.Numerator.Magnitude = FromWide(m);
  q.Denominator = 1u;
  // With m odd, a power of two in the denominator shares no divisor with it: 0.75 arrives as m =
  // 3, e = -2 and becomes 3/4.
  if (e >= 0)
    q.Numerator.Magnitude.ShiftLeft(static_cast<uint32_t>(e));
  else
    q.Denominator.ShiftLeft(static_cast<uint32_t>(-e));
}

}  // namespace

Q::Q(double x, int digits) : Denominator(1u) {
  if (!isfinite(x)) throw BadParameters(kNotFinite);
  bool negative = x < 0;
  if (x == 0) return;  // -0.0 counts as positive
  uint64_t m;
  int e;
  Decompose(negative ? -x : x, m, e);
  if (digits < 1) digits = 1;
  // m has 53 significant bits here, so the shift keeps exactly the top digits bits: 7 with digits
  // = 2 goes from binary 111 to m = 3, e = 1, which is 6. The top bit survives, so m is not 0 and
  // its count of trailing zeros is defined.
  if (digits < 53) {
    m >>= 53 - digits;
    e += 53 - digits;
  }
  int zeros = __builtin_ctzll(m);
  m >>= zeros;
  e += zeros;
  SetPowerOfTwo(*this, m, e);
  Numerator.Negative = negative;
  Norm();
}

Q Q::Exact(double x) {
  if (!isfinite(x)) throw BadParameters(kNotFinite);
  Q q;
  if (x == 0) return q;
  uint64_t m;
  int e;
  Decompose(x < 0 ? -x : x, m, e);
  int zeros = __builtin_ctzll(m);
  SetPowerOfTwo(q, m >> zeros, e + zeros);
  q.Numerator.Negative = x < 0;
  return q;
}

Q& Q::operator=(const Q& other) {
  ZelkAss::operator=(other);
  SetValue(other);
  return *this;
}

void Q::SetValue(const Q& other) {
  if (this == &other) return;
  // Both parts are copied before either field changes, so running out of memory leaves the old
  // number whole.
  Integer numerator(other.Numerator);
  UnsignedInteger denominator(other.Denominator);
  Numerator = std::move(numerator);
  Denominator = std::move(denominator);
}

void* Q::operator new(size_t size) { return pwMalloc(static_cast<unsigned int>(size)); }

void Q::operator delete(void* block) { pwFree(block); }

void Q::Norm() {
  if (Numerator.Magnitude.IsZero()) {
    Numerator.Magnitude = 0u;
    Denominator = 1u;
    return;
  }
  UnsignedInteger g = Gcd(Numerator.Magnitude, Denominator);
  if (g.IsInlineOne()) return;
  Denominator /= g;
  Numerator.Magnitude /= g;
}

Q Q::operator-() const {
  Q r(*this);
  r.Numerator.Negative = !r.Numerator.Negative;
  return r;
}

Q Q::operator+(const Q& r) const {
  // Taking the common divisor out first keeps the products small: for 1/6 + 1/4, g = 2, the parts
  // are 2 and 3, the numerator is 1 * 2 + 1 * 3 = 5 and the denominator 2 * 6 = 12.
  UnsignedInteger g = Gcd(Denominator, r.Denominator);
  UnsignedInteger rightPart = r.Denominator / g;
  UnsignedInteger leftPart = Denominator / g;
  Q sum;
  sum.Numerator = Numerator * Integer(rightPart) + r.Numerator * Integer(leftPart);
  sum.Denominator = rightPart * Denominator;
  sum.Norm();
  return sum;
}

Q Q::operator-(const Q& r) const { return *this + -r; }

Q Q::operator*(const Q& r) const {
  Q product;
  product.Numerator = Numerator * r.Numerator;
  product.Denominator = Denominator * r.Denominator;
  product.Norm();
  return product;
}

Q Q::operator/(const Q& r) const {
  // Any zero numerator is refused, also over a denominator other than 1, so
  // that no quotient gets the denominator 0.
  if (r.Numerator.Magnitude.IsZero()) throw BadParameters(kDivideByZero);
  Q quotient;
  quotient.Numerator = Numerator * Integer(r.Denominator);
  quotient.Denominator = Denominator * r.Numerator.Magnitude;
  // The denominator took just the magnitude of r's numerator, so the sign of r is applied here.
  if (r.Numerator.Negative) quotient.Numerator.Negative = !quotient.Numerator.Negative;
  quotient.Norm();
  return quotient;
}

Q& Q::operator+=(const Q& r) {
  SetValue(*this + r);
  return *this;
}

Q& Q::operator-=(const Q& r) {
  SetValue(*this - r);
  return *this;
}

Q& Q::operator*=(const Q& r) {
  SetValue(*this * r);
  return *this;
}

Q& Q::operator/=(const Q& r) {
  SetValue(*this / r);
  return *this;
}

bool Q::operator==(const Q& r) const { return Numerator == r.Numerator && Denominator == r.Denominator; }

bool Q::operator!=(int32_t n) const { return !(Numerator == n && Denominator.IsInlineOne()); }

bool Q::operator>(const Q& r) const {
  // Multiplying across keeps the order because both denominators are positive.
  Integer p = Numerator * Integer(r.Denominator);
  Integer q = Integer(Denominator) * r.Numerator;
  return (p - q).IsPositive();
}

bool Q::operator<(const Q& r) const {
  Integer p = Numerator * Integer(r.Denominator);
  Integer q = Integer(Denominator) * r.Numerator;
  return (q - p).IsPositive();
}

int32_t Q::ToLong() const { return (Numerator / Integer(Denominator)).ToLong(); }

// The binary expansion of |value| is taken to `digits` significant bits
// (truncated), d = floor(|value| * 2^s), and d is scaled back by halving or
// doubling s times, one step at a time, so that a result in the subnormal
// range rounds as each step rounds.
double Q::ToDouble(int digits) const {
  const UnsignedInteger& n = Numerator.Magnitude;
  if (n.IsZero()) return 0.0;
  if (digits < 1) digits = 1;
  const UnsignedInteger& d = Denominator;
  // s0 such that 1 <= |value| * 2^s0 < 2.
  int64_t s0 = static_cast<int64_t>(d.BitLength()) - static_cast<int64_t>(n.BitLength());
  UnsignedInteger top(n), bottom(d);
  if (s0 >= 0)
    top.ShiftLeft(static_cast<uint32_t>(s0));
  else
    bottom.ShiftLeft(static_cast<uint32_t>(-s0));
  // Bit lengths fix the exponent only to within one: 1/3 gives s0 = 1, but 2 < 3, so it becomes 2
  // and 4/3 lies in [1, 2). With digits = 3, s is 4, 16 / 3 truncates to 5, and four halvings give
  // 0.3125.
  if (top < bottom) ++s0;
  int64_t s = s0 + digits - 1;
  top = n;
  bottom = d;
  if (s >= 0)
    top.ShiftLeft(static_cast<uint32_t>(s));
  else
    bottom.ShiftLeft(static_cast<uint32_t>(-s));
  double value = (top / bottom).ToDouble();
  if (s >= 0) {
    for (int64_t i = 0; i < s && value != 0.0; ++i) value *= 0.5;
  } else {
    for (int64_t i = 0; i < -s && !isinf(value); ++i) value += value;
  }
  return Numerator.Negative ? -value : value;
}

int Q::PrintHex(char* buffer) const {
  int n = Numerator.PrintHex(buffer);
  if (Numerator.Magnitude.IsInlineZero()) return n;
  // The slash overwrites the numerator's terminating zero.
  buffer[n++] = '/';
  return n + Denominator.PrintHex(buffer + n);
}
