// Rays, lines and planes: construction and intersections.
#include "pwGeom.h"

#include <math.h>

namespace pwGeom {

// Unless type is DIRECTION, v is a second point: p = (1, 1), v = (4, 5) gives dir (0.6, 0.8).
Ray2D::Ray2D(const pwVec2& p, const pwVec2& v, INIT_TYPE type) : point(p) {
  dir = type != DIRECTION ? v - p : v;
  dir = dir / sqrt(dir.x * dir.x + dir.y * dir.y);
}

StraightLine2D::StraightLine2D(pwVec2 p1, pwVec2 p2) {
  origin = p1;
  double nx = p2.y - p1.y, ny = -(p2.x - p1.x);
  double c = p1.x * nx + p1.y * ny;
  double len = sqrt(nx * nx + ny * ny);
  nx /= len;
  ny /= len;
  sideNormal = pwVec2(nx, ny);
  c /= len;
  // A negative c flips normal so that offset is never negative, while sideNormal keeps the
  // orientation from p1 to p2. For (0, 2) to (1, 2), c = -2: sideNormal (0, -1), normal (0, 1),
  // offset 2.
  if (c != 0) {
    double s = c < 0 ? -1.0 : 1.0;
    normal = pwVec2(s * nx, s * ny);
    offset = fabs(c);
  } else {
    normal = pwVec2(nx, ny);
    offset = 0;
  }
}

double StraightLine2D::GetD(const pwVec2& v) const { return normal.x * v.x + normal.y * v.y - offset; }

// Positive to the right of the way from p1 to p2, y up; GetD's sign instead depends on the side of
// the origin.
double StraightLine2D::GetDist(const pwVec2& v) const {
  double side = (v - origin).ScalarMul(sideNormal);
  double sign = side > 0 ? 1.0 : side < 0 ? -1.0 : 0.0;
  return sign * fabs(GetD(v));
}

pwTransformCoord3D Ray3D::GetTransZ() const {
  pwTransformCoord3D t;
  t.AddShift(-point);
  t.AddTurn(dir, pwTVec3<double>(0, 0, 1));
  return t;
}

namespace {

// p lies on the closed segment from a to b (p is on their line).
bool Between(const pwVec2& p, const pwVec2& a, const pwVec2& b) { return (p - a).ScalarMul(b - p) >= 0; }

}  // namespace

bool IntersectLine2DSegment2D(const StraightLine2D& line, const Segment2D& seg, pwVec2* out) {
  pwVec2 p;
  if (!IntersectLine2DLine2D(line, StraightLine2D(seg.point1, seg.point2), &p)) return false;
  if (!Between(p, seg.point1, seg.point2)) return false;
  if (out) *out = p;
  return true;
}

bool IntersectRay2DSegment2D(const Ray2D& ray, const Segment2D& seg, pwVec2* out) {
  pwVec2 p;
  StraightLine2D along(ray.point, ray.point + ray.dir);
  if (!IntersectLine2DLine2D(along, StraightLine2D(seg.point1, seg.point2), &p)) return false;
  // Points behind the start have a negative product with dir and are rejected; the start itself
  // counts.
  if (!Between(p, seg.point1, seg.point2) || (p - ray.point).ScalarMul(ray.dir) < 0) return false;
  if (out) *out = p;
  return true;
}

}  // namespace pwGeom

bool IntersectLine2DLine2D(const pwGeom::StraightLine2D& a, const pwGeom::StraightLine2D& b, pwVec2* out) {
  // Cramer's rule on the two line equations. For unit normals det is the sine of the angle between
  // them, so near-parallel and coincident lines alike give false and leave out untouched.
  double det = a.normal.x * b.normal.y - a.normal.y * b.normal.x;
  if (fabs(det) < 1e-10) return false;
  if (out) {
    out->x = (a.offset * b.normal.y - a.normal.y * b.offset) / det;
    out->y = (a.normal.x * b.offset - a.offset * b.normal.x) / det;
  }
  return true;
}
