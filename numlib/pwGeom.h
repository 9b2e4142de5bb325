// pwGeom: plane and space rays, lines, segments and planes, and the
// intersections the curves and contours build on.
//
// Every type is a small public aggregate of pwVec2 or pwTVec3<double> values
// and doubles, without virtual operations or heap memory, copied field by
// field; default construction leaves the values unset. A plane line keeps
// two normals: `normal`, oriented so that its distance `offset` from the
// origin is not negative (what intersecting needs), and `sideNormal`, fixed
// by the order of the two points it was made from (what tells the sides of a
// directed line apart: positive to the right of p1 -> p2 with y up).
//
// Nothing here throws: degenerate input (a ray without direction, a line of
// two equal points) gives non-finite values, and lines closer to parallel
// than |det| < 1e-10 do not intersect. Intersections write their result only
// when they answer true, and accept a null result pointer.
#pragma once

#include <stdint.h>

#include "pwExport.h"
#include "pwFixed2.h"
#include "pwFixed3.h"
#include "pwTransform.h"

namespace pwGeom {

class PW_EXPORT Ray2D {
 public:
  // How the second constructor argument is read; every value but DIRECTION
  // reads it as a second point.
  enum INIT_TYPE : int32_t { DIRECTION = 0, TWO_POINTS = 1 };

  Ray2D() {}
  // The direction (v, or v - point) is made of unit length.
  Ray2D(const pwVec2& point, const pwVec2& v, INIT_TYPE type);
  const pwVec2& GetPoint() const { return point; }
  const pwVec2& GetDir() const { return dir; }

  pwVec2 point;
  pwVec2 dir;
};

class PW_EXPORT StraightLine2D {
 public:
  StraightLine2D() {}
  StraightLine2D(pwVec2 p1, pwVec2 p2);
  // normal . v - offset: positive on the side away from the origin.
  double GetD(const pwVec2& v) const;
  // |GetD(v)| with the sign of (v - origin) . sideNormal.
  double GetDist(const pwVec2& v) const;

  pwVec2 normal;
  double offset;
  pwVec2 origin;
  pwVec2 sideNormal;
};

class PW_EXPORT Segment2D {
 public:
  Segment2D() {}
  Segment2D(const pwVec2& p1, const pwVec2& p2) : point1(p1), point2(p2) {}
  const pwVec2& GetPoint1() const { return point1; }
  const pwVec2& GetPoint2() const { return point2; }

  pwVec2 point1;
  pwVec2 point2;
};

class PW_EXPORT Ray3D {
 public:
  Ray3D(const pwTVec3<double>& p, const pwTVec3<double>& d) : point(p), dir(d) {}
  const pwTVec3<double>& GetPoint() const { return point; }
  const pwTVec3<double>& GetDir() const { return dir; }
  // The transform that moves the origin to 0 and turns dir onto +z.
  pwTransformCoord3D GetTransZ() const;

  pwTVec3<double> point;
  pwTVec3<double> dir;
};

class PW_EXPORT StraightLine3D {
 public:
  StraightLine3D(const pwTVec3<double>& p, const pwTVec3<double>& d) : point(p), dir(d) {}

  pwTVec3<double> point;
  pwTVec3<double> dir;
};

// The points p with normal . p + D = 0.
class PW_EXPORT Plane {
 public:
  Plane(const pwTVec3<double>& point, const pwTVec3<double>& n) : normal(n), D(-point.ScalarMul(n)) {}
  const pwTVec3<double>& GetNormal() const { return normal; }
  double GetD() const { return D; }

  pwTVec3<double> normal;
  double D;
};

class PW_EXPORT Segment3D {
 public:
  Segment3D() {}
  Segment3D(const pwTVec3<double>& p1, const pwTVec3<double>& p2) : point1(p1), point2(p2) {}
  const pwTVec3<double>& GetPoint1() const { return point1; }
  const pwTVec3<double>& GetPoint2() const { return point2; }

  pwTVec3<double> point1;
  pwTVec3<double> point2;
};

// The line meets the closed segment (end points included).
PW_EXPORT bool IntersectLine2DSegment2D(const StraightLine2D& line, const Segment2D& seg, pwVec2* out);
// The ray (its origin included) meets the closed segment.
PW_EXPORT bool IntersectRay2DSegment2D(const Ray2D& ray, const Segment2D& seg, pwVec2* out);

}  // namespace pwGeom

// The intersection of two plane lines; false for |det| < 1e-10.
PW_EXPORT bool IntersectLine2DLine2D(const pwGeom::StraightLine2D& a, const pwGeom::StraightLine2D& b, pwVec2* out);
