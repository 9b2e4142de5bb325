// Rectangle arithmetic, MulDiv and the shared pixel store.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/zksurface.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

RECT R(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

void ExpectRect(const RECT& got, const RECT& want) {
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.top, want.top);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.bottom, want.bottom);
}

TEST(RectTest, SetOperationsAnswerWhetherTheResultIsEmpty) {
  struct Case {
    RECT a, b;
    BOOL intersects;
    RECT intersection;
    RECT onion;
  } cases[] = {
      {R(0, 0, 10, 10), R(5, 5, 15, 15), TRUE, R(5, 5, 10, 10), R(0, 0, 15, 15)},
      {R(0, 0, 10, 10), R(10, 0, 20, 10), FALSE, R(0, 0, 0, 0), R(0, 0, 20, 10)},  // edges touch
      {R(0, 0, 0, 10), R(2, 2, 4, 4), FALSE, R(0, 0, 0, 0), R(2, 2, 4, 4)},  // empty a ignored
  };
  for (const Case& c : cases) {
    // Left unset on purpose: both calls must write all four fields, even for an empty result, or
    // ExpectRect reads leftovers.
    RECT out;
    EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.intersects);
    ExpectRect(out, c.intersection);
    // TRUE in each row because at least one input has area; UnionRect skips an empty input, so the
    // third row gives b alone.
    EXPECT_TRUE(UnionRect(&out, &c.a, &c.b));
    ExpectRect(out, c.onion);
  }
}

TEST(RectTest, HalfOpenContainmentAndSubtraction) {
  RECT r = R(0, 0, 10, 10);
  EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
  EXPECT_TRUE(PtInRect(&r, POINT{9, 9}));
  // Right and bottom edges lie outside: with r ending at 10, the last column and row inside are 9.
  EXPECT_FALSE(PtInRect(&r, POINT{10, 5}));
  RECT out, cut = R(0, 0, 4, 10);
  // The cut spans the full height of r, so what is left, columns 4 to 10, is still one rectangle.
  EXPECT_TRUE(SubtractRect(&out, &r, &cut));
  ExpectRect(out, R(4, 0, 10, 10));
  cut = R(2, 2, 4, 4);  // a hole is no rectangle: the source stays
  EXPECT_TRUE(SubtractRect(&out, &r, &cut));
  ExpectRect(out, r);
  EXPECT_FALSE(SubtractRect(&out, &r, &r));
}

TEST(MulDivTest, RoundsHalfAwayFromZeroAndRefusesOverflow) {
  struct Case {
    int a, b, c, want;
  } cases[] = {
      {10, 3, 2, 15},  {1, 1, 2, 1},    {-1, 1, 2, -1}, {3, 1, 2, 2},   {-3, 1, 2, -2},
      {10, 6, 4, 15},  {10, 13, 8, 16}, {5, 0, 7, 0},   {1, 1, 0, -1},  {0x7FFFFFFF, 2, 1, -1},
      {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},   {-0x7FFFFFFF - 1, 1, 1, -0x7FFFFFFF - 1},
      {-0x7FFFFFFF - 1, -1, 1, -1},
  };
  // The product needs more than 32 bits before the division: 0x7FFFFFFF * 2 / 2 fits again, but
  // the lowest int times -1 is 2^31 and does not. Refusals answer -1, which is also the true
  // result of -1 * 1 / 2.
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(SurfaceTest, PixelsAreRgbWordsAndResizeKeepsTheTopLeft) {
  zk::Surface s(4, 3, 0x123456);
  EXPECT_EQ(s.Get(3, 2), 0x123456u);
  EXPECT_EQ(s.Get(4, 0, 0xDEAD), 0xDEADu);
  // A COLORREF keeps red in its low byte, a surface pixel keeps blue there, so the outer two bytes
  // swap.
  EXPECT_EQ(zk::ColorRefToPixel(RGB(0x11, 0x22, 0x33)), 0x112233u);
  EXPECT_EQ(zk::PixelToColorRef(0x112233u), RGB(0x11, 0x22, 0x33));
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(s.Data());
  EXPECT_EQ(bytes[0], 0x56);  // blue first, as in a 32-bpp DIB
  // Clipped to the 4 x 3 surface, this fills columns 0 and 1 of rows 1 and 2.
  s.Fill(R(-5, 1, 2, 100), 0xFF0000);
  EXPECT_EQ(s.Get(0, 1), 0xFF0000u);
  EXPECT_EQ(s.Get(1, 2), 0xFF0000u);
  EXPECT_EQ(s.Get(2, 2), 0x123456u);
  EXPECT_EQ(s.Get(0, 0), 0x123456u);
  // Rows must be moved one by one: pixel (1, 2) sits at index 9 at width 4 and at index 5 at width
  // 2. The new row 3 takes the fill value 7.
  s.Resize(2, 4, 7);
  EXPECT_EQ(s.Width(), 2);
  EXPECT_EQ(s.Get(1, 2), 0xFF0000u);
  EXPECT_EQ(s.Get(0, 3), 7u);
}

TEST(SurfaceTest, WritesBinaryPpm) {
  zk::Surface s(2, 1);
  s.Set(0, 0, 0x010203);
  s.Set(1, 0, 0xFFFFFF);
  std::string path = ::testing::TempDir() + "surface_test.ppm";
  ASSERT_TRUE(s.WritePpm(path));
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The length is 11 header bytes plus two pixels of 3 bytes, red first.
  EXPECT_EQ(data, std::string("P6\n2 1\n255\n\x01\x02\x03\xFF\xFF\xFF", 17));
  std::remove(path.c_str());
}

}  // namespace
