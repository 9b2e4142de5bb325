// The uniform cubic Beta-spline: its blending function with skew (beta1)
// and tension (beta2) in BetaSpline, the interpolating space curves
// BetaCurve (open) and BetaContour (closed), and the tube BetaTube, closed
// around its cross-sections and open along its length.
//
// A curve is its shape coefficients and a column of control points V_0 ...
// V_{m-1}, solved once so that the curve passes through the given points;
// evaluation then sums four blended controls. An open curve through p points
// keeps m = p + 2 controls, the two outer ones hidden; a closed curve
// through c points keeps m = c + 3, its first two and its last repeating
// the cyclic neighbours so that one evaluation rule serves both. A tube is a
// matrix of controls: closed curves along each line, open ones down each
// column. Copies share the control storage, assignment copies it.
//
// A skew of 0 has no blending function and is refused. FindCrossection
// answers -1 when it finds no crossing, so that a crossing at t = 0 is not
// mistaken for none.
#pragma once

#include "pwContour.h"
#include "pwExport.h"
#include "pwFixed3.h"
#include "pwMatrix.h"
#include "pwSimpleArray.h"
#include "pwVector.h"

class PW_EXPORT BetaSpline {
 public:
  BetaSpline() { _SetSkewTension(1.0, 0.0); }
  // Refuses a skew of 0 (BadParameters) before anything changes.
  void _SetSkewTension(double skew, double tension);
  double BetaBlend(double x) const;
  double BetaBlendDeriv(double x) const;
  double GetSkew() const { return skew; }
  double GetTension() const { return tension; }

 protected:
  double tension;
  double skew;
  double k1;
  double a0, a1, a2, a3;
  double b0, b1, b2, b3;
  double k4;
};

class PW_EXPORT BetaCurve : public BetaSpline {
 public:
  typedef pwTVec3<double> Vec3;

  explicit BetaCurve(double skew = 1.0, double tension = 0.0);
  BetaCurve(pwVector<Vec3>& points, double skew, double tension);
  explicit BetaCurve(pwVector<Vec3>& points);
  BetaCurve(const BetaCurve& c) = default;
  BetaCurve& operator=(const BetaCurve& c);
  ~BetaCurve() {}

  void Init(pwVector<Vec3>& points, double skew, double tension);
  // The controls of the open curve through the points (at least two).
  void MakeInterpolation(pwVector<Vec3>& points);

  virtual Vec3 operator()(double t);
  virtual Vec3 GetTangent(double t);
  virtual Vec3 GetControl(int i);
  virtual int GetControlNumber();
  virtual void SetControl(int i, Vec3& v);

  // Fifty chords between the curve points at t = 0, 0.02, ... 1.
  double GetLength();
  // The parameter where the curve (x, y) crosses the plane line through
  // point along dir, by Newton's steps from t0; -1 when there is none.
  double FindCrossection(Vec3& dir, Vec3& point, double t0);
  // Resamples at n points equally spaced in arc length and interpolates
  // them again; n <= 4 does nothing.
  void Rebuild(int n);

  const pwColumnVector<Vec3>& GetControls() const { return controls; }

 protected:
  double FindCrosX(Vec3& dir, Vec3& point, double t0);
  double FindCrosY(Vec3& dir, Vec3& point, double t0);
  // The open evaluation rule on controls 0 ... m - 1.
  Vec3 Sum(double s, int k, bool derivative) const;

  pwColumnVector<Vec3> controls;
};

class PW_EXPORT BetaContour : public BetaCurve {
 public:
  explicit BetaContour(double skew = 1.0, double tension = 0.0) : BetaCurve(skew, tension) {}
  BetaContour(pwVector<Vec3>& points, double skew, double tension);
  explicit BetaContour(pwVector<Vec3>& points);

  void Init(pwVector<Vec3>& points, double skew, double tension);
  // The controls of the closed curve through the points (at least four).
  void MakeInterpolation(pwVector<Vec3>& points);

  Vec3 operator()(double t) override;
  Vec3 GetTangent(double t) override;
  Vec3 GetControl(int i) override;
  int GetControlNumber() override;
  void SetControl(int i, Vec3& v) override;
};

class PW_EXPORT BetaTube : public BetaSpline {
 public:
  typedef pwTVec3<double> Vec3;

  explicit BetaTube(double skew = 1.0, double tension = 0.0);
  BetaTube(pwMatrix<Vec3>& grid, double skew, double tension);
  explicit BetaTube(pwMatrix<Vec3>& grid);
  BetaTube(const BetaTube& t) = default;
  BetaTube& operator=(const BetaTube& t);

  void Init(pwMatrix<Vec3>& grid, double skew, double tension);
  // The controls of the tube through a grid of R >= 2 lines (along the
  // tube) by C >= 4 columns (around it); the grid is overwritten.
  void MakeInterpolation(pwMatrix<Vec3>& grid);
  // Through a stack of plane contours at the heights z (one per contour,
  // else BadParameters).
  void MakeInterpolation(pwSimpleArray<pwSimpleContour2D> contours, const pwSimpleArray<double>& z);
  // u around the tube (closed), v along it (open).
  Vec3 operator()(double u, double v);
  void vInterpolation() {}
  const pwMatrix<Vec3>& GetControls() const { return controls; }

 protected:
  Vec3 vSum(double v, int j);

  pwMatrix<Vec3> controls;
};
