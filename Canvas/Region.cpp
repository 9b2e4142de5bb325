/*
 * Keeps a GDI region handle, its shape code and its bounding box in step. Each maker releases the
 * old region before creating the new one, and the curved and polygonal makers finish in
 * TakeCovering. Combine first asks RegionCombineRule whether clearing or copying is enough, and
 * calls GDI only when the two operands must really be merged.
 */
#include "Region.h"

using namespace drawlib;

void Region::Reset() {
  if (IsHandle()) DeleteObject(Hnd);
  Hnd = 0;
  Shape = kRegionNone;
  Box = RECT{0, 0, 0, 0};
}

void Region::UpdateRect() {
  Box = RECT{0, 0, 0, 0};
  if (IsHandle()) GetRgnBox(Hnd, &Box);
}

bool Region::Rect(const RECT& rect) {
  Reset();
  Hnd = CreateRectRgnIndirect(&rect);
  Box = rect;
  if (!Hnd) {
    Box = RECT{0, 0, 0, 0};
    return false;
  }
  int kind = GetRgnBox(Hnd, &Box);
  // Unlike TakeCovering, a rectangle without area, such as (5, 5, 5, 9), succeeds and keeps its
  // handle as an empty region.
  Shape = kind == NULLREGION ? kRegionEmpty : kRegionRectangle;
  return true;
}

// Callers must Reset first, because Hnd is overwritten here without being released. The new handle
// is stored before the tests so that Reset can delete it when it covers nothing.
bool Region::TakeCovering(HRGN region, int32_t shape) {
  Hnd = region;
  if (!Hnd) {
    Reset();
    return false;
  }
  RECT box;
  if (GetRgnBox(Hnd, &box) == NULLREGION) {
    Reset();
    return false;
  }
  Box = box;
  Shape = shape;
  return true;
}

bool Region::Ellipse(const RECT& rect) {
  Reset();
  return TakeCovering(CreateEllipticRgnIndirect(&rect), kRegionEllipse);
}

bool Region::Round(const RECT& rect, int32_t cornerWidth, int32_t cornerHeight) {
  Reset();
  return TakeCovering(CreateRoundRectRgn(rect.left, rect.top, rect.right, rect.bottom, cornerWidth, cornerHeight),
                      kRegionRound);
}

bool Region::Polygon(const POINT* points, int32_t n) {
  Reset();
  if (!points || n <= 2) return false;
  return TakeCovering(CreatePolygonRgn(points, n, WINDING), kRegionPolygon);
}

bool Region::MakeEmpty() {
  Reset();
  Hnd = CreateRectRgn(0, 0, 0, 0);
  if (!Hnd) return false;
  UpdateRect();
  Shape = kRegionEmpty;
  return true;
}

void Region::Copy(const Region& source) {
  if (this == &source) return;
  Reset();
  // Handled apart because RGN_COPY of an empty region returns NULLREGION, which the test further
  // down treats as a failure.
  if (source.Shape == kRegionEmpty) {
    MakeEmpty();
    return;
  }
  if (!source.HasRegion()) return;
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  if (!copy) return;
  int kind = CombineRgn(copy, source.Hnd, 0, RGN_COPY);
  if (kind == ERROR || kind == NULLREGION) {
    DeleteObject(copy);
    return;
  }
  Hnd = copy;
  Shape = source.Shape;
  Box = source.Box;
}

void Region::MoveTo(int32_t x, int32_t y) {
  if (!IsHandle()) return;
  int64_t dx = static_cast<int64_t>(x) - Box.left, dy = static_cast<int64_t>(y) - Box.top;
  // An offset past 32 bits would wrap; the layer refuses what leaves them.
  if (dx >= INT32_MIN && dx <= INT32_MAX && dy >= INT32_MIN && dy <= INT32_MAX)
    OffsetRgn(Hnd, static_cast<int>(dx), static_cast<int>(dy));
  // The box is read back from GDI, so it stays true even when the offset was skipped or refused.
  UpdateRect();
}

bool Region::IsInRegion(const POINT& point) const {
  if (!IsHandle() || !PointTestable(point.x, point.y)) return false;
  return PtInRegion(Hnd, point.x, point.y) != FALSE;
}

bool Region::IsInRegion(const RECT& rect) const {
  if (!IsHandle() || !RectTestable(rect)) return false;
  return RectInRegion(Hnd, &rect) != FALSE;
}

bool Region::Equal(const Region& a, const Region& b) {
  if (a.HasRegion() != b.HasRegion()) return false;
  if (!a.HasRegion()) return true;
  return EqualRgn(a.Hnd, b.Hnd) != FALSE;
}

void Region::Combine(RegionOp op, const Region& a, const Region& b, Region& result) {
  switch (RegionCombineRule(op, a.State(), b.State())) {
    case RegionAnswer::Nothing:
      result.Reset();
      return;
    case RegionAnswer::CopyOfA:
      result.Copy(a);
      return;
    case RegionAnswer::CopyOfB:
      result.Copy(b);
      return;
    case RegionAnswer::Combined:
      break;
  }
  // The merge goes into a local region because result may be the same object as a or b, and
  // resetting it early would destroy an operand. MakeEmpty supplies the existing handle that
  // CombineRgn needs as its destination.
  Region combined;
  combined.MakeEmpty();
  if (!combined.HasRegion()) {
    result.Reset();
    return;
  }
  int kind = CombineRgn(combined.Hnd, a.Hnd, b.Hnd, CombineModeOf(op));
  // An outcome that covers nothing, as when disjoint regions are intersected here, ends as no
  // region at all, not as kRegionEmpty.
  if (kind == ERROR || kind == NULLREGION) {
    combined.Reset();
  } else {
    combined.Shape = kRegionCombine;
    combined.UpdateRect();
  }
  result.Copy(combined);
}
