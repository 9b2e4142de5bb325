// pwElementOps<T>: the element arithmetic of the numeric arrays.
//
// Integer elements wrap like the machine's registers: sums, differences and
// products are taken in an unsigned type of at least 32 bits and cut back to
// T, so that no overflow is undefined behaviour and narrow types do not
// overflow through their promotion to int. An integer division by zero would
// trap, so the arrays check every divisor first (CheckDivisor) and the
// quotient of the smallest value by -1 wraps to itself. Floating elements,
// pwComplex and pwVec2 use their own operators, with IEEE results for a zero
// divisor.
#pragma once

#include <stdint.h>

#include <type_traits>

#include "pwComplex.h"
#include "pwException.h"
#include "pwFixed2.h"

template <class T, bool Integral = std::is_integral<T>::value>
struct pwElementOps {
  static T Add(const T& a, const T& b) { return a + b; }
  static T Sub(const T& a, const T& b) { return a - b; }
  static T Mul(const T& a, const T& b) { return a * b; }
  static T Div(const T& a, const T& b) { return a / b; }
  static void CheckDivisor(const T&) {}
  static T Zero() { return T(0); }
};

template <class T>
struct pwElementOps<T, true> {
  // The register the arithmetic wraps in.
  typedef typename std::conditional<(sizeof(T) > 4), uint64_t, uint32_t>::type W;

  static T Add(const T& a, const T& b) { return static_cast<T>(static_cast<W>(a) + static_cast<W>(b)); }
  static T Sub(const T& a, const T& b) { return static_cast<T>(static_cast<W>(a) - static_cast<W>(b)); }
  static T Mul(const T& a, const T& b) { return static_cast<T>(static_cast<W>(a) * static_cast<W>(b)); }
  // The divisor has passed CheckDivisor.
  static T Div(const T& a, const T& b) {
    if (std::is_signed<T>::value && b == static_cast<T>(-1)) return static_cast<T>(static_cast<W>(0) - static_cast<W>(a));
    return static_cast<T>(a / b);
  }
  static void CheckDivisor(const T& b) {
    if (b == 0) throw BadParameters("Divide by zero.");
  }
  static T Zero() { return 0; }
};

template <>
inline pwComplex pwElementOps<pwComplex, false>::Zero() {
  return pwComplex(0.0, 0.0);
}

template <>
inline pwVec2 pwElementOps<pwVec2, false>::Zero() {
  return pwVec2(0.0, 0.0);
}
