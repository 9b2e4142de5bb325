// Curves and contours: measures, orientation, renumbering, the parameter
// form, cutting and clipping, and the crossing and inside tests.
#include "pwContour.h"

#include <math.h>

#include <vector>

#include "pwException.h"

// The header declares this instantiation extern, so the members are compiled once, here.
template class pwSimpleArray<pwSimpleContour2D>;

namespace {

const char kNoPoints[] = "pwCurve2D : the curve has no points";

double Distance(const pwVec2& a, const pwVec2& b) { return (a - b).Norm(); }

int Sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The sign of (y - x) x (z - x).
int Turn(const pwVec2& x, const pwVec2& y, const pwVec2& z) {
  // With y up, 1 is a left turn, -1 a right turn and 0 three points on one line. The test is
  // exact, with no tolerance.
  return Sign((y.x - x.x) * (z.y - x.y) - (y.y - x.y) * (z.x - x.x));
}

}  // namespace

// ---- curves

pwCurve2D::~pwCurve2D() {}

const char* pwCurve2D::GetTypeString() const { return "pwCurve2D"; }

void pwCurve2D::NeedPoints() const {
  if (Len() <= 0) throw BadParameters(kNoPoints);
}

pwVec2 pwCurve2D::GetCenter() const {
  NeedPoints();
  pwVec2 sum(0, 0);
  for (int i = 0; i < Len(); ++i) sum += (*this)[i];
  return pwVec2(sum.x / Len(), sum.y / Len());
}

pwRect<pwVec2> pwCurve2D::GetRect() const {
  NeedPoints();
  pwRect<pwVec2> r((*this)[0], (*this)[0]);
  for (int i = 1; i < Len(); ++i) {
    r.minCorner = r.minCorner.Min((*this)[i]);
    r.maxCorner = r.maxCorner.Max((*this)[i]);
  }
  return r;
}

int pwCurve2D::GetIndexOfMinDistance(double& dist, const pwVec2& p) const {
  NeedPoints();
  int best = 0;
  double d = Distance((*this)[0], p);
  for (int i = 1; i < Len(); ++i) {
    double e = Distance((*this)[i], p);
    // The strict comparison keeps the earlier point on a tie.
    if (e < d) {
      d = e;
      best = i;
    }
  }
  dist = d;
  return best;
}

int pwCurve2D::GetIndexOfMaxDistance(double& dist, const pwVec2& p) const {
  NeedPoints();
  int best = 0;
  double d = Distance((*this)[0], p);
  for (int i = 1; i < Len(); ++i) {
    double e = Distance((*this)[i], p);
    if (e > d) {
      d = e;
      best = i;
    }
  }
  dist = d;
  return best;
}

int pwCurve2D::GetIndexOfMaxDistance(int& index, const pwCurve2D& other) const {
  NeedPoints();
  other.NeedPoints();
  double farthest;
  // Point 0 of other seeds the search, so farthest and index are set even when other has a single
  // point. The loop then looks for the largest of the nearest distances.
  index = GetIndexOfMinDistance(farthest, other[0]);
  int best = 0;
  for (int j = 1; j < other.Len(); ++j) {
    double d;
    int nearest = GetIndexOfMinDistance(d, other[j]);
    if (d > farthest) {
      farthest = d;
      best = j;
      index = nearest;
    }
  }
  return best;
}

// ---- contours

pwSimpleContour2D::~pwSimpleContour2D() {}

const char* pwSimpleContour2D::GetTypeString() const { return "pwSimpleContour2D"; }

double pwSimpleContour2D::GetLengthOfCurve() const {
  int n = Len();
  double length = 0;
  for (int i = 0; i < n; ++i) length += Distance((*this)[i], (*this)[(i + 1) % n]);
  return length;
}

double pwSimpleContour2D::GetSignS() const {
  int n = Len();
  if (n <= 0) return 0;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const pwVec2 &a = (*this)[i], &b = (*this)[(i + 1) % n];
    // Twice the signed area, summed side by side. The unit square (0,0), (1,0), (1,1), (0,1) gives
    // 0 + 1 + 1 + 0 = 2, so an area of 1; listed backwards it gives -1.
    sum += a.x * b.y - a.y * b.x;
  }
  return sum / 2;
}

double pwSimpleContour2D::GetS() const { return fabs(GetSignS()); }

int pwSimpleContour2D::GetOrient() const { return GetSignS() > 0 ? 0 : 1; }

void pwSimpleContour2D::SetOrient(int o) {
  if (o == GetOrient()) return;
  int n = Len();
  // Swapping the ends inwards reverses the order and so negates the signed area. With an odd count
  // the middle point stays where it is.
  for (int j = 0; j < n / 2; ++j) {
    pwVec2 t = (*this)[j];
    (*this)[j] = (*this)[n - 1 - j];
    (*this)[n - 1 - j] = t;
  }
}

void pwSimpleContour2D::RotateLeft(int k) {
  int n = Len();
  if (n <= 0) return;
  // Brings negative shifts into 0 ... n - 1, since % keeps the sign: n = 5, k = -2 gives 3.
  k = ((k % n) + n) % n;
  if (k == 0) return;
  // The loop reads from a copy, because writing in place would overwrite points still to be moved.
  std::vector<pwVec2> old(&(*this)[0], &(*this)[0] + n);
  for (int i = 0; i < n; ++i) (*this)[i] = old[(i + k) % n];
}

void pwSimpleContour2D::CheckSameLength(const pwSimpleContour2D& other) const {
  if (other.Len() != Len())
    throw BadParameters("pwSimpleContour2D::MakeCoherent: both length Must be equal.");
}

void pwSimpleContour2D::MakeCoherent(const pwSimpleContour2D& other) {
  CheckSameLength(other);
  if (Len() == 0) return;
  // The orientation comes first: a reversal renumbers the points and would make a match found
  // earlier meaningless.
  SetOrient(other.GetOrient());
  int k;
  int j = GetIndexOfMaxDistance(k, other);
  // Puts old point k at place j, opposite the point of other it is nearest to. With n = 6, k = 1,
  // j = 4 the shift is -3, taken as 3, and the new P[4] is old P[7 mod 6] = P[1].
  RotateLeft(k - j);
}

double pwSimpleContour2D::GetTriS(const pwSimpleContour2D& other) const {
  int n = Len();
  auto side = [](const pwVec2& a, const pwVec2& b) {
    pwVec2 d = a - b;
    // The 100 added under the root makes every side at least 10 long, so even coincident or
    // collinear points form a proper triangle and Heron's product stays positive. Three equal
    // points give h = 15 and sqrt(15 * 5 * 5 * 5), about 43.3. The sum therefore serves to rank
    // pairings and is not the true area.
    return sqrt(d.ScalarMul() + 100);
  };
  auto heron = [&](const pwVec2& a, const pwVec2& b, const pwVec2& c) {
    double x = side(a, b), y = side(b, c), z = side(c, a), h = (x + y + z) / 2;
    return sqrt(h * (h - x) * (h - y) * (h - z));
  };
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    int next = (i + 1) % n;
    const pwVec2 &p = (*this)[i], &pn = (*this)[next], &q = other[i], &qn = other[next];
    // The quadrilateral between side i of both contours is split along the diagonal from p to qn.
    // The caller must have checked that the lengths are equal.
    sum += heron(p, q, qn) + heron(p, pn, qn);
  }
  return sum / 2;
}

void pwSimpleContour2D::MakeCoherentS(const pwSimpleContour2D& other) {
  CheckSameLength(other);
  int n = Len();
  if (n == 0) return;
  SetOrient(other.GetOrient());
  int best = 0;
  double smallest = 0;
  for (int r = 0; r < n; ++r) {
    double a = GetTriS(other);
    if (r == 0 || a < smallest) {
      smallest = a;
      best = r;
    }
    // After n single steps the contour is back in its starting order, so best, counted from that
    // order, can be applied directly after the loop.
    RotateLeft(1);
  }
  RotateLeft(best);
}

pwVec2 pwSimpleContour2D::operator()(double t) const {
  NeedPoints();
  if (!isfinite(t)) throw BadParameters("pwSimpleContour2D : parameter is not finite");
  int n = Len();
  // floor, not truncation: below 0 the parameter stays periodic.
  double nt = n * t, whole = floor(nt), f = nt - whole;
  // fmod reduces the side number before the cast, so a large t does not overflow int. For n = 4, t
  // = -0.1: whole = -1, f = 0.6, k = -1 becomes 3, and the result is 0.4 P[3] + 0.6 P[0].
  int k = static_cast<int>(fmod(whole, n));
  if (k < 0) k += n;
  return (*this)[k] * (1 - f) + (*this)[(k + 1) % n] * f;
}

pwSimpleContour2D pwSimpleContour2D::CutByStraightLine(const pwGeom::StraightLine2D& line) const {
  int n = Len();
  if (n < 3) throw BadParameters("Contour2D must have larger two of point.");
  std::vector<double> d(n);
  for (int i = 0; i < n; ++i) d[i] = line.GetDist((*this)[i]);
  std::vector<pwVec2> kept;
  kept.reserve(2 * n + 1);
  // The side from a to b (b following a) crosses the line.
  auto crossing = [&](int a, int b) {
    int before = (a - 1 + n) % n;
    // Besides a strict change of sign, a side that ends on the line from the positive side is
    // taken, and one that leaves the line to the positive side after a negative point.
    bool taken = d[a] * d[b] < 0 || (d[a] > 0 && d[b] == 0) || (d[a] == 0 && d[b] > 0 && d[before] < 0);
    pwVec2 p;
    if (taken && pwGeom::IntersectLine2DSegment2D(line, pwGeom::Segment2D((*this)[a], (*this)[b]), &p))
      kept.push_back(p);
  };
  for (int i = 0; i < n; ++i) {
    // The crossing goes in before the point that ends its side, which keeps the result in contour
    // order. Distances 1, 1, -1 give P[0], P[1], the crossing of side 1-2 and, from the closing
    // side, that of side 2-0.
    if (i > 0) crossing(i - 1, i);
    if (d[i] >= 0) kept.push_back((*this)[i]);
  }
  crossing(n - 1, 0);
  pwSimpleContour2D r;
  if (!kept.empty()) {
    r.Set(static_cast<int>(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i) r[static_cast<int>(i)] = kept[i];
  }
  return r;
}

pwSimpleContour2D pwSimpleContour2D::pwPolyLineToRange(const pwArray<int>& range) const {
  if (range.Len() != 2) throw BadParameters("Dimension must equal 2 in GetLine.");
  double w = range[0] - 1.0, h = range[1] - 1.0;
  // Each line runs with the rectangle on its right (y up), all four alike, because the cut keeps
  // one fixed side. Swapping the two points of a line would keep the outside.
  pwGeom::StraightLine2D cuts[4] = {
      pwGeom::StraightLine2D(pwVec2(w, 0), pwVec2(0, 0)), pwGeom::StraightLine2D(pwVec2(0, h), pwVec2(w, h)),
      pwGeom::StraightLine2D(pwVec2(0, 0), pwVec2(0, h)), pwGeom::StraightLine2D(pwVec2(w, h), pwVec2(w, 0))};
  pwSimpleContour2D r(*this);
  for (const pwGeom::StraightLine2D& line : cuts) {
    // Nothing of the contour is left inside: the answer is empty.
    if (r.Len() < 3) return pwSimpleContour2D();
    r = r.CutByStraightLine(line);
  }
  if (r.Len() < 3) return pwSimpleContour2D();
  return r;
}

int pwSimpleContour2D::IsIntersect() const {
  int n = Len();
  for (int k = 0; k < n; ++k)
    for (int j = k + 1; j < n; ++j) {
      const pwVec2 &a = (*this)[k], &b = (*this)[(k + 1) % n];
      const pwVec2 &c = (*this)[j], &e = (*this)[(j + 1) % n];
      int abd = Turn(a, b, e), abc = Turn(a, b, c), cdb = Turn(c, e, b), cda = Turn(c, e, a);
      // Sides that share a vertex give cdb = 0, or abd = 0 for the first and last side, and so do
      // not count. Nor do overlapping collinear sides, where every turn is 0.
      if (abd != 0 && abc != abd && cdb != 0 && cda != cdb) return 1;
    }
  return 0;
}

int pwSimpleContour2D::IsInsidePoint(const pwVec2& p) const {
  int n = Len();
  if (n <= 0) return -1;
  int crossings = 0;
  for (int i = 0; i < n; ++i) {
    const pwVec2 &a = (*this)[i], &b = (*this)[(i + 1) % n];
    if (a.y == b.y) {
      if (p.y == a.y && p.x >= fmin(a.x, b.x) && p.x <= fmax(a.x, b.x)) return 0;
      continue;
    }
    // An end at the height of p counts as not above, so a ray passing through a vertex between a
    // lower and an upper side is counted once.
    bool aAbove = a.y > p.y, bAbove = b.y > p.y;
    if (aAbove != bAbove) {
      // An end at exactly the height of p gives its own x, free of rounding, so the equality test
      // below recognises a vertex.
      double x = a.y == p.y ? a.x : b.y == p.y ? b.x : a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
      if (p.x < x)
        ++crossings;
      else if (p.x == x)
        return 0;
      continue;
    }
    // The side does not straddle the height of p, but one end may still touch it, as at the top of
    // a peak.
    if ((a.y == p.y && p.x == a.x) || (b.y == p.y && p.x == b.x)) return 0;
  }
  return crossings % 2 == 1 ? 1 : -1;
}

// ---- a ray and a polyline

bool pwGeom::Intersect(const Ray2D& ray, const pwCurve2D& curve, pwVec2* out) {
  bool found = false;
  double best = 0;
  for (int i = 1; i < curve.Len(); ++i) {
    pwVec2 p;
    if (!IntersectRay2DSegment2D(ray, Segment2D(curve[i - 1], curve[i]), &p)) continue;
    if (!out) return true;
    // Squared distances rank the hits just as distances would.
    double d = (p - ray.point).ScalarMul();
    if (!found || d < best) {
      *out = p;
      best = d;
      found = true;
    }
  }
  return found;
}
