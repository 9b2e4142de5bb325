// pwLinearOps<TT>: what the vector and matrix templates and their solvers
// need to know about an element type beyond its arithmetic operators.
//
// The templates are compiled for three element types, double, pwComplex and
// pwTVec3<double>, whose zero, unit, size (for pivot choice) and byte image
// differ; everything else is the element type's own operators. A space
// vector is three scalars side by side: its measure is a vector too, and
// comparing two measures with > holds only when all three components are
// greater, so the three eliminations share their line exchanges. Only the
// template sources of numerix include this header.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "pwComplex.h"
#include "pwFixed3.h"

template <class TT>
struct pwLinearOps;

// The element operations that the element-wise loops of the vector and
// matrix templates apply.
template <class TT>
TT pwMinus(const TT& a, const TT& b) {
  return a - b;
}
template <class TT>
TT pwPlus(const TT& a, const TT& b) {
  return a + b;
}
template <class TT>
TT pwTimes(const TT& a, const TT& b) {
  return a * b;
}
template <class TT>
TT pwOver(const TT& a, const TT& b) {
  return a / b;
}

template <>
struct pwLinearOps<double> {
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
struct pwLinearOps<pwComplex> {
  static pwComplex Zero() { return pwComplex(0.0, 0.0); }
  static pwComplex Unit() { return pwComplex(1.0, 0.0); }
  static double Measure(const pwComplex& e) { return pwAbs(e); }
  static bool IsZero(const pwComplex& e) { return e.re == 0.0 && e.im == 0.0; }
  static int ToMem(unsigned char* p, const pwComplex& e) { return pwToMem(p, e); }
  static int FromMem(const unsigned char* p, pwComplex& e) { return pwFromMem(const_cast<unsigned char*>(p), e); }
};

template <>
struct pwLinearOps<pwTVec3<double> > {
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

// The bytes [Low, High) that a strided window touches; used to tell whether
// two windows share memory.
struct pwSpan {
  uintptr_t Low;
  uintptr_t High;

  // A window of `count` elements of `size` bytes from `data` in steps of
  // `step` elements; more axes add their extents with Extend.
  pwSpan(const void* data, int size) : Low(reinterpret_cast<uintptr_t>(data)), High(Low + size) {}
  void Extend(int step, int count, int size) {
    int64_t reach = static_cast<int64_t>(step) * (count - 1) * size;
    if (reach < 0)
      Low += static_cast<intptr_t>(reach);
    else
      High += static_cast<intptr_t>(reach);
  }
  bool Overlaps(const pwSpan& b) const { return Low < b.High && b.Low < High; }
};
