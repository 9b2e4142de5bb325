// pwPolynom<double>, a polynomial as a coefficient vector around an
// expansion point; pwSpline<double>, one polynomial per interval between
// nodes (x_k, y_k); pwSplineCurve2D, a plane curve as two splines x(t), y(t)
// over t in [0, 1].
//
// A polynomial is a pwColumnVector<double> of coefficients plus the form and
// the expansion point x0. In the power form c_0 multiplies the highest power
// of d = x - x0 and the last coefficient is the constant; in the derivative
// form c_k is the derivative of order L - 1 - k at x0, the value last. Copies
// share the coefficients as vectors do, so an array of polynomials that
// reallocates keeps each polynomial's block.
//
// A spline keeps its polynomials (polynomial k expanded at x_k) and its nodes
// (two-element vectors). Its copies are deep. The builders (the cubic spline
// with end conditions, the periodic cubic spline, and the spline of any
// degree with general end conditions) refuse abscissae that do not increase
// and compute into fresh polynomials that replace the old ones only once
// they passed their checks, so a refused build leaves the spline as it was.
#pragma once

#include <stdint.h>

#include <vector>

#include "pwArray.h"
#include "pwContour.h"
#include "pwExport.h"
#include "pwMatrix.h"
#include "pwSimpleArray.h"
#include "pwVector.h"

template <class T>
class pwPolynom;

template <>
class PW_EXPORT pwPolynom<double> : public pwColumnVector<double> {
 public:
  // 32 bits; any other value is a wrong form that the evaluations refuse.
  enum KoefType : int32_t { POWER_KOEF = 0, DERIV_KOEF = 1 };

  pwPolynom() {}
  // n coefficients, values unset; n <= 0 throws.
  explicit pwPolynom(int n) : pwColumnVector<double>(n) {}
  // The coefficients share k's storage.
  pwPolynom(const pwColumnVector<double>& k, double x0, KoefType t);
  pwPolynom(const pwPolynom& p);
  ~pwPolynom() override;
  // Coefficient values copied (fresh storage when the lengths differ).
  pwPolynom& operator=(const pwPolynom& p);
  // The same from a coefficient vector.
  void SetKoef(const pwColumnVector<double>& k, double x0, KoefType t);

  KoefType GetKoefType() const { return Type; }
  double GetX0() const { return X0; }
  // A form other than the two throws "pwPolynom : wrong KoefType".
  double operator()(double x) const;
  // The m-th derivative; 0 when m is at least the coefficient count.
  double Derivative(double x, int m) const;

 private:
  KoefType Type;
  double X0;
};

// Arrays of polynomials are compiled once, in the library.
extern template class PW_EXPORT pwSimpleArray<pwPolynom<double> >;

template <class T>
class pwSpline;

template <>
class PW_EXPORT pwSpline<double> {
 public:
  typedef pwPolynom<double> Polynom;

  pwSpline() {}
  // N = n - 1 empty polynomials over a copy of the nodes; n < 2 throws
  // "pwNewWithRef : n <= 0 ", n = 2 "Spline: number of point must be >= 3".
  explicit pwSpline(const pwSimpleArray<pwColumnVector<double> >& nodes);
  pwSpline(const pwSpline& s);
  pwSpline& operator=(const pwSpline& s);
  ~pwSpline();

  // Nodes from the points of c (at least three), empty polynomials.
  void Set(const pwCurve2D& c);
  // The cubic spline with one end condition at each end: cond[0] bit 1 the
  // first derivative at x_0 (values(0, 0)), bit 2 at x_N (values(0, 1));
  // cond[1] bit 1 the second derivative at x_0 (values(1, 0)), bit 2 at x_N
  // (values(1, 1)).
  void MkSpline3(const pwSimpleArray<int>& cond, const pwMatrix<double>& values);
  // The periodic cubic spline; y_N must repeat y_0.
  void MkPeriodSpline3();
  // The spline of degree a whose derivatives 1 ... a - 1 are continuous;
  // cond[r - 1] is the end condition of order r (0 none, 1 at x_0, 2 at x_N,
  // 3 at both, 4 periodic), values(r - 1, 0) and values(r - 1, 1) its values.
  void Make(int a, const pwSimpleArray<int>& cond, const pwMatrix<double>& values);

  int GetNumberOfPoint() const { return Points.Len(); }
  int GetNumberOfPolynoms() const { return Polynoms.Len(); }
  const Polynom& GetPolynom(int k) const;
  // The interval that holds x; outside the nodes "pwSpline: Out of range.".
  int GetSegmentNum(const double& x) const;
  double operator()(const double& x) const;
  double operator()(const double& x, int k) const;
  double Derivative(const double& x, int m) const;
  double Derivative(const double& x, int m, int k) const;
  // At node i: of polynomial i, of the last one for the last node.
  double Derivative(int m, int i) const;
  // 1 when the polynomials meet the nodes and join smoothly within 0.01.
  int Check() const;

 private:
  double NodeX(int k) const { return Points[k][0]; }
  double NodeY(int k) const { return Points[k][1]; }
  // Abscissae that do not increase strictly throw before anything changes.
  void CheckAbscissae() const;
  void CheckPolynom(int k) const;
  // The cubic pieces from the second derivatives M at the nodes.
  void CubicsFromMoments(const std::vector<double>& M, pwSimpleArray<Polynom>& out) const;
  static int CheckPieces(const pwSimpleArray<Polynom>& polynoms, const pwSpline& nodes);

  pwSimpleArray<Polynom> Polynoms;
  pwSimpleArray<pwColumnVector<double> > Points;
};

class PW_EXPORT pwSplineCurve2D {
 public:
  // A closed curve (its last point repeating its first): periodic splines;
  // fewer than four points throw "Spline must have 4 points at least".
  explicit pwSplineCurve2D(const pwCurve2D& c);
  // An open curve: type 1 end tangents along the end chords, type 2 natural
  // ends; fewer than three points throw "Spline must have 3 points at least".
  pwSplineCurve2D(const pwCurve2D& c, int type);

  pwSpline<double>& X() { return XSpline; }
  pwSpline<double>& Y() { return YSpline; }
  const pwSpline<double>& X() const { return XSpline; }
  const pwSpline<double>& Y() const { return YSpline; }
  // The arc length over t in [0, 1], by Simpson's rule with eps 0.001.
  double GetLengthOfCurve() const;

 private:
  void SetNodes(const pwCurve2D& c);

  pwSpline<double> XSpline;
  pwSpline<double> YSpline;
};
