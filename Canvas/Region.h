// Region: a GDI region together with the shape it was made from and its
// bounding box.
//
// Shape 0 (no region) always goes with a null handle and a zero box. Shape
// 6 is a handle to a region that covers nothing: it has a region, so it is
// neither equal to a region of shape 0 nor treated like one by the
// operators. Every shape operation releases the previous handle first, and
// a copy always gets a region of its own.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "MHandle.h"
#include "RegionRules.h"

class Region : public MHandle {
 public:
  Region() : MHandle(TYPE_REGION) {}
  Region(const Region& other) : MHandle(TYPE_REGION) { Copy(other); }
  Region& operator=(const Region& other) {
    if (this != &other) Copy(other);
    return *this;
  }
  ~Region() override { Reset(); }

  int32_t GetShape() const { return Shape; }
  const RECT& GetBox() const { return Box; }
  HRGN GetRegion() const { return IsHandle() ? Hnd : 0; }
  // Has a GDI region (any shape but 0, the empty one included).
  bool HasRegion() const { return IsHandle(); }
  drawlib::RegionState State() const { return drawlib::StateOfShape(Shape); }

  // Releases the region: shape 0, no handle, box 0.
  void Reset();
  bool Rect(const RECT& rect);
  bool Ellipse(const RECT& rect);
  bool Round(const RECT& rect, int32_t cornerWidth, int32_t cornerHeight);
  // A polygon in winding mode; fewer than three points make nothing.
  bool Polygon(const POINT* points, int32_t n);
  // A region that covers nothing (shape 6).
  bool MakeEmpty();
  void Copy(const Region& source);
  void UpdateRect();
  // Moves the box's top left corner to (x, y).
  void MoveTo(int32_t x, int32_t y);
  bool IsInRegion(const POINT& point) const;
  bool IsInRegion(const RECT& rect) const;

  // Equal: both without a region, or both with equal GDI regions.
  static bool Equal(const Region& a, const Region& b);
  // The answer of a op b, written into `result` (which is reset first).
  static void Combine(drawlib::RegionOp op, const Region& a, const Region& b, Region& result);

 private:
  // Takes a new handle for a curved or polygonal shape: its box and shape
  // when it covers something, else Reset and false.
  bool TakeCovering(HRGN region, int32_t shape);

  int32_t Shape = drawlib::kRegionNone;
  RECT Box = {0, 0, 0, 0};
};
