// Lines, shapes, fills and clipping through device contexts: the DC's
// mapping, pen, brush, raster operation and clip reach the pixels.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A memory DC on a white 32-bpp bitmap.
class Canvas {
 public:
  // A bitmap created without bits has undefined contents, so the white fill is what gives the
  // tests a known background to count against. The bitmap that was selected before is kept for the
  // destructor.
  explicit Canvas(int w = 32, int h = 32) : w_(w), h_(h) {
    dc_ = CreateCompatibleDC(0);
    bitmap_ = CreateBitmap(w, h, 1, 32, nullptr);
    old_ = SelectObject(dc_, bitmap_);
    PatBlt(dc_, 0, 0, w, h, WHITENESS);
  }
  // The order matters: a bitmap can't be deleted properly while it is selected into a DC, so the
  // old one goes back in first.
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // A copy would release the same DC and bitmap a second time.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  operator HDC() const { return dc_; }

  // Reads through GetPixel, so the DC's mapping and clip apply: a pixel outside the clip reads
  // CLR_INVALID and matches no colour. Tests that move the origin, scale or clip undo that before
  // they count.
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) n += GetPixel(dc_, x, y) == c;
    }
    return n;
  }
  // Renders the top left w x h pixels as text, one line per row, with '?' for a colour that has no
  // letter.
  std::string Picture(int w, int h) const {
    std::string out;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        COLORREF c = GetPixel(dc_, x, y);
        out += c == kBlack ? '#' : c == kWhite ? '.' : c == kRed ? 'r' : '?';
      }
      out += '\n';
    }
    return out;
  }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

TEST(DcLines, LineToStepsAndLeavesTheEndOut) {
  Canvas c;
  MoveToEx(c, 0, 0, nullptr);
  ASSERT_TRUE(LineTo(c, 5, 2));
  // Five steps in x, with y the rounded value of x * 2 / 5: 0, 0.4, 0.8, 1.2 and 1.6 give rows 0,
  // 0, 1, 1, 2.
  for (POINT p : {POINT{0, 0}, POINT{1, 0}, POINT{2, 1}, POINT{3, 1}, POINT{4, 2}}) {
    EXPECT_EQ(GetPixel(c, p.x, p.y), kBlack) << p.x << "," << p.y;
  }
  EXPECT_EQ(GetPixel(c, 5, 2), kWhite);
  EXPECT_EQ(c.Count(kBlack), 5);
  POINT cp;
  // MoveToEx hands back the position it replaces, which shows that LineTo moved to its end point
  // though it left that pixel undrawn.
  MoveToEx(c, 9, 9, &cp);
  EXPECT_EQ(cp.x, 5);
  EXPECT_EQ(cp.y, 2);
  // A polyline leaves the current position alone; PolylineTo moves it.
  POINT path[] = {{0, 10}, {10, 10}, {10, 20}};
  Canvas d;
  ASSERT_TRUE(Polyline(d, path, 3));
  // Ten pixels per segment: the corner (10,10) is left out by the first and drawn as the start of
  // the second.
  EXPECT_EQ(d.Count(kBlack), 20);
  EXPECT_EQ(GetPixel(d, 10, 10), kBlack);
  EXPECT_EQ(GetPixel(d, 10, 20), kWhite);
  // One point makes no line here, while PolylineTo below accepts one because the current position
  // is its start.
  EXPECT_FALSE(Polyline(d, path, 1));
  MoveToEx(d, 20, 0, nullptr);
  ASSERT_TRUE(PolylineTo(d, path, 1));
  MoveToEx(d, 0, 0, &cp);
  EXPECT_EQ(cp.x, 0);
  EXPECT_EQ(cp.y, 10);
}

TEST(DcLines, PenStylesWidthsAndRasterOperations) {
  Canvas c;
  HPEN dot = CreatePen(PS_DOT, 1, kBlack);
  HGDIOBJ old = SelectObject(c, dot);
  SetBkMode(c, TRANSPARENT);
  MoveToEx(c, 0, 0, nullptr);
  LineTo(c, 12, 0);
  EXPECT_EQ(c.Picture(12, 1), "###...###...\n");
  // A pen must be out of the DC before it is deleted.
  SelectObject(c, old);
  DeleteObject(dot);
  HPEN wide = CreatePen(PS_SOLID, 3, kRed);
  old = SelectObject(c, wide);
  MoveToEx(c, 5, 5, nullptr);
  LineTo(c, 10, 5);
  // 24 fits 3 rows of 8, columns 4 to 11: the wide pen reaches a pixel beyond both end points. The
  // check covers the total alone.
  EXPECT_EQ(c.Count(kRed), 24);
  SelectObject(c, old);
  DeleteObject(wide);
  // XOR twice restores.
  Canvas x;
  SetROP2(x, R2_XORPEN);
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  old = SelectObject(x, red);
  MoveToEx(x, 0, 3, nullptr);
  LineTo(x, 20, 3);
  // White XOR red clears the red channel and keeps the other two.
  EXPECT_EQ(GetPixel(x, 4, 3), RGB(0, 255, 255));
  // LineTo left the position at (20,3), so the second pass has to go back to the start to cover
  // the same pixels.
  MoveToEx(x, 0, 3, nullptr);
  LineTo(x, 20, 3);
  EXPECT_EQ(x.Count(kWhite), 32 * 32);
  SelectObject(x, old);
  DeleteObject(red);
}

TEST(DcShapes, OneInteriorRule) {
  // Rectangle(0,0,10,10) with a 1-pixel pen: columns 0 and 9, rows 0 and 9.
  Canvas frame;
  SelectObject(frame, GetStockObject(NULL_BRUSH));
  ASSERT_TRUE(Rectangle(frame, 0, 0, 10, 10));
  // Four sides of 10 pixels, less the 4 corners counted twice.
  EXPECT_EQ(frame.Count(kBlack), 36);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(GetPixel(frame, 0, i), kBlack);
    EXPECT_EQ(GetPixel(frame, 9, i), kBlack);
    EXPECT_EQ(GetPixel(frame, i, 0), kBlack);
    EXPECT_EQ(GetPixel(frame, i, 9), kBlack);
  }
  // FillRect, a null-pen polygon and PaintRgn of the polygon's region: 100
  // pixels each.
  RECT square{0, 0, 10, 10};
  POINT corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
  Canvas fill, polygon, painted;
  ASSERT_TRUE(FillRect(fill, &square, black));
  // Without a pen no outline is drawn, so the count measures the interior alone.
  SelectObject(polygon, GetStockObject(NULL_PEN));
  SelectObject(polygon, black);
  ASSERT_TRUE(Polygon(polygon, corners, 4));
  HRGN rgn = CreatePolygonRgn(corners, 4, ALTERNATE);
  HRGN rect = CreateRectRgn(0, 0, 10, 10);
  EXPECT_TRUE(EqualRgn(rgn, rect));
  SelectObject(painted, black);
  ASSERT_TRUE(PaintRgn(painted, rgn));
  for (Canvas* c : {&fill, &polygon, &painted}) {
    EXPECT_EQ(c->Count(kBlack), 100);
    EXPECT_EQ(GetPixel(*c, 9, 9), kBlack);
    EXPECT_EQ(GetPixel(*c, 10, 10), kWhite);
  }
  DeleteObject(rgn);
  DeleteObject(rect);
}

TEST(DcShapes, MappingMovesAndScalesFigures) {
  Canvas c;
  SetViewportOrgEx(c, 5, 3, nullptr);
  SelectObject(c, GetStockObject(NULL_PEN));
  SelectObject(c, GetStockObject(BLACK_BRUSH));
  Rectangle(c, 0, 0, 4, 2);
  SetViewportOrgEx(c, 0, 0, nullptr);  // GetPixel maps too: read device pixels
  // 4 x 2 pixels, moved to columns 5 to 8 and rows 3 to 4.
  EXPECT_EQ(c.Count(kBlack), 8);
  EXPECT_EQ(GetPixel(c, 5, 3), kBlack);
  EXPECT_EQ(GetPixel(c, 8, 4), kBlack);
  EXPECT_EQ(GetPixel(c, 9, 4), kWhite);
  Canvas s;
  // The mode comes first, because extents set under MM_TEXT are ignored.
  SetMapMode(s, MM_ANISOTROPIC);
  SetWindowExtEx(s, 1, 1, nullptr);
  SetViewportExtEx(s, 2, 3, nullptr);
  RECT r{1, 1, 3, 2};
  FillRect(s, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
  SetMapMode(s, MM_TEXT);
  // At 2 x 3 device pixels per unit, columns 1 to 3 become 2 to 6 and rows 1 to 2 become 3 to 6.
  EXPECT_EQ(s.Count(kBlack), 4 * 3);
  EXPECT_EQ(GetPixel(s, 2, 3), kBlack);
}

TEST(DcShapes, EllipsesArcsAndFrames) {
  Canvas e;
  SelectObject(e, GetStockObject(BLACK_BRUSH));
  Ellipse(e, 0, 0, 10, 10);
  EXPECT_EQ(e.Count(kBlack), 80);
  Canvas pie;
  SelectObject(pie, GetStockObject(BLACK_BRUSH));
  // The radials point right and up from the centre (10,10). Counterclockwise, the default, that is
  // the upper right quarter; clockwise it is the other three.
  Pie(pie, 0, 0, 20, 20, 20, 10, 10, 0);
  EXPECT_EQ(GetPixel(pie, 14, 5), kBlack);
  EXPECT_EQ(GetPixel(pie, 5, 14), kWhite);
  // Clockwise turns it round.
  SetArcDirection(pie, AD_CLOCKWISE);
  Pie(pie, 0, 0, 20, 20, 20, 10, 10, 0);
  EXPECT_EQ(GetPixel(pie, 5, 14), kBlack);
  // ArcTo draws a line to the arc's start and moves to its end.
  Canvas to;
  MoveToEx(to, 0, 25, nullptr);
  ASSERT_TRUE(ArcTo(to, 0, 0, 20, 20, 20, 10, 10, 0));
  POINT cp;
  GetCurrentPositionEx(to, &cp);
  EXPECT_EQ(cp.x, 10);
  EXPECT_EQ(cp.y, 0);
  EXPECT_EQ(GetPixel(to, 0, 25), kBlack);   // the line to (19, 9) starts here
  EXPECT_EQ(GetPixel(to, 19, 9), kBlack);
  EXPECT_EQ(GetPixel(to, 0, 10), kWhite);   // the arc's other side
  Canvas f;
  RECT r{2, 2, 8, 6};
  HBRUSH red = CreateSolidBrush(kRed);
  FrameRect(f, &r, red);
  EXPECT_EQ(f.Count(kRed), 2 * 6 + 2 * 2);
  InvertRect(f, &r);
  // The white inside, 4 x 2, turns black, while the red frame turns to its complement.
  EXPECT_EQ(f.Count(kBlack), 2 * 4);
  EXPECT_EQ(GetPixel(f, 2, 2), RGB(0, 255, 255));
  Canvas focus;
  DrawFocusRect(focus, &r);
  // Every other pixel of the 16 on the frame is inverted, so drawing it again erases it.
  EXPECT_EQ(focus.Count(kBlack), 8);
  DrawFocusRect(focus, &r);
  EXPECT_EQ(focus.Count(kWhite), 32 * 32);
  HRGN l = CreateRectRgn(0, 0, 6, 6);
  Canvas fr;
  FrameRgn(fr, l, red, 2, 1);
  // The frame is 2 wide at the sides and 1 high at top and bottom, which leaves a hole of 2 x 4.
  EXPECT_EQ(fr.Count(kRed), 6 * 6 - 2 * 4);
  DeleteObject(l);
  DeleteObject(red);
}

TEST(DcShapes, FloodFills) {
  Canvas c;
  SelectObject(c, GetStockObject(NULL_BRUSH));
  Rectangle(c, 2, 2, 12, 12);
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(c, red);
  EXPECT_TRUE(ExtFloodFill(c, 5, 5, kWhite, FLOODFILLSURFACE));
  // The outline stands on rows and columns 2 and 11, so 8 x 8 pixels lie within it.
  EXPECT_EQ(c.Count(kRed), 64);
  // A surface fill needs its start pixel to have the given colour, and (2,2) is on the black
  // outline.
  EXPECT_FALSE(ExtFloodFill(c, 2, 2, kWhite, FLOODFILLSURFACE));
  // FloodFill instead spreads until it meets the given colour, here around the outside of the
  // outline.
  EXPECT_TRUE(FloodFill(c, 0, 0, kBlack));
  EXPECT_EQ(c.Count(kWhite), 0);
  EXPECT_FALSE(ExtFloodFill(c, 0, 0, kBlack, 7));
  SelectObject(c, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST(DcClip, ClipRegionsLimitDrawing) {
  Canvas c;
  EXPECT_EQ(IntersectClipRect(c, 10, 10, 20, 20), SIMPLEREGION);
  RECT box;
  EXPECT_EQ(GetClipBox(c, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 10);
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(box.bottom, 20);
  RECT all{0, 0, 32, 32};
  FillRect(c, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(c, 9, 9), CLR_INVALID);
  EXPECT_EQ(GetPixel(c, 10, 10), kBlack);
  EXPECT_EQ(ExcludeClipRect(c, 12, 12, 14, 14), COMPLEXREGION);
  RECT hole{12, 12, 14, 14}, part{13, 13, 15, 15};
  EXPECT_FALSE(RectVisible(c, &hole));
  // One visible pixel is enough: this rectangle reaches past the hole, whose right and bottom
  // edges at 14 are outside it.
  EXPECT_TRUE(RectVisible(c, &part));
  EXPECT_FALSE(PtVisible(c, 12, 12));
  EXPECT_TRUE(PtVisible(c, 14, 14));
  // Pixel reads and blits see the hole too.
  EXPECT_EQ(GetPixel(c, 12, 12), CLR_INVALID);
  EXPECT_EQ(GetPixel(c, 14, 14), kBlack);
  PatBlt(c, 0, 0, 32, 32, WHITENESS);
  EXPECT_EQ(GetPixel(c, 14, 14), kWhite);
  EXPECT_EQ(GetPixel(c, 11, 11), kWhite);
  // The clip region as a region, and the clip kept by SaveDC.
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn copies into a region that must already exist; 1 means the DC has a clip and 0 that
  // it has none.
  EXPECT_EQ(GetClipRgn(c, r), 1);
  HRGN expected = CreateRectRgn(10, 10, 20, 20);
  HRGN cut = CreateRectRgn(12, 12, 14, 14);
  CombineRgn(expected, expected, cut, RGN_DIFF);
  EXPECT_TRUE(EqualRgn(r, expected));
  int level = SaveDC(c);
  EXPECT_EQ(SelectClipRgn(c, 0), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(c, r), 0);
  EXPECT_TRUE(PtVisible(c, 0, 0));
  RestoreDC(c, level);
  EXPECT_FALSE(PtVisible(c, 0, 0));
  // The restored clip has its hole again, hence the complex shape.
  EXPECT_EQ(GetClipBox(c, &box), COMPLEXREGION);
  // A clip region is in device units; ExtSelectClipRgn combines.
  EXPECT_EQ(ExtSelectClipRgn(c, cut, RGN_OR), SIMPLEREGION);
  EXPECT_EQ(ExtSelectClipRgn(c, cut, 9), ERROR);
  DeleteObject(r);
  DeleteObject(expected);
  DeleteObject(cut);
  // Selecting a region makes it the clip and answers its shape.
  Canvas e;
  HRGN corner = CreateRectRgn(0, 0, 4, 4);
  EXPECT_EQ(SelectObject(e, corner), HGDIOBJ(SIMPLEREGION));
  EXPECT_FALSE(PtVisible(e, 4, 4));
  DeleteObject(corner);
  EXPECT_TRUE(PtVisible(e, 3, 3));  // the DC keeps its own copy
  // Drawing outside the clip changes nothing.
  Canvas d;
  IntersectClipRect(d, 0, 0, 5, 5);
  MoveToEx(d, 0, 10, nullptr);
  LineTo(d, 30, 10);
  Ellipse(d, 10, 10, 30, 30);
  // The clip goes before the count, since pixels outside it would not read as white.
  SelectClipRgn(d, 0);
  EXPECT_EQ(d.Count(kWhite), 32 * 32);
}

}  // namespace
