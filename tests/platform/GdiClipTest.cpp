// Clip regions of device contexts: what they answer and what drawing they
// let through.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Members are initialised in the order they are declared, so dc and bm both exist by the time
// SelectObject runs. The pixel counts below rely on the new bitmap holding no white.
struct Canvas8 {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(8, 8, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  ~Canvas8() {
    // The bitmap leaves the DC first, so the final DeleteObject acts on a bitmap that no DC holds.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  // GetPixel answers CLR_INVALID outside the clip, so this counts only white pixels inside the
  // current clip.
  int WhitePixels() {
    int n = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) n += GetPixel(dc, x, y) == RGB(255, 255, 255);
    return n;
  }
};

void ExpectBox(HDC dc, RECT want, int shape) {
  // The -1 fill exposes a GetClipBox that leaves the rectangle unwritten, even where zeros are
  // expected.
  RECT box{-1, -1, -1, -1};
  EXPECT_EQ(GetClipBox(dc, &box), shape);
  EXPECT_EQ(box.left, want.left);
  EXPECT_EQ(box.top, want.top);
  EXPECT_EQ(box.right, want.right);
  EXPECT_EQ(box.bottom, want.bottom);
}

TEST(ClipTest, DrawingStaysInsideTheClip) {
  Canvas8 c;
  ExpectBox(c.dc, RECT{0, 0, 8, 8}, SIMPLEREGION);
  EXPECT_EQ(IntersectClipRect(c.dc, 2, 2, 6, 6), SIMPLEREGION);
  ExpectBox(c.dc, RECT{2, 2, 6, 6}, SIMPLEREGION);
  EXPECT_TRUE(PatBlt(c.dc, 0, 0, 8, 8, WHITENESS));
  // Right and bottom edges are exclusive: 2 to 6 is four pixels each way, 16 in all.
  EXPECT_EQ(c.WhitePixels(), 16);
  EXPECT_EQ(GetPixel(c.dc, 1, 1), CLR_INVALID);  // outside the clip
  EXPECT_EQ(SetPixel(c.dc, 1, 1, RGB(255, 255, 255)), CLR_INVALID);

  // Cutting the middle 2 x 2 out of the 4 x 4 clip leaves a ring, which one rectangle cannot
  // describe.
  EXPECT_EQ(ExcludeClipRect(c.dc, 3, 3, 5, 5), COMPLEXREGION);
  EXPECT_TRUE(PatBlt(c.dc, 0, 0, 8, 8, BLACKNESS));
  // The clip goes before the count, because pixels in the excluded hole would otherwise read as
  // CLR_INVALID.
  EXPECT_EQ(SelectClipRgn(c.dc, 0), SIMPLEREGION);
  EXPECT_EQ(c.WhitePixels(), 4);  // only the excluded hole kept its white

  RECT inside{3, 3, 4, 4}, outside{9, 9, 12, 12};
  EXPECT_TRUE(RectVisible(c.dc, &inside));
  EXPECT_FALSE(RectVisible(c.dc, &outside));
}

TEST(ClipTest, RegionsAreCopiedAndStatesRestoreThem) {
  Canvas8 c;
  HRGN rgn = CreateRectRgn(0, 0, 4, 8);
  EXPECT_EQ(SelectClipRgn(c.dc, rgn), SIMPLEREGION);
  SetRectRgn(rgn, 0, 0, 1, 1);  // the DC keeps its own copy
  ExpectBox(c.dc, RECT{0, 0, 4, 8}, SIMPLEREGION);
  // GetClipRgn overwrites rgn, now 1 x 1, with the DC's clip and answers 1 because there is one.
  EXPECT_EQ(GetClipRgn(c.dc, rgn), 1);
  HRGN want = CreateRectRgn(0, 0, 4, 8);
  EXPECT_TRUE(EqualRgn(rgn, want));

  int level = SaveDC(c.dc);
  // This rectangle misses the clip's columns 0-3 entirely, so the intersection is empty.
  EXPECT_EQ(IntersectClipRect(c.dc, 10, 10, 20, 20), NULLREGION);
  ExpectBox(c.dc, RECT{0, 0, 0, 0}, NULLREGION);
  EXPECT_TRUE(PatBlt(c.dc, 0, 0, 8, 8, WHITENESS));
  EXPECT_EQ(c.WhitePixels(), 0);
  EXPECT_TRUE(RestoreDC(c.dc, level));
  ExpectBox(c.dc, RECT{0, 0, 4, 8}, SIMPLEREGION);

  EXPECT_EQ(OffsetClipRgn(c.dc, 2, 0), SIMPLEREGION);
  ExpectBox(c.dc, RECT{2, 0, 6, 8}, SIMPLEREGION);
  HDC src = CreateCompatibleDC(0);
  HBITMAP white = CreateBitmap(8, 8, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(src, white);
  PatBlt(src, 0, 0, 8, 8, WHITENESS);
  // The stretched white would cover all 64 pixels; the clip lets through 4 columns of 8 rows, 32.
  EXPECT_TRUE(StretchBlt(c.dc, 0, 0, 8, 8, src, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(c.WhitePixels(), 32);
  SelectObject(src, old);
  DeleteObject(white);
  DeleteDC(src);

  SelectClipRgn(c.dc, 0);
  EXPECT_EQ(GetClipRgn(c.dc, rgn), 0);
  DeleteObject(rgn);
  DeleteObject(want);
}

TEST(ClipTest, SelectingARegionSetsTheClip) {
  Canvas8 c;
  HRGN rgn = CreateRectRgn(1, 1, 3, 3);
  // For a region, SelectObject answers its complexity and not a previous handle, so there is
  // nothing to select back.
  EXPECT_EQ(SelectObject(c.dc, rgn), HGDIOBJ(SIMPLEREGION));
  ExpectBox(c.dc, RECT{1, 1, 3, 3}, SIMPLEREGION);
  EXPECT_TRUE(DeleteObject(rgn));  // the DC holds a copy
  ExpectBox(c.dc, RECT{1, 1, 3, 3}, SIMPLEREGION);
}

TEST(ClipTest, ClipRectanglesGoThroughTheMapping) {
  Canvas8 c;
  SetViewportOrgEx(c.dc, 2, 2, nullptr);
  EXPECT_EQ(IntersectClipRect(c.dc, 0, 0, 2, 2), SIMPLEREGION);  // device (2,2)-(4,4)
  ExpectBox(c.dc, RECT{0, 0, 2, 2}, SIMPLEREGION);               // answered in logical units
  // The clip is held in device units, so moving the origin changes the answer but not the clipped
  // pixels.
  SetViewportOrgEx(c.dc, 0, 0, nullptr);
  ExpectBox(c.dc, RECT{2, 2, 4, 4}, SIMPLEREGION);
  EXPECT_TRUE(PatBlt(c.dc, 0, 0, 8, 8, WHITENESS));
  EXPECT_EQ(c.WhitePixels(), 4);
}

}  // namespace
