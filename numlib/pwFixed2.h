// pwVec2 and pwMatrix2x2: the plane vector and the 2x2 matrix.
//
// Both are plain records of doubles (two, and four kept row by row) without
// a virtual table or heap memory, copied and returned by value; they are the
// points of curves and contours and the linear part of plane transforms. They
// live in one header because each one's products return the other. Default
// construction leaves the doubles unset, indices are never checked, and
// dividing by zero gives IEEE infinities and not-a-number values.
//
// Vectors compare component by component: a relation holds only when it holds
// for x and for y, so two vectors may be neither <, > nor ==. A matrix turns a
// column vector (matrix * vector) counter-clockwise for a positive angle, the
// y axis pointing up; a line vector times the matrix turns the other way.
//
// The members that build these types from the vector and matrix templates,
// or turn them into one, are declared here against forward declarations and
// defined in pwConversions.cpp: the templates take the fixed types as element
// types and include this header, so it cannot include theirs. A caller of
// those members includes pwMatrix.h (or pwConversions.h) for the complete
// templates.
#pragma once

#include <math.h>

#include "pwExport.h"

class pwMatrix2x2;
template <class TT>
class pwColumnVector;
template <class TT>
class pwMatrix;

class PW_EXPORT pwVec2 {
 public:
  pwVec2() {}
  pwVec2(double x0, double y0) : x(x0), y(y0) {}
  // (v[0], v[1]), read through v's step; a length other than 2 throws
  // BadParameters.
  pwVec2(const pwColumnVector<double>& v);

  void Fill(double s) { x = y = s; }

  pwVec2& operator+=(const pwVec2& b) {
    x += b.x;
    y += b.y;
    return *this;
  }
  pwVec2& operator-=(const pwVec2& b) {
    x -= b.x;
    y -= b.y;
    return *this;
  }
  pwVec2& operator*=(const pwVec2& b) {
    x *= b.x;
    y *= b.y;
    return *this;
  }
  pwVec2& operator/=(const pwVec2& b) {
    x /= b.x;
    y /= b.y;
    return *this;
  }
  pwVec2& operator*=(double s) {
    x *= s;
    y *= s;
    return *this;
  }
  pwVec2& operator/=(double s) {
    x /= s;
    y /= s;
    return *this;
  }

  pwVec2 operator+(const pwVec2& b) const { return pwVec2(x + b.x, y + b.y); }
  pwVec2 operator-(const pwVec2& b) const { return pwVec2(x - b.x, y - b.y); }
  pwVec2 operator*(const pwVec2& b) const { return pwVec2(x * b.x, y * b.y); }
  pwVec2 operator/(const pwVec2& b) const { return pwVec2(x / b.x, y / b.y); }
  pwVec2 operator+(double s) const { return pwVec2(x + s, y + s); }
  pwVec2 operator-(double s) const { return pwVec2(x - s, y - s); }
  pwVec2 operator*(double s) const { return pwVec2(x * s, y * s); }
  pwVec2 operator/(double s) const { return pwVec2(x / s, y / s); }
  pwVec2 operator-() const { return pwVec2(-x, -y); }

  bool operator==(const pwVec2& b) const { return x == b.x && y == b.y; }
  bool operator!=(const pwVec2& b) const { return !(*this == b); }
  bool operator<(const pwVec2& b) const { return x < b.x && y < b.y; }
  bool operator>(const pwVec2& b) const { return x > b.x && y > b.y; }
  bool operator<=(const pwVec2& b) const { return x <= b.x && y <= b.y; }
  bool operator>=(const pwVec2& b) const { return x >= b.x && y >= b.y; }

  // x and y as an array of two.
  double* GetVec() { return &x; }
  const double* GetVec() const { return &x; }
  double& operator[](int i) { return (&x)[i]; }
  const double& operator[](int i) const { return (&x)[i]; }
  double& X() { return x; }
  const double& X() const { return x; }
  double& Y() { return y; }
  const double& Y() const { return y; }

  double Norm() const { return sqrt(x * x + y * y); }
  double ScalarMul(const pwVec2& b) const { return x * b.x + y * b.y; }
  double ScalarMul() const { return x * x + y * y; }
  // Component by component.
  pwVec2 Max(const pwVec2& b) const { return pwVec2(x > b.x ? x : b.x, y > b.y ? y : b.y); }
  pwVec2 Min(const pwVec2& b) const { return pwVec2(x < b.x ? x : b.x, y < b.y ? y : b.y); }

  // This vector as a line times the matrix.
  pwVec2 operator*(const pwMatrix2x2& m) const;
  // This vector as a column times b as a line: element (i, j) = a[i] * b[j].
  pwMatrix2x2 MulCL(const pwVec2& b) const;

  double x;
  double y;
};

// Each component -1, 0 or 1 by its sign.
PW_EXPORT pwVec2 pwSgn(const pwVec2& v);

// The 16-byte image: x, then y, each a little-endian IEEE 754 double. The
// writer and the reader return 16; the reader trusts its input.
inline int pwMemSize(const pwVec2&) { return 16; }
PW_EXPORT int pwToMem(unsigned char* buffer, const pwVec2& v);
PW_EXPORT int pwFromMem(unsigned char* buffer, pwVec2& v);

class PW_EXPORT pwMatrix2x2 {
 public:
  pwMatrix2x2() {}
  // Element (i, j) = m(i, j), read through m's own steps, so any view
  // converts; only a shape other than 2 x 2 throws BadParameters.
  pwMatrix2x2(const pwMatrix<double>& m);
  // A fresh 2 x 2 matrix, the sole holder of its block, line after line.
  operator pwMatrix<double>() const;

  double& operator()(int i, int j) { return e[2 * i + j]; }
  const double& operator()(int i, int j) const { return e[2 * i + j]; }

  // The turn by the angle: cos, -sin in row 0, sin, cos in row 1.
  void SetTurn(double angle);
  // The turn that brings the direction of u onto that of v; zero vectors
  // give non-finite elements.
  void SetTurn(const pwVec2& u, const pwVec2& v);
  // The turn from the x axis (axis 0) or the y axis (any other number) onto
  // the direction of v.
  void SetTurn(const pwVec2& v, int axis);

  pwMatrix2x2& operator+=(const pwMatrix2x2& b);
  pwMatrix2x2& operator-=(const pwMatrix2x2& b);
  pwMatrix2x2 operator+(const pwMatrix2x2& b) const;
  pwMatrix2x2 operator-(const pwMatrix2x2& b) const;
  pwMatrix2x2 operator*(const pwMatrix2x2& b) const;
  // The matrix times v as a column.
  pwVec2 operator*(const pwVec2& v) const {
    return pwVec2(e[0] * v.x + e[1] * v.y, e[2] * v.x + e[3] * v.y);
  }

  double Det() const { return e[0] * e[3] - e[2] * e[1]; }
  // A determinant below 1e-60 in magnitude (or not a number) throws
  // BadParameters; the matrix itself is not changed.
  pwMatrix2x2 Inverse() const;
  void MakeE();
  void MakeNull();

 private:
  double e[4];  // (0,0), (0,1), (1,0), (1,1): element (i, j) is e[2i + j]
};

inline pwVec2 pwVec2::operator*(const pwMatrix2x2& m) const {
  return pwVec2(x * m(0, 0) + y * m(1, 0), x * m(0, 1) + y * m(1, 1));
}

inline pwMatrix2x2 pwVec2::MulCL(const pwVec2& b) const {
  pwMatrix2x2 m;
  m(0, 0) = x * b.x;
  m(0, 1) = x * b.y;
  m(1, 0) = y * b.x;
  m(1, 1) = y * b.y;
  return m;
}

// The 32-byte image: the four elements row by row, each a little-endian
// IEEE 754 double. The writer and the reader return 32.
inline int pwMemSize(const pwMatrix2x2&) { return 32; }
PW_EXPORT int pwToMem(unsigned char* buffer, const pwMatrix2x2& m);
PW_EXPORT int pwFromMem(unsigned char* buffer, pwMatrix2x2& m);
