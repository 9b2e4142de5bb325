// pwElementOps<T>: what the numeric arrays, the vectors and the matrices know
// about an element type beyond its storage: its arithmetic, its zero, and for
// the element types of the linear algebra its unit, its size for the choice of
// a pivot, its zero test and its byte image. One family serves all of them,
// so an element type is described in one place.
//
// Integer elements wrap like the machine's registers: sums, differences and
// products are taken in an unsigned type of at least 32 bits and cut back to
// T, so that no overflow is undefined behaviour and narrow types do not
// overflow through their promotion to int. An integer division by zero would
// trap, so the arrays check every divisor first (CheckDivisor) and the
// quotient of the smallest value by -1 wraps to itself. Floating elements,
// pwComplex, pwVec2 and pwTVec3<double> use their own operators, with IEEE
// results for a zero divisor.
//
// The vector and matrix templates are compiled for double, pwComplex and
// pwTVec3<double>, whose unit, measure and byte image differ; only these three
// have Unit, Measure, IsZero, ToMem and FromMem. A space vector is three
// scalars side by side: its measure is a vector too, and comparing two
// measures with > holds only when all three components are greater, so the
// three eliminations share their line exchanges.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "pwComplex.h"
#include "pwException.h"
#include "pwFixed2.h"
#include "pwFixed3.h"

// The arithmetic of an element type with operators of its own.
template <class T>
struct pwOwnArithmetic {
  static T Add(const T& a, const T& b) { return a + b; }
  static T Sub(const T& a, const T& b) { return a - b; }
  static T Mul(const T& a, const T& b) { return a * b; }
  static T Div(const T& a, const T& b) { return a / b; }
  static void CheckDivisor(const T&) {}
};

// The arithmetic of an integer type, wrapping as described above.
template <class T>
struct pwWrappingArithmetic {
  // The register the arithmetic wraps in.
  typedef typename std::conditional<(sizeof(T) > 4), uint64_t, uint32_t>::type W;

  static T Add(const T& a, const T& b) { return static_cast<T>(static_cast<W>(a) + static_cast<W>(b)); }
  static T Sub(const T& a, const T& b) { return static_cast<T>(static_cast<W>(a) - static_cast<W>(b)); }
  static T Mul(const T& a, const T& b) { return static_cast<T>(static_cast<W>(a) * static_cast<W>(b)); }
  // The divisor has passed CheckDivisor.
  static T Div(const T& a, const T& b) {
    if (std::is_signed<T>::value && b == static_cast<T>(-1))
      return static_cast<T>(static_cast<W>(0) - static_cast<W>(a));
    return static_cast<T>(a / b);
  }
  static void CheckDivisor(const T& b) {
    if (b == 0) throw BadParameters("Divide by zero.");
  }
};

template <class T, bool Integral = std::is_integral<T>::value>
struct pwElementOps : pwOwnArithmetic<T> {
  static T Zero() { return T(0); }
};

template <class T>
struct pwElementOps<T, true> : pwWrappingArithmetic<T> {
  static T Zero() { return 0; }
};

template <>
struct pwElementOps<double, false> : pwOwnArithmetic<double> {
  static double Zero() { return 0.0; }
  static double Unit() { return 1.0; }
  static double Measure(double e) { return fabs(e); }
  static bool IsZero(double e) { return e == 0.0; }
  static int ToMem(unsigned char* p, const double& e) {
    memcpy(p, &e, 8);
    return 8;
  }
  static int FromMem(const unsigned char* p, double& e) {
    memcpy(&e, p, 8);
    return 8;
  }
};

template <>
struct pwElementOps<pwComplex, false> : pwOwnArithmetic<pwComplex> {
  static pwComplex Zero() { return pwComplex(0.0, 0.0); }
  static pwComplex Unit() { return pwComplex(1.0, 0.0); }
  static double Measure(const pwComplex& e) { return pwAbs(e); }
  static bool IsZero(const pwComplex& e) { return e.re == 0.0 && e.im == 0.0; }
  static int ToMem(unsigned char* p, const pwComplex& e) { return pwToMem(p, e); }
  static int FromMem(const unsigned char* p, pwComplex& e) { return pwFromMem(const_cast<unsigned char*>(p), e); }
};

template <>
struct pwElementOps<pwVec2, false> : pwOwnArithmetic<pwVec2> {
  static pwVec2 Zero() { return pwVec2(0.0, 0.0); }
};

template <>
struct pwElementOps<pwTVec3<double>, false> : pwOwnArithmetic<pwTVec3<double> > {
  typedef pwTVec3<double> V;
  static V Zero() { return V(0.0, 0.0, 0.0); }
  static V Unit() { return V(1.0, 1.0, 1.0); }
  static V Measure(const V& e) { return V(fabs(e.x), fabs(e.y), fabs(e.z)); }
  static bool IsZero(const V& e) { return e == Zero(); }
  static int ToMem(unsigned char* p, const V& e) {
    memcpy(p, &e.x, 8);
    memcpy(p + 8, &e.y, 8);
    memcpy(p + 16, &e.z, 8);
    return 24;
  }
  static int FromMem(const unsigned char* p, V& e) {
    memcpy(&e.x, p, 8);
    memcpy(&e.y, p + 8, 8);
    memcpy(&e.z, p + 16, 8);
    return 24;
  }
};
