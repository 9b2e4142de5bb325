// pwComplex: the complex number of the numeric library.
//
// Two doubles, the real part then the imaginary part, with no virtual table
// and no heap memory, so that a block of complex numbers is a plain array of
// doubles in pairs and its byte image is its memory image. Values are copied,
// passed and returned by value. The default constructor leaves both parts
// unset: blocks of many elements are not filled twice.
//
// Complex numbers are ordered by their modulus (pwAbs), which is what pivot
// searches and the extremes of complex arrays rank by; equality still
// compares both parts, so two numbers of equal modulus can be <= and >= each
// other without being ==. Division by zero is IEEE arithmetic on the parts
// (infinities and not-a-number values), never an exception.
#pragma once

#include <math.h>

#include "pwExport.h"

class PW_EXPORT pwComplex {
 public:
  pwComplex() {}
  pwComplex(double real) : re(real), im(0.0) {}
  pwComplex(double real, double imaginary) : re(real), im(imaginary) {}

  pwComplex& operator+=(const pwComplex& b) {
    re += b.re;
    im += b.im;
    return *this;
  }
  pwComplex& operator-=(const pwComplex& b) {
    re -= b.re;
    im -= b.im;
    return *this;
  }
  pwComplex& operator*=(const pwComplex& b) { return *this = *this * b; }
  pwComplex& operator/=(const pwComplex& b) { return *this = *this / b; }

  pwComplex operator-() const { return pwComplex(-re, -im); }
  pwComplex operator+(const pwComplex& b) const { return pwComplex(re + b.re, im + b.im); }
  pwComplex operator-(const pwComplex& b) const { return pwComplex(re - b.re, im - b.im); }
  pwComplex operator*(const pwComplex& b) const { return pwComplex(re * b.re - im * b.im, re * b.im + im * b.re); }
  pwComplex operator/(const pwComplex& b) const {
    double d = b.re * b.re + b.im * b.im;
    return pwComplex((re * b.re + im * b.im) / d, (im * b.re - re * b.im) / d);
  }

  bool operator==(const pwComplex& b) const { return re == b.re && im == b.im; }
  bool operator!=(const pwComplex& b) const { return !(*this == b); }
  // By modulus.
  bool operator<(const pwComplex& b) const;
  bool operator>(const pwComplex& b) const;
  bool operator<=(const pwComplex& b) const;
  bool operator>=(const pwComplex& b) const;

  double re;  // real part
  double im;  // imaginary part
};

// The modulus, sqrt(re^2 + im^2).
inline double pwAbs(const pwComplex& c) { return sqrt(c.re * c.re + c.im * c.im); }

inline bool pwComplex::operator<(const pwComplex& b) const { return pwAbs(*this) < pwAbs(b); }
inline bool pwComplex::operator>(const pwComplex& b) const { return pwAbs(*this) > pwAbs(b); }
inline bool pwComplex::operator<=(const pwComplex& b) const { return pwAbs(*this) <= pwAbs(b); }
inline bool pwComplex::operator>=(const pwComplex& b) const { return pwAbs(*this) >= pwAbs(b); }

// The 16-byte image: the real part, then the imaginary part, each a
// little-endian IEEE 754 double. Both return 16; the reader trusts its input.
PW_EXPORT int pwToMem(unsigned char* buffer, const pwComplex& c);
PW_EXPORT int pwFromMem(unsigned char* buffer, pwComplex& c);
