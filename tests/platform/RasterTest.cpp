// The rasterisers: line stepping, dashes, wide pens, figures, brushes, the
// one interior rule, clipping, raster operations and flood fills.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/Raster.h"

namespace {

using namespace zk::raster;
using zk::FillRule;
using zk::Region;

// Draws on small white surfaces in memory and compares the result pixel by pixel, as counts, as
// single values or as text pictures. A drawing call gets a Target, which leads through a canvas to
// the surface; Board bundles the three and reads the surface back. Ink and paint have different
// values, so the pixels of a pen can be told from those of a brush. Most expected numbers follow
// from two rules: rectangles leave out their right and bottom edges, and thin lines leave out
// their end point.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kInk = 0x000000;
constexpr uint32_t kPaint = 0x0000FF;

// A white surface and a target on it.
struct Board {
  explicit Board(int w = 24, int h = 24) : surface(w, h, kWhite), canvas(surface) {
    // The target points at this object's own canvas, so a copied Board would still draw through
    // the canvas it was copied from. The surface is declared before the canvas because the canvas
    // is built on it.
    target.canvas = &canvas;
  }
  zk::Surface surface;
  SurfaceCanvas canvas;
  Target target;

  int Count(uint32_t v) const {
    int n = 0;
    for (int y = 0; y < surface.Height(); ++y) {
      for (int x = 0; x < surface.Width(); ++x) n += surface.Get(x, y) == v;
    }
    return n;
  }
  // Rows of the surface: '#' ink, 'o' paint, '.' white, '?' other.
  std::string Picture(int w, int h) const {
    // Takes the top left w by h pixels. A row is w + 1 characters long with its newline, which is
    // how the clip test cuts out a single row.
    std::string out;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint32_t v = surface.Get(x, y);
        out += v == kInk ? '#' : v == kPaint ? 'o' : v == kWhite ? '.' : '?';
      }
      out += '\n';
    }
    return out;
  }
};

// Fields not set here keep the defaults of Pen; tests that need painted gaps set them on the
// returned copy.
Pen InkPen(int width = 1, PenStyle style = PenStyle::Solid) {
  Pen p;
  p.style = style;
  p.width = width;
  p.value = kInk;
  return p;
}

Brush SolidBrush(uint32_t v) {
  Brush b;
  b.kind = BrushKind::Solid;
  b.value = v;
  return b;
}

Brush NoBrush() {
  Brush b;
  b.kind = BrushKind::Null;
  return b;
}

std::vector<POINT> Points(std::initializer_list<POINT> p) { return p; }

// POINT has no comparison operator, so the lists are compared field by field, and the order counts
// as well.
bool SamePoints(const std::vector<POINT>& a, const std::vector<POINT>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  }
  return true;
}

TEST(RasterLines, EightOctantsAndLengthZero) {
  // A line has as many pixels as its longer side and omits its end. The other coordinate is
  // rounded: for {5, 2} the y values 0, 0.4, 0.8, 1.2 and 1.6 become 0, 0, 1, 1 and 2. In the tie
  // {4, 2}, 0.5 stays 0 and 1.5 stays 1.
  struct Case {
    POINT end;
    std::vector<POINT> pixels;
  } cases[] = {
      {{5, 2}, Points({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}})},
      {{2, 5}, Points({{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}})},
      {{-2, 5}, Points({{0, 0}, {0, 1}, {-1, 2}, {-1, 3}, {-2, 4}})},
      {{-5, 2}, Points({{0, 0}, {-1, 0}, {-2, 1}, {-3, 1}, {-4, 2}})},
      {{-5, -2}, Points({{0, 0}, {-1, 0}, {-2, -1}, {-3, -1}, {-4, -2}})},
      {{-2, -5}, Points({{0, 0}, {0, -1}, {-1, -2}, {-1, -3}, {-2, -4}})},
      {{2, -5}, Points({{0, 0}, {0, -1}, {1, -2}, {1, -3}, {2, -4}})},
      {{5, -2}, Points({{0, 0}, {1, 0}, {2, -1}, {3, -1}, {4, -2}})},
      // The axes and diagonals, and a tie (exact halves keep the minor
      // coordinate).
      {{3, 0}, Points({{0, 0}, {1, 0}, {2, 0}})},
      {{0, -3}, Points({{0, 0}, {0, -1}, {0, -2}})},
      {{3, 3}, Points({{0, 0}, {1, 1}, {2, 2}})},
      {{4, 2}, Points({{0, 0}, {1, 0}, {2, 1}, {3, 1}})},
      {{0, 0}, Points({})},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SamePoints(LinePixels(POINT{0, 0}, c.end), c.pixels)) << c.end.x << "," << c.end.y;
    // Drawn on a surface from (10, 10): exactly those pixels.
    Board b;
    DrawLine(b.target, InkPen(), POINT{10, 10}, POINT{10 + c.end.x, 10 + c.end.y}, nullptr);
    // The count and the single checks together prove equality: no listed pixel is missing and no
    // other one is inked.
    EXPECT_EQ(b.Count(kInk), static_cast<int>(c.pixels.size()));
    for (const POINT& p : c.pixels) EXPECT_EQ(b.surface.Get(10 + p.x, 10 + p.y), kInk);
  }
}

TEST(RasterLines, FarEndsCostOnlyTheirVisiblePart) {
  // The visible part of a line from far outside is the part of the whole
  // line's stepping that falls on the surface.
  const POINT ends[][2] = {{{-1000, -300}, {1000, 330}},
                           {{30, -977}, {-3, 1001}},
                           {{-(1 << 27), 5}, {(1 << 27), 17}},
                           {{(1 << 27), -(1 << 27)}, {-(1 << 27) + 40, (1 << 27)}}};
  for (const auto& e : ends) {
    Board b;
    DrawLine(b.target, InkPen(), e[0], e[1], nullptr);
    Board expected;
    // Lines this long in x would make LinePixels list about 2^28 points, so for them the test asks
    // just for some ink. Both do cross the surface: the middle of the third line is (0, 11), that
    // of the fourth (20, 0).
    if (std::llabs(int64_t{e[1].x} - e[0].x) < 100000) {
      // Passes points far off the surface as well, so it relies on Set to ignore them.
      for (const POINT& p : LinePixels(e[0], e[1])) expected.surface.Set(p.x, p.y, kInk);
      EXPECT_EQ(b.Picture(24, 24), expected.Picture(24, 24));
    }
    EXPECT_GT(b.Count(kInk), 0);
  }
  Board row;
  DrawLine(row.target, InkPen(), POINT{-(1 << 27), 5}, POINT{1 << 27, 5}, nullptr);
  EXPECT_EQ(row.Count(kInk), 24);
  EXPECT_EQ(row.surface.Get(0, 5), kInk);
}

TEST(RasterLines, DashesRunOnAcrossSegments) {
  // Dots are 3 pixels on and 3 off; a dash is 18 on and 6 off. The two mixed styles repeat after
  // 24 pixels, so the board's width shows one full round of them.
  struct Case {
    PenStyle style;
    const char* row;
  } cases[] = {
      {PenStyle::Solid, "########################"},
      {PenStyle::Dot, "###...###...###...###..."},
      {PenStyle::Dash, "##################......"},
      {PenStyle::DashDot, "#########......###......"},
      {PenStyle::DashDotDot, "#########...###...###..."},
      {PenStyle::InsideFrame, "########################"},
      {PenStyle::Null, "........................"},
  };
  for (const Case& c : cases) {
    Board b;
    // Three segments of one polyline: the pattern does not restart.
    POINT path[] = {{0, 0}, {5, 0}, {13, 0}, {24, 0}};
    // The second segment starts at x = 5, in the middle of a gap of the dotted pattern. A pattern
    // that restarted there would put ink on that pixel.
    DrawPolyline(b.target, InkPen(1, c.style), path, 4);
    EXPECT_EQ(b.Picture(24, 1), std::string(c.row) + "\n") << static_cast<int>(c.style);
  }
  // Opaque gaps take the gap colour; a wide styled pen draws solid.
  Board opaque;
  Pen dot = InkPen(1, PenStyle::Dot);
  dot.paintGaps = true;
  dot.gapValue = kPaint;
  DrawLine(opaque.target, dot, POINT{0, 0}, POINT{12, 0}, nullptr);
  EXPECT_EQ(opaque.Picture(12, 1), "###ooo###ooo\n");
  Board wide;
  DrawLine(wide.target, InkPen(3, PenStyle::Dot), POINT{2, 2}, POINT{20, 2}, nullptr);
  // A wide line includes its end point: 19 columns from 2 to 20, 3 high, plus one column of 3
  // beyond either end, 63 pixels in all.
  EXPECT_EQ(wide.Count(kInk), 3 * 19 + 2 * 3);
}

TEST(RasterLines, WidePensHaveRoundEnds) {
  Board odd;
  // The ends are round but look square at this width: a corner pixel lies at squared distance 1 +
  // 1 = 2 from the end's centre, within 1.5 squared, 2.25.
  DrawLine(odd.target, InkPen(3), POINT{5, 5}, POINT{10, 5}, nullptr);
  EXPECT_EQ(odd.Picture(14, 8),
            "..............\n"
            "..............\n"
            "..............\n"
            "..............\n"
            "....########..\n"
            "....########..\n"
            "....########..\n"
            "..............\n");
  // An even width: centres exactly on the pen's edge count on its left and
  // top sides only.
  Board even;
  DrawLine(even.target, InkPen(2), POINT{5, 5}, POINT{10, 5}, nullptr);
  EXPECT_EQ(even.Picture(14, 7),
            "..............\n"
            "..............\n"
            "..............\n"
            "..............\n"
            ".....######...\n"
            "....#######...\n"
            "..............\n");
  Board dot;
  // With a wide pen a line of no length still leaves a dot, while a thin one draws nothing. Here
  // the corners drop out: 4 + 4 = 8 is more than 2.5 squared, 6.25, but 1 + 4 = 5 is not.
  DrawLine(dot.target, InkPen(5), POINT{5, 5}, POINT{5, 5}, nullptr);
  EXPECT_EQ(dot.Picture(9, 9),
            ".........\n"
            ".........\n"
            ".........\n"
            "....###..\n"
            "...#####.\n"
            "...#####.\n"
            "...#####.\n"
            "....###..\n"
            ".........\n");
}

TEST(RasterFigures, RectangleOutlineAndFill) {
  Board b;
  DrawRectangle(b.target, InkPen(), NoBrush(), RECT{0, 0, 10, 10});
  // The border runs through columns and rows 0 and 9: 4 * 10 less the 4 corners counted twice.
  EXPECT_EQ(b.Count(kInk), 36);
  for (int i = 0; i < 10; ++i) {
    for (POINT p : {POINT{0, i}, POINT{9, i}, POINT{i, 0}, POINT{i, 9}}) {
      EXPECT_EQ(b.surface.Get(p.x, p.y), kInk) << p.x << "," << p.y;
    }
    EXPECT_EQ(b.surface.Get(10, i), kWhite);
    EXPECT_EQ(b.surface.Get(i, 10), kWhite);
  }
  Board filled;
  // The corners are given in reverse order and must draw the same figure; the fill gets the 8 by 8
  // pixels inside the outline.
  DrawRectangle(filled.target, InkPen(), SolidBrush(kPaint), RECT{10, 10, 0, 0});
  EXPECT_EQ(filled.Count(kInk), 36);
  EXPECT_EQ(filled.Count(kPaint), 64);
  // A wide pen is centred on the border pixels; INSIDEFRAME keeps it inside.
  Board wide;
  DrawRectangle(wide.target, InkPen(3), SolidBrush(kPaint), RECT{2, 2, 10, 10});
  RECT outer = Region(RECT{1, 1, 11, 11}).Box();
  // The border pixels are 2 and 9. Three wide and centred on them, the pen covers 1 to 3 and 8 to
  // 10, so the figure grows to 10 by 10 and leaves 4 by 4 for the brush.
  EXPECT_EQ(wide.Count(kInk), 10 * 10 - 4 * 4);
  EXPECT_EQ(wide.Count(kPaint), 4 * 4);
  EXPECT_EQ(wide.surface.Get(outer.left, outer.top), kInk);
  Board inside;
  DrawRectangle(inside.target, InkPen(3, PenStyle::InsideFrame), SolidBrush(kPaint), RECT{2, 2, 10, 10});
  // Kept inside, the pen covers 2 to 4 and 7 to 9: the figure stays 8 by 8 and the brush gets 2 by
  // 2.
  EXPECT_EQ(inside.Count(kInk), 8 * 8 - 2 * 2);
  EXPECT_EQ(inside.Count(kPaint), 2 * 2);
  EXPECT_EQ(inside.surface.Get(1, 1), kWhite);
}

TEST(RasterFigures, OneInteriorRuleForEveryFill) {
  POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  int four = 4;
  Pen none = InkPen(1, PenStyle::Null);
  // The same square goes through four different ways of filling. They must agree to the pixel, or
  // shapes drawn by different calls would overlap or leave seams where they meet.
  Board fill, polygon, region, rectangle;
  FillRegion(fill.target, Region(RECT{0, 0, 10, 10}), SolidBrush(kPaint));
  DrawPolygons(polygon.target, none, SolidBrush(kPaint), square, &four, 1, FillRule::Alternate);
  PaintRegion(region.target, Region::FromPolygons(square, &four, 1, FillRule::Winding), kPaint);
  DrawRectangle(rectangle.target, none, SolidBrush(kPaint), RECT{0, 0, 10, 10});
  for (Board* b : {&fill, &polygon, &region, &rectangle}) {
    EXPECT_EQ(b->Count(kPaint), 100);
    EXPECT_EQ(b->surface.Get(9, 9), kPaint);
    EXPECT_EQ(b->surface.Get(10, 9), kWhite);
  }
  // With a pen, a polygon's outline runs through its vertices' pixels.
  Board outlined;
  DrawPolygons(outlined.target, InkPen(), SolidBrush(kPaint), square, &four, 1, FillRule::Winding);
  // The vertices are pixels here, so the outline spans 0 to 10: 11 by 11 with 4 * 11 - 4 = 40
  // pixels of ink, and 9 by 9 = 81 left inside. Without a pen the same points fill 10 by 10.
  EXPECT_EQ(outlined.Count(kInk), 40);
  EXPECT_EQ(outlined.Count(kPaint), 81);
  EXPECT_EQ(outlined.surface.Get(10, 10), kInk);
}

TEST(RasterFigures, EllipseIsItsRegion) {
  Board b;
  // The outline stays within the box, so its last column and row are 9, as with a rectangle.
  DrawEllipse(b.target, InkPen(), SolidBrush(kPaint), RECT{0, 0, 10, 10});
  EXPECT_EQ(b.Picture(10, 10),
            "...####...\n"
            ".##oooo##.\n"
            ".#oooooo#.\n"
            "#oooooooo#\n"
            "#oooooooo#\n"
            "#oooooooo#\n"
            "#oooooooo#\n"
            ".#oooooo#.\n"
            ".##oooo##.\n"
            "...####...\n");
  Board round;
  // The last two numbers are the width and height of the corner ellipse; at 4 by 4 the rounding
  // takes away just one pixel per corner.
  DrawRoundRect(round.target, InkPen(), SolidBrush(kPaint), RECT{0, 0, 12, 8}, 4, 4);
  EXPECT_EQ(round.Picture(12, 8),
            ".##########.\n"
            "#oooooooooo#\n"
            "#oooooooooo#\n"
            "#oooooooooo#\n"
            "#oooooooooo#\n"
            "#oooooooooo#\n"
            "#oooooooooo#\n"
            ".##########.\n");
}

TEST(RasterFigures, ArcsPiesAndChords) {
  RECT box{0, 0, 20, 20};
  // Counter-clockwise from the right to the top: the upper right quarter.
  Board pie;
  // The two points give directions from the centre (10, 10), one to the right and one straight up.
  // Their order decides the sweep, as the swapped call below shows.
  DrawArc(pie.target, InkPen(), SolidBrush(kPaint), box, POINT{20, 10}, POINT{10, 0}, ArcKind::Pie);
  EXPECT_EQ(pie.surface.Get(14, 5), kPaint);
  EXPECT_EQ(pie.surface.Get(5, 5), kWhite);
  EXPECT_EQ(pie.surface.Get(14, 14), kWhite);
  EXPECT_EQ(pie.surface.Get(19, 9), kInk);   // the arc's start
  EXPECT_EQ(pie.surface.Get(10, 0), kInk);   // its end
  EXPECT_EQ(pie.surface.Get(10, 5), kInk);   // on the radial to the centre
  // The same radials the other way round: three quarters.
  Board most;
  DrawArc(most.target, InkPen(), SolidBrush(kPaint), box, POINT{10, 0}, POINT{20, 10}, ArcKind::Pie);
  EXPECT_EQ(most.surface.Get(14, 5), kWhite);
  EXPECT_EQ(most.surface.Get(5, 5), kPaint);
  EXPECT_EQ(most.surface.Get(14, 14), kPaint);
  // A chord fills only the cap beyond the line between the arc's ends.
  Board chord;
  DrawArc(chord.target, InkPen(), SolidBrush(kPaint), box, POINT{20, 10}, POINT{10, 0}, ArcKind::Chord);
  // The line between the ends, from (20, 10) to (10, 0), is x - y = 10. (16, 3) gives 13 and lies
  // beyond it; (12, 8) gives 4 and lies on the side of the centre.
  EXPECT_EQ(chord.surface.Get(16, 3), kPaint);
  EXPECT_EQ(chord.surface.Get(12, 8), kWhite);
  // An arc draws the border only, only in its sweep; equal radials close it.
  Board arc;
  DrawArc(arc.target, InkPen(), SolidBrush(kPaint), box, POINT{20, 10}, POINT{10, 0}, ArcKind::Arc);
  EXPECT_EQ(arc.Count(kPaint), 0);
  EXPECT_EQ(arc.surface.Get(0, 10), kWhite);
  EXPECT_EQ(arc.surface.Get(19, 9), kInk);
  Board full, ellipse;
  // Equal radials mean a full turn, not an empty arc, so the picture must match the ellipse in the
  // same box.
  DrawArc(full.target, InkPen(), NoBrush(), box, POINT{20, 10}, POINT{20, 10}, ArcKind::Arc);
  DrawEllipse(ellipse.target, InkPen(), NoBrush(), box);
  EXPECT_EQ(full.Picture(20, 20), ellipse.Picture(20, 20));
}

TEST(RasterBrushes, HatchesAndPatternsFollowTheOrigin) {
  // The rows show one 8 by 8 cell. Hatch 4 is 0 and 1 laid over each other, and 5 is 2 and 3.
  struct Case {
    int hatch;
    const char* rows;
  } cases[] = {
      {0, "########\n........\n........\n........\n........\n........\n........\n........\n"},
      {1, "#.......\n#.......\n#.......\n#.......\n#.......\n#.......\n#.......\n#.......\n"},
      {2, "#.......\n.#......\n..#.....\n...#....\n....#...\n.....#..\n......#.\n.......#\n"},
      {3, ".......#\n......#.\n.....#..\n....#...\n...#....\n..#.....\n.#......\n#.......\n"},
      {4, "########\n#.......\n#.......\n#.......\n#.......\n#.......\n#.......\n#.......\n"},
      {5, "#......#\n.#....#.\n..#..#..\n...##...\n...##...\n..#..#..\n.#....#.\n#......#\n"},
  };
  for (const Case& c : cases) {
    Board b;
    Brush h;
    h.kind = BrushKind::Hatch;
    h.hatch = c.hatch;
    h.value = kInk;
    // Moves the start of the cell to (3, 2), so the window read below, columns 3 to 10 and rows 2
    // to 9, shows the cell from its first pixel.
    h.origin = POINT{3, 2};
    FillRegion(b.target, Region(RECT{0, 0, 24, 24}), h);
    std::string cell;
    for (int y = 2; y < 10; ++y) {
      for (int x = 3; x < 11; ++x) cell += b.surface.Get(x, y) == kInk ? '#' : '.';
      cell += '\n';
    }
    EXPECT_EQ(cell, c.rows) << c.hatch;
    // Opaque gaps are painted.
    Board opaque;
    h.paintGaps = true;
    h.gapValue = kPaint;
    FillRegion(opaque.target, Region(RECT{0, 0, 8, 8}), h);
    // An 8 by 8 area holds one whole cell wherever it starts; a sum of 64 means that no pixel
    // stayed white.
    EXPECT_EQ(opaque.Count(kInk) + opaque.Count(kPaint), 64);
  }
  Board p;
  Brush pattern;
  pattern.kind = BrushKind::Pattern;
  // A cell's value is its row times 8 plus its column, so a pixel tells which cell it came from.
  for (int i = 0; i < 64; ++i) pattern.pattern[i] = static_cast<uint32_t>(i);
  // Offsets from the origin can be negative and have to wrap upwards: pixel (0, 0) lies 5 rows
  // above it, and -5 becomes row 3 of the cell.
  pattern.origin = POINT{-1, 5};
  FillRegion(p.target, Region(RECT{0, 0, 16, 16}), pattern);
  EXPECT_EQ(p.surface.Get(0, 0), 3u * 8 + 1);   // cell (1, 3)
  EXPECT_EQ(p.surface.Get(7, 5), 0u);           // the origin's cell
  EXPECT_EQ(p.surface.Get(15, 13), 0u);
}

TEST(RasterTargets, ClipAndRasterOperations) {
  // The sixteen operations: with pen bits 1100 and destination bits 1010
  // the result's bits are the operation's number minus one.
  for (int rop = 1; rop <= 16; ++rop) EXPECT_EQ(ApplyRop2(rop, 0xC, 0xA) & 0xF, uint32_t(rop - 1)) << rop;
  Board b;
  b.target.rop2 = kRop2Xor;
  PaintRegion(b.target, Region(RECT{0, 0, 4, 4}), 0x00FF00);
  // White XOR 0x00FF00 is 0xFF00FF; inverting that below gives 0x00FF00 again, whatever value is
  // passed to the call.
  EXPECT_EQ(b.surface.Get(0, 0), 0xFF00FFu);
  b.target.rop2 = kRop2Not;
  PaintRegion(b.target, Region(RECT{0, 0, 4, 4}), 0);
  EXPECT_EQ(b.surface.Get(3, 3), 0x00FF00u);
  EXPECT_EQ(b.surface.Get(4, 4), kWhite);
  // A clip of two pieces: only their pixels change.
  Board c;
  RECT pieces[] = {{0, 0, 3, 24}, {10, 0, 12, 24}};
  Region clip = Region::FromRects(pieces, 2);
  // The target keeps a pointer, so the region has to outlive the drawing.
  c.target.clip = &clip;
  DrawLine(c.target, InkPen(), POINT{0, 5}, POINT{24, 5}, nullptr);
  FillRegion(c.target, Region(RECT{0, 10, 24, 11}), SolidBrush(kPaint));
  // Rows are 15 characters with the newline, so row 5 starts at character 75. The pieces leave 3 +
  // 2 = 5 pixels of a row, hence the counts.
  EXPECT_EQ(c.Picture(14, 1 + 10).substr(5 * 15, 15), "###.......##..\n");
  EXPECT_EQ(c.Count(kInk), 5);
  EXPECT_EQ(c.Count(kPaint), 5);
  // Off the canvas nothing is touched, and nothing crashes.
  Board d(4, 4);
  DrawLine(d.target, InkPen(7), POINT{-100, -100}, POINT{100, 100}, nullptr);
  DrawEllipse(d.target, InkPen(), SolidBrush(kPaint), RECT{-50, -50, 50, 50});
  // The ellipse is drawn last and reaches far past the 4 by 4 board, so no white pixel may be
  // left.
  EXPECT_EQ(d.Count(kWhite), 0);
}

TEST(RasterFigures, RegionFrames) {
  RECT parts[] = {{0, 0, 8, 3}, {0, 3, 3, 6}};  // an L
  Region l = Region::FromRects(parts, 2);
  Board one, wide;
  // The frame also takes pixels that touch the outside at a corner: (2, 2) has region pixels to
  // its right and below, but (3, 3) is outside, so it is ink.
  PaintRegion(one.target, FrameOf(l, 1, 1), kInk);
  EXPECT_EQ(one.Picture(9, 7),
            "########.\n"
            "#......#.\n"
            "#.######.\n"
            "#.#......\n"
            "#.#......\n"
            "###......\n"
            ".........\n");
  // The first number is the thickness of the upright sides, the second that of the level ones: 2
  // columns left and right, 1 row at the top and bottom.
  PaintRegion(wide.target, FrameOf(Region(RECT{0, 0, 8, 6}), 2, 1), kInk);
  EXPECT_EQ(wide.Picture(9, 7),
            "########.\n"
            "##....##.\n"
            "##....##.\n"
            "##....##.\n"
            "##....##.\n"
            "########.\n"
            ".........\n");
}

TEST(RasterFigures, DashesGoRoundClosedFigures) {
  // The dots run on round the corners of a rectangle's outline.
  Board b;
  Pen dot = InkPen(1, PenStyle::Dot);
  // The outline has 2 * 7 + 2 * 4 - 4 = 18 pixels, three rounds of the 6-pixel pattern. It starts
  // at the top left and runs clockwise, so the second dot goes down the right side and the third
  // lies on the bottom row.
  DrawRectangle(b.target, dot, NoBrush(), RECT{0, 0, 7, 4});
  EXPECT_EQ(b.Picture(7, 4),
            "###...#\n"
            "......#\n"
            "......#\n"
            ".###...\n");
  // A star: winding fills its centre, alternate leaves it.
  POINT star[] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
  int five = 5;
  Board alt, wind;
  Pen none = InkPen(1, PenStyle::Null);
  // The outline goes round the centre twice, which is even and so left empty by the alternate
  // rule, but not zero and so filled by winding. The tips are enclosed once and filled by both.
  DrawPolygons(alt.target, none, SolidBrush(kPaint), star, &five, 1, FillRule::Alternate);
  DrawPolygons(wind.target, none, SolidBrush(kPaint), star, &five, 1, FillRule::Winding);
  EXPECT_EQ(alt.surface.Get(10, 11), kWhite);
  EXPECT_EQ(wind.surface.Get(10, 11), kPaint);
  EXPECT_EQ(alt.surface.Get(10, 3), kPaint);
  EXPECT_GT(wind.Count(kPaint), alt.Count(kPaint));
}

TEST(RasterFigures, HugeFiguresCostOnlyTheCanvas) {
  const int far = 1 << 27;
  Board b;
  // A circle of radius 2^27 centred left of the canvas: its right edge runs
  // through the canvas near x = 12, as a vertical line there.
  DrawEllipse(b.target, InkPen(), SolidBrush(kPaint), RECT{-2 * far + 12, -far, 12, far});
  EXPECT_EQ(b.surface.Get(0, 0), kPaint);
  EXPECT_EQ(b.surface.Get(11, 0), kInk);
  EXPECT_EQ(b.surface.Get(12, 0), kWhite);
  Board p;
  POINT tri[] = {{-far, -far}, {far, 0}, {-far, far}};
  int three = 3;
  DrawPolygons(p.target, InkPen(3), SolidBrush(kPaint), tri, &three, 1, FillRule::Winding);
  // The triangle covers the whole canvas and its thick outline passes far outside, so all 576
  // pixels are paint.
  EXPECT_EQ(p.Count(kPaint), 24 * 24);
}

// A canvas of 8-bit values, as a palette bitmap keeps them.
class ByteCanvas : public RasterCanvas {
 public:
  int Width() const override { return 8; }
  int Height() const override { return 1; }
  uint32_t Get(int x, int) const override { return bytes[x]; }
  void Put(int x, int, uint32_t v) override { bytes[x] = v; }
  uint32_t ValueMask() const override { return 0xFF; }
  // The values are kept in 32 bits although the mask allows 8, so a bit written above the mask
  // would show in the comparisons.
  uint32_t bytes[8] = {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10};
};

TEST(RasterTargets, OperationsStayInsideTheValueMask) {
  ByteCanvas c;
  Target t;
  t.canvas = &c;
  t.rop2 = kRop2Not;
  PaintRegion(t, Region(RECT{0, 0, 4, 1}), 0);
  // Inverting 0x10 in 32 bits gives 0xFFFFFFEF; the mask leaves 0xEF. Pixels from 4 on lie outside
  // the region and keep their value.
  EXPECT_EQ(c.bytes[0], 0xEFu);
  EXPECT_EQ(c.bytes[4], 0x10u);
  t.rop2 = kRop2White;
  Pen pen;
  // The line ends at x = 8, which it does not draw, so it stops on the last pixel of the canvas.
  DrawLine(t, pen, POINT{4, 0}, POINT{8, 0}, nullptr);
  EXPECT_EQ(c.bytes[7], 0xFFu);
}

TEST(RasterFlood, SurfaceAndBorderModes) {
  Board b;
  DrawRectangle(b.target, InkPen(), NoBrush(), RECT{2, 2, 12, 12});
  Region all(RECT{0, 0, 24, 24});
  // With true as the last argument the area spreads over pixels of the given colour; with false,
  // as below, it spreads until it meets that colour. The frame is ink on 2 and 11, which leaves 3
  // to 10 inside.
  Region inside = FloodArea(b.canvas, all, 5, 5, kWhite, true);
  EXPECT_TRUE(inside == Region(RECT{3, 3, 11, 11}));
  // Border mode: everything up to the ink, from outside the frame.
  Region outside = FloodArea(b.canvas, all, 0, 0, kInk, false);
  Region expected = all;
  // The frame closes off its inside, so a fill from (0, 0) must leave out the whole 10 by 10 box
  // and not just its inked border.
  expected -= Region(RECT{2, 2, 12, 12});
  EXPECT_TRUE(outside == expected);
  // A start on the border, or off the limits, fills nothing.
  EXPECT_TRUE(FloodArea(b.canvas, all, 2, 2, kWhite, true).IsEmpty());
  EXPECT_TRUE(FloodArea(b.canvas, Region(RECT{0, 0, 4, 4}), 5, 5, kWhite, true).IsEmpty());
  // Limits cut the area.
  Region cut = FloodArea(b.canvas, Region(RECT{0, 0, 6, 24}), 5, 5, kWhite, true);
  // The limit ends before column 6, so of the inside, 3 to 10, columns 3 to 5 remain; the rows are
  // not cut.
  EXPECT_TRUE(cut == Region(RECT{3, 3, 6, 11}));
}

}  // namespace
