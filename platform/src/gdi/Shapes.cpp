// The line, shape, fill and clip calls of device contexts: they map logical
// coordinates to device pixels, describe the DC's pen and brush to the
// rasterisers and draw through the DC's clip with its raster operation.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <new>
#include <vector>

#include "LastError.h"
#include "Region.h"
#include "gdi/DeviceContext.h"
#include "gdi/MetaRecording.h"
#include "gdi/Raster.h"
#include "gdi/RegionObject.h"

namespace zk {
namespace gdi {

namespace {

// A DC's pixels as a raster canvas.
class ViewCanvas : public raster::RasterCanvas {
 public:
  // The mask is read from the view once and kept, so asking for it later costs no work on the
  // view.
  explicit ViewCanvas(const PixelView& v) : view_(v), mask_(v.ValueMask()) {}
  int Width() const override { return view_.width; }
  int Height() const override { return view_.height; }
  uint32_t Get(int x, int y) const override { return view_.Get(x, y); }
  void Put(int x, int y, uint32_t value) override { view_.Put(x, y, value); }
  uint32_t ValueMask() const override { return mask_; }

 private:
  PixelView view_;
  uint32_t mask_;
};

// The DC's pattern and hatch brushes, pixel by pixel.
class DcBrushSampler : public raster::BrushSampler {
 public:
  // Both arguments are kept by reference: the DC and the brush object must outlive the sampler.
  DcBrushSampler(DeviceContext& dc, const BrushObject& brush) : dc_(dc), brush_(brush) {}
  bool ValueAt(int x, int y, uint32_t* value) const override {
    bool opaque = true;
    *value = dc_.BrushValueAt(brush_, x, y, &opaque);
    return opaque;
  }

 private:
  DeviceContext& dc_;
  const BrushObject& brush_;
};

// Device coordinates are kept within the range the rasterisers and
// regions compute exactly in.
LONG Limit(LONG v) { return std::max(-kRegionLimit, std::min<LONG>(kRegionLimit, v)); }

// One drawing call on a DC: its target, canvas and effective clip (the
// target's area and the DC's clip region), all in device pixels.
class Drawing {
 public:
  // Takes the GDI lock first and keeps it for the life of the object, so the DC's state and pixels
  // stay put for the whole call. ok_ turns true only after the canvas, clip and raster operation
  // are all set; until then the accessors must not be used, since dc_ or canvas_ may be null.
  explicit Drawing(HDC hdc) : hold_(GdiLock()) {
    dc_ = LookupDc(hdc);
    if (!dc_ || !dc_->GetTarget(&target_)) return;
    canvas_.reset(new ViewCanvas(target_.view));
    clip_ = target_.visible;
    raster_.canvas = canvas_.get();
    // The target points at this object's own clip_, so every Target handed out is valid only while
    // the Drawing lives.
    raster_.clip = &clip_;
    raster_.rop2 = dc_->state.rop2;
    ok_ = true;
  }
  // Whether there is something to draw on (else the last error is set or
  // the DC has no pixels).
  bool Ok() const { return ok_; }
  DeviceContext& Dc() { return *dc_; }
  const raster::Target& Target() const { return raster_; }
  // Gives a copy with another raster operation, for calls that ignore the DC's own; the DC's state
  // and raster_ are not changed.
  raster::Target WithRop(int rop2) const {
    raster::Target t = raster_;
    t.rop2 = rop2;
    return t;
  }
  const Region& Clip() const { return clip_; }
  raster::RasterCanvas& Canvas() { return *canvas_; }

  // Maps first and limits afterwards, so the clamp works on device pixels, whatever the size of
  // the logical values.
  POINT Device(int x, int y) const {
    POINT p = dc_->ToDevice(POINT{x, y});
    return POINT{Limit(p.x), Limit(p.y)};
  }
  std::vector<POINT> Device(const POINT* points, size_t n) const {
    std::vector<POINT> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = Device(points[i].x, points[i].y);
    return out;
  }
  RECT Device(const RECT& r) const {
    // The corners are sorted after mapping because a mapping that turns an axis over exchanges
    // them: with y negated, top 10 and bottom 20 become -10 and -20, giving a rectangle from -20
    // to -10.
    POINT a = Device(r.left, r.top), b = Device(r.right, r.bottom);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  // A size in logical units as device pixels (its magnitude).
  int DeviceSizeX(int v) const { return Scale(v, dc_->state.viewportExt.cx, dc_->state.windowExt.cx); }
  int DeviceSizeY(int v) const { return Scale(v, dc_->state.viewportExt.cy, dc_->state.windowExt.cy); }
  // Whether the mapping turns one axis over, which turns arcs round.
  bool Mirrored() const {
    const DcState& s = dc_->state;
    // An axis is turned over when exactly one of its two extents is negative; two negative extents
    // cancel out. With both axes turned over the picture is rotated by half a turn, which keeps
    // the sense of arcs, so only one of the two counts as mirrored.
    bool x = (s.viewportExt.cx < 0) != (s.windowExt.cx < 0);
    bool y = (s.viewportExt.cy < 0) != (s.windowExt.cy < 0);
    return x != y;
  }

  // Describes the DC's selected pen as it is at this moment, with colours already turned into raw
  // pixel values. The result holds no reference to the DC or the pen object.
  raster::Pen Pen() const {
    const PenObject& p = *dc_->state.pen;
    raster::Pen out;
    int style = static_cast<int>(p.style & PS_STYLE_MASK);
    // The cast relies on PenStyle having the values of the PS_ constants; styles above
    // PS_INSIDEFRAME have no entry there and are drawn solid.
    out.style = style <= PS_INSIDEFRAME ? static_cast<raster::PenStyle>(style) : raster::PenStyle::Solid;
    bool geometric = (p.style & PS_TYPE_MASK) == PS_GEOMETRIC;
    // A pen that is not geometric and has width 0 or 1 stays one pixel wide under any mapping.
    // Other widths are scaled but never fall below 1: width 3 with a viewport extent of 2 over a
    // window extent of 1 gives 6, and width 1 at a quarter scale gives 0, raised to 1.
    out.width = (p.width <= 1 && !geometric) ? 1 : std::max(1, DeviceSizeX(p.width));
    out.value = dc_->PixelOf(p.isDcPen ? dc_->state.dcPenColor : p.color);
    out.paintGaps = dc_->state.bkMode == OPAQUE;
    out.gapValue = dc_->PixelOf(dc_->state.bkColor);
    return out;
  }

  // The brush description of a brush object; samplers live in `this`.
  raster::Brush BrushOf(const BrushObject& b) {
    // The caller must keep the brush object alive while it uses the result, since a sampler refers
    // to it. Null and solid brushes need no sampler.
    raster::Brush out;
    switch (b.style) {
      case BS_NULL:
        out.kind = raster::BrushKind::Null;
        break;
      case BS_SOLID:
        out.kind = raster::BrushKind::Solid;
        out.value = dc_->PixelOf(b.isDcBrush ? dc_->state.dcBrushColor : b.color);
        break;
      default:
        // Each sampler is allocated on its own, so its address, stored in the returned
        // description, stays the same when the vector grows. The samplers are freed with the
        // Drawing.
        samplers_.emplace_back(new DcBrushSampler(*dc_, b));
        out.kind = raster::BrushKind::Pattern;
        out.sampler = samplers_.back().get();
        break;
    }
    return out;
  }
  raster::Brush Brush() { return BrushOf(*dc_->state.brush); }

 private:
  static int Scale(int v, int num, int den) {
    if (den == 0) return v;
    // The product is formed in 64 bits and the division drops the fraction: 5 units at 3 over 2
    // give 7. The sign is taken off afterwards, and the cap keeps the result inside int.
    int64_t r = (int64_t{v} * num) / den;
    if (r < 0) r = -r;
    return static_cast<int>(std::min<int64_t>(r, kRegionLimit));
  }

  // Declared first and therefore destroyed last: the DC reference, the canvas and the samplers are
  // all released while the lock is still held.
  std::lock_guard<std::recursive_mutex> hold_;
  std::shared_ptr<DeviceContext> dc_;
  DrawTarget target_;
  std::unique_ptr<ViewCanvas> canvas_;
  Region clip_;
  raster::Target raster_;
  std::vector<std::unique_ptr<DcBrushSampler>> samplers_;
  bool ok_ = false;
};

// A brush handle's object, or null (ERROR_INVALID_HANDLE).
std::shared_ptr<BrushObject> BrushFrom(HBRUSH hbr) {
  auto b = LookupHandleOf<BrushObject>(hbr, HandleKind::Brush);
  if (!b) SetLastError(ERROR_INVALID_HANDLE);
  return b;
}

// A region given in logical units, in device pixels.
Region DeviceRegion(const Drawing& d, const Region& logical) {
  // Each rectangle is mapped on its own and the region is built anew, because mapping can break
  // the order and separation of the rectangles: a turned-over axis reverses them, and shrinking
  // can make neighbours meet or leave some with no width.
  std::vector<RECT> rects;
  rects.reserve(logical.Rects().size());
  for (const RECT& r : logical.Rects()) rects.push_back(d.Device(r));
  return Region::FromRects(rects.data(), rects.size());
}

bool RegionFrom(HRGN hrgn, Region& out) { return RegionOf(hrgn, out); }

// The pixels of a region where x + y is even: the dotted frame of a focus
// rectangle.
Region EvenPixels(const Region& area) {
  // Relies on the region's rectangles coming in bands, those with the same top standing next to
  // each other. Each band is taken as a whole, row by row, since a row must be added with all its
  // spans at once.
  Region::Builder out;
  std::vector<RowSpan> spans;
  const std::vector<RECT>& rects = area.Rects();
  size_t i = 0;
  while (i < rects.size()) {
    size_t end = i;
    while (end < rects.size() && rects[end].top == rects[i].top) ++end;
    for (int y = rects[i].top; y < rects[i].bottom; ++y) {
      spans.clear();
      for (size_t k = i; k < end; ++k) {
        for (int x = rects[k].left; x < rects[k].right; ++x) {
          // The parity belongs to the device position, not to the rectangle's corner, so the dots
          // of different frames fall on one common grid. The bit test also works for negative
          // sums: -3 & 1 is 1, so -3 counts as odd.
          if (((x + y) & 1) == 0) spans.push_back(RowSpan{x, x + 1});
        }
      }
      out.AddRow(y, spans.data(), spans.size());
    }
    i = end;
  }
  return out.Finish();
}

// Runs a drawing step, turning a failed allocation into a FALSE answer.
template <class Step>
BOOL Guarded(Step step) {
  // The steps run inside this try so that no C++ exception leaves through the extern "C" calls for
  // lack of memory. Pixels drawn before the failure stay drawn.
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
}

// A distance in logical units along x (or y) in device pixels, with its sign.
int DeviceDistance(const DeviceContext& dc, int v, bool x) {
  const DcState& s = dc.state;
  int num = x ? s.viewportExt.cx : s.viewportExt.cy, den = x ? s.windowExt.cx : s.windowExt.cy;
  if (den == 0) return v;
  int64_t r = int64_t{v} * num / den;
  return static_cast<int>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, r)));
}

BOOL DrawArcFigure(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye,
                   raster::ArcKind kind, bool moveTo) {
  // Shared body of the four arc calls; `kind` decides about filling and closing, and `moveTo` is
  // set by ArcTo alone.
  Drawing d(hdc);
  if (!d.Ok()) return FALSE;
  return Guarded([&] {
    RECT box = d.Device(RECT{l, t, r, b});
    // The two radial points are mapped to the device like the box, so the ends of the arc are
    // found in pixels, after any scaling.
    POINT start = d.Device(xs, ys), end = d.Device(xe, ye);
    // The rasteriser runs counter-clockwise on the screen.
    POINT first = raster::ArcEndPoint(box, start), last = raster::ArcEndPoint(box, end);
    // Going clockwise from start to end covers the same curve as going counter-clockwise from end
    // to start, so exchanging the radials is enough. A mirrored mapping turns the sense round once
    // more: clockwise on a mirrored DC needs no exchange. `first` and `last` are taken before
    // this, so they keep the caller's order for the connecting line and the current position.
    bool clockwise = d.Dc().state.arcDirection == AD_CLOCKWISE;
    if (clockwise != d.Mirrored()) std::swap(start, end);
    raster::Pen pen = d.Pen();
    // An open arc has no interior to fill, so a default brush stands in and no sampler is made for
    // the DC's own.
    raster::Brush brush = kind == raster::ArcKind::Arc ? raster::Brush() : d.Brush();
    if (moveTo) {
      // A line from the current position to where the arc begins, and the
      // place where it ends becomes the current position.
      POINT from = d.Dc().state.currentPosition;
      raster::DrawLine(d.Target(), pen, d.Device(from.x, from.y), first, nullptr);
      // The current position is kept in logical units, so the pixel found for the arc's end is
      // mapped back.
      d.Dc().state.currentPosition = d.Dc().ToLogical(last);
    }
    raster::DrawArc(d.Target(), pen, brush, box, start, end, kind);
    return TRUE;
  });
}

}  // namespace

}  // namespace gdi
}  // namespace zk

using zk::Fail;
using zk::Region;
using zk::gdi::Drawing;
namespace raster = zk::raster;
namespace meta = zk::gdi::meta;

extern "C" {

// ---- Lines ---------------------------------------------------------------------

BOOL LineTo(HDC hdc, int x, int y) {
  // A recording DC takes the call as a record and nothing is rasterised here; the test comes
  // before the Drawing, which wants pixels to draw on.
  if (meta::Recording(hdc)) return meta::Line(hdc, x, y);
  Drawing d(hdc);
  if (!d.Ok()) return FALSE;
  return zk::gdi::Guarded([&] {
    POINT from = d.Dc().state.currentPosition;
    raster::DrawLine(d.Target(), d.Pen(), d.Device(from.x, from.y), d.Device(x, y), nullptr);
    // The position is stored as the caller gave it, in logical units. Mapping to pixels and back
    // could lose a fraction, and later lines would drift. It moves even when the line is clipped
    // away entirely.
    d.Dc().state.currentPosition = POINT{x, y};
    return TRUE;
  });
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
  if (meta::Recording(hdc)) return meta::Points(hdc, EMR_POLYLINE, apt, DWORD(cpt));
  // One point makes no segment, so two are needed here, while PolylineTo accepts one because the
  // current position supplies the first.
  if (!apt || cpt < 2) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Drawing d(hdc);
  if (!d.Ok()) return FALSE;
  return zk::gdi::Guarded([&] {
    std::vector<POINT> p = d.Device(apt, static_cast<size_t>(cpt));
    raster::DrawPolyline(d.Target(), d.Pen(), p.data(), p.size());
    return TRUE;
  });
}

BOOL PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
  if (meta::Recording(hdc)) return meta::Points(hdc, EMR_POLYLINETO, apt, cpt);
  if (!apt || cpt == 0 || cpt > INT32_MAX) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Drawing d(hdc);
  if (!d.Ok()) return FALSE;
  return zk::gdi::Guarded([&] {
    std::vector<POINT> logical(apt, apt + cpt);
    // The current position goes in front as the first point, so that the whole path is one figure
    // and a dash pattern runs on through the first joint. The caller's array is left alone.
    logical.insert(logical.begin(), d.Dc().state.currentPosition);
    std::vector<POINT> p = d.Device(logical.data(), logical.size());
    raster::DrawPolyline(d.Target(), d.Pen(), p.data(), p.size());
    d.Dc().state.currentPosition = apt[cpt - 1];
    return TRUE;
  });
}

BOOL PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz) {
  if (meta::Recording(hdc)) return meta::PolyPoints(hdc, EMR_POLYPOLYLINE, apt, asz, csz);
  if (!apt || !asz || csz == 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // All counts are checked before anything is drawn, so a bad count in a later polyline does not
  // leave the earlier ones on the screen.
  for (DWORD i = 0; i < csz; ++i) {
    if (asz[i] < 2 || asz[i] > INT32_MAX) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  Drawing d(hdc);
  if (!d.Ok()) return FALSE;
  return zk::gdi::Guarded([&] {
    const POINT* p = apt;
    raster::Pen pen = d.Pen();
    for (DWORD i = 0; i < csz; ++i) {
      // Each polyline is mapped and drawn as a figure of its own: no line joins it to the one
      // before, and its dashes start afresh. `p` then moves on by its count, as the points of all
      // polylines lie in one array.
      std::vector<POINT> dev = d.Device(p, asz[i]);
      raster::DrawPolyline(d.Target(), pen, dev.data(), dev.size());
      p += asz[i];
    }
    return TRUE;
  });
}

// ---- Closed figures ------------------------------------------------------------

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  // The first list holds the call's arguments in order, the second only the rectangle around the
  // figure; the other figure calls record themselves in the same way.
  if (meta::Recording(hdc)) return meta::Draw(hdc, EMR_RECTANGLE, {left, top, right, bottom}, {left, top, right, bottom});
  Drawing d(hdc);
  if (!d.Ok()) return FALSE;
  return zk::gdi::Guarded([&] {
    raster::DrawRectangle(d.Target(), d.Pen(), d.Brush(), d.Device(RECT{left, top, right, bottom}));
    return TRUE;
  });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  if (meta::Recording(hdc)) return meta::Draw(hdc, EMR_ROUNDRECT, {left, top, right, bottom, width, height}, {left, top, right, bottom});
  Drawing d(hdc);
  if (!d.Ok()) return FALSE;
  return zk::gdi::Guarded([&] {
    // The corner sizes are scaled as lengths, not mapped as points: a mapping's origin must not
    // shift them, and a turned-over axis must not make them negative.
    raster::DrawRoundRect(d.Target(), d.Pen(), d.Brush(), d.Device(RECT{left, top, right, bottom}),
                          d.DeviceSizeX(width), d.DeviceSizeY(height));
    return TRUE;
  });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  if (meta::Recording(hdc)) return meta::Draw(hdc, EMR_ELLIPSE, {left, top, right, bottom}, {left, top, right, bottom});
  Drawing d(hdc);
  if (!d.Ok()) return FALSE;
  return zk::gdi::Guarded([&] {
    raster::DrawEllipse(d.Target(), d.Pen(), d.Brush(), d.Device(RECT{left, top, right, bottom}));
    return TRUE;
  });
}

BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (meta::Recording(hdc)) return meta::Draw(hdc, EMR_ARC, {x1, y1, x2, y2, x3, y3, x4, y4}, {x1, y1, x2, y2});
  return zk::gdi::DrawArcFigure(hdc, x1, y1, x2, y2, x3, y3, x4, y4, raster::ArcKind::Arc, false);
}

BOOL ArcTo(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2) {
  return zk::gdi::DrawArcFigure(hdc, left, top, right, bottom, xr1, yr1, xr2, yr2,
                                raster::ArcKind::Arc, true);
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2) {
  if (meta::Recording(hdc)) return meta::Draw(hdc, EMR_PIE, {left, top, right, bottom, xr1, yr1, xr2, yr2}, {left, top, right, bottom});
  return zk::gdi::DrawArcFigure(hdc, left, top, right, bottom, xr1, yr1, xr2, yr2,
                                raster::ArcKind::Pie, false);
}

BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (meta::Recording(hdc)) return meta::Draw(hdc, EMR_CHORD, {x1, y1, x2, y2, x3, y3, x4, y4}, {x1, y1, x2, y2});
  return zk::gdi::DrawArcFigure(hdc, x1, y1, x2, y2, x3, y3, x4, y4, raster::ArcKind::Chord, false);
}

BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
  if (meta::Recording(hdc)) {
    if (!apt || !asz || csz <= 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    std::vector<DWORD> counts;
    for (int i = 0; i < csz; ++i) {
      // The counts are checked before they become DWORDs, since a negative one would turn into a
      // huge unsigned count.
      if (asz[i] < 2) return Fail(ERROR_INVALID_PARAMETER, FALSE);
      counts.push_back(DWORD(asz[i]));
    }
    return meta::PolyPoints(hdc, EMR_POLYPOLYGON, apt, counts.data(), DWORD(csz));
  }
  if (!apt || !asz || csz <= 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // The sum says how many points to map, and is kept in 64 bits and bounded so that it cannot
  // overflow while the counts are added up.
  int64_t total = 0;
  for (int i = 0; i < csz; ++i) {
    if (asz[i] < 2) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    total += asz[i];
    if (total > INT32_MAX) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  Drawing d(hdc);
  if (!d.Ok()) return FALSE;
  return zk::gdi::Guarded([&] {
    // All polygons are mapped into one array and handed over together, with asz still marking
    // where each ends. They have to be filled as one figure, because the fill rule counts the
    // edges of all of them: with ALTERNATE, a square inside another leaves a hole.
    std::vector<POINT> p = d.Device(apt, static_cast<size_t>(total));
    zk::FillRule rule =
        d.Dc().state.polyFillMode == WINDING ? zk::FillRule::Winding : zk::FillRule::Alternate;
    raster::DrawPolygons(d.Target(), d.Pen(), d.Brush(), p.data(), asz, static_cast<size_t>(csz), rule);
    return TRUE;
  });
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt) {
  if (meta::Recording(hdc)) {
    if (!apt || cpt < 2) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    return meta::Points(hdc, EMR_POLYGON, apt, DWORD(cpt));
  }
  return PolyPolygon(hdc, apt, &cpt, 1);
}

// ---- Rectangles with a given brush ---------------------------------------------

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  // A null rectangle is not passed to the recorder, which gets it by dereference; it falls through
  // to the parameter error below instead.
  if (lprc && meta::Recording(hDC)) return meta::BrushRect(hDC, *lprc, hbr, false);
  if (!lprc) return Fail(ERROR_INVALID_PARAMETER, 0);
  Drawing d(hDC);
  if (!d.Ok()) return 0;
  // This shared pointer has to stay in scope until the fill is done: the description made by
  // BrushOf may refer to the brush object without owning it.
  auto brush = zk::gdi::BrushFrom(hbr);
  if (!brush) return 0;
  return zk::gdi::Guarded([&] {
    // The copy operation is used whatever raster operation the DC has set, and the brush is the
    // one passed in, not the DC's selected one.
    raster::FillRegion(d.WithRop(raster::kRop2Copy), Region(d.Device(*lprc)), d.BrushOf(*brush));
    return TRUE;
  });
}

int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (lprc && meta::Recording(hDC)) return meta::BrushRect(hDC, *lprc, hbr, true);
  if (!lprc) return Fail(ERROR_INVALID_PARAMETER, 0);
  Drawing d(hDC);
  if (!d.Ok()) return 0;
  auto brush = zk::gdi::BrushFrom(hbr);
  if (!brush) return 0;
  return zk::gdi::Guarded([&] {
    Region area(d.Device(*lprc));
    // The frame is one device pixel thick under any mapping, because it is taken from the
    // rectangle after mapping.
    raster::FillRegion(d.WithRop(raster::kRop2Copy), raster::FrameOf(area, 1, 1), d.BrushOf(*brush));
    return TRUE;
  });
}

BOOL InvertRect(HDC hDC, const RECT* lprc) {
  if (lprc && meta::Recording(hDC)) return meta::InvertBox(hDC, *lprc);
  if (!lprc) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Drawing d(hDC);
  if (!d.Ok()) return FALSE;
  return zk::gdi::Guarded([&] {
    // The value 0 has no effect on the result: operation 6 gives table 5, whose bits 0 and 2
    // together yield ~dst for either state of the pen bit.
    raster::PaintRegion(d.WithRop(raster::kRop2Not), Region(d.Device(*lprc)), 0);
    return TRUE;
  });
}

BOOL DrawFocusRect(HDC hDC, const RECT* lprc) {
  if (!lprc) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Drawing d(hDC);
  if (!d.Ok()) return FALSE;
  return zk::gdi::Guarded([&] {
    Region frame = raster::FrameOf(Region(d.Device(*lprc)), 1, 1);
    // Inverting pixels makes the call its own undo: a second call with the same rectangle and
    // mapping picks the same even pixels and restores them.
    raster::PaintRegion(d.WithRop(raster::kRop2Not), zk::gdi::EvenPixels(frame), 0);
    return TRUE;
  });
}

// ---- Flood fills ---------------------------------------------------------------

BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) {
  if (meta::Recording(hdc)) return meta::Draw(hdc, EMR_EXTFLOODFILL, {x, y, int32_t(color), int32_t(type)}, {x, y, x, y});
  if (type != FLOODFILLBORDER && type != FLOODFILLSURFACE) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Drawing d(hdc);
  if (!d.Ok()) return FALSE;
  return zk::gdi::Guarded([&] {
    POINT p = d.Device(x, y);
    // A start point outside the clip answers FALSE before the fill looks at any pixel.
    if (!d.Clip().Contains(p.x, p.y)) return FALSE;
    uint32_t value = d.Dc().PixelOf(color);
    // The area is collected completely before any of it is painted. Painting during the search
    // would change the very pixels whose values decide where the fill may go.
    Region area = raster::FloodArea(d.Canvas(), d.Clip(), p.x, p.y, value, type == FLOODFILLSURFACE);
    if (area.IsEmpty()) return FALSE;
    raster::FillRegion(d.WithRop(raster::kRop2Copy), area, d.Brush());
    return TRUE;
  });
}

BOOL FloodFill(HDC hdc, int x, int y, COLORREF color) {
  return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER);
}

// ---- Regions -------------------------------------------------------------------

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  if (meta::Recording(hdc)) return meta::RegionCall(hdc, EMR_FILLRGN, hrgn, hbr, 0, 0);
  Drawing d(hdc);
  if (!d.Ok()) return FALSE;
  Region r;
  // The region is copied out, so its lock is already free when drawing starts. The GDI lock is
  // taken first, by the Drawing, and the region lock only briefly inside it; new code should keep
  // that order to avoid a deadlock.
  if (!zk::gdi::RegionFrom(hrgn, r)) return FALSE;
  auto brush = zk::gdi::BrushFrom(hbr);
  if (!brush) return FALSE;
  return zk::gdi::Guarded([&] {
    raster::FillRegion(d.WithRop(raster::kRop2Copy), zk::gdi::DeviceRegion(d, r), d.BrushOf(*brush));
    return TRUE;
  });
}

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  if (meta::Recording(hdc)) return meta::RegionCall(hdc, EMR_FRAMERGN, hrgn, hbr, w, h);
  if (w <= 0 || h <= 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Drawing d(hdc);
  if (!d.Ok()) return FALSE;
  Region r;
  if (!zk::gdi::RegionFrom(hrgn, r)) return FALSE;
  auto brush = zk::gdi::BrushFrom(hbr);
  if (!brush) return FALSE;
  return zk::gdi::Guarded([&] {
    // The thickness is given in logical units and scaled separately for each axis. It is raised to
    // at least 1 because FrameOf requires that: a width of 1 with a viewport extent of 1 over a
    // window extent of 4 scales to 0.
    Region frame = raster::FrameOf(zk::gdi::DeviceRegion(d, r), std::max(1, d.DeviceSizeX(w)),
                                   std::max(1, d.DeviceSizeY(h)));
    raster::FillRegion(d.WithRop(raster::kRop2Copy), frame, d.BrushOf(*brush));
    return TRUE;
  });
}

BOOL PaintRgn(HDC hdc, HRGN hrgn) {
  if (meta::Recording(hdc)) return meta::RegionCall(hdc, EMR_PAINTRGN, hrgn, 0, 0, 0);
  Drawing d(hdc);
  if (!d.Ok()) return FALSE;
  Region r;
  if (!zk::gdi::RegionFrom(hrgn, r)) return FALSE;
  return zk::gdi::Guarded([&] {
    // Unlike FillRgn, this paints with the DC's selected brush and its current raster operation.
    raster::FillRegion(d.Target(), zk::gdi::DeviceRegion(d, r), d.Brush());
    return TRUE;
  });
}

BOOL InvertRgn(HDC hdc, HRGN hrgn) {
  if (meta::Recording(hdc)) return meta::RegionCall(hdc, EMR_INVERTRGN, hrgn, 0, 0, 0);
  Drawing d(hdc);
  if (!d.Ok()) return FALSE;
  Region r;
  if (!zk::gdi::RegionFrom(hrgn, r)) return FALSE;
  return zk::gdi::Guarded([&] {
    // As in InvertRect, the operation ignores the value given. The rectangles are first merged
    // into one region, so no pixel is inverted twice where mapped rectangles overlap.
    raster::PaintRegion(d.WithRop(raster::kRop2Not), zk::gdi::DeviceRegion(d, r), 0);
    return TRUE;
  });
}

}  // extern "C"
