// pwCurve2D, a plane polyline, and pwSimpleContour2D, a closed one (the last
// point joined back to the first).
//
// Both are pwArray<pwVec2> without further fields: storage, sharing, element
// access and the byte image ([int32 n][n points of x, y]) are the array's,
// so a contour is passed wherever a curve or an array of points is expected.
// The measures need points: on an empty curve the centre, the rectangle and
// the nearest and farthest point searches throw BadParameters instead of
// reading a point that is not there, and so does the contour's parameter
// form, which is periodic with period 1 for every t, negative ones included.
// Orientation is 0 for counter-clockwise (positive area, y up), 1 for
// clockwise or no area.
#pragma once

#include "pwArray.h"
#include "pwExport.h"
#include "pwFixed2.h"
#include "pwGeom.h"
#include "pwTransform.h"

class PW_EXPORT pwCurve2D : public pwArray<pwVec2> {
 public:
  pwCurve2D() {}
  pwCurve2D(const pwCurve2D& c) : pwArray<pwVec2>(c) {}
  pwCurve2D& operator=(const pwCurve2D& c) {
    pwArray<pwVec2>::operator=(c);
    return *this;
  }
  ~pwCurve2D() override;
  const char* GetTypeString() const override;

  // The mean of the points.
  pwVec2 GetCenter() const;
  // The bounding rectangle, minCorner <= maxCorner.
  pwRect<pwVec2> GetRect() const;
  // The nearest (farthest) point to p and its distance; ties give the
  // lowest index.
  int GetIndexOfMinDistance(double& dist, const pwVec2& p) const;
  int GetIndexOfMaxDistance(double& dist, const pwVec2& p) const;
  // The j of other's point farthest from this curve; index: the point of
  // this curve nearest to other[j]. Other with fewer than two points gives 0.
  int GetIndexOfMaxDistance(int& index, const pwCurve2D& other) const;

 protected:
  // BadParameters when the curve has no points.
  void NeedPoints() const;
};

class PW_EXPORT pwSimpleContour2D : public pwCurve2D {
 public:
  pwSimpleContour2D() {}
  pwSimpleContour2D(const pwSimpleContour2D& c) : pwCurve2D(c) {}
  pwSimpleContour2D& operator=(const pwSimpleContour2D& c) {
    pwCurve2D::operator=(c);
    return *this;
  }
  ~pwSimpleContour2D() override;
  const char* GetTypeString() const override;

  // The perimeter, the closing side included.
  double GetLengthOfCurve() const;
  // The area, and the orientation from the signed area.
  double GetS() const;
  int GetOrient() const;
  // Reverses the points when o is not the orientation.
  void SetOrient(int o);
  // Cyclic renumberings that pair the points with other's (same length, else
  // BadParameters and nothing changes): by the farthest-point match, and by
  // the smallest band area between the two.
  void MakeCoherent(const pwSimpleContour2D& other);
  void MakeCoherentS(const pwSimpleContour2D& other);
  // The point at parameter t, each side taking 1/n of the period 1.
  pwVec2 operator()(double t) const;
  // The part on the non-negative side of line (GetDist >= 0); n < 3 throws.
  pwSimpleContour2D CutByStraightLine(const pwGeom::StraightLine2D& line) const;
  // Clipped to [0, W - 1] x [0, H - 1] for range = (W, H); a contour with no
  // part inside gives an empty one.
  pwSimpleContour2D pwPolyLineToRange(const pwArray<int>& range) const;
  // 1 when two sides cross, else 0.
  int IsIntersect() const;
  // 1 inside, 0 on the contour, -1 outside.
  int IsInsidePoint(const pwVec2& p) const;

 private:
  double GetSignS() const;
  double GetTriS(const pwSimpleContour2D& other) const;
  // new P[i] = old P[(i + k) mod n].
  void RotateLeft(int k);
  void CheckSameLength(const pwSimpleContour2D& other) const;
};

namespace pwGeom {
// The nearest point where the ray meets the open polyline (no closing side);
// with a null out, whether it meets it at all.
PW_EXPORT bool Intersect(const Ray2D& ray, const pwCurve2D& curve, pwVec2* out);
}  // namespace pwGeom

extern template class PW_EXPORT pwSimpleArray<pwSimpleContour2D>;
