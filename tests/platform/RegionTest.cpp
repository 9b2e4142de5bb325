// Regions: the banded value (canonical form, set operations, shapes under
// the centre-sample rule) and the HRGN calls over it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Region.h"
#include "gdi/RegionObject.h"

namespace {

using zk::Region;

// Owns an HRGN for the length of a test.
class Rgn {
 public:
  // Takes over the handle: from here on this object deletes it, so a test must not delete it as
  // well. A zero handle, as a refused create call gives, is accepted and skipped by the
  // destructor.
  explicit Rgn(HRGN h) : h_(h) {}
  ~Rgn() {
    if (h_) DeleteObject(h_);
  }
  // A copy would be a second owner, and the two destructors would delete the same handle twice.
  Rgn(const Rgn&) = delete;
  Rgn& operator=(const Rgn&) = delete;
  // Lends the handle to the region calls without giving it up. It holds only as long as this
  // object lives.
  operator HRGN() const { return h_; }

 private:
  HRGN h_;
};

// The region as rows of '#' and '.', over (0,0)-(w,h).
std::string Picture(HRGN h, int w, int hgt) {
  // Built from hit tests, one per pixel, so it shows what PtInRegion answers and not how the
  // region is stored. Pixels outside the window are not asked about: a region that spills over its
  // edge still gives the same text.
  std::string out;
  for (int y = 0; y < hgt; ++y) {
    for (int x = 0; x < w; ++x) out += PtInRegion(h, x, y) ? '#' : '.';
    out += '\n';
  }
  return out;
}

// Adds up areas, which equals the number of pixels only because the list holds no overlapping
// rectangles. The subtractions are done in 32 bits before widening, so each side must fit there.
size_t PixelCount(const Region& r) {
  size_t n = 0;
  for (const RECT& q : r.Rects()) {
    n += static_cast<size_t>(q.right - q.left) * static_cast<size_t>(q.bottom - q.top);
  }
  return n;
}

// Compares the four edges as numbers. Two empty rectangles at different places are therefore
// unequal, and a test for a zero box really demands (0,0,0,0).
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(RegionValue, EqualSetsHaveEqualLists) {
  // Side by side, stacked with the lower one first, and overlapping with one rectangle wholly
  // inside the others: order and overlap differ, yet each list covers exactly (0,0)-(10,10).
  RECT halves[] = {{0, 0, 5, 10}, {5, 0, 10, 10}};
  RECT stacked[] = {{0, 5, 10, 10}, {0, 0, 10, 5}};
  RECT overlapping[] = {{0, 0, 8, 10}, {2, 0, 10, 10}, {3, 3, 4, 4}};
  Region whole(RECT{0, 0, 10, 10});
  for (const Region& r : {Region::FromRects(halves, 2), Region::FromRects(stacked, 2),
                          Region::FromRects(overlapping, 3)}) {
    EXPECT_TRUE(r == whole);
    // The count shows that the pieces were merged into one rectangle, which the comparison by
    // itself does not say.
    ASSERT_EQ(r.Rects().size(), 1u);
  }
  // A notch splits the rows into three bands; filling it back merges them.
  Region notched = whole;
  // Rows 0-4 and 6-10 stay whole, while rows 4-6 fall into x 0-4 and 6-10: 1 + 2 + 1 = 4
  // rectangles.
  notched -= Region(RECT{4, 4, 6, 6});
  EXPECT_EQ(notched.Rects().size(), 4u);  // top band, two spans, bottom band
  notched |= Region(RECT{4, 4, 6, 6});
  EXPECT_TRUE(notched == whole);
  EXPECT_EQ(notched.Rects().size(), 1u);
}

TEST(RegionValue, HitTestsAndBox) {
  // Four bars, two pixels thick, around the open square (2,2)-(8,8).
  RECT parts[] = {{0, 0, 10, 2}, {0, 2, 2, 8}, {8, 2, 10, 8}, {0, 8, 10, 10}};
  Region frame = Region::FromRects(parts, 4);
  EXPECT_TRUE(SameRect(frame.Box(), RECT{0, 0, 10, 10}));
  // Right and bottom edges are outside: (9,9) is in, (10,0) and (0,10) are out. At the opening,
  // column 2 is the first one out and column 8 the first one in again.
  struct {
    int x, y;
    bool in;
  } points[] = {{0, 0, true},  {9, 9, true},  {10, 0, false}, {0, 10, false}, {5, 5, false},
                {1, 5, true},  {2, 5, false}, {8, 5, true},   {-1, 0, false}, {5, 1, true}};
  for (const auto& p : points) EXPECT_EQ(frame.Contains(p.x, p.y), p.in) << p.x << "," << p.y;
  // The rectangle fills the opening exactly and lies well within the box, so a test against the
  // box alone would answer wrongly. One column more, up to x = 9, reaches the right bar.
  EXPECT_FALSE(frame.Intersects(RECT{2, 2, 8, 8}));
  EXPECT_TRUE(frame.Intersects(RECT{2, 2, 9, 8}));
  // Rows 5 to 20 at x = 5 would cross the bottom bar, so it is the zero width that makes the
  // answer false.
  EXPECT_FALSE(frame.Intersects(RECT{5, 5, 5, 20}));  // empty
  EXPECT_TRUE(SameRect(Region().Box(), RECT{0, 0, 0, 0}));
}

TEST(RegionValue, ExtremeCoordinatesCombineWithoutOverflow) {
  // The width is 2^32 - 1, too large for a signed 32-bit number. Set operations must compare edges
  // and not subtract them; for the same reason PixelCount cannot be used on this region.
  Region all(RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  Region hole(RECT{-1, -1, 1, 1});
  Region rest = Region::Combine(all, hole, zk::RegionOp::Diff);
  EXPECT_FALSE(rest.Contains(0, 0));
  // INT32_MAX is the excluded bottom edge, which makes INT32_MAX - 1 the last row inside.
  EXPECT_TRUE(rest.Contains(INT32_MIN, INT32_MAX - 1));
  EXPECT_TRUE(Region::Combine(rest, hole, zk::RegionOp::Or) == all);
}

TEST(RegionCalls, CombineAnswers) {
  // A is (0,0)-(10,10); each row gives B and the answers of AND, OR, XOR,
  // DIFF and COPY into a third region.
  struct Case {
    const char* name;
    RECT b;
    // For "overlapping", AND leaves the one square (5,5)-(10,10), while OR, XOR and DIFF leave
    // outlines that need several rectangles. COPY takes A alone, hence SIMPLEREGION in each row,
    // whatever B is.
    int answers[5];
  } cases[] = {
      {"overlapping", {5, 5, 15, 15}, {SIMPLEREGION, COMPLEXREGION, COMPLEXREGION, COMPLEXREGION, SIMPLEREGION}},
      {"beside, apart", {20, 0, 30, 10}, {NULLREGION, COMPLEXREGION, COMPLEXREGION, SIMPLEREGION, SIMPLEREGION}},
      {"beside, touching", {10, 0, 20, 10}, {NULLREGION, SIMPLEREGION, SIMPLEREGION, SIMPLEREGION, SIMPLEREGION}},
      {"below, touching", {0, 10, 10, 20}, {NULLREGION, SIMPLEREGION, SIMPLEREGION, SIMPLEREGION, SIMPLEREGION}},
      {"the same", {0, 0, 10, 10}, {SIMPLEREGION, SIMPLEREGION, NULLREGION, NULLREGION, SIMPLEREGION}},
      {"inside", {2, 2, 4, 4}, {SIMPLEREGION, SIMPLEREGION, COMPLEXREGION, COMPLEXREGION, SIMPLEREGION}},
      {"a left strip", {0, 0, 3, 10}, {SIMPLEREGION, SIMPLEREGION, SIMPLEREGION, SIMPLEREGION, SIMPLEREGION}},
      {"empty", {5, 5, 5, 5}, {NULLREGION, SIMPLEREGION, SIMPLEREGION, SIMPLEREGION, SIMPLEREGION}},
  };
  // Runs parallel to the answers of a case: the same index m picks the mode and its answer, so
  // both orders must change together.
  const int modes[] = {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY};
  Rgn a(CreateRectRgn(0, 0, 10, 10));
  for (const Case& c : cases) {
    // For the "empty" case this is a live handle to an empty region, which differs from a zero
    // handle: the latter makes CombineRgn answer ERROR, as checked further down.
    Rgn b(CreateRectRgnIndirect(&c.b));
    for (int m = 0; m < 5; ++m) {
      // A new destination for each mode keeps the result of one from reaching the next.
      Rgn dst(CreateRectRgn(0, 0, 0, 0));
      EXPECT_EQ(CombineRgn(dst, a, b, modes[m]), c.answers[m]) << c.name << " mode " << modes[m];
    }
  }
  // The other way round, empty minus anything is nothing.
  Rgn empty(CreateRectRgn(0, 0, 0, 0));
  Rgn dst(CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(CombineRgn(dst, empty, a, RGN_DIFF), NULLREGION);
  EXPECT_EQ(CombineRgn(dst, empty, a, RGN_XOR), SIMPLEREGION);
  // The destination may be a source.
  Rgn self(CreateRectRgn(0, 0, 10, 10));
  Rgn right(CreateRectRgn(5, 0, 20, 10));
  // The left source is overwritten by the result, so both sources must have been read before the
  // destination changes. (0,0)-(10,10) with (5,0)-(20,10) gives (0,0)-(20,10).
  EXPECT_EQ(CombineRgn(self, self, right, RGN_OR), SIMPLEREGION);
  RECT box;
  EXPECT_EQ(GetRgnBox(self, &box), SIMPLEREGION);
  EXPECT_TRUE(SameRect(box, RECT{0, 0, 20, 10}));
  // Bad modes and handles.
  SetLastError(0);
  // The modes run from RGN_AND, 1, to RGN_COPY, 5; 0 and 6 are the nearest values outside.
  EXPECT_EQ(CombineRgn(dst, a, a, 0), ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CombineRgn(dst, a, a, 6), ERROR);
  EXPECT_EQ(CombineRgn(dst, a, HRGN(0), RGN_OR), ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(CombineRgn(dst, a, HRGN(0), RGN_COPY), SIMPLEREGION);  // the second is unused
}

TEST(RegionCalls, EmptyRegionsHaveAZeroBox) {
  Rgn flat(CreateRectRgn(10, 10, 10, 20));
  Rgn zeroWidthEllipse(CreateEllipticRgn(10, 10, 10, 20));
  Rgn zeroHeightRound(CreateRoundRectRgn(0, 5, 10, 5, 3, 3));
  // All three points lie on y = x, a line that runs through the pixel centres (0.5,0.5), (1.5,1.5)
  // and so on. It encloses no area, and so no pixel may count.
  POINT line[] = {{0, 0}, {5, 5}, {10, 10}};
  Rgn lineRgn(CreatePolygonRgn(line, 3, ALTERNATE));
  // The list holds bare handles, since a braced list of Rgn would have to copy them.
  for (HRGN h : {HRGN(flat), HRGN(zeroWidthEllipse), HRGN(zeroHeightRound), HRGN(lineRgn)}) {
    ASSERT_NE(h, HRGN(0));
    // Filled with other numbers first, so that the zeros must have been written by the call.
    RECT box{1, 2, 3, 4};
    EXPECT_EQ(GetRgnBox(h, &box), NULLREGION);
    EXPECT_TRUE(SameRect(box, RECT{0, 0, 0, 0}));
  }
}

TEST(RegionCalls, OffsetsNearTheLimitStayExact) {
  // The largest coordinate at which the shape calls still make a region: 2^27 = 134217728.
  const int limit = 1 << 27;
  Rgn r(CreateEllipticRgn(0, 0, 10, 10));
  std::string before = Picture(r, 10, 10);
  EXPECT_EQ(OffsetRgn(r, limit - 10, -limit), COMPLEXREGION);
  RECT box;
  GetRgnBox(r, &box);
  EXPECT_TRUE(SameRect(box, RECT{limit - 10, -limit, limit, -limit + 10}));
  // The top row of the 10 by 10 ellipse has columns 3 to 6 set. Column 4 must be in and column 2
  // out after the move, which an error of a few pixels would upset.
  EXPECT_TRUE(PtInRegion(r, limit - 10 + 4, -limit));
  EXPECT_FALSE(PtInRegion(r, limit - 10 + 2, -limit));
  EXPECT_EQ(OffsetRgn(r, -(limit - 10), limit), COMPLEXREGION);
  EXPECT_EQ(Picture(r, 10, 10), before);
  // Moving past 32 bits is refused and leaves the region where it was.
  EXPECT_EQ(OffsetRgn(r, INT32_MAX, 0), ERROR);
  EXPECT_EQ(Picture(r, 10, 10), before);
  // Shapes at the limit are made exactly; beyond it they are refused.
  Rgn far(CreateEllipticRgn(limit - 4, -limit, limit, -limit + 4));
  Rgn near(CreateEllipticRgn(0, 0, 4, 4));
  ASSERT_NE(HRGN(far), HRGN(0));
  OffsetRgn(near, limit - 4, -limit);
  EXPECT_TRUE(EqualRgn(far, near));
  SetLastError(0);
  EXPECT_EQ(CreateEllipticRgn(0, 0, limit + 1, 4), HRGN(0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(RegionCalls, PolygonOfASquareIsItsRectangle) {
  POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  Rgn rect(CreateRectRgn(0, 0, 10, 10));
  // The outline goes once round each inside point, so crossing parity and winding number give the
  // same answer.
  for (int mode : {ALTERNATE, WINDING}) {
    Rgn poly(CreatePolygonRgn(square, 4, mode));
    EXPECT_TRUE(EqualRgn(poly, rect));
    // Taking the value out of the handle allows the pixels to be counted: 10 x 10 = 100.
    Region value;
    ASSERT_TRUE(zk::RegionOf(poly, value));
    EXPECT_EQ(PixelCount(value), 100u);
  }
  // Drawn the other way round, or starting elsewhere, it is the same.
  POINT reversed[] = {{10, 10}, {10, 0}, {0, 0}, {0, 10}};
  Rgn back(CreatePolygonRgn(reversed, 4, WINDING));
  EXPECT_TRUE(EqualRgn(back, rect));
}

TEST(RegionCalls, PolygonRulesAndCentres) {
  // A triangle: the centre of each pixel decides; the slanted edge runs
  // through pixel corners, so the diagonal's pixels have centres on the
  // edge's right side or left side by half a pixel.
  POINT triangle[] = {{0, 0}, {6, 0}, {0, 6}};
  // Pixel (x,y) has its centre on the slanted edge x + y = 6 when x + y = 5, and such a pixel is
  // left out. Row 0 therefore ends at column 4, and row 5 is empty.
  Rgn t(CreatePolygonRgn(triangle, 3, ALTERNATE));
  EXPECT_EQ(Picture(t, 7, 7),
            "#####..\n"
            "####...\n"
            "###....\n"
            "##.....\n"
            "#......\n"
            ".......\n"
            ".......\n");
  // Two squares drawn the same way round, one inside the other: the inner
  // one is a hole for the alternate rule and filled for winding.
  POINT nested[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {2, 2}, {4, 2}, {4, 4}, {2, 4}};
  // The counts cut the flat point list into figures: points 0-3 are the outer square, 4-7 the
  // inner. Inside the inner one the winding number is 2, which is even, hence a hole, but also
  // non-zero, hence filled.
  INT counts[] = {4, 4};
  Rgn alt(CreatePolyPolygonRgn(nested, counts, 2, ALTERNATE));
  Rgn wind(CreatePolyPolygonRgn(nested, counts, 2, WINDING));
  EXPECT_EQ(Picture(alt, 6, 6), "######\n######\n##..##\n##..##\n######\n######\n");
  EXPECT_EQ(Picture(wind, 6, 6), "######\n######\n######\n######\n######\n######\n");
  // Bad arguments.
  EXPECT_EQ(CreatePolygonRgn(triangle, 3, 3), HRGN(0));
  EXPECT_EQ(CreatePolygonRgn(triangle, -1, WINDING), HRGN(0));
  EXPECT_EQ(CreatePolygonRgn(nullptr, 3, WINDING), HRGN(0));
  // The counts add up to 0, so each must be checked on its own and not just their sum.
  INT bad[] = {4, -4};
  EXPECT_EQ(CreatePolyPolygonRgn(nested, bad, 2, WINDING), HRGN(0));
}

TEST(RegionCalls, EllipsesAndRoundRectangles) {
  Rgn circle(CreateEllipticRgn(0, 0, 10, 10));
  // Row 0 in doubled coordinates has Y = 1 - 10 = -9, leaving X^2 < 100 - 81 = 19. X is odd here,
  // so it is -3, -1, 1 or 3: columns 3 to 6.
  const char* disc =
      "...####...\n"
      ".########.\n"
      ".########.\n"
      "##########\n"
      "##########\n"
      "##########\n"
      "##########\n"
      ".########.\n"
      ".########.\n"
      "...####...\n";
  EXPECT_EQ(Picture(circle, 10, 10), disc);
  // Corners as large as the rectangle make the ellipse; none the rectangle.
  Rgn round(CreateRoundRectRgn(0, 0, 10, 10, 10, 10));
  EXPECT_TRUE(EqualRgn(round, circle));
  Rgn square(CreateRoundRectRgn(0, 0, 10, 10, 0, 0));
  Rgn rect(CreateRectRgn(0, 0, 10, 10));
  EXPECT_TRUE(EqualRgn(square, rect));
  // The last two arguments are the full width and height of the corner ellipse, not its radii. In
  // its top row Y = -3 leaves X^2 < 16 - 9 = 7, so just the outermost pixel of each corner is
  // lost.
  Rgn rounded(CreateRoundRectRgn(0, 0, 12, 8, 4, 4));
  EXPECT_EQ(Picture(rounded, 12, 8),
            ".##########.\n"
            "############\n"
            "############\n"
            "############\n"
            "############\n"
            "############\n"
            "############\n"
            ".##########.\n");
}

// Against a direct test of every centre: inside when
// X^2 h^2 + Y^2 w^2 < w^2 h^2 in doubled coordinates, equal counting on the
// left half only.
TEST(RegionCalls, EllipseMatchesTheCentreTest) {
  // Odd and even sides, negative origins, a single column and flat or tall shapes, so that
  // rounding of the centre in either direction would show.
  const RECT boxes[] = {{3, -2, 20, 9}, {0, 0, 1, 7}, {-5, -5, 6, 2}, {0, 0, 17, 3}, {1, 1, 4, 30}};
  for (const RECT& b : boxes) {
    Rgn e(CreateEllipticRgnIndirect(&b));
    int64_t w = b.right - b.left, h = b.bottom - b.top;
    // Goes one pixel beyond the box on each side, so a region that spills over is caught as well.
    for (int y = b.top - 1; y <= b.bottom; ++y) {
      for (int x = b.left - 1; x <= b.right; ++x) {
        // Twice the distance from the box's centre to the pixel's centre, which keeps halves out
        // of the arithmetic. For the box from 3 to 20 and x = 3 it is 7 - 23 = -16.
        int64_t X = 2 * x + 1 - (b.left + b.right), Y = 2 * y + 1 - (b.top + b.bottom);
        int64_t lhs = X * X * h * h + Y * Y * w * w, rhs = w * w * h * h;
        bool expected = (lhs < rhs || (lhs == rhs && X < 0)) && Y > -h && Y < h;
        EXPECT_EQ(PtInRegion(e, x, y) != FALSE, expected) << x << "," << y;
      }
    }
  }
}

TEST(RegionCalls, HitTestsSetAndDelete) {
  Rgn r(CreateRectRgn(10, 20, 0, 0));  // corners in either order
  EXPECT_TRUE(PtInRegion(r, 0, 0));
  EXPECT_FALSE(PtInRegion(r, 10, 5));
  // Starts at x = 10, the region's excluded right edge, and so shares no pixel with it.
  RECT touching{10, 0, 20, 5};
  RECT across{5, 15, 30, 40};
  RECT backwards{30, 40, 5, 15};
  EXPECT_FALSE(RectInRegion(r, &touching));
  EXPECT_TRUE(RectInRegion(r, &across));
  EXPECT_TRUE(RectInRegion(r, &backwards));
  // The region behind the handle is replaced, not added to: the old pixel (0,0) is gone
  // afterwards.
  EXPECT_TRUE(SetRectRgn(r, 100, 100, 101, 101));
  EXPECT_TRUE(PtInRegion(r, 100, 100));
  EXPECT_FALSE(PtInRegion(r, 0, 0));

  // Held as a bare handle, because the test deletes it itself and then goes on using the dead
  // value.
  HRGN h = CreateRectRgn(0, 0, 1, 1);
  EXPECT_TRUE(DeleteObject(h));
  EXPECT_FALSE(DeleteObject(h));
  EXPECT_FALSE(PtInRegion(h, 0, 0));
  RECT box;
  EXPECT_EQ(GetRgnBox(h, &box), ERROR);
  EXPECT_FALSE(DeleteObject(HGDIOBJ(0)));
}

std::vector<char> DataOf(HRGN h) {
  // With no buffer the call answers the size needed. The second call must answer the same number
  // once it has filled the buffer.
  DWORD size = GetRegionData(h, 0, nullptr);
  std::vector<char> data(size);
  EXPECT_EQ(GetRegionData(h, size, reinterpret_cast<RGNDATA*>(data.data())), size);
  return data;
}

TEST(RegionData, RoundTrip) {
  Rgn circle(CreateEllipticRgn(0, 0, 10, 10));
  Region value;
  ASSERT_TRUE(zk::RegionOf(circle, value));
  std::vector<char> data = DataOf(circle);
  // A 32-byte header and 16 bytes for each RECT. The circle has the bands 0-1, 1-3, 3-7, 7-9 and
  // 9-10 with one rectangle each, so 32 + 5 x 16 = 112.
  ASSERT_EQ(data.size(), 32 + 16 * value.Rects().size());
  RGNDATAHEADER header;
  // Copied out, since a char buffer may not be read through a header pointer without regard to
  // type and alignment.
  std::memcpy(&header, data.data(), sizeof header);
  EXPECT_EQ(header.dwSize, 32u);
  EXPECT_EQ(header.iType, DWORD(RDH_RECTANGLES));
  EXPECT_EQ(header.nCount, value.Rects().size());
  EXPECT_EQ(header.nRgnSize, 16 * value.Rects().size());
  EXPECT_TRUE(SameRect(header.rcBound, RECT{0, 0, 10, 10}));
  // A buffer one byte too small gets 0 and not the size needed.
  EXPECT_EQ(GetRegionData(circle, DWORD(data.size() - 1), reinterpret_cast<RGNDATA*>(data.data())), 0u);

  Rgn back(ExtCreateRegion(nullptr, DWORD(data.size()), reinterpret_cast<RGNDATA*>(data.data())));
  EXPECT_TRUE(EqualRgn(back, circle));
  // A scaling and translation moves every rectangle.
  XFORM shift{2, 0, 0, 2, 5, -3};
  Rgn moved(ExtCreateRegion(&shift, DWORD(data.size()), reinterpret_cast<RGNDATA*>(data.data())));
  RECT box;
  GetRgnBox(moved, &box);
  EXPECT_TRUE(SameRect(box, RECT{5, -3, 25, 17}));
  // A quarter turn: the scale terms are zero and the cross terms are not, which the call refuses.
  XFORM turn{0, 1, -1, 0, 0, 0};
  EXPECT_EQ(ExtCreateRegion(&turn, DWORD(data.size()), reinterpret_cast<RGNDATA*>(data.data())), HRGN(0));
  // Empty data makes an empty region.
  Rgn none(CreateRectRgn(0, 0, 0, 0));
  std::vector<char> empty = DataOf(none);
  ASSERT_EQ(empty.size(), 32u);
  Rgn emptyBack(ExtCreateRegion(nullptr, 32, reinterpret_cast<RGNDATA*>(empty.data())));
  EXPECT_TRUE(EqualRgn(emptyBack, none));
}

TEST(RegionData, DamagedDataIsRefused) {
  RECT parts[] = {{0, 0, 4, 4}, {8, 0, 12, 4}};
  Rgn two(CreateRectRgn(0, 0, 4, 4));
  Rgn other(CreateRectRgnIndirect(&parts[1]));
  // The gap between x = 4 and x = 8 keeps the squares apart, so the data holds two rectangles: 32
  // + 2 x 16 = 64 bytes.
  CombineRgn(two, two, other, RGN_OR);
  std::vector<char> data = DataOf(two);
  ASSERT_EQ(data.size(), 64u);
  // Every truncation.
  for (size_t n = 0; n < data.size(); ++n) {
    SetLastError(0);
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(n), reinterpret_cast<RGNDATA*>(data.data())), HRGN(0)) << n;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << n;
  }
  // Each case overwrites one DWORD: offset 0 is the header size, 4 the type, 8 the count, and the
  // rectangles start at 32. The huge count times 16 is 0x100000010, which wraps to 16 in 32 bits
  // and would then seem to fit.
  struct Damage {
    const char* name;
    size_t offset;
    DWORD value;
  } damages[] = {
      {"header too short", 0, 31},        {"header past the end", 0, 65},
      {"unknown type", 4, 2},             {"one rectangle too many", 8, 3},
      {"a huge count", 8, 0x10000001u},   {"inside-out rectangle", 32, 5},
      {"upside-down rectangle", 36 + 16, 5},
  };
  for (const Damage& d : damages) {
    // A fresh copy each time, so each refusal is due to a single damage.
    std::vector<char> bad = data;
    std::memcpy(bad.data() + d.offset, &d.value, 4);
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(bad.size()), reinterpret_cast<RGNDATA*>(bad.data())), HRGN(0))
        << d.name;
  }
  EXPECT_EQ(ExtCreateRegion(nullptr, 64, nullptr), HRGN(0));
  // A longer header is skipped over.
  std::vector<char> longer(data.begin(), data.begin() + 32);
  longer.resize(40, 0);
  longer.insert(longer.end(), data.begin() + 32, data.end());
  DWORD size40 = 40;
  std::memcpy(longer.data(), &size40, 4);
  Rgn fromLonger(ExtCreateRegion(nullptr, DWORD(longer.size()), reinterpret_cast<RGNDATA*>(longer.data())));
  EXPECT_TRUE(EqualRgn(fromLonger, two));
}

}  // namespace
