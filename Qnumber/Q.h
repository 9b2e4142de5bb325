// Q: the exact rational behind a Qnumber script object, a signed Integer
// numerator over an UnsignedInteger denominator.
//
// The sign lives in the numerator alone and the denominator is never 0.
// Every arithmetic result, and every number made from a double, is brought
// to lowest terms (Norm): numerator and denominator have no common divisor
// above 1, and zero is 0/1 (keeping the sign flag it had, so that a negative
// zero survives to the text -0x0). Q derives from ZelkAss: the Q of a script
// object is joined to it, lives on the numeric library's heap and is reached
// through the object's association word. A copy is never joined, and
// SetValue replaces the number without touching the join.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Integer.h"
#include "UnsignedInteger.h"
#include "ZelkJoin.h"

class Q : public ZelkAss {
 public:
  // 0/1.
  Q() : Denominator(1u) {}
  // n/1.
  Q(int32_t n) : Numerator(n), Denominator(1u) {}
  explicit Q(const Integer& numerator) : Numerator(numerator), Denominator(1u) {}
  // x with every significant bit after the first `digits` dropped, in
  // lowest terms. A NaN or an infinity throws BadParameters.
  Q(double x, int digits);
  // x exactly. A NaN or an infinity throws BadParameters.
  static Q Exact(double x);
  Q(const Q& other) : ZelkAss(other), Numerator(other.Numerator), Denominator(other.Denominator) {}
  ~Q() override {}
  // The number of the other; the target's own join ends (as ZelkAss's).
  Q& operator=(const Q& other);
  // Replaces the number, keeping the join.
  void SetValue(const Q& other);

  // Native objects of script objects take their memory from the numeric
  // library's heap.
  static void* operator new(size_t size);
  static void operator delete(void* block);

  // Lowest terms.
  void Norm();

  Q operator-() const;
  Q operator+(const Q& r) const;
  Q operator-(const Q& r) const;
  Q operator*(const Q& r) const;
  // A zero r throws "Divide by zero in function Q Q::operator/( const Q & r ) const".
  Q operator/(const Q& r) const;
  // On failure this keeps its value.
  Q& operator+=(const Q& r);
  Q& operator-=(const Q& r);
  Q& operator*=(const Q& r);
  Q& operator/=(const Q& r);

  // Equal numerators (either sign of zero) and equal denominators.
  bool operator==(const Q& r) const;
  bool operator!=(const Q& r) const { return !(*this == r); }
  bool operator!=(int32_t n) const;
  bool operator>(const Q& r) const;
  bool operator<(const Q& r) const;
  bool operator>=(const Q& r) const { return !(*this < r); }
  bool operator<=(const Q& r) const { return !(*this > r); }

  // Numerator 0 and denominator 1, whatever the sign flag.
  bool IsZero() const { return Numerator.Magnitude.IsInlineZero() && Denominator.IsInlineOne(); }
  // The quotient truncated towards zero, reduced to its lowest 32-bit word.
  int32_t ToLong() const;
  // The value truncated towards zero to `digits` significant bits.
  double ToDouble(int digits) const;

  uint64_t HexTextSize() const { return Numerator.HexTextSize() + 1 + Denominator.HexTextSize(); }
  // The numerator's text, and "/" with the denominator's unless the
  // numerator is 0; zero-terminated; returns the length.
  int PrintHex(char* buffer) const;

  Integer Numerator;            // the signed numerator
  UnsignedInteger Denominator;  // never 0
};
