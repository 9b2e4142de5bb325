// Layer-internal: a set of pixels as a banded list of rectangles.
//
// A Region is the list of its rectangles in y-x order. The rectangles fall
// into bands: every rectangle of a band has the same top and bottom, bands
// follow each other downwards without overlapping, and within a band the
// rectangles follow each other to the right with gaps between them (two spans
// that touch are one span). Two bands that touch and hold the same spans are
// one band, and no band is empty. This form is canonical: two regions cover
// the same pixels exactly when their lists are equal, so equality is a
// comparison of lists and the list is what a caller of the region data sees.
//
// Coordinates are 32-bit; the shapes the layer accepts lie within +-2^27
// (kRegionLimit), and every computation that could leave 32 bits (offsets,
// polygon crossings, ellipse tests) is made in 64 bits or wider, so no
// shape inside the limit overflows.
//
// Shapes made of pixels (polygons, ellipses, round rectangles) follow the
// layer's one interior rule: a pixel is in when its centre is inside the
// shape; a centre on a left or top edge is in, one on a right or bottom edge
// is out. Rectangles are half-open, so they obey the same rule.
#ifndef ZELK_PLATFORM_SRC_REGION_H
#define ZELK_PLATFORM_SRC_REGION_H

#include <windows.h>

#include <cstdint>
#include <vector>

namespace zk {

// Largest coordinate magnitude a region shape may use.
constexpr int32_t kRegionLimit = 1 << 27;

// The fill rules of polygons: parity of crossings, or a nonzero winding sum.
enum class FillRule { Alternate, Winding };

// How two regions are combined.
enum class RegionOp { And, Or, Xor, Diff };

// The span of x values [left, right) one row of a shape covers.
struct RowSpan {
  int32_t left;
  int32_t right;
};

class Region {
 public:
  Region() = default;
  // The pixels of `r` (nothing when r is empty).
  explicit Region(const RECT& r);

  bool IsEmpty() const { return rects_.empty(); }
  // One rectangle (SIMPLEREGION) or more (COMPLEXREGION).
  bool IsRectangle() const { return rects_.size() == 1; }
  const std::vector<RECT>& Rects() const { return rects_; }
  // The smallest rectangle around the region; (0,0,0,0) when empty.
  RECT Box() const;

  bool Contains(int32_t x, int32_t y) const;
  // Whether any pixel of `r` is in the region.
  bool Intersects(const RECT& r) const;

  bool operator==(const Region& other) const;
  bool operator!=(const Region& other) const { return !(*this == other); }

  // Moves the region; false (the region unchanged) when a coordinate would
  // leave 32 bits.
  bool Offset(int32_t dx, int32_t dy);

  static Region Combine(const Region& a, const Region& b, RegionOp op);
  Region& operator|=(const Region& o) { return *this = Combine(*this, o, RegionOp::Or); }
  Region& operator&=(const Region& o) { return *this = Combine(*this, o, RegionOp::And); }
  Region& operator-=(const Region& o) { return *this = Combine(*this, o, RegionOp::Diff); }
  Region& operator^=(const Region& o) { return *this = Combine(*this, o, RegionOp::Xor); }

  // The union of any rectangles (in any order, overlapping or not; empty
  // ones add nothing).
  static Region FromRects(const RECT* rects, size_t count);
  // The shapes below take an optional `within`: only the part of the shape
  // inside it is made, so that drawing a shape far larger than the screen
  // costs no more than the screen.
  //
  // The pixels inside the polygons (each closed implicitly), by `rule` over
  // all of them together.
  static Region FromPolygons(const POINT* points, const int* counts, size_t polygons,
                             FillRule rule, const RECT* within = nullptr);
  // The ellipse inscribed in `r` (normalised).
  static Region FromEllipse(const RECT& r, const RECT* within = nullptr);
  // The rectangle with its corners rounded by an ellipse of the given width
  // and height (clamped to the rectangle's).
  static Region FromRoundRect(const RECT& r, int32_t cornerWidth, int32_t cornerHeight,
                              const RECT* within = nullptr);

  // The spans of each row of a shape, top to bottom, from which shapes are
  // assembled: rows must come in increasing y, spans of a row left to right
  // and disjoint. Consecutive rows with equal spans become one band.
  class Builder {
   public:
    void AddRow(int32_t y, const RowSpan* spans, size_t count) { AddBand(y, y + 1, spans, count); }
    void AddBand(int32_t top, int32_t bottom, const RowSpan* spans, size_t count);
    Region Finish();
    // Rows and spans outside `within` are dropped from then on.
    void Limit(const RECT* within) { within_ = within; }

   private:
    const RECT* within_ = nullptr;
    std::vector<RECT> rects_;
    size_t lastBand_ = 0;  // index of the first rectangle of the last band
  };

 private:
  std::vector<RECT> rects_;
};

// The spans of the ellipse inscribed in `r` (normalised, non-empty) on row
// y, as the drawing layer fills it too: empty (left >= right) when the row
// misses it.
RowSpan EllipseRowSpan(const RECT& r, int32_t y);

}  // namespace zk

#endif
