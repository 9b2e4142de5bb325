// Affine coordinate transforms p' = M p + s: the plane and space forms over
// the fixed types (pwTransformCoord2D, pwTransformCoord3D), the N-dimensional
// form over the templates (pwTransformCoord, built for the plane only), and
// the axis-parallel rectangle pwRect.
//
// A transform is its matrix and its shift, nothing else: the fixed forms are
// plain records copied by value. They are built from the identity step by
// step; every Add* applies its step after what is there (new = step o old,
// so M := A M and s := A s + t), which makes "shift, then turn" read in the
// order it is written. Points take the shift, free vectors (TransformVec)
// only the matrix.
//
// Byte images are the matrix row by row, then the shift, as little-endian
// doubles without a header: 48 bytes in the plane, 96 in space. The readers
// that are told their byte count refuse fewer bytes before anything changes.
#pragma once

#include "pwConversions.h"
#include "pwExport.h"
#include "pwFixed2.h"
#include "pwFixed3.h"
#include "pwMatrix.h"
#include "pwSimpleArray.h"
#include "pwVector.h"

// Two opposite corners of an axis-parallel rectangle; the library's own
// rectangles have minCorner <= maxCorner in both coordinates.
template <class V>
class pwRect {
 public:
  pwRect() {}
  pwRect(const V& a, const V& b) : minCorner(a), maxCorner(b) {}
  V minCorner;
  V maxCorner;
};

class PW_EXPORT pwTransformCoord2D {
 public:
  pwTransformCoord2D();
  const pwVec2& GetShift() const { return Shift; }
  const pwMatrix2x2& GetMatrix() const { return Matrix; }

  void AddShift(const pwVec2& v);
  void AddScale(const pwVec2& k);
  void AddScale(const pwVec2& k, const pwVec2& centre);
  void AddMatrix(const pwMatrix2x2& a);
  // Counter-clockwise by a radians (y up), about the origin or a centre.
  void AddTurn(double a);
  void AddTurn(double a, const pwVec2& centre);

  pwVec2 Transform(const pwVec2& p) const { return Matrix * p + Shift; }
  pwVec2 TransformVec(const pwVec2& v) const { return Matrix * v; }
  // Per old axis, the length of the axis's image after its components are
  // multiplied by k; GetNewScale the same for the inverse.
  pwVec2 GetOldScale(pwVec2 k) const;
  pwVec2 GetNewScale(const pwVec2& k) const;
  // p -> M^-1 (p - s); a singular M throws "pwMatrix2x2::Inverse : det = 0 ".
  pwTransformCoord2D Inverse() const;
  // this o b.
  pwTransformCoord2D operator*(const pwTransformCoord2D& b) const;
  // The least-squares turn and shift (no scaling, no mirroring) from the
  // points of `from` to those of `to` with the same index.
  void MakeRotateShiftFromEquations(const pwSimpleArray<pwVec2>& from, const pwSimpleArray<pwVec2>& to);
  // The bounding rectangle of the four transformed corners.
  pwRect<pwVec2> TransformRect(const pwRect<pwVec2>& r) const;

  int MemSize() const { return 48; }
  int ToMem(unsigned char* p) const;
  int FromMem(unsigned char* p);
  // Fewer than 48 bytes throw BadParameters; the transform stays.
  int FromMem(const unsigned char* p, int available);

 private:
  pwVec2 Shift;
  pwMatrix2x2 Matrix;
};

PW_EXPORT int pwMemSize(const pwTransformCoord2D& t);
PW_EXPORT int pwToMem(unsigned char* p, const pwTransformCoord2D& t);
PW_EXPORT int pwFromMem(unsigned char* p, pwTransformCoord2D& t);

class PW_EXPORT pwTransformCoord3D {
 public:
  typedef pwTVec3<double> Vec3;
  typedef pwTMatrix3x3<double> Mat3;

  pwTransformCoord3D();
  pwTransformCoord3D(const pwTransformCoord3D& t) = default;
  pwTransformCoord3D& operator=(const pwTransformCoord3D& t) = default;
  const Vec3& GetShift() const { return Shift; }
  const Mat3& GetMatrix() const { return Matrix; }

  void AddShift(const Vec3& v);
  void AddScale(const Vec3& k);
  void AddScale(const Vec3& k, const Vec3& centre);
  void AddMatrix(const Mat3& a);
  // By a about x, then b about y, then c about z (right-handed).
  void AddTurn(double a, double b, double c);
  void AddTurn(double a, double b, double c, const Vec3& centre);
  // By angle about axis.
  void AddTurn(double angle, const Vec3& axis);
  // The turn that carries the direction of `from` onto that of `to`.
  void AddTurn(const Vec3& from, const Vec3& to);

  Vec3 Transform(const Vec3& p) const { return Matrix * p + Shift; }
  Vec3 TransformVec(const Vec3& v) const { return Matrix * v; }
  Vec3 GetOldScale(const Vec3& k) const;
  Vec3 GetNewScale(const Vec3& k) const;
  pwTransformCoord3D Inverse() const;
  pwTransformCoord3D operator*(const pwTransformCoord3D& b) const;

  int MemSize() const { return 96; }
  int ToMem(unsigned char* p) const;
  int FromMem(unsigned char* p);
  // Fewer than 96 bytes throw BadParameters; the transform stays.
  int FromMem(const unsigned char* p, int available);

 private:
  Vec3 Shift;
  Mat3 Matrix;
};

PW_EXPORT int pwMemSize(const pwTransformCoord3D& t);
PW_EXPORT int pwToMem(unsigned char* p, const pwTransformCoord3D& t);
PW_EXPORT int pwFromMem(unsigned char* p, pwTransformCoord3D& t);

// The N-dimensional form: a shift vector and an n x n matrix. Only the plane
// can be built (from a direction that one axis is turned onto); copies share
// storage, assignment copies values.
class PW_EXPORT pwTransformCoord {
 public:
  // shift shares the argument's storage; n = its length must be 2 and dir
  // must have two elements. axis 0 turns the x axis onto dir, any other the
  // y axis.
  pwTransformCoord(const pwColumnVector<double>& shift, const pwColumnVector<double>& dir, int axis);
  pwTransformCoord(const pwTransformCoord& t) = default;
  pwTransformCoord& operator=(const pwTransformCoord& t);
  ~pwTransformCoord();

  const pwColumnVector<double>& GetShift() const { return Shift; }
  const pwMatrix<double>& GetMatrix() const { return Matrix; }
  // M x + s.
  pwColumnVector<double> GetCoord(const pwColumnVector<double>& x) const;
  // r_i = |M e_i scaled component-wise by k|; k of another length than n
  // throws "different length.".
  pwColumnVector<double> GetScale(const pwVector<double>& k) const;

 private:
  pwColumnVector<double> Shift;
  pwMatrix<double> Matrix;
};
