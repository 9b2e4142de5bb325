// The banded region: set operations by a sweep over bands and spans, and the
// shapes by rows under the centre-sample interior rule.
#include "Region.h"

#include "WideProduct.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zk {

namespace {

// Stands in for the next edge of a list that has run out, so std::min picks the other list's edge.
// Both sweeps stop once both lists are exhausted, so this value never becomes a sweep position or
// gets cast to 32 bits.
constexpr int64_t kFar = INT64_MAX / 4;  // beyond every coordinate

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool Keep(RegionOp op, bool inA, bool inB) {
  switch (op) {
    case RegionOp::And: return inA && inB;
    case RegionOp::Or: return inA || inB;
    case RegionOp::Xor: return inA != inB;
    case RegionOp::Diff: return inA && !inB;
  }
  return false;
}

// Index one past the band that starts at `i`.
size_t BandEnd(const std::vector<RECT>& rects, size_t i) {
  // Needs `i` to be a valid index. Comparing tops is enough, because bands do not overlap and so
  // no two share a top.
  size_t j = i + 1;
  while (j < rects.size() && rects[j].top == rects[i].top) ++j;
  return j;
}

// The sweep cuts at every edge of either input, so one output span can arrive in pieces. The union
// of [0,10) and [3,5) comes as [0,3), [3,5), [5,10) and is glued back to [0,10) here. This works
// only because pieces arrive left to right.
void AppendSpan(std::vector<RowSpan>& out, int64_t left, int64_t right) {
  if (!out.empty() && out.back().right == left) {
    out.back().right = static_cast<int32_t>(right);
  } else {
    out.push_back(RowSpan{static_cast<int32_t>(left), static_cast<int32_t>(right)});
  }
}

// The spans of one band of a combined with one band of b (either may be
// absent: count 0).
void CombineSpans(const RECT* a, size_t na, const RECT* b, size_t nb, RegionOp op,
                  std::vector<RowSpan>& out) {
  out.clear();
  size_t i = 0, j = 0;
  // Starts left of every span, so the first step is outside both inputs and only moves x to the
  // first edge.
  int64_t x = INT64_MIN;
  for (;;) {
    while (i < na && a[i].right <= x) ++i;
    while (j < nb && b[j].right <= x) ++j;
    if (i >= na && j >= nb) break;
    // Spans ending at or before x were just skipped, so a left edge at or before x means x lies
    // inside the span. The next event is then its right edge, otherwise its left. Both are beyond
    // x, so each round advances.
    bool inA = i < na && a[i].left <= x;
    bool inB = j < nb && b[j].left <= x;
    int64_t nextA = i < na ? (inA ? a[i].right : a[i].left) : kFar;
    int64_t nextB = j < nb ? (inB ? b[j].right : b[j].left) : kFar;
    int64_t next = std::min(nextA, nextB);
    if ((inA || inB) && Keep(op, inA, inB)) AppendSpan(out, x, next);
    x = next;
  }
}

// Ceiling of num / den for den > 0.
int64_t CeilDiv(int64_t num, int64_t den) {
  // Division truncates towards zero, which already is the ceiling for a negative quotient; only a
  // positive one with a remainder needs the step up. 7/2 gives 3 and becomes 4, while -7/2 stays
  // -3.
  int64_t q = num / den;
  if (num % den != 0 && num > 0) ++q;
  return q;
}

RECT Normalised(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

}  // namespace

Region::Region(const RECT& r) {
  if (!Empty(r)) rects_.push_back(r);
}

RECT Region::Box() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT box{INT_MAX, rects_.front().top, INT_MIN, rects_.back().bottom};
  // Top and bottom come from the first and last rectangles because bands are sorted downwards.
  // Within a band, only the first rectangle can hold the smallest left and only the last the
  // largest right.
  for (size_t i = 0; i < rects_.size(); i = BandEnd(rects_, i)) {
    box.left = std::min(box.left, rects_[i].left);
    box.right = std::max(box.right, rects_[BandEnd(rects_, i) - 1].right);
  }
  return box;
}

bool Region::Contains(int32_t x, int32_t y) const {
  // A binary search is valid because bottoms never decrease along the list. It lands on the first
  // rectangle of the first band ending below y; if that band starts after y, the row falls in a
  // gap between bands.
  auto band = std::partition_point(rects_.begin(), rects_.end(),
                                   [y](const RECT& r) { return r.bottom <= y; });
  if (band == rects_.end() || band->top > y) return false;
  int32_t top = band->top;
  auto end = std::find_if(band, rects_.end(), [top](const RECT& r) { return r.top != top; });
  auto span = std::partition_point(band, end, [x](const RECT& r) { return r.right <= x; });
  return span != end && span->left <= x;
}

bool Region::Intersects(const RECT& q) const {
  if (Empty(q)) return false;
  // Skips the bands wholly above the query; the loop ends at the first band starting at or below
  // its bottom. The strict comparisons follow from half-open edges: a query starting at x = 5 does
  // not meet a rectangle ending at 5.
  auto it = std::partition_point(rects_.begin(), rects_.end(),
                                 [&q](const RECT& r) { return r.bottom <= q.top; });
  for (; it != rects_.end() && it->top < q.bottom; ++it) {
    if (it->left < q.right && it->right > q.left) return true;
  }
  return false;
}

bool Region::operator==(const Region& other) const {
  if (rects_.size() != other.rects_.size()) return false;
  for (size_t i = 0; i < rects_.size(); ++i) {
    const RECT& a = rects_[i];
    const RECT& b = other.rects_[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) {
      return false;
    }
  }
  return true;
}

bool Region::Offset(int32_t dx, int32_t dy) {
  if (rects_.empty()) return true;
  // Every coordinate lies within the box, so testing its four edges in 64 bits covers all
  // rectangles. Doing this before the loop rules out overflow in the additions and leaves the
  // region untouched on failure.
  RECT box = Box();
  auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  if (!fits(int64_t{box.left} + dx) || !fits(int64_t{box.right} + dx) ||
      !fits(int64_t{box.top} + dy) || !fits(int64_t{box.bottom} + dy)) {
    return false;
  }
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
  return true;
}

// Sweeps y downwards from one band edge of either input to the next. Between two such edges the
// spans of both inputs are constant, so one CombineSpans call settles the whole slice. The union
// of (0,0,10,10) and (5,5,15,15) gives rows 0-4 as [0,10), rows 5-9 as [0,15) and rows 10-14 as
// [5,15). The builder rejoins slices that turn out alike.
Region Region::Combine(const Region& a, const Region& b, RegionOp op) {
  const std::vector<RECT>& ra = a.rects_;
  const std::vector<RECT>& rb = b.rects_;
  Builder out;
  std::vector<RowSpan> spans;
  size_t ia = 0, ib = 0;
  int64_t y = INT64_MIN;
  for (;;) {
    while (ia < ra.size() && ra[ia].bottom <= y) ia = BandEnd(ra, ia);
    while (ib < rb.size() && rb[ib].bottom <= y) ib = BandEnd(rb, ib);
    bool moreA = ia < ra.size(), moreB = ib < rb.size();
    if (!moreA && !moreB) break;
    // With one input used up, an intersection can gain nothing more, nor can a difference once a
    // is used up. Union and xor must run on to the end of both.
    if (op == RegionOp::And && (!moreA || !moreB)) break;
    if (op == RegionOp::Diff && !moreA) break;
    bool inA = moreA && ra[ia].top <= y;
    bool inB = moreB && rb[ib].top <= y;
    int64_t nextA = moreA ? (inA ? ra[ia].bottom : ra[ia].top) : kFar;
    int64_t nextB = moreB ? (inB ? rb[ib].bottom : rb[ib].top) : kFar;
    int64_t next = std::min(nextA, nextB);
    if (inA || inB) {
      // An input whose next band has not started yet passes an empty range, which CombineSpans
      // treats as absent.
      size_t ja = inA ? BandEnd(ra, ia) : ia;
      size_t jb = inB ? BandEnd(rb, ib) : ib;
      CombineSpans(ra.data() + ia, ja - ia, rb.data() + ib, jb - ib, op, spans);
      out.AddBand(static_cast<int32_t>(y), static_cast<int32_t>(next), spans.data(),
                  spans.size());
    }
    y = next;
  }
  return out.Finish();
}

Region Region::FromRects(const RECT* rects, size_t count) {
  if (count == 0) return Region();
  if (count == 1) return Region(rects[0]);
  // Splitting in halves keeps the recursion depth logarithmic and combines regions of similar
  // size, instead of adding each rectangle to an ever larger union.
  size_t half = count / 2;
  return Combine(FromRects(rects, half), FromRects(rects + half, count - half), RegionOp::Or);
}

// Turns spans into canonical bands. Bands must come top to bottom and spans by ascending left
// edge; neither is checked. The limit is held by pointer and read on each call, so its rectangle
// must outlive the building.
void Region::Builder::AddBand(int32_t top, int32_t bottom, const RowSpan* spans, size_t count) {
  if (within_) {
    top = std::max(top, within_->top);
    bottom = std::min(bottom, within_->bottom);
  }
  if (top >= bottom) return;
  size_t start = rects_.size();
  for (size_t i = 0; i < count; ++i) {
    RowSpan s = spans[i];
    if (within_) {
      s.left = std::max(s.left, within_->left);
      s.right = std::min(s.right, within_->right);
    }
    if (s.right <= s.left) continue;
    // Touching or overlapping spans are merged, since the canonical form demands a gap between
    // neighbours: [2,5) and [5,8) become [2,8).
    if (rects_.size() > start && rects_.back().right >= s.left) {
      rects_.back().right = std::max(rects_.back().right, s.right);
    } else {
      rects_.push_back(RECT{s.left, top, s.right, bottom});
    }
  }
  if (rects_.size() == start) return;
  // A band that continues the one above with the same spans joins it.
  if (start > 0 && rects_[lastBand_].bottom == top && start - lastBand_ == rects_.size() - start) {
    bool same = true;
    for (size_t i = 0; same && i < start - lastBand_; ++i) {
      same = rects_[lastBand_ + i].left == rects_[start + i].left &&
             rects_[lastBand_ + i].right == rects_[start + i].right;
    }
    if (same) {
      // The new rectangles are discarded and the old band is stretched instead. Rows 3 and 4 both
      // covering [0,8) end as the single rectangle (0,3,8,5). lastBand_ stays put so that the next
      // row can join as well.
      rects_.resize(start);
      for (size_t i = lastBand_; i < start; ++i) rects_[i].bottom = bottom;
      return;
    }
  }
  lastBand_ = start;
}

Region Region::Builder::Finish() {
  Region r;
  r.rects_ = std::move(rects_);
  // A moved-from vector has unspecified contents, so it is cleared, and lastBand_ is reset with
  // it. The limit stays set.
  rects_.clear();
  lastBand_ = 0;
  return r;
}

namespace {

// A polygon edge oriented downwards; `winding` is +1 when it was drawn
// downwards, -1 when upwards.
struct Edge {
  // y0 < y1 holds for every edge, since FromPolygons drops horizontal ones and swaps the ends of
  // upward ones. CrossingColumn divides by the difference and relies on this.
  int64_t x0, y0, x1, y1;
  int winding;
};

// The first pixel column whose centre lies at or right of where the edge
// crosses the centre line of row y: ceil(crossing - 1/2), exactly.
int64_t CrossingColumn(const Edge& e, int64_t y) {
  int64_t dy = e.y1 - e.y0;
  // The crossing is x0 + (y + 1/2 - y0)(x1 - x0)/dy; subtracting 1/2 and multiplying by 2dy
  // removes all fractions. For the edge (0,0)-(4,4) on row 1 this is 12 - 4 = 8 over 8, column 1,
  // whose centre 1.5 lies exactly on the edge.
  int64_t num = 2 * e.x0 * dy + (2 * y + 1 - 2 * e.y0) * (e.x1 - e.x0) - dy;
  return CeilDiv(num, 2 * dy);
}

struct Crossing {
  int64_t column;
  int winding;
};

void RowSpans(const std::vector<const Edge*>& active, int64_t y, FillRule rule,
              std::vector<Crossing>& crossings, std::vector<RowSpan>& spans) {
  crossings.clear();
  for (const Edge* e : active) crossings.push_back(Crossing{CrossingColumn(*e, y), e->winding});
  std::sort(crossings.begin(), crossings.end(),
            [](const Crossing& a, const Crossing& b) { return a.column < b.column; });
  spans.clear();
  int sum = 0;
  for (size_t i = 0; i < crossings.size(); ++i) {
    // Two nested squares drawn in the same direction give winding sums 1, 2, 1, 0, hence one solid
    // span; parity gives two spans with a hole between them.
    bool wasIn = rule == FillRule::Winding ? sum != 0 : (sum & 1) != 0;
    sum += rule == FillRule::Winding ? crossings[i].winding : 1;
    bool isIn = rule == FillRule::Winding ? sum != 0 : (sum & 1) != 0;
    if (!wasIn && isIn) {
      // The right end is a placeholder until the closing crossing. Closed polygons cross each row
      // an even number of times with windings summing to zero, so every opened span gets closed.
      spans.push_back(RowSpan{static_cast<int32_t>(crossings[i].column), 0});
    } else if (wasIn && !isIn) {
      spans.back().right = static_cast<int32_t>(crossings[i].column);
      // Two crossings in the same column enclose no pixel centre, so the span is dropped.
      if (spans.back().right <= spans.back().left) spans.pop_back();
    }
  }
}

}  // namespace

Region Region::FromPolygons(const POINT* points, const int* counts, size_t polygons,
                            FillRule rule, const RECT* within) {
  std::vector<Edge> edges;
  std::vector<int64_t> levels;
  const POINT* p = points;
  for (size_t k = 0; k < polygons; ++k) {
    int n = counts[k];
    for (int i = 0; i < n; ++i) {
      const POINT& a = p[i];
      const POINT& b = p[(i + 1) % n];
      // Vertices have integer y and centre lines lie at half units, so a horizontal edge never
      // crosses one.
      if (a.y == b.y) continue;
      if (a.y < b.y) {
        edges.push_back(Edge{a.x, a.y, b.x, b.y, 1});
      } else {
        edges.push_back(Edge{b.x, b.y, a.x, a.y, -1});
      }
      levels.push_back(a.y);
      levels.push_back(b.y);
    }
    p += n > 0 ? n : 0;
  }
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());

  Builder out;
  out.Limit(within);
  std::vector<const Edge*> active;
  std::vector<Crossing> crossings;
  std::vector<RowSpan> spans;
  // Levels are the distinct vertex heights, so no edge begins or ends inside a slice: it either
  // spans the slice fully or misses it. `active` points into `edges`, which must not grow from
  // here on.
  for (size_t l = 0; l + 1 < levels.size(); ++l) {
    int64_t top = levels[l], bottom = levels[l + 1];
    if (within && (bottom <= within->top || top >= within->bottom)) continue;
    active.clear();
    bool upright = true;
    for (const Edge& e : edges) {
      if (e.y0 <= top && e.y1 >= bottom) {
        active.push_back(&e);
        upright = upright && e.x0 == e.x1;
      }
    }
    if (active.empty()) continue;
    if (upright) {
      // Every edge of the slice is vertical: all its rows are alike.
      RowSpans(active, top, rule, crossings, spans);
      out.AddBand(static_cast<int32_t>(top), static_cast<int32_t>(bottom), spans.data(),
                  spans.size());
      continue;
    }
    int64_t first = within ? std::max<int64_t>(top, within->top) : top;
    int64_t last = within ? std::min<int64_t>(bottom, within->bottom) : bottom;
    for (int64_t y = first; y < last; ++y) {
      RowSpans(active, y, rule, crossings, spans);
      out.AddRow(static_cast<int32_t>(y), spans.data(), spans.size());
    }
  }
  return out.Finish();
}

RowSpan EllipseRowSpan(const RECT& r, int32_t y) {
  const RowSpan none{0, 0};
  int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
  if (w <= 0 || h <= 0) return none;
  // Doubled coordinates around the centre: a pixel's centre is at X, Y with
  // X = 2x + 1 - (left + right); it is inside when
  // X^2 h^2 + Y^2 w^2 < w^2 h^2, or equal on the left half (left edges in).
  int64_t bigY = 2 * int64_t{y} + 1 - (int64_t{r.top} + r.bottom);
  // Rows whose centre is outside the ellipse's height leave here, which keeps h * h - bigY * bigY
  // positive for the unsigned cast and the square root below.
  if (bigY <= -h || bigY >= h) return none;
  uint64_t h2 = static_cast<uint64_t>(h * h);
  Wide limit = Multiply(static_cast<uint64_t>(w * w), static_cast<uint64_t>(h * h - bigY * bigY));
  int64_t sum = int64_t{r.left} + r.right;
  auto inside = [&](int64_t x) {
    int64_t bigX = 2 * x + 1 - sum;
    Wide v = Multiply(static_cast<uint64_t>(bigX * bigX), h2);
    return bigX < 0 ? v <= limit : v < limit;
  };
  // Left end: the first column whose centre is on or right of the left
  // boundary; right end: the first column right of the centre that is out.
  auto atLeft = [&](int64_t x) { return 2 * x + 1 - sum >= 0 || inside(x); };
  auto pastRight = [&](int64_t x) { return 2 * x + 1 - sum >= 0 && !inside(x); };
  // Half the chord in doubled coordinates, as a floating-point estimate only. The loops below
  // correct it with the exact integer test, so rounding here cannot change the result.
  long double s = static_cast<long double>(w) *
                  std::sqrt(static_cast<long double>(h * h - bigY * bigY)) /
                  static_cast<long double>(h);
  // For a 4 by 4 ellipse at the origin on row 0, the limit is 16 * 7 = 112. The estimate is column
  // 0, but 9 * 16 = 144 exceeds the limit, so left moves to 1. Right likewise moves from 2 to 3,
  // giving [1,3).
  int64_t left = static_cast<int64_t>(std::floor((sum - 1 - s) / 2));
  while (atLeft(left - 1)) --left;
  while (!atLeft(left)) ++left;
  int64_t right = static_cast<int64_t>(std::floor((sum - 1 + s) / 2));
  while (pastRight(right - 1)) --right;
  while (!pastRight(right)) ++right;
  // If no centre on the row is inside, both searches stop at the first column at or right of the
  // middle, and the span is empty.
  if (right <= left) return none;
  return RowSpan{static_cast<int32_t>(left), static_cast<int32_t>(right)};
}

Region Region::FromEllipse(const RECT& given, const RECT* within) {
  RECT r = Normalised(given);
  Builder out;
  out.Limit(within);
  if (Empty(r)) return out.Finish();
  int64_t first = within ? std::max<int64_t>(r.top, within->top) : r.top;
  int64_t last = within ? std::min<int64_t>(r.bottom, within->bottom) : r.bottom;
  // Equal neighbouring rows merge in the builder: the 4 by 4 ellipse ends as three rectangles,
  // with rows 1 and 2 sharing one.
  for (int64_t y = first; y < last; ++y) {
    RowSpan s = EllipseRowSpan(r, static_cast<int32_t>(y));
    out.AddRow(static_cast<int32_t>(y), &s, 1);
  }
  return out.Finish();
}

Region Region::FromRoundRect(const RECT& given, int32_t cornerWidth, int32_t cornerHeight,
                             const RECT* within) {
  RECT r = Normalised(given);
  if (Empty(r)) return Region();
  int64_t w = std::min<int64_t>(std::llabs(cornerWidth), int64_t{r.right} - r.left);
  int64_t h = std::min<int64_t>(std::llabs(cornerHeight), int64_t{r.bottom} - r.top);
  if (w <= 0 || h <= 0) {
    Builder whole;
    whole.Limit(within);
    RowSpan full{r.left, r.right};
    whole.AddBand(r.top, r.bottom, &full, 1);
    return whole.Finish();
  }
  // Each box holds a whole corner ellipse, of which only the outer half is used. When the corner
  // size equals the rectangle's, all four coincide and the shape is a plain ellipse.
  RECT topLeft{r.left, r.top, static_cast<int32_t>(r.left + w), static_cast<int32_t>(r.top + h)};
  RECT topRight{static_cast<int32_t>(r.right - w), r.top, r.right, topLeft.bottom};
  RECT bottomLeft{r.left, static_cast<int32_t>(r.bottom - h), topLeft.right, r.bottom};
  RECT bottomRight{topRight.left, bottomLeft.top, r.right, r.bottom};
  Builder out;
  out.Limit(within);
  int64_t first = within ? std::max<int64_t>(r.top, within->top) : r.top;
  int64_t last = within ? std::min<int64_t>(r.bottom, within->bottom) : r.bottom;
  for (int64_t y = first; y < last; ++y) {
    // Twice the row's centre, compared with twice the centre height of the corner ellipses to
    // avoid halves. With top 0, bottom 20 and corner height 10, rows 0-4 use the upper corners and
    // rows 15-19 the lower.
    int64_t centre2 = 2 * y + 1;
    const RECT* left = nullptr;
    const RECT* right = nullptr;
    if (centre2 < 2 * int64_t{r.top} + h) {
      left = &topLeft;
      right = &topRight;
    } else if (centre2 > 2 * int64_t{r.bottom} - h) {
      left = &bottomLeft;
      right = &bottomRight;
    } else {
      // The straight middle: every row the full width, up to the first
      // row of the lower corners.
      int64_t lastFull = 2 * int64_t{r.bottom} - h - 1;  // 2 * end + 1 <= this
      // The last full row is lastFull / 2 rounded down; the second branch does that rounding for
      // negatives. In the same example lastFull is 29, so end is 15 and rows from 5 to 14 go in as
      // one band.
      int64_t end = std::min<int64_t>(last, (lastFull >= 0 ? lastFull / 2 : -((1 - lastFull) / 2)) + 1);
      end = std::max(end, y + 1);
      RowSpan full{r.left, r.right};
      out.AddBand(static_cast<int32_t>(y), static_cast<int32_t>(end), &full, 1);
      // The loop's own increment then resumes at `end`.
      y = end - 1;
      continue;
    }
    RowSpan a = EllipseRowSpan(*left, static_cast<int32_t>(y));
    RowSpan b = EllipseRowSpan(*right, static_cast<int32_t>(y));
    if (a.right <= a.left || b.right <= b.left) continue;
    // Running from the left corner's start to the right corner's end also covers the straight part
    // between them.
    RowSpan s{a.left, b.right};
    out.AddRow(static_cast<int32_t>(y), &s, 1);
  }
  return out.Finish();
}

}  // namespace zk
