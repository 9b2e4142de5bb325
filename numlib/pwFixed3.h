// pwTVec3<T> and pwTMatrix3x3<T>: the space vector and the 3x3 matrix.
//
// Plain records of three and nine values (the matrix row by row: element
// (i, j) is number 3i + j) without a virtual table or heap memory, copied and
// returned by value. They are the linear part of space transforms, the points
// of Beta-spline curves and an element type of the vector and matrix
// templates, whose arithmetic on them works component by component. One
// header holds both because each one's products return the other. The
// templates are compiled once, for double, in numerix; default construction
// leaves the values unset, indices are never checked, and dividing by zero
// gives IEEE infinities and not-a-number values.
//
// Vectors compare component by component: a relation holds only when it holds
// for all three components. Rotation matrices turn a column vector
// (matrix * vector) counter-clockwise about their axis as seen from its tip
// (the right-hand rule); a line vector times the matrix turns the other way.
//
// The matrix's members that rest on the general matrix template (the
// conversions both ways, the determinant and the inverse) are declared here
// against a forward declaration, because pwMatrix.h includes this header, and
// are defined once, for double, in pwConversions.cpp; their callers include
// pwMatrix.h when they need the complete template.
#pragma once

#include <math.h>

#include "pwException.h"
#include "pwExport.h"
#include "pwFixed2.h"

template <class T>
class pwTMatrix3x3;
template <class TT>
class pwMatrix;

template <class T>
class pwTVec3 {
 public:
  pwTVec3() {}
  pwTVec3(T x0, T y0, T z0) : x(x0), y(y0), z(z0) {}
  // Trivial copies, so that blocks of space vectors are plain memory.
  pwTVec3(const pwTVec3& b) = default;
  pwTVec3& operator=(const pwTVec3& b) = default;

  void Fill(T s) { x = y = z = s; }

  pwTVec3& operator+=(const pwTVec3& b) { return *this = *this + b; }
  pwTVec3& operator-=(const pwTVec3& b) { return *this = *this - b; }
  pwTVec3& operator*=(const pwTVec3& b) { return *this = *this * b; }
  pwTVec3& operator/=(const pwTVec3& b) { return *this = *this / b; }
  pwTVec3& operator+=(T s) { return *this = *this + s; }
  pwTVec3& operator-=(T s) { return *this = *this - s; }
  pwTVec3& operator*=(T s) { return *this = *this * s; }
  pwTVec3& operator/=(T s) { return *this = *this / s; }

  pwTVec3 operator+(const pwTVec3& b) const { return pwTVec3(x + b.x, y + b.y, z + b.z); }
  pwTVec3 operator-(const pwTVec3& b) const { return pwTVec3(x - b.x, y - b.y, z - b.z); }
  pwTVec3 operator*(const pwTVec3& b) const { return pwTVec3(x * b.x, y * b.y, z * b.z); }
  pwTVec3 operator/(const pwTVec3& b) const { return pwTVec3(x / b.x, y / b.y, z / b.z); }
  pwTVec3 operator+(T s) const { return pwTVec3(x + s, y + s, z + s); }
  pwTVec3 operator-(T s) const { return pwTVec3(x - s, y - s, z - s); }
  pwTVec3 operator*(T s) const { return pwTVec3(x * s, y * s, z * s); }
  pwTVec3 operator/(T s) const { return pwTVec3(x / s, y / s, z / s); }
  pwTVec3 operator-() const { return pwTVec3(-x, -y, -z); }

  bool operator==(const pwTVec3& b) const { return x == b.x && y == b.y && z == b.z; }
  bool operator!=(const pwTVec3& b) const { return !(*this == b); }
  bool operator<(const pwTVec3& b) const { return x < b.x && y < b.y && z < b.z; }
  bool operator>(const pwTVec3& b) const { return x > b.x && y > b.y && z > b.z; }
  bool operator<=(const pwTVec3& b) const { return x <= b.x && y <= b.y && z <= b.z; }
  bool operator>=(const pwTVec3& b) const { return x >= b.x && y >= b.y && z >= b.z; }

  // x, y and z as an array of three.
  const T* GetVec() const { return &x; }
  T& operator[](int i) { return (&x)[i]; }
  const T& operator[](int i) const { return (&x)[i]; }
  T& X() { return x; }
  const T& X() const { return x; }
  T& Y() { return y; }
  const T& Y() const { return y; }
  T& Z() { return z; }
  const T& Z() const { return z; }

  T Norm() const { return sqrt(x * x + y * y + z * z); }
  T ScalarMul(const pwTVec3& b) const { return x * b.x + y * b.y + z * b.z; }
  T ScalarMul() const { return x * x + y * y + z * z; }
  // The smallest and the largest component.
  T Min() const {
    T m = x < y ? x : y;
    return m < z ? m : z;
  }
  T Max() const {
    T m = x > y ? x : y;
    return m > z ? m : z;
  }
  T Sum() const { return x + y + z; }
  // The mean, as a product with the double nearest to 1/3.
  T E() const { return (z + y + x) * 0.3333333333333333; }
  // The cross product.
  pwTVec3 VectorMul(const pwTVec3& b) const {
    return pwTVec3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
  }

  // This vector as a line times the matrix.
  pwTVec3 operator*(const pwTMatrix3x3<T>& m) const;
  // This vector as a column times b as a line: element (i, j) = a[i] * b[j].
  pwTMatrix3x3<T> MulCL(const pwTVec3& b) const;

  T x;
  T y;
  T z;
};

template <class T>
class pwTMatrix3x3 {
 public:
  pwTMatrix3x3() {}
  explicit pwTMatrix3x3(T s) {
    for (T& v : e) v = s;
  }
  // Element (i, j) = m(i, j), read through m's own steps, so any view
  // converts; only a shape other than 3 x 3 throws BadParameters.
  pwTMatrix3x3(const pwMatrix<T>& m);
  // A fresh 3 x 3 matrix, the sole holder of its block, line after line.
  operator pwMatrix<T>() const;

  // The general solvers' determinant and inverse of the nine elements, with
  // their failures (a singular matrix has no inverse); the matrix itself is
  // not changed. There is no 3 x 3 elimination of its own, so that this
  // matrix and its general form give the same digits.
  T Det() const;
  pwTMatrix3x3 Inverse() const;

  T& operator()(int i, int j) { return e[3 * i + j]; }
  const T& operator()(int i, int j) const { return e[3 * i + j]; }

  pwTMatrix3x3& operator+=(const pwTMatrix3x3& b) {
    for (int k = 0; k < 9; ++k) e[k] += b.e[k];
    return *this;
  }
  pwTMatrix3x3& operator-=(const pwTMatrix3x3& b) {
    for (int k = 0; k < 9; ++k) e[k] -= b.e[k];
    return *this;
  }
  pwTMatrix3x3 operator+(const pwTMatrix3x3& b) const {
    pwTMatrix3x3 r(*this);
    return r += b;
  }
  pwTMatrix3x3 operator-(const pwTMatrix3x3& b) const {
    pwTMatrix3x3 r(*this);
    return r -= b;
  }
  pwTMatrix3x3 operator-() const {
    pwTMatrix3x3 r;
    for (int k = 0; k < 9; ++k) r.e[k] = -e[k];
    return r;
  }
  // The matrix times v as a column.
  pwTVec3<T> operator*(const pwTVec3<T>& v) const {
    const pwTMatrix3x3& m = *this;
    return pwTVec3<T>(m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z, m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                      m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z);
  }
  pwTMatrix3x3 operator*(const pwTMatrix3x3& b) const {
    pwTMatrix3x3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r(i, j) = (*this)(i, 0) * b(0, j) + (*this)(i, 1) * b(1, j) + (*this)(i, 2) * b(2, j);
    return r;
  }

  // Writes m into the four elements that leave out line and column n (0, 1
  // or 2); the other five keep their values. Any other n throws
  // BadParameters and changes nothing.
  void Copy(const pwMatrix2x2& m, int n) {
    if (n < 0 || n > 2) throw BadParameters("pwTMatrix3x3<TT>::Copy: n != {0,1,2}.");
    int first = n == 0 ? 1 : 0;
    int second = n == 2 ? 1 : 2;
    (*this)(first, first) = m(0, 0);
    (*this)(first, second) = m(0, 1);
    (*this)(second, first) = m(1, 0);
    (*this)(second, second) = m(1, 1);
  }

  // Rz(g) * Ry(b) * Rx(a): first about x by a, then about y by b, then about
  // z by g.
  void SetTurn(T a, T b, T g) {
    T ca = cos(a), sa = sin(a), cb = cos(b), sb = sin(b), cg = cos(g), sg = sin(g);
    pwTMatrix3x3& m = *this;
    m(0, 0) = cg * cb;
    m(0, 1) = cg * sb * sa - sg * ca;
    m(0, 2) = cg * sb * ca + sg * sa;
    m(1, 0) = sg * cb;
    m(1, 1) = sg * sb * sa + cg * ca;
    m(1, 2) = sg * sb * ca - cg * sa;
    m(2, 0) = -sb;
    m(2, 1) = cb * sa;
    m(2, 2) = cb * ca;
  }
  // c I + s N + (1 - c) n n^T about the unit axis n; c and s are taken as
  // they are, and a zero axis gives non-finite elements.
  void SetTurn(T c, T s, pwTVec3<T> axis) {
    pwTVec3<T> n = axis / axis.Norm();
    T d = 1 - c;
    pwTMatrix3x3& m = *this;
    m(0, 0) = n.x * n.x + c * (1 - n.x * n.x);
    m(0, 1) = n.x * n.y * d - n.z * s;
    m(0, 2) = n.x * n.z * d + n.y * s;
    m(1, 0) = n.x * n.y * d + n.z * s;
    m(1, 1) = n.y * n.y + c * (1 - n.y * n.y);
    m(1, 2) = n.y * n.z * d - n.x * s;
    m(2, 0) = n.x * n.z * d - n.y * s;
    m(2, 1) = n.y * n.z * d + n.x * s;
    m(2, 2) = n.z * n.z + c * (1 - n.z * n.z);
  }
  void SetTurn(T angle, pwTVec3<T> axis) { SetTurn(cos(angle), sin(angle), axis); }
  // The turn that brings the direction of u onto that of v. Directions that
  // are parallel within 1e-12 have no axis: the same direction gives the
  // identity, opposite directions the negated identity. The latter is a point
  // reflection (determinant -1), not a turn; it is the established result for
  // that case and is kept.
  void SetTurn(pwTVec3<T> u, pwTVec3<T> v) {
    u /= u.Norm();
    v /= v.Norm();
    pwTVec3<T> w = u.VectorMul(v);
    T s = w.Norm();
    T c = u.ScalarMul(v);
    if (s > 1e-12) {
      SetTurn(c, s, w);
    } else {
      MakeE();
      if (c < 0) *this = -*this;
    }
  }

  void MakeNull() {
    for (T& v : e) v = 0;
  }
  void MakeE() {
    for (int k = 0; k < 9; ++k) e[k] = k % 4 == 0 ? 1 : 0;
  }

 private:
  T e[9];  // row by row: element (i, j) is e[3i + j]
};

template <class T>
pwTVec3<T> pwTVec3<T>::operator*(const pwTMatrix3x3<T>& m) const {
  return pwTVec3(x * m(0, 0) + y * m(1, 0) + z * m(2, 0), x * m(0, 1) + y * m(1, 1) + z * m(2, 1),
                 x * m(0, 2) + y * m(1, 2) + z * m(2, 2));
}

template <class T>
pwTMatrix3x3<T> pwTVec3<T>::MulCL(const pwTVec3& b) const {
  pwTMatrix3x3<T> m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = (*this)[i] * b[j];
  return m;
}

extern template class PW_EXPORT pwTVec3<double>;
extern template class PW_EXPORT pwTMatrix3x3<double>;
