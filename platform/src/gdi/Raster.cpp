// The rasterisers: every figure becomes pixels or a Region of pixels, and
// one painter writes them through the clip with the raster operation.
#include "gdi/Raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "WideProduct.h"

namespace zk {
namespace raster {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Normalised(RECT r) {
  if (r.right < r.left) std::swap(r.left, r.right);
  if (r.bottom < r.top) std::swap(r.top, r.bottom);
  return r;
}

// Writes one value into a pixel known to be reachable.
inline void Write(RasterCanvas& c, int rop2, int x, int y, uint32_t value) {
  uint32_t mask = c.ValueMask();
  uint32_t old = c.Get(x, y);
  c.Put(x, y, (ApplyRop2(rop2, value, old) & mask) | (old & ~mask));
}

// Whether the target may touch a pixel: on the canvas and in the clip. A
// clip of one rectangle is tested without the region search.
class Gate {
 public:
  explicit Gate(const Target& t) : t_(t) {
    box_ = RECT{0, 0, t.canvas->Width(), t.canvas->Height()};
    if (t.clip) {
      RECT c = t.clip->Box();
      box_.left = std::max(box_.left, c.left);
      box_.top = std::max(box_.top, c.top);
      box_.right = std::min(box_.right, c.right);
      box_.bottom = std::min(box_.bottom, c.bottom);
      simple_ = t.clip->Rects().size() <= 1;
    }
  }
  bool Open(int x, int y) const {
    if (x < box_.left || x >= box_.right || y < box_.top || y >= box_.bottom) return false;
    return simple_ || t_.clip->Contains(x, y);
  }

 private:
  const Target& t_;
  RECT box_;
  bool simple_ = true;
};

// The lengths of the dash patterns, on and off alternately, by style.
struct DashPattern {
  int count;
  int lengths[6];
};
const DashPattern kDashes[] = {
    {0, {}},                     // solid
    {2, {18, 6}},                // dash
    {2, {3, 3}},                 // dot
    {4, {9, 6, 3, 6}},           // dash-dot
    {6, {9, 3, 3, 3, 3, 3}},     // dash-dot-dot
};

// Every pattern repeats after this many pixels.
constexpr int64_t kDashCycle = 24;

bool IsDashed(const Pen& pen) {
  int style = static_cast<int>(pen.style);
  return pen.width <= 1 && style >= 1 && style <= 4;
}

// Whether the pixel at dash position p is on.
bool DashOn(PenStyle style, int p) {
  const DashPattern& d = kDashes[static_cast<int>(style)];
  int total = 0;
  for (int i = 0; i < d.count; ++i) total += d.lengths[i];
  p %= total;
  for (int i = 0; i < d.count; ++i) {
    if (p < d.lengths[i]) return i % 2 == 0;
    p -= d.lengths[i];
  }
  return false;
}

int PenWidth(const Pen& pen) { return pen.width < 1 ? 1 : pen.width; }

// A region of single pixels, in any order.
Region PointsToRegion(std::vector<POINT> points) {
  std::sort(points.begin(), points.end(), [](const POINT& a, const POINT& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  Region::Builder out;
  std::vector<RowSpan> spans;
  size_t i = 0;
  while (i < points.size()) {
    int y = points[i].y;
    spans.clear();
    for (; i < points.size() && points[i].y == y; ++i) {
      int x = points[i].x;
      if (!spans.empty() && spans.back().right >= x) {
        spans.back().right = std::max(spans.back().right, x + 1);
      } else {
        spans.push_back(RowSpan{x, x + 1});
      }
    }
    out.AddRow(y, spans.data(), spans.size());
  }
  return out.Finish();
}

// The pixels of a region that satisfy `keep`, as a region.
template <class Keep>
Region Filter(const Region& area, Keep keep) {
  const std::vector<RECT>& rects = area.Rects();
  Region::Builder out;
  std::vector<RowSpan> spans;
  size_t i = 0;
  while (i < rects.size()) {
    size_t end = i;
    while (end < rects.size() && rects[end].top == rects[i].top) ++end;
    for (int y = rects[i].top; y < rects[i].bottom; ++y) {
      spans.clear();
      for (size_t k = i; k < end; ++k) {
        for (int x = rects[k].left; x < rects[k].right; ++x) {
          if (!keep(x, y)) continue;
          if (!spans.empty() && spans.back().right == x) {
            ++spans.back().right;
          } else {
            spans.push_back(RowSpan{x, x + 1});
          }
        }
      }
      out.AddRow(y, spans.data(), spans.size());
    }
    i = end;
  }
  return out.Finish();
}

// The pixels of the region with all four neighbours in it.
Region Eroded(const Region& area) {
  Region result = area;
  const int moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const auto& m : moves) {
    Region moved = area;
    if (!moved.Offset(m[0], m[1])) return Region();
    result &= moved;
  }
  return result;
}

// Whether a pixel centre (doubled, relative to the segment's start) is
// inside the pen of doubled radius `w` along the doubled segment d, by the
// interior rule on the boundary.
bool InCapsule(int64_t px, int64_t py, int64_t dx, int64_t dy, int64_t w) {
  // Nearest point of the segment: the start, the end or the foot on it.
  int64_t along = px * dx + py * dy;
  int64_t len2 = dx * dx + dy * dy;
  int64_t nx, ny;  // outward direction at the boundary, up to a positive factor
  Wide dist, limit;
  if (len2 == 0 || along <= 0 || along >= len2) {
    int64_t ex = px, ey = py;
    if (len2 != 0 && along >= len2) {
      ex = px - dx;
      ey = py - dy;
    }
    dist = Multiply(Magnitude(ex) * Magnitude(ex) + Magnitude(ey) * Magnitude(ey), 1);
    limit = Multiply(Magnitude(w) * Magnitude(w), 1);
    nx = ex;
    ny = ey;
  } else {
    int64_t cross = dx * py - dy * px;
    dist = Multiply(Magnitude(cross), Magnitude(cross));
    limit = Multiply(Magnitude(w) * Magnitude(w), static_cast<uint64_t>(len2));
    nx = -dy * (cross < 0 ? -1 : 1);
    ny = dx * (cross < 0 ? -1 : 1);
  }
  if (dist < limit) return true;
  if (!(dist == limit)) return false;
  return nx < 0 || (nx == 0 && ny < 0);
}

// Visits the pixels of the width-1 line from a to b (b excluded) that lie
// in `box`, with their index along the line. The error term is that of
// stepping from a; the first visible step gets it in closed form, so a line
// reaching far outside the box costs only its visible part.
template <class Visit>
void WalkLine(POINT a, POINT b, const RECT& box, Visit visit) {
  int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  bool xMajor = adx >= ady;
  int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  if (major == 0) return;
  int64_t start = xMajor ? a.x : a.y, step = xMajor ? sx : sy;
  int64_t lo = xMajor ? box.left : box.top, hi = int64_t{xMajor ? box.right : box.bottom} - 1;
  int64_t first = step > 0 ? lo - start : start - hi;
  int64_t last = step > 0 ? hi - start : start - lo;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, major - 1);
  if (first > last) return;
  // Minor steps taken before step i: floor((2 minor i + major - 1) / 2 major).
  int64_t k = (2 * minor * first + major - 1) / (2 * major);
  int64_t error = 2 * minor - major + 2 * minor * first - 2 * major * k;
  for (int64_t i = first; i <= last; ++i) {
    int64_t x = a.x + (xMajor ? sx * i : sx * k);
    int64_t y = a.y + (xMajor ? sy * k : sy * i);
    if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) {
      visit(static_cast<int>(x), static_cast<int>(y), i);
    }
    if (error > 0) {
      ++k;
      error -= 2 * major;
    }
    error += 2 * minor;
  }
}

int64_t LineLength(POINT a, POINT b) {
  int64_t dx = std::llabs(int64_t{b.x} - a.x), dy = std::llabs(int64_t{b.y} - a.y);
  return std::max(dx, dy);
}

// The box of what the target may touch, grown by `margin` so that figures
// cut to it show no edges of their own inside it.
RECT Limits(const Target& t, int margin) {
  RECT box{0, 0, t.canvas->Width(), t.canvas->Height()};
  if (t.clip) {
    RECT c = t.clip->Box();
    box.left = std::max(box.left, c.left);
    box.top = std::max(box.top, c.top);
    box.right = std::min(box.right, c.right);
    box.bottom = std::min(box.bottom, c.bottom);
  }
  if (box.right <= box.left || box.bottom <= box.top) return RECT{0, 0, 0, 0};
  return RECT{box.left - margin, box.top - margin, box.right + margin, box.bottom + margin};
}

}  // namespace

void RasterCanvas::WriteRun(int x0, int x1, int y, uint32_t value, int rop2) {
  for (int x = x0; x < x1; ++x) Write(*this, rop2, x, y, value);
}

void SurfaceCanvas::WriteRun(int x0, int x1, int y, uint32_t value, int rop2) {
  uint32_t* row = surface_.Row(y);
  if (rop2 == kRop2Copy) {
    std::fill(row + x0, row + x1, value & 0x00FFFFFFu);
    return;
  }
  for (int x = x0; x < x1; ++x) row[x] = ApplyRop2(rop2, value, row[x]) & 0x00FFFFFFu;
}

bool BrushValueAt(const Brush& brush, int x, int y, uint32_t* value) {
  switch (brush.kind) {
    case BrushKind::Null:
      return false;
    case BrushKind::Solid:
      *value = brush.value;
      return true;
    case BrushKind::Hatch:
    case BrushKind::Pattern: {
      if (brush.kind == BrushKind::Pattern && brush.sampler) return brush.sampler->ValueAt(x, y, value);
      int cx = static_cast<int>(((int64_t{x} - brush.origin.x) % 8 + 8) % 8);
      int cy = static_cast<int>(((int64_t{y} - brush.origin.y) % 8 + 8) % 8);
      if (brush.kind == BrushKind::Pattern) {
        *value = brush.pattern[cy * 8 + cx];
        return true;
      }
      bool horizontal = cy == 0, vertical = cx == 0;
      bool forward = cx == cy, backward = cx + cy == 7;
      bool line = false;
      switch (brush.hatch) {
        case 0: line = horizontal; break;
        case 1: line = vertical; break;
        case 2: line = forward; break;
        case 3: line = backward; break;
        case 4: line = horizontal || vertical; break;
        default: line = forward || backward; break;
      }
      if (line) {
        *value = brush.value;
        return true;
      }
      if (!brush.paintGaps) return false;
      *value = brush.gapValue;
      return true;
    }
  }
  return false;
}

std::vector<POINT> LinePixels(POINT a, POINT b) {
  std::vector<POINT> out;
  WalkLine(a, b, RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
           [&](int x, int y, int64_t) { out.push_back(POINT{x, y}); });
  return out;
}

Region Reachable(const Target& t, const Region& area) {
  Region canvas(RECT{0, 0, t.canvas->Width(), t.canvas->Height()});
  Region r = Region::Combine(area, canvas, RegionOp::And);
  if (t.clip) r &= *t.clip;
  return r;
}

void FillRegion(const Target& t, const Region& area, const Brush& brush) {
  if (brush.kind == BrushKind::Null) return;
  Region reach = Reachable(t, area);
  for (const RECT& q : reach.Rects()) {
    for (int y = q.top; y < q.bottom; ++y) {
      if (brush.kind == BrushKind::Solid) {
        t.canvas->WriteRun(q.left, q.right, y, brush.value, t.rop2);
        continue;
      }
      for (int x = q.left; x < q.right; ++x) {
        uint32_t v;
        if (BrushValueAt(brush, x, y, &v)) Write(*t.canvas, t.rop2, x, y, v);
      }
    }
  }
}

void PaintRegion(const Target& t, const Region& area, uint32_t value) {
  Region reach = Reachable(t, area);
  for (const RECT& q : reach.Rects()) {
    for (int y = q.top; y < q.bottom; ++y) t.canvas->WriteRun(q.left, q.right, y, value, t.rop2);
  }
}

Region Capsule(POINT a, POINT b, int width, const RECT* within) {
  int64_t w = std::max(width, 1);
  int64_t dx = 2 * (int64_t{b.x} - a.x), dy = 2 * (int64_t{b.y} - a.y);
  // Doubled radius is w; a pixel centre (x + 1/2) relative to a's centre is
  // 2 * (x - a.x) in doubled units.
  double r = w / 2.0;
  int64_t top = static_cast<int64_t>(std::floor(std::min(a.y, b.y) - r)) - 1;
  int64_t bottom = static_cast<int64_t>(std::ceil(std::max(a.y, b.y) + r)) + 1;
  int64_t left = static_cast<int64_t>(std::floor(std::min(a.x, b.x) - r)) - 1;
  int64_t right = static_cast<int64_t>(std::ceil(std::max(a.x, b.x) + r)) + 1;
  if (within) {
    top = std::max<int64_t>(top, within->top);
    bottom = std::min<int64_t>(bottom, int64_t{within->bottom} - 1);
    left = std::max<int64_t>(left, int64_t{within->left} - 1);
    right = std::min<int64_t>(right, within->right);
  }
  auto inside = [&](int64_t x, int64_t y) {
    return x >= left && x <= right && InCapsule(2 * (x - a.x), 2 * (y - a.y), dx, dy, w);
  };
  Region::Builder out;
  out.Limit(within);
  double len = std::sqrt(double(dx) * dx + double(dy) * dy);
  for (int64_t y = top; y <= bottom; ++y) {
    // Where the row's centre line crosses the capsule, roughly; then exactly.
    double yc = double(y - a.y);
    double lo = 1e300, hi = -1e300;
    auto disc = [&](double cx, double cy) {
      double h = r * r - (yc - cy) * (yc - cy);
      if (h < 0) return;
      double s = std::sqrt(h);
      lo = std::min(lo, cx - s);
      hi = std::max(hi, cx + s);
    };
    disc(0, 0);
    disc(dx / 2.0, dy / 2.0);
    if (len > 0 && dy != 0) {
      // |dx * yc - dy * xc| <= r * len, with the foot inside the segment.
      double ddx = dx / 2.0, ddy = dy / 2.0, l = len / 2.0;
      double x1 = (ddx * yc - r * l) / ddy, x2 = (ddx * yc + r * l) / ddy;
      double sl = std::min(x1, x2), sh = std::max(x1, x2);
      if (ddx != 0) {
        double p1 = (-ddy * yc) / ddx, p2 = (l * l - ddy * yc) / ddx;
        sl = std::max(sl, std::min(p1, p2));
        sh = std::min(sh, std::max(p1, p2));
      } else {
        double along = ddy * yc;
        if (along < 0 || along > l * l) sh = sl - 1;
      }
      if (sl <= sh) {
        lo = std::min(lo, sl);
        hi = std::max(hi, sh);
      }
    } else if (len > 0 && std::fabs(yc) <= r) {
      lo = std::min(lo, std::min(0.0, dx / 2.0));
      hi = std::max(hi, std::max(0.0, dx / 2.0));
    }
    if (lo > hi) continue;
    int64_t x0 = std::max<int64_t>(left, static_cast<int64_t>(std::floor(lo)) + a.x - 1);
    int64_t x1 = std::min<int64_t>(right, static_cast<int64_t>(std::ceil(hi)) + a.x + 1);
    while (x0 <= x1 && !inside(x0, y)) ++x0;
    while (x1 >= x0 && !inside(x1, y)) --x1;
    if (x0 > x1) continue;
    while (inside(x0 - 1, y)) --x0;
    while (inside(x1 + 1, y)) ++x1;
    // (inside() stops at the cut, so a row reaching past it ends there.)
    RowSpan s{static_cast<int32_t>(x0), static_cast<int32_t>(x1 + 1)};
    out.AddRow(static_cast<int32_t>(y), &s, 1);
  }
  return out.Finish();
}

void DrawLine(const Target& t, const Pen& pen, POINT a, POINT b, DashPhase* phase) {
  if (pen.style == PenStyle::Null) return;
  if (PenWidth(pen) > 1) {
    RECT limits = Limits(t, 1);
    PaintRegion(t, Capsule(a, b, PenWidth(pen), &limits), pen.value);
    return;
  }
  Gate gate(t);
  bool dashed = IsDashed(pen);
  DashPhase local;
  DashPhase& p = phase ? *phase : local;
  int64_t base = p.position;
  WalkLine(a, b, Limits(t, 0), [&](int x, int y, int64_t i) {
    bool on = !dashed || DashOn(pen.style, static_cast<int>((base + i) % kDashCycle));
    if (!on && !pen.paintGaps) return;
    if (gate.Open(x, y)) Write(*t.canvas, t.rop2, x, y, on ? pen.value : pen.gapValue);
  });
  p.position = static_cast<int>((base + LineLength(a, b)) % kDashCycle);
}

void DrawPolyline(const Target& t, const Pen& pen, const POINT* points, size_t count) {
  DashPhase phase;
  for (size_t i = 0; i + 1 < count; ++i) DrawLine(t, pen, points[i], points[i + 1], &phase);
}

PenPixels StrokePath(const Pen& pen, const POINT* points, size_t count, bool closed,
                     const RECT* within) {
  PenPixels out;
  if (pen.style == PenStyle::Null || count == 0) return out;
  size_t segments = closed ? count : count - 1;
  if (PenWidth(pen) > 1) {
    std::vector<Region> parts;
    for (size_t i = 0; i < segments; ++i) {
      parts.push_back(Capsule(points[i], points[(i + 1) % count], PenWidth(pen), within));
    }
    for (const Region& part : parts) out.on |= part;
    return out;
  }
  std::vector<POINT> on, gaps;
  bool dashed = IsDashed(pen);
  int64_t position = 0;
  RECT box = within ? *within : RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  for (size_t i = 0; i < segments; ++i) {
    POINT a = points[i], b = points[(i + 1) % count];
    WalkLine(a, b, box, [&](int x, int y, int64_t k) {
      bool lit = !dashed || DashOn(pen.style, static_cast<int>((position + k) % kDashCycle));
      (lit ? on : gaps).push_back(POINT{x, y});
    });
    position = (position + LineLength(a, b)) % kDashCycle;
  }
  // A closed path of one point still shows its pixel.
  if (closed && on.empty() && gaps.empty() && points[0].x >= box.left && points[0].x < box.right &&
      points[0].y >= box.top && points[0].y < box.bottom) {
    on.push_back(points[0]);
  }
  out.on = PointsToRegion(on);
  out.gaps = PointsToRegion(gaps);
  out.gaps -= out.on;
  return out;
}

namespace {

// Fills the figure's interior (outside the pen) and paints the pen.
void FinishFigure(const Target& t, const Pen& pen, const Brush& brush, const Region& figure,
                  const PenPixels& stroke) {
  Region interior = figure;
  interior -= stroke.on;
  interior -= stroke.gaps;
  FillRegion(t, interior, brush);
  if (pen.paintGaps) PaintRegion(t, stroke.gaps, pen.gapValue);
  PaintRegion(t, stroke.on, pen.value);
}

// The rectangle whose border pixels a wide INSIDEFRAME pen is centred on.
RECT InsideFrame(const Pen& pen, RECT r) {
  int w = PenWidth(pen);
  if (pen.style != PenStyle::InsideFrame || w <= 1) return r;
  r.left += w / 2;
  r.top += w / 2;
  r.right -= (w - 1) / 2;
  r.bottom -= (w - 1) / 2;
  if (r.right <= r.left) r.right = r.left + 1;
  if (r.bottom <= r.top) r.bottom = r.top + 1;
  return r;
}

// The outer and inner rectangles of a wide outline centred on the border
// pixels of r.
RECT Outer(RECT r, int w) { return RECT{r.left - w / 2, r.top - w / 2, r.right + (w - 1) / 2, r.bottom + (w - 1) / 2}; }
RECT Inner(RECT r, int w) {
  return RECT{r.left + (w + 1) / 2, r.top + (w + 1) / 2, r.right - 1 - w / 2, r.bottom - 1 - w / 2};
}

// The pixels of an outline region, in counter-clockwise order around the
// centre from the right, dashed by the pen: so curved outlines get the same
// dash lengths as straight ones.
PenPixels DashOutline(const Pen& pen, const Region& outline, RECT box) {
  PenPixels out;
  if (!IsDashed(pen)) {
    out.on = outline;
    return out;
  }
  struct Pixel {
    POINT p;
    double angle;
  };
  std::vector<Pixel> pixels;
  double cx = (double(box.left) + box.right) / 2, cy = (double(box.top) + box.bottom) / 2;
  for (const RECT& q : outline.Rects()) {
    for (int y = q.top; y < q.bottom; ++y) {
      for (int x = q.left; x < q.right; ++x) {
        double a = std::atan2(-(y + 0.5 - cy), x + 0.5 - cx);
        if (a < 0) a += 2 * kPi;
        pixels.push_back(Pixel{POINT{x, y}, a});
      }
    }
  }
  std::stable_sort(pixels.begin(), pixels.end(),
                   [](const Pixel& a, const Pixel& b) { return a.angle < b.angle; });
  std::vector<POINT> on, gaps;
  for (size_t i = 0; i < pixels.size(); ++i) {
    (DashOn(pen.style, static_cast<int>(i)) ? on : gaps).push_back(pixels[i].p);
  }
  out.on = PointsToRegion(on);
  out.gaps = PointsToRegion(gaps);
  return out;
}

// The outline of a curved figure made by `shape` (ellipse or round
// rectangle) from a rectangle: the figure's border pixels for a width-1 pen,
// the ring between the grown and shrunk figure for wider ones.
template <class Shape>
PenPixels CurvedOutline(const Pen& pen, RECT r, Shape shape) {
  PenPixels out;
  if (pen.style == PenStyle::Null) return out;
  int w = PenWidth(pen);
  if (w <= 1) {
    Region figure = shape(r, 0);
    Region border = figure;
    border -= Eroded(figure);
    return DashOutline(pen, border, r);
  }
  out.on = shape(Outer(r, w), w - 1);
  RECT inner = Inner(r, w);
  if (!Empty(inner)) out.on -= shape(inner, -(w + 1));
  return out;
}

// Whether a pixel centre lies in the counter-clockwise sweep from radial s
// to radial e (doubled coordinates around the centre, y downwards).
bool InSweep(int64_t px, int64_t py, int64_t sx, int64_t sy, int64_t ex, int64_t ey) {
  // In y-up terms: v = (x, -y); cross(a, b) = a.x * b.y - a.y * b.x.
  auto cross = [](int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    return ax * (-by) - (-ay) * bx;
  };
  int64_t se = cross(sx, sy, ex, ey);
  int64_t sp = cross(sx, sy, px, py);
  int64_t pe = cross(px, py, ex, ey);
  bool sameRadial = se == 0 && sx * ex + sy * ey > 0;
  if (sameRadial) return true;
  if (se >= 0) return sp >= 0 && pe >= 0;  // at most half a turn
  return sp >= 0 || pe >= 0;
}

}  // namespace

void DrawRectangle(const Target& t, const Pen& pen, const Brush& brush, RECT r) {
  r = Normalised(r);
  if (Empty(r)) return;
  RECT path = InsideFrame(pen, r);
  PenPixels stroke;
  int w = PenWidth(pen);
  RECT limits = Limits(t, w + 2);
  if (pen.style != PenStyle::Null) {
    if (w <= 1) {
      POINT corners[] = {{path.left, path.top},
                         {path.right - 1, path.top},
                         {path.right - 1, path.bottom - 1},
                         {path.left, path.bottom - 1}};
      stroke = StrokePath(pen, corners, 4, true, &limits);
    } else {
      stroke.on = Region(Outer(path, w));
      RECT inner = Inner(path, w);
      stroke.on -= Region(inner);
    }
  }
  FinishFigure(t, pen, brush, Region(r), stroke);
}

namespace {

Region RoundShape(RECT r, int cw, int ch, int grow, const RECT* within) {
  return Region::FromRoundRect(r, std::max(cw + grow, 0), std::max(ch + grow, 0), within);
}

}  // namespace

void DrawRoundRect(const Target& t, const Pen& pen, const Brush& brush, RECT r, int cornerWidth,
                   int cornerHeight) {
  r = Normalised(r);
  if (Empty(r)) return;
  RECT path = InsideFrame(pen, r);
  RECT limits = Limits(t, PenWidth(pen) + 2);
  auto shape = [&](RECT q, int grow) {
    return RoundShape(q, cornerWidth, cornerHeight, grow, &limits);
  };
  PenPixels stroke = CurvedOutline(pen, path, shape);
  FinishFigure(t, pen, brush, shape(r, 0), stroke);
}

void DrawEllipse(const Target& t, const Pen& pen, const Brush& brush, RECT r) {
  r = Normalised(r);
  if (Empty(r)) return;
  RECT path = InsideFrame(pen, r);
  RECT limits = Limits(t, PenWidth(pen) + 2);
  auto shape = [&](RECT q, int) { return Region::FromEllipse(q, &limits); };
  PenPixels stroke = CurvedOutline(pen, path, shape);
  FinishFigure(t, pen, brush, shape(r, 0), stroke);
}

void DrawPolygons(const Target& t, const Pen& pen, const Brush& brush, const POINT* points,
                  const int* counts, size_t polygons, FillRule rule) {
  RECT limits = Limits(t, PenWidth(pen) + 2);
  Region figure = Region::FromPolygons(points, counts, polygons, rule, &limits);
  PenPixels stroke;
  const POINT* p = points;
  for (size_t k = 0; k < polygons; ++k) {
    if (counts[k] > 0) {
      PenPixels part = StrokePath(pen, p, static_cast<size_t>(counts[k]), true, &limits);
      stroke.on |= part.on;
      stroke.gaps |= part.gaps;
      p += counts[k];
    }
  }
  stroke.gaps -= stroke.on;
  FinishFigure(t, pen, brush, figure, stroke);
}

POINT ArcEndPoint(RECT r, POINT towards) {
  r = Normalised(r);
  double cx = (double(r.left) + r.right) / 2, cy = (double(r.top) + r.bottom) / 2;
  double a = std::max((double(r.right) - r.left) / 2, 0.5);
  double b = std::max((double(r.bottom) - r.top) / 2, 0.5);
  double dx = towards.x - cx, dy = towards.y - cy;
  double x = cx, y = cy;
  if (dx != 0 || dy != 0) {
    double k = 1 / std::sqrt((dx / a) * (dx / a) + (dy / b) * (dy / b));
    x = cx + dx * k;
    y = cy + dy * k;
  }
  auto clamp = [](double v, LONG lo, LONG hi) {
    double f = std::floor(v);
    if (f < lo) return lo;
    if (f > hi - 1) return hi - 1 < lo ? lo : hi - 1;
    return static_cast<LONG>(f);
  };
  return POINT{clamp(x, r.left, r.right), clamp(y, r.top, r.bottom)};
}

void DrawArc(const Target& t, const Pen& pen, const Brush& brush, RECT r, POINT start, POINT end,
             ArcKind kind) {
  r = Normalised(r);
  if (Empty(r)) return;
  RECT path = InsideFrame(pen, r);
  int64_t sumX = int64_t{r.left} + r.right, sumY = int64_t{r.top} + r.bottom;
  int64_t sx = 2 * int64_t{start.x} - sumX, sy = 2 * int64_t{start.y} - sumY;
  int64_t ex = 2 * int64_t{end.x} - sumX, ey = 2 * int64_t{end.y} - sumY;
  if (sx == 0 && sy == 0) sx = 1;  // a radial through the centre points right
  if (ex == 0 && ey == 0) ex = 1;
  auto sweep = [&](int x, int y) {
    return InSweep(2 * int64_t{x} + 1 - sumX, 2 * int64_t{y} + 1 - sumY, sx, sy, ex, ey);
  };
  RECT limits = Limits(t, PenWidth(pen) + 2);
  auto shape = [&](RECT q, int) { return Region::FromEllipse(q, &limits); };
  Pen solid = pen;
  if (IsDashed(pen)) solid.style = PenStyle::Solid;
  PenPixels ring = CurvedOutline(solid, path, shape);
  PenPixels stroke;
  stroke.on = Filter(ring.on, sweep);
  if (IsDashed(pen)) stroke = DashOutline(pen, stroke.on, r);
  POINT a = ArcEndPoint(path, start), b = ArcEndPoint(path, end);
  Region figure;
  if (kind == ArcKind::Pie) {
    POINT centre{static_cast<LONG>((int64_t{path.left} + path.right) / 2),
                 static_cast<LONG>((int64_t{path.top} + path.bottom) / 2)};
    POINT radials[] = {b, centre, a};
    PenPixels lines = StrokePath(pen, radials, 3, false, &limits);
    stroke.on |= lines.on;
    stroke.gaps |= lines.gaps;
    figure = Filter(shape(r, 0), sweep);
  } else if (kind == ArcKind::Chord) {
    POINT chord[] = {b, a};
    PenPixels line = StrokePath(pen, chord, 2, false, &limits);
    stroke.on |= line.on;
    stroke.gaps |= line.gaps;
    // The part of the ellipse on the arc's side of the chord (right of the
    // directed chord from the arc's start to its end, y upwards).
    int64_t ax = 2 * int64_t{a.x} + 1, ay = 2 * int64_t{a.y} + 1;
    int64_t bx = 2 * int64_t{b.x} + 1, by = 2 * int64_t{b.y} + 1;
    figure = Filter(shape(r, 0), [&](int x, int y) {
      int64_t px = 2 * int64_t{x} + 1, py = 2 * int64_t{y} + 1;
      int64_t c = (bx - ax) * -(py - ay) - -(by - ay) * (px - ax);
      return c <= 0;
    });
  }
  stroke.gaps -= stroke.on;
  if (kind == ArcKind::Arc) {
    if (pen.paintGaps) PaintRegion(t, stroke.gaps, pen.gapValue);
    PaintRegion(t, stroke.on, pen.value);
    return;
  }
  FinishFigure(t, pen, brush, figure, stroke);
}

Region FrameOf(const Region& area, int w, int h) {
  // Shrink by one pixel at a time: after k steps a pixel is left when the
  // k pixels on each side of it are in the region.
  Region inner = area;
  for (int k = 1; k <= std::max(w, 1); ++k) {
    Region left = inner, right = inner;
    if (!left.Offset(-1, 0) || !right.Offset(1, 0)) return area;
    inner &= left;
    inner &= right;
  }
  for (int k = 1; k <= std::max(h, 1); ++k) {
    Region up = inner, down = inner;
    if (!up.Offset(0, -1) || !down.Offset(0, 1)) return area;
    inner &= up;
    inner &= down;
  }
  Region frame = area;
  frame -= inner;
  return frame;
}

Region FloodArea(const RasterCanvas& canvas, const Region& limits, int x, int y, uint32_t value,
                 bool surfaceMode) {
  RECT box = limits.Box();
  box.left = std::max(box.left, 0);
  box.top = std::max(box.top, 0);
  box.right = std::min(box.right, canvas.Width());
  box.bottom = std::min(box.bottom, canvas.Height());
  auto qualifies = [&](int px, int py) {
    if (px < box.left || px >= box.right || py < box.top || py >= box.bottom) return false;
    if (!limits.Contains(px, py)) return false;
    return (canvas.Get(px, py) == value) == surfaceMode;
  };
  if (!qualifies(x, y)) return Region();
  int w = box.right - box.left;
  std::vector<bool> seen(static_cast<size_t>(w) * (box.bottom - box.top), false);
  auto mark = [&](int px, int py) -> std::vector<bool>::reference {
    return seen[static_cast<size_t>(py - box.top) * w + (px - box.left)];
  };
  std::vector<POINT> stack{POINT{x, y}};
  std::vector<RECT> runs;  // one row high each
  while (!stack.empty()) {
    POINT p = stack.back();
    stack.pop_back();
    if (!qualifies(p.x, p.y) || mark(p.x, p.y)) continue;
    int left = p.x, right = p.x;
    while (qualifies(left - 1, p.y) && !mark(left - 1, p.y)) --left;
    while (qualifies(right + 1, p.y) && !mark(right + 1, p.y)) ++right;
    for (int i = left; i <= right; ++i) mark(i, p.y) = true;
    runs.push_back(RECT{left, p.y, right + 1, p.y + 1});
    for (int dy : {-1, 1}) {
      int ny = p.y + dy;
      bool inRun = false;
      for (int i = left; i <= right; ++i) {
        bool ok = qualifies(i, ny) && !mark(i, ny);
        if (ok && !inRun) stack.push_back(POINT{i, ny});
        inRun = ok;
      }
    }
  }
  return Region::FromRects(runs.data(), runs.size());
}

}  // namespace raster
}  // namespace zk
