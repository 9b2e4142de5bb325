// Layer-internal: the rasterisers of lines, shapes, fills and flood fills,
// in device pixels, for the device-context calls to use.
//
// They draw on a RasterCanvas (any pixel store: a zk::Surface, a bitmap's
// rows) through a clip Region with a binary raster operation, using plain
// descriptions of the pen and brush whose colours the caller has already
// turned into the canvas's raw pixel values. Nothing here knows about DCs,
// handles or mapping modes.
//
// The rules, fixed for the whole layer:
// - Interior: a pixel belongs to a filled shape (rectangle, polygon, ellipse,
//   round rectangle, pie, chord, region) when its centre is inside; a centre
//   on a left or top edge is in, on a right or bottom edge out. A rectangle
//   (l, t, r, b) fills columns l..r-1 and rows t..b-1.
// - Width-1 lines step from the start by an integer error term along the
//   major axis; the minor coordinate moves when the error passes zero (an
//   exact half stays); the end point is not drawn, so a line of length 0
//   draws nothing.
// - Dashes (width-1 pens; wider styled pens draw solid) in pixels, the
//   pattern running on across the segments of one figure: dash 18 on 6 off;
//   dot 3 on 3 off; dash-dot 9 6 3 6; dash-dot-dot 9 3 3 3 3 3. The gaps are
//   left alone, or painted in the gap value when the caller asks (opaque
//   background mode).
// - Wider pens: the pixels whose centres lie within width/2 of the segment
//   between the two end pixels' centres, by the interior rule on the
//   boundary, so ends and joins are round. A closed figure's outline is
//   centred on its border pixels: a rectangle's runs through columns l and
//   r-1 and rows t and b-1 (square corners), an ellipse's through the
//   ellipse's border pixels. PS_INSIDEFRAME moves it inwards so that it lies
//   inside (l, t, r, b).
// - Closed figures fill their interior with the brush, then draw the pen;
//   the brush does not paint under the pen, so every pixel is written once.
// - Hatches repeat in 8 x 8 cells from the brush origin: horizontal in cell
//   row 0, vertical in cell column 0, forward diagonal where column = row,
//   backward diagonal where column + row = 7; cross and diagonal cross
//   combine them.
// Coordinates are device pixels within +-2^27 (the callers keep them there),
// so that the products of the wide-pen and arc tests stay inside 64 bits.
#ifndef ZELK_PLATFORM_SRC_GDI_RASTER_H
#define ZELK_PLATFORM_SRC_GDI_RASTER_H

#include <windows.h>

#include "platform/zksurface.h"

#include <cstdint>
#include <vector>

#include "Region.h"

namespace zk {
namespace raster {

// A pixel store to draw on; values are raw (an index, or 0x00RRGGBB).
class RasterCanvas {
 public:
  virtual ~RasterCanvas() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual uint32_t Get(int x, int y) const = 0;
  virtual void Put(int x, int y, uint32_t value) = 0;
  // The bits a raster operation may change.
  virtual uint32_t ValueMask() const { return 0x00FFFFFFu; }
  // Writes `value` by `rop2` into pixels x0..x1-1 of row y (all on the
  // canvas); stores with direct rows do it without a call per pixel.
  virtual void WriteRun(int x0, int x1, int y, uint32_t value, int rop2);
};

class SurfaceCanvas : public RasterCanvas {
 public:
  explicit SurfaceCanvas(Surface& s) : surface_(s) {}
  int Width() const override { return surface_.Width(); }
  int Height() const override { return surface_.Height(); }
  uint32_t Get(int x, int y) const override { return surface_.Row(y)[x]; }
  void Put(int x, int y, uint32_t value) override { surface_.Row(y)[x] = value; }
  void WriteRun(int x0, int x1, int y, uint32_t value, int rop2) override;

 private:
  Surface& surface_;
};

// The binary raster operations, by their numbers 1..16.
enum Rop2Code {
  kRop2Black = 1,
  kRop2Not = 6,
  kRop2Xor = 7,
  kRop2Nop = 11,
  kRop2Copy = 13,
  kRop2White = 16,
};

// The result of raster operation `rop2` (1..16): bit (P*2 + D) of rop2 - 1.
inline uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst) {
  unsigned table = static_cast<unsigned>(rop2 - 1) & 15u;
  uint32_t r = 0;
  if (table & 1u) r |= ~pen & ~dst;
  if (table & 2u) r |= ~pen & dst;
  if (table & 4u) r |= pen & ~dst;
  if (table & 8u) r |= pen & dst;
  return r;
}

// Where drawing goes.
struct Target {
  RasterCanvas* canvas = nullptr;
  const Region* clip = nullptr;  // device pixels; null: the whole canvas
  int rop2 = kRop2Copy;
};

// Pen styles, with the values of the PS_ constants.
enum class PenStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Null = 5, InsideFrame = 6 };

struct Pen {
  PenStyle style = PenStyle::Solid;
  int width = 1;             // device pixels; 0 counts as 1
  uint32_t value = 0;        // raw pixel value of the pen colour
  bool paintGaps = false;    // opaque background: dash gaps get gapValue
  uint32_t gapValue = 0;
};

enum class BrushKind { Null, Solid, Hatch, Pattern };

// A pattern of any size, from the caller (a DC's pattern brush): the value
// at a device pixel, or false to leave the pixel alone.
class BrushSampler {
 public:
  virtual ~BrushSampler() = default;
  virtual bool ValueAt(int x, int y, uint32_t* value) const = 0;
};

struct Brush {
  BrushKind kind = BrushKind::Solid;
  uint32_t value = 0;        // solid colour, or the hatch lines'
  int hatch = 0;             // HS_ value 0..5
  bool paintGaps = false;    // hatch gaps in opaque background mode
  uint32_t gapValue = 0;
  uint32_t pattern[64] = {}; // 8 x 8 raw values, top row first
  POINT origin{0, 0};        // device place of the pattern's (0, 0)
  const BrushSampler* sampler = nullptr;  // Pattern: used instead of `pattern`
};

// The brush's value at a device pixel; false where it leaves the pixel
// alone (the null brush, transparent hatch gaps).
bool BrushValueAt(const Brush& brush, int x, int y, uint32_t* value);

// The pixels a width-1 line from a to b sets (b excluded), in order.
std::vector<POINT> LinePixels(POINT a, POINT b);

// Where a figure's dash pattern stands; a new figure starts at 0.
struct DashPhase {
  int position = 0;
};

// The part of `area` that the target may touch: inside the canvas and the
// clip.
Region Reachable(const Target& t, const Region& area);

// Paints every reachable pixel of the region with the brush, or with one
// value.
void FillRegion(const Target& t, const Region& area, const Brush& brush);
void PaintRegion(const Target& t, const Region& area, uint32_t value);

// One line with the pen (width 1: end excluded; wider: round ends).
void DrawLine(const Target& t, const Pen& pen, POINT a, POINT b, DashPhase* phase);
// Segments p0-p1, p1-p2, ... (each drawn as DrawLine, the dashes running on).
void DrawPolyline(const Target& t, const Pen& pen, const POINT* points, size_t count);

// The pixels a pen covers along a closed or open path, as two regions: the
// pen's own pixels and the dash gaps. Used for closed figures, whose outline
// is painted once.
struct PenPixels {
  Region on;
  Region gaps;
};
// Only the part within `within` (when given) is made.
PenPixels StrokePath(const Pen& pen, const POINT* points, size_t count, bool closed,
                     const RECT* within = nullptr);

// The shape of a wide pen along one segment (its end pixels' centres),
// within `within` when given.
Region Capsule(POINT a, POINT b, int width, const RECT* within = nullptr);

// Closed figures: fill with the brush (never under the pen), then the pen.
void DrawRectangle(const Target& t, const Pen& pen, const Brush& brush, RECT r);
void DrawRoundRect(const Target& t, const Pen& pen, const Brush& brush, RECT r, int cornerWidth,
                   int cornerHeight);
void DrawEllipse(const Target& t, const Pen& pen, const Brush& brush, RECT r);
void DrawPolygons(const Target& t, const Pen& pen, const Brush& brush, const POINT* points,
                  const int* counts, size_t polygons, FillRule rule);

// Arcs of the ellipse in r, counter-clockwise on the screen from the radial
// through `start` to the radial through `end` (the whole ellipse when the two
// radials coincide). A pie joins the arc's ends to the centre, a chord to
// each other; both are filled.
enum class ArcKind { Arc, Pie, Chord };
void DrawArc(const Target& t, const Pen& pen, const Brush& brush, RECT r, POINT start, POINT end,
             ArcKind kind);
// Where the radial through `towards` meets the ellipse in r, rounded to a
// pixel (the ellipse's centre pixel when `towards` is the centre).
POINT ArcEndPoint(RECT r, POINT towards);

// The pixels of a region within `w` columns or `h` rows of a pixel outside
// it: the frame FrameRgn paints (w, h of at least 1).
Region FrameOf(const Region& area, int w, int h);

// The 4-connected area a flood fill reaches from (x, y) within `limits`
// (device pixels) and the canvas: with surfaceMode, the pixels of value
// `value`; otherwise the pixels that are not `value` (the border colour).
// Empty when the start pixel does not qualify or lies outside.
Region FloodArea(const RasterCanvas& canvas, const Region& limits, int x, int y, uint32_t value,
                 bool surfaceMode);

}  // namespace raster
}  // namespace zk

#endif
