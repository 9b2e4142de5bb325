// Text output of the drawing context on a bitmap target: the lines boxed
// text is split into, where each line is written (read back from the
// drawing layer's log of TextOut calls, in device pixels), the clipping to
// the box and the clipping given back, the turned layout, and measuring.
//
// The layer's one font is monospaced and deterministic: at 96 pixels per
// inch a 10-point font has 15-pixel cells 7 pixels wide, an 11-point font
// 18-pixel cells 8 pixels wide.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "DrawContext.h"
#include "MBmp.h"
#include "platform/testhooks.h"

namespace {

struct Written {
  std::string text;
  int32_t x, y;
  bool operator==(const Written& o) const { return text == o.text && x == o.x && y == o.y; }
};

void PrintTo(const Written& w, std::ostream* out) { *out << "\"" << w.text << "\" at (" << w.x << "," << w.y << ")"; }

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; *text; ++text) out.push_back(*text < 0x80 ? char(*text) : '?');
  return out;
}

// Every TextOut since the last reset.
std::vector<Written> TextOuts() {
  std::vector<Written> out;
  for (UINT i = 0; i < ZkTextLogCount(); ++i) {
    ZkTextLogEntry e{};
    if (ZkTextLogGet(i, &e) && std::string(e.call) == "TextOut")
      out.push_back(Written{Narrow(e.text), e.reference.x, e.reference.y});
  }
  return out;
}

const COLORREF kWhite = RGB(255, 255, 255);

// A white 200 x 200 bitmap open in a context with a font of `size` points.
class CanvasTextTest : public ::testing::Test {
 protected:
  CanvasTextTest() : bitmap(200, 200, nullptr) {}
  void Open(int32_t size, int32_t angle = 0) {
    ASSERT_EQ(1, canvas.OpenMBmp(bitmap));
    canvas.PatBlt(RECT{0, 0, 200, 200}, WHITENESS);
    canvas.SetMFont("Sans", size, 0, angle, 0);
    ZkTextLogReset(TRUE);
  }
  void TearDown() override { ZkTextLogReset(FALSE); }
  COLORREF At(int x, int y) const { return ::GetPixel(canvas.GetDC(), x, y); }
  MBmp bitmap;
  Canvas canvas;
};

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(CanvasTextTest, BoxedTextIsSplitIntoLines) {
  Open(10);
  const struct {
    const char* text;
    std::vector<Written> lines;
  } cases[] = {
      {"a\r\nb", {{"a", 10, 20}, {"b", 10, 35}}},
      {"a\n\nb", {{"a", 10, 20}, {"b", 10, 50}}},  // the empty line is as high as "W"
      {"a\n", {{"a", 10, 20}}},
      {"x\ty", {{"x y", 10, 20}}},
      {"\n", {}},
      {"a\rb\n\r\nc", {{"ab", 10, 20}, {"c", 10, 50}}},
  };
  for (const auto& c : cases) {
    ZkTextLogReset(TRUE);
    canvas.OutTextExt(10, 20, 190, 190, c.text, 0);
    EXPECT_EQ(c.lines, TextOuts()) << c.text;
  }
}

TEST_F(CanvasTextTest, LinesAreAlignedInTheBox) {
  Open(11);
  ASSERT_TRUE(SameRect(RECT{0, 0, 40, 18}, canvas.GetStringRect("abcde", 0)));
  const struct {
    int32_t flags;
    int32_t x;
  } cases[] = {
      {0, 0}, {2, 0}, {1, 30}, {4, 59}, {1 | 4, 59}, {32, 0},
  };
  for (const auto& c : cases) {
    ZkTextLogReset(TRUE);
    canvas.OutTextExt(0, 0, 100, 100, "abcde", c.flags);
    EXPECT_EQ((std::vector<Written>{{"abcde", c.x, 0}}), TextOuts()) << "flags " << c.flags;
  }
}

TEST_F(CanvasTextTest, BlockIsPlacedVertically) {
  Open(10);
  ASSERT_EQ(15, canvas.GetStringRect("W", 0).bottom);
  const struct {
    int32_t top, bottom, flags;
    int32_t firstY;
  } cases[] = {
      {10, 110, 0, 10},       {10, 110, 8, 37},        {10, 110, 16, 65},
      {10, 110, 8 | 16, 37},  {10, 40, 8, 10},         {10, 40, 16, 10},
      {10, 55, 16, 10},  // exactly as high as the box: not moved
  };
  for (const auto& c : cases) {
    ZkTextLogReset(TRUE);
    canvas.OutTextExt(0, c.top, 150, c.bottom, "a\nb\nc", c.flags);
    std::vector<Written> expected = {{"a", 0, c.firstY}, {"b", 0, c.firstY + 15}, {"c", 0, c.firstY + 30}};
    EXPECT_EQ(expected, TextOuts()) << c.top << ".." << c.bottom << " flags " << c.flags;
  }
}

TEST_F(CanvasTextTest, BoxedTextIsClippedToTheBoxAndClippingIsGivenBack) {
  Open(10);
  canvas.OutTextExt(20, 20, 30, 30, "WWWWWW\nWWWWWW", 0);
  bool inked = false;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      bool inside = x >= 20 && x < 30 && y >= 20 && y < 30;
      if (inside && At(x, y) != kWhite) inked = true;
      if (!inside) ASSERT_EQ(kWhite, At(x, y)) << x << "," << y;
    }
  EXPECT_TRUE(inked);

  // No clip region before: none after.
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(0, GetClipRgn(canvas.GetDC(), probe));
  // A clip region before: the same region after, and the text clipped to both.
  canvas.ClipRect(RECT{0, 0, 25, 200});
  RECT before = canvas.GetClipRect();
  canvas.PatBlt(RECT{0, 0, 200, 200}, WHITENESS);
  canvas.OutTextExt(20, 40, 60, 60, "WWWWWW", 0);
  EXPECT_EQ(1, GetClipRgn(canvas.GetDC(), probe));
  EXPECT_TRUE(SameRect(before, canvas.GetClipRect()));
  canvas.UnClip();
  for (int y = 40; y < 60; ++y)
    for (int x = 25; x < 80; ++x) ASSERT_EQ(kWhite, At(x, y)) << x << "," << y;
  DeleteObject(probe);
}

TEST_F(CanvasTextTest, TurnedLineIsPlacedByItsTurnedBoundingBox) {
  // A 90-degree line of 3 cells (21 x 15) in the box (20, 20, 120, 120): its
  // turned corners are (20,20), (20,-1), (34,-1), (35,20) (the factor makes
  // cos a hair negative, so 15 truncates to 14), the box starts 2 right of
  // the left edge and at the top.
  Open(10, 90);
  const struct {
    int32_t flags;
    Written at;
  } cases[] = {
      {0, {"abc", 22, 41}},    // bounding box (22, 20)-(37, 41)
      {4, {"abc", 108, 41}},   // right: (108, 20)-(122, 41), 2 past the right edge
      {1, {"abc", 63, 41}},    // centre: (63, 20)-(77, 41)
      {8, {"abc", 23, 81}},    // vertical centre: (22, 60)-(38, 81)
      {16, {"abc", 23, 120}},  // bottom: (22, 99)-(38, 120), ending at the bottom
  };
  for (const auto& c : cases) {
    ZkTextLogReset(TRUE);
    canvas.OutTextExt(20, 20, 120, 120, "abc", c.flags);
    EXPECT_EQ((std::vector<Written>{c.at}), TextOuts()) << "flags " << c.flags;
  }
}

TEST_F(CanvasTextTest, TextAtAPointTakesTheLengthInRange) {
  Open(10);
  const struct {
    int32_t length;
    const char* written;
  } cases[] = {
      {-1, "abc"}, {2, "ab"}, {3, "abc"}, {0, "abc"},
      {10, "abc"},  // longer than the text: only the text is read
      {-5, "abc"},  // a negative length other than -1 counts as the whole text
  };
  for (const auto& c : cases) {
    ZkTextLogReset(TRUE);
    canvas.OutText(5, 6, "abc", c.length);
    EXPECT_EQ((std::vector<Written>{{c.written, 5, 6}}), TextOuts()) << c.length;
    ZkTextLogReset(TRUE);
    canvas.OutWText(5, 6, u"abc", c.length);
    EXPECT_EQ((std::vector<Written>{{c.written, 5, 6}}), TextOuts()) << "wide " << c.length;
  }
}

TEST_F(CanvasTextTest, MeasuringAnswersTheWidestLineAndAllLines) {
  Open(10);
  const struct {
    const char* text;
    int32_t length;
    RECT size;
  } cases[] = {
      {"abcd", 0, {0, 0, 28, 15}},   {"abcd", 2, {0, 0, 14, 15}},  {"abcd", 9, {0, 0, 28, 15}},
      {"abcd", -3, {0, 0, 28, 15}},  {"ab\nabcd", 0, {0, 0, 28, 30}}, {"", 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameRect(c.size, canvas.GetStringRect(c.text, c.length))) << c.text << " " << c.length;
    std::u16string wide(c.text, c.text + strlen(c.text));
    EXPECT_TRUE(SameRect(c.size, canvas.GetWStringRect(wide.c_str(), c.length))) << "wide " << c.text;
  }
}

TEST_F(CanvasTextTest, WideTextIsWrittenAsUtf16) {
  Open(10);
  canvas.OutWTextExt(0, 0, 100, 100, u"\u20ac\u0416\nb", 0);
  ASSERT_EQ(2u, ZkTextLogCount());
  ZkTextLogEntry e{};
  ASSERT_TRUE(ZkTextLogGet(0, &e));
  EXPECT_EQ(std::u16string(u"\u20ac\u0416"), std::u16string(e.text));
  EXPECT_EQ(2, e.length);
}

TEST(CanvasTextClosed, ClosedContextWritesAndMeasuresNothing) {
  Canvas c;
  ZkTextLogReset(TRUE);
  c.OutText(0, 0, "abc", -1);
  c.OutWText(0, 0, u"abc", -1);
  c.OutTextExt(0, 0, 50, 50, "abc", 0);
  c.OutWTextExt(0, 0, 50, 50, u"abc", 0);
  EXPECT_EQ(0u, ZkTextLogCount());
  EXPECT_TRUE(SameRect(RECT{0, 0, 0, 0}, c.GetStringRect("abc", 0)));
  EXPECT_TRUE(SameRect(RECT{0, 0, 0, 0}, c.GetWStringRect(u"abc", 0)));
  ZkTextLogReset(FALSE);
}

}  // namespace
