// The drawing context's drawing operations: figures with the current pen
// and brush, pixels, the gradient line, flood fill, regions, pattern fills
// and bitmap display. Each does nothing while the context is closed.
#include "DrawContext.h"

#include "GradientStepper.h"
#include "MBmp.h"
#include "MPalette.h"
#include "PolylineRuns.h"
#include "Region.h"

// LineTo stops short of its end point, so a thin line from (0, 0) to (3, 0) sets x = 0, 1 and 2
// and leaves (3, 0) alone.
void Canvas::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!DC) return;
  MoveToEx(DC, x1, y1, nullptr);
  LineTo(DC, x2, y2);
}

void Canvas::Rect(int32_t l, int32_t t, int32_t r, int32_t b) {
  if (!DC) return;
  // Four lines, so that column r and row b are drawn too; the last LineTo
  // ends on the first point, which the first line drew.
  MoveToEx(DC, l, t, nullptr);
  LineTo(DC, l, b);
  LineTo(DC, r, b);
  LineTo(DC, r, t);
  LineTo(DC, l, t);
}

void Canvas::Bar(int32_t l, int32_t t, int32_t r, int32_t b) {
  if (!DC) return;
  RECT rect = {l, t, r, b};
  // FillRect leaves out the right column and the bottom row: a bar of 0, 0, 10, 10 covers 0 to 9,
  // while Rect with the same numbers draws column and row 10 too. Without a brush handle nothing
  // is painted.
  if (CurrentBrush->IsHandle()) FillRect(DC, &rect, static_cast<HBRUSH>(CurrentBrush->GetHandle()));
}

void Canvas::BorderedBar(int32_t l, int32_t t, int32_t r, int32_t b) {
  // Border and inside come from the pen and brush selected in the device context, in one call.
  if (DC) ::Rectangle(DC, l, t, r, b);
}

void Canvas::Ellipse(const RECT& r) {
  if (!DC) return;
  // An arc whose start and end coincide: the whole outline, not filled.
  int32_t x = r.right, y = (r.top + r.bottom) / 2;
  ::Arc(DC, r.left, r.top, r.right, r.bottom, x, y, x, y);
}

void Canvas::FillEllipse(const RECT& r) {
  if (DC) ::Ellipse(DC, r.left, r.top, r.right, r.bottom);
}

// The points s and e need not lie on the curve: the rays from the centre of the box through them
// mark where it begins and ends.
void Canvas::Arc(const RECT& r, const POINT& s, const POINT& e) {
  if (DC) ::Arc(DC, r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y);
}

void Canvas::FillArc(const RECT& r, const POINT& s, const POINT& e) {
  if (DC) ::Pie(DC, r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y);
}

void Canvas::FillChord(const RECT& r, const POINT& s, const POINT& e) {
  if (DC) ::Chord(DC, r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y);
}

void Canvas::FillPolygon(const POINT* points, int32_t n) {
  // Polygon joins the last point to the first itself, so the caller need not repeat it.
  if (DC && points && n > 0) ::Polygon(DC, points, n);
}

void Canvas::PolyLine(const POINT* points, int32_t n) {
  if (!DC || !points || n <= 0) return;
  // Each run is a first index and a count into the caller's array, so the points are passed on
  // without copying.
  for (const drawlib::PolylineRun& run : drawlib::PolylineRuns(n, drawlib::CurrentPlatformFamily()))
    ::Polyline(DC, points + run.first, run.count);
}

void Canvas::SetPixel(int32_t x, int32_t y, COLORREF color) {
  if (DC) ::SetPixel(DC, x, y, PaletteAware(color));
}

// The closed context's 0 can't be told from a black pixel.
COLORREF Canvas::GetPixel(int32_t x, int32_t y) const { return DC ? ::GetPixel(DC, x, y) : 0; }

void Canvas::Line5D(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF c1, COLORREF c2) {
  if (!DC) return;
  HDC dc = DC;
  // The pixels are set one by one, so the current pen's width and style have no effect here.
  drawlib::WalkGradientLine(x1, y1, x2, y2, c1, c2,
                            [dc](int32_t x, int32_t y, COLORREF rgb) { ::SetPixel(dc, x, y, rgb); });
}

void Canvas::Fill(int32_t x, int32_t y, COLORREF color, int exact) {
  if (!DC) return;
  // The fill spreads over connected pixels of the colour found at the start point, so that colour
  // is read before anything is painted.
  COLORREF surface = ::GetPixel(DC, x, y);
  // Both colours get the palette-relative bit, so that GDI matches them through the logical
  // palette: 0x000000FF becomes 0x020000FF. Only an exact fill without a selected palette uses the
  // plain values.
  if (!exact || SelectedPalette) {
    surface |= 0x02000000u;
    color |= 0x02000000u;
  }
  BGColor brush(color);
  // The previous brush is kept to be selected again before the local one goes out of scope, since
  // a brush must not be deleted while a device context holds it.
  HGDIOBJ before = ::SelectObject(DC, brush.GetHandle());
  ExtFloodFill(DC, x, y, surface, FLOODFILLSURFACE);
  ::SelectObject(DC, before);
}

void Canvas::FillRegion(Region& region) {
  if (!DC || !region.HasRegion()) return;
  // Selecting a region makes a copy of it the clipping region, which stays.
  ::SelectObject(DC, region.GetRegion());
  if (CurrentBrush->IsHandle()) FillRgn(DC, region.GetRegion(), static_cast<HBRUSH>(CurrentBrush->GetHandle()));
}

void Canvas::FrameRegion(Region& region) {
  if (!DC || !region.HasRegion()) return;
  ::SelectObject(DC, region.GetRegion());
  // Without a brush handle the frame is drawn in black, whereas FillRegion then paints nothing.
  HBRUSH brush = CurrentBrush->IsHandle() ? static_cast<HBRUSH>(CurrentBrush->GetHandle())
                                          : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  FrameRgn(DC, region.GetRegion(), brush, 1, 1);
}

void Canvas::PatBlt(const RECT& r, uint32_t rop) {
  // PatBlt wants a width and a height: a rectangle from 10 to 30 across gives 20. The pattern is
  // the brush selected in the device context.
  if (DC) ::PatBlt(DC, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
}

// ---- bitmap display

namespace {

// A source wider or taller than the bitmap is cut to the bitmap's size
// from its left (top) edge; the caller's rectangle changes in place.
void NarrowToBitmap(RECT& source, int32_t width, int32_t height) {
  // Only the extent is limited and the left edge stays: with a bitmap 100 wide, a source from 10
  // to 200 becomes 10 to 110.
  if (source.right - source.left > width) source.right = source.left + width;
  if (source.bottom - source.top > height) source.bottom = source.top + height;
}

}  // namespace

void Canvas::Show(MBmp& bitmap, int32_t x, int32_t y, int background, RECT* source) {
  int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  RECT from = {0, 0, w, h};
  if (source) {
    NarrowToBitmap(*source, w, h);
    from = *source;
  }
  // The destination takes the size of the narrowed source, so the picture is shown one to one.
  RECT to = {x, y, x + (from.right - from.left), y + (from.bottom - from.top)};
  DispShow(bitmap, to, background, from, false);
}

void Canvas::Show(MBmp& bitmap, const RECT& destination, int background, RECT* source) {
  int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  int32_t dw = destination.right - destination.left, dh = destination.bottom - destination.top;
  RECT from = {0, 0, w, h};
  if (source) {
    NarrowToBitmap(*source, w, h);
    // The caller's rectangle is cut again, to the destination: with dw = 50, a source from 20 to
    // 100 ends at 70.
    if (dw < source->right - source->left) source->right = source->left + dw;
    if (dh < source->bottom - source->top) source->bottom = source->top + dh;
    from = *source;
  } else {
    if (dw < from.right) from.right = dw;
    if (dh < from.bottom) from.bottom = dh;
  }
  DispShow(bitmap, destination, background, from, false);
}

void Canvas::Stretch(MBmp& bitmap, const RECT& destination, int background, RECT* source) {
  RECT from = {0, 0, bitmap.GetWidth(), bitmap.GetHeight()};
  if (source) {
    NarrowToBitmap(*source, bitmap.GetWidth(), bitmap.GetHeight());
    from = *source;
  }
  // Source and destination sizes may differ here; the last argument makes DispShow scale one to
  // the other.
  DispShow(bitmap, destination, background, from, true);
}

void Canvas::DispShow(MBmp& bitmap, const RECT& to, int background, const RECT& from, bool stretching) {
  if (!bitmap.IsHandle() || !DC) return;
  // With a bitmap open over the printer, DC is the bitmap's memory context, so the ordinary copy
  // below applies.
  if (PrinterTarget && !BitmapOpen) {
    DispMF(bitmap, to, from, stretching);
    return;
  }
  HDC memory = CreateCompatibleDC(DC);
  if (!memory) return;
  HPALETTE memoryPalette = 0, devicePalette = 0;
  HPALETTE palette = bitmap.GetPalette();
  if (palette) {
    memoryPalette = ::SelectPalette(memory, palette, TRUE);
    // The bitmap's palette goes into both contexts, so that colour indexes mean the same on each
    // side. A nonzero background keeps it from claiming the system palette as a foreground one
    // would.
    devicePalette = ::SelectPalette(DC, palette, background ? TRUE : FALSE);
    RealizePalette(memory);
    RealizePalette(DC);
  }
  HGDIOBJ memoryBitmap = ::SelectObject(memory, bitmap.GetHandle());
  int mode = SetStretchBltMode(DC, COLORONCOLOR);
  // StretchBlt uses both rectangles in full; BitBlt takes its size from the destination and only
  // the left top corner from the source.
  if (stretching)
    StretchBlt(DC, to.left, to.top, to.right - to.left, to.bottom - to.top, memory, from.left, from.top,
               from.right - from.left, from.bottom - from.top, BitmapRop);
  else
    BitBlt(DC, to.left, to.top, to.right - to.left, to.bottom - to.top, memory, from.left, from.top, BitmapRop);
  SetStretchBltMode(DC, mode);
  ::SelectObject(memory, memoryBitmap);
  // The bitmap and its palette leave the contexts before the memory context is deleted, because a
  // bitmap can be selected into only one device context at a time and the next display needs it
  // free.
  if (palette) {
    ::SelectPalette(memory, memoryPalette, TRUE);
    ::SelectPalette(DC, devicePalette, TRUE);
  }
  DeleteDC(memory);
}
