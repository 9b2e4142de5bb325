// Clip regions of device contexts. The clip is kept in device pixels; the
// rectangle calls take logical units and convert them with the mapping.
#include "../LastError.h"
#include "DeviceContext.h"
#include "MetaRecording.h"
#include "RegionObject.h"

namespace zk {
namespace gdi {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The clip is kept in the DC's own device pixels; a window DC's device
// pixels lie at link.origin on its surface, which ToDevice includes.
POINT DcDevice(const DeviceContext& dc, POINT logical) {
  POINT p = dc.ToDevice(logical);
  return POINT{p.x - dc.link.origin.x, p.y - dc.link.origin.y};
}
POINT DcLogical(const DeviceContext& dc, POINT device) {
  return dc.ToLogical(POINT{device.x + dc.link.origin.x, device.y + dc.link.origin.y});
}

// The device pixels a DC draws on without a clip (its bitmap; a window's
// visible part; the screen for an information DC).
Region Bounds(DeviceContext& dc) {
  DrawTarget t;
  if (dc.GetTarget(&t)) {
    Region b = t.bounds;
    if (!b.Offset(-dc.link.origin.x, -dc.link.origin.y)) return Region();
    return b;
  }
  return Region(RECT{0, 0, Screen().width, Screen().height});
}

// The clip as it stands, or the bounds when there is none.
Region CurrentClip(DeviceContext& dc) { return dc.state.hasClip ? dc.state.clip : Bounds(dc); }

int Shape(const Region& r) { return RegionShape(r); }

// A logical rectangle as a device region.
Region DeviceRect(const DeviceContext& dc, int l, int t, int r, int b) {
  POINT a = DcDevice(dc, POINT{l, t}), c = DcDevice(dc, POINT{r, b});
  RECT rect{a.x < c.x ? a.x : c.x, a.y < c.y ? a.y : c.y, a.x < c.x ? c.x : a.x, a.y < c.y ? c.y : a.y};
  return Region(rect);
}

int SetClip(DeviceContext& dc, Region clip) {
  dc.state.hasClip = true;
  dc.state.clip = std::move(clip);
  Region visible = dc.state.clip;
  visible &= Bounds(dc);
  return Shape(visible);
}

}  // namespace
}  // namespace gdi
}  // namespace zk

using namespace zk;
using namespace zk::gdi;

extern "C" {

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  if (meta::Recording(hdc)) meta::ClipRegion(hdc, hrgn, mode);
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  if (!hrgn) {
    if (mode != RGN_COPY) return Fail(ERROR_INVALID_PARAMETER, int(ERROR));
    dc->state.hasClip = false;
    dc->state.clip = Region();
    return Shape(Bounds(*dc));
  }
  Region given;
  if (!RegionOf(hrgn, given)) return ERROR;
  switch (mode) {
    case RGN_COPY: return SetClip(*dc, given);
    case RGN_AND: return SetClip(*dc, Region::Combine(CurrentClip(*dc), given, RegionOp::And));
    case RGN_OR: return SetClip(*dc, Region::Combine(CurrentClip(*dc), given, RegionOp::Or));
    case RGN_XOR: return SetClip(*dc, Region::Combine(CurrentClip(*dc), given, RegionOp::Xor));
    case RGN_DIFF: return SetClip(*dc, Region::Combine(CurrentClip(*dc), given, RegionOp::Diff));
    default: return Fail(ERROR_INVALID_PARAMETER, int(ERROR));
  }
}

int SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  if (meta::Recording(hdc)) meta::State(hdc, EMR_INTERSECTCLIPRECT, {left, top, right, bottom});
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  return SetClip(*dc, Region::Combine(CurrentClip(*dc), DeviceRect(*dc, left, top, right, bottom), RegionOp::And));
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  if (meta::Recording(hdc)) meta::State(hdc, EMR_EXCLUDECLIPRECT, {left, top, right, bottom});
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  return SetClip(*dc, Region::Combine(CurrentClip(*dc), DeviceRect(*dc, left, top, right, bottom), RegionOp::Diff));
}

int OffsetClipRgn(HDC hdc, int x, int y) {
  if (meta::Recording(hdc)) meta::State(hdc, EMR_OFFSETCLIPRGN, {x, y});
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  if (!dc->state.hasClip) return Shape(Bounds(*dc));  // nothing to move
  // Logical offsets scale with the mapping.
  POINT o = DcDevice(*dc, POINT{0, 0}), p = DcDevice(*dc, POINT{x, y});
  Region moved = dc->state.clip;
  if (!moved.Offset(p.x - o.x, p.y - o.y)) return Fail(ERROR_INVALID_PARAMETER, int(ERROR));
  return SetClip(*dc, moved);
}

int GetClipBox(HDC hdc, LPRECT lprect) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc || !lprect) return ERROR;
  Region visible = CurrentClip(*dc);
  visible &= Bounds(*dc);
  RECT box = visible.Box();
  POINT a = DcLogical(*dc, POINT{box.left, box.top}), b = DcLogical(*dc, POINT{box.right, box.bottom});
  *lprect = RECT{a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y};
  if (visible.IsEmpty()) *lprect = RECT{0, 0, 0, 0};
  return Shape(visible);
}

int GetClipRgn(HDC hdc, HRGN hrgn) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return -1;
  Region unused;
  if (!RegionOf(hrgn, unused)) return -1;
  if (!dc->state.hasClip) return 0;
  return SetRegionOf(hrgn, dc->state.clip) ? 1 : -1;
}

BOOL RectVisible(HDC hdc, const RECT* lprect) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc || !lprect) return FALSE;
  Region visible = CurrentClip(*dc);
  visible &= Bounds(*dc);
  Region r = DeviceRect(*dc, lprect->left, lprect->top, lprect->right, lprect->bottom);
  return r.IsEmpty() ? FALSE : visible.Intersects(r.Box());
}

BOOL PtVisible(HDC hdc, int x, int y) {
  Guard guard(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return -1;
  Region visible = CurrentClip(*dc);
  visible &= Bounds(*dc);
  POINT p = DcDevice(*dc, POINT{x, y});
  return visible.Contains(p.x, p.y);
}

}  // extern "C"
