// Fonts under mapping modes: a font's height and width are logical units
// that reach the device through the extents, metrics and extents come back
// in logical units, and the pixels drawn equal those of the font of the same
// device size in MM_TEXT, turned or not, in either graphics mode.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/testhooks.h"

namespace {

const COLORREF kInk = RGB(200, 0, 0);

// A white 32-bpp memory DC drawing transparent text in kInk.
struct Page {
  int width, height;
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bm;
  HGDIOBJ old;
  Page(int w, int h) : width(w), height(h), bm(CreateBitmap(w, h, 1, 32, nullptr)) {
    old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    SetTextColor(dc, kInk);
    SetBkMode(dc, TRANSPARENT);
  }
  ~Page() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  // The ink as '#' and '.', rows joined by '|', read in device pixels.
  std::string Art(int x0, int y0, int w, int h) const {
    int level = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    std::string s;
    for (int y = y0; y < y0 + h; ++y) {
      if (y > y0) s += '|';
      for (int x = x0; x < x0 + w; ++x) s += GetPixel(dc, x, y) == kInk ? '#' : '.';
    }
    RestoreDC(dc, level);
    return s;
  }
  int InkCount() const {
    std::string all = Art(0, 0, width, height);
    int n = 0;
    for (char c : all) n += c == '#';
    return n;
  }
};

HFONT MakeFont(LONG height, LONG width = 0, LONG escapement = 0) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = escapement;
  lf.lfWeight = FW_NORMAL;
  std::strncpy(lf.lfFaceName, "Any Face", LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

// A font selected into a DC for the scope.
struct Selected {
  HDC dc;
  HFONT font;
  HGDIOBJ old;
  Selected(HDC d, HFONT f) : dc(d), font(f), old(SelectObject(d, f)) {}
  ~Selected() {
    SelectObject(dc, old);
    DeleteObject(font);
  }
};

enum class Mapping { Text, LoMetric, Isotropic, Anisotropic, AnisotropicFlipped };

const char* NameOf(Mapping m) {
  switch (m) {
    case Mapping::Text: return "MM_TEXT";
    case Mapping::LoMetric: return "MM_LOMETRIC";
    case Mapping::Isotropic: return "MM_ISOTROPIC";
    case Mapping::Anisotropic: return "MM_ANISOTROPIC";
    default: return "MM_ANISOTROPIC flipped";
  }
}

void Apply(HDC dc, Mapping m) {
  switch (m) {
    case Mapping::Text: SetMapMode(dc, MM_TEXT); break;
    case Mapping::LoMetric: SetMapMode(dc, MM_LOMETRIC); break;  // 96 / 254 pixels a unit, y up
    case Mapping::Isotropic:
      SetMapMode(dc, MM_ISOTROPIC);
      SetWindowExtEx(dc, 100, 100, nullptr);
      SetViewportExtEx(dc, 200, 300, nullptr);  // shrinks to 200 x 200: 2 pixels a unit
      break;
    case Mapping::Anisotropic:
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExtEx(dc, 1, 1, nullptr);
      SetViewportExtEx(dc, 2, 3, nullptr);
      break;
    case Mapping::AnisotropicFlipped:
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExtEx(dc, 2, 2, nullptr);
      SetViewportExtEx(dc, -1, -1, nullptr);  // half a pixel a unit, both axes turned over
      break;
  }
}

// ---- Metrics and extents -----------------------------------------------------

TEST(FontMappingTest, MetricsAndExtentsAreLogicalUnits) {
  struct Case {
    Mapping mapping;
    LONG height, width;
    // the device cell the model makes
    int cellHeight, cellAdvance;
    // answered in logical units
    LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmAveCharWidth;
    LONG extentCx, extentCy;  // "Hello"
  } cases[] = {
      {Mapping::Text, -11, 0, 13, 6, 13, 10, 3, 2, 6, 30, 13},
      // -100 units = 38 pixels of em (37.8), a cell of 45 (44.9), 21 wide.
      {Mapping::LoMetric, -100, 0, 45, 21, 119, 93, 26, 19, 56, 278, 119},
      {Mapping::LoMetric, 100, 0, 38, 18, 101, 77, 24, 16, 48, 238, 101},
      {Mapping::LoMetric, -100, 40, 45, 15, 119, 93, 26, 19, 40, 198, 119},
      {Mapping::Isotropic, -11, 0, 26, 12, 13, 10, 3, 2, 6, 30, 13},
      // The width of a font without lfWidth follows its device height.
      {Mapping::Anisotropic, -11, 0, 39, 18, 13, 10, 3, 2, 9, 45, 13},
      {Mapping::Anisotropic, -11, 5, 39, 10, 13, 10, 3, 2, 5, 25, 13},
      {Mapping::AnisotropicFlipped, -22, 0, 13, 6, 26, 20, 6, 4, 12, 60, 26},
      // lfHeight 0 is the default cell in device pixels.
      {Mapping::AnisotropicFlipped, 0, 0, 13, 6, 26, 20, 6, 4, 12, 60, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(c.mapping)) + " height " + std::to_string(c.height) + " width " +
                 std::to_string(c.width));
    Page page(1, 1);
    Apply(page.dc, c.mapping);
    Selected s(page.dc, MakeFont(c.height, c.width));
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(page.dc, &tm));
    EXPECT_EQ(tm.tmHeight, c.tmHeight);
    EXPECT_EQ(tm.tmAscent, c.tmAscent);
    EXPECT_EQ(tm.tmDescent, c.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, c.tmInternalLeading);
    EXPECT_EQ(tm.tmAveCharWidth, c.tmAveCharWidth);
    EXPECT_EQ(tm.tmMaxCharWidth, c.tmAveCharWidth);
    TEXTMETRICW tw{};
    ASSERT_TRUE(GetTextMetricsW(page.dc, &tw));
    EXPECT_EQ(tw.tmHeight, tm.tmHeight);
    SIZE a{}, w{};
    EXPECT_TRUE(GetTextExtentPoint32A(page.dc, "Hello", 5, &a));
    EXPECT_TRUE(GetTextExtentPoint32W(page.dc, u"Hello", 5, &w));
    EXPECT_EQ(a.cx, c.extentCx);
    EXPECT_EQ(a.cy, c.extentCy);
    EXPECT_EQ(w.cx, a.cx);
    EXPECT_EQ(w.cy, a.cy);
    int widths[2] = {};
    EXPECT_TRUE(GetCharWidth32A(page.dc, 'a', 'b', widths));
    EXPECT_EQ(widths[0], c.tmAveCharWidth);
    // The text log shows the device cell.
    ZkTextLogReset(TRUE);
    EXPECT_TRUE(TextOutA(page.dc, 0, 0, "x", 1));
    ZkTextLogEntry e{};
    ASSERT_TRUE(ZkTextLogGet(0, &e));
    EXPECT_EQ(e.cellHeight, c.cellHeight);
    EXPECT_EQ(e.advance, c.cellAdvance);
    ZkTextLogReset(FALSE);
  }
}

TEST(FontMappingTest, ExtentExPointFitsInLogicalUnits) {
  Page page(1, 1);
  Apply(page.dc, Mapping::Anisotropic);  // x: 2 pixels a unit; the cell 18 pixels, 9 units
  int fit = -1, dx[4] = {};
  SIZE size{};
  EXPECT_TRUE(GetTextExtentExPointA(page.dc, "abcd", 4, 20, &fit, dx, &size));
  EXPECT_EQ(fit, 2);
  const int cumulative[4] = {9, 18, 27, 36};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dx[i], cumulative[i]) << i;
  EXPECT_EQ(size.cx, 36);
  EXPECT_EQ(size.cy, 13);
}

// ---- Pixels ------------------------------------------------------------------

// Each case draws "Ag" at a logical point under a mapping and, beside it, in
// MM_TEXT at the device point with the font of the same device size.
TEST(FontMappingTest, ScaledTextDrawsTheDeviceSizedFont) {
  struct Case {
    Mapping mapping;
    LONG height;        // logical
    POINT at;           // logical
    LONG deviceHeight;  // the MM_TEXT font of the same cell
    POINT device;       // where `at` lands
    LONG escapement;
    int graphicsMode;
  } cases[] = {
      {Mapping::LoMetric, -100, {26, -26}, -38, {10, 10}, 0, GM_COMPATIBLE},
      {Mapping::Isotropic, -11, {5, 5}, -22, {10, 10}, 0, GM_COMPATIBLE},
      {Mapping::Anisotropic, 13, {4, 4}, 39, {8, 12}, 0, GM_COMPATIBLE},
      {Mapping::AnisotropicFlipped, 26, {-20, -20}, 13, {10, 10}, 0, GM_COMPATIBLE},
      // Turned text: the same turn about the same device point.
      {Mapping::LoMetric, -100, {160, -160}, -38, {60, 60}, 900, GM_ADVANCED},
      {Mapping::Isotropic, -11, {30, 30}, -22, {60, 60}, 1800, GM_ADVANCED},
      {Mapping::Isotropic, -11, {30, 30}, -22, {60, 60}, 450, GM_ADVANCED},
      {Mapping::AnisotropicFlipped, 26, {-120, -120}, 13, {60, 60}, 2700, GM_ADVANCED},
      {Mapping::LoMetric, -100, {160, -160}, -38, {60, 60}, 900, GM_COMPATIBLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(c.mapping)) + " escapement " + std::to_string(c.escapement));
    Page mapped(120, 120), plain(120, 120);
    SetGraphicsMode(mapped.dc, c.graphicsMode);
    SetGraphicsMode(plain.dc, c.graphicsMode);
    Apply(mapped.dc, c.mapping);
    POINT p = c.at;
    LPtoDP(mapped.dc, &p, 1);
    EXPECT_EQ(p.x, c.device.x);
    EXPECT_EQ(p.y, c.device.y);
    {
      Selected a(mapped.dc, MakeFont(c.height, 0, c.escapement));
      Selected b(plain.dc, MakeFont(c.deviceHeight, 0, c.escapement));
      EXPECT_TRUE(TextOutA(mapped.dc, c.at.x, c.at.y, "Ag", 2));
      EXPECT_TRUE(TextOutA(plain.dc, c.device.x, c.device.y, "Ag", 2));
    }
    EXPECT_GT(plain.InkCount(), 30);  // "Ag" in the smallest cell here has 34
    EXPECT_EQ(mapped.Art(0, 0, 120, 120), plain.Art(0, 0, 120, 120));
  }
}

TEST(FontMappingTest, TurnedGlyphExactPixels) {
  // "I" (ink at (1..3, 3), (2, 4..8), (1..3, 9) of its cell) turned about
  // the reference point (20, 20), in the advanced mode.
  struct Case {
    LONG escapement;
    RECT window;  // device pixels read
    const char* art;
  } cases[] = {
      // A quarter turn: cell (x, y) lands on (20 + y, 20 - x - 1).
      {900, {23, 16, 30, 19}, "#.....#|#######|#.....#"},
      // A half turn: cell (x, y) lands on (20 - x - 1, 20 - y - 1).
      {1800, {16, 10, 19, 17}, "###|.#.|.#.|.#.|.#.|.#.|###"},
      // Three quarters: cell (x, y) lands on (20 - y - 1, 20 + x).
      {2700, {10, 21, 17, 24}, "#.....#|#######|#.....#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escapement);
    Page page(40, 40);
    SetGraphicsMode(page.dc, GM_ADVANCED);
    Selected s(page.dc, MakeFont(-11, 0, c.escapement));
    EXPECT_TRUE(TextOutA(page.dc, 20, 20, "I", 1));
    const int w = c.window.right - c.window.left, h = c.window.bottom - c.window.top;
    EXPECT_EQ(page.Art(c.window.left, c.window.top, w, h), c.art);
    EXPECT_EQ(page.InkCount(), 11);
  }
}

// ---- Per-character advances, the current position and DrawText --------------

TEST(FontMappingTest, AdvancesAndCurrentPositionMapToo) {
  // x: 2 pixels a unit. Advances of 5 units put the cells 10 pixels apart.
  Page spaced(60, 40), reference(60, 40);
  Apply(spaced.dc, Mapping::Anisotropic);
  const INT dx[3] = {5, 5, 5};
  EXPECT_TRUE(ExtTextOutA(spaced.dc, 1, 1, 0, nullptr, "III", 3, dx));
  {
    Selected font(reference.dc, MakeFont(-33));
    const INT deviceDx[3] = {10, 10, 10};
    EXPECT_TRUE(ExtTextOutA(reference.dc, 2, 3, 0, nullptr, "III", 3, deviceDx));
  }
  EXPECT_EQ(spaced.Art(0, 0, 60, 40), reference.Art(0, 0, 60, 40));

  // TA_UPDATECP moves by the logical width, whichever way x runs.
  struct Case {
    Mapping mapping;
    LONG expectedX;
  } cases[] = {
      {Mapping::Text, 100 + 12},
      {Mapping::Anisotropic, 100 + 18},        // 36 pixels = 18 units
      // The stock font's 11 units are 6 pixels of em there: a cell 3 wide;
      // 6 pixels = 12 units, x turned over.
      {Mapping::AnisotropicFlipped, 100 - 12},
  };
  for (const Case& c : cases) {
    Page page(1, 1);
    Apply(page.dc, c.mapping);
    SetTextAlign(page.dc, TA_UPDATECP);
    MoveToEx(page.dc, 100, 7, nullptr);
    EXPECT_TRUE(TextOutA(page.dc, 0, 0, "ab", 2));
    POINT cp{};
    GetCurrentPositionEx(page.dc, &cp);
    EXPECT_EQ(cp.x, c.expectedX) << NameOf(c.mapping);
    EXPECT_EQ(cp.y, 7);
  }
}

TEST(FontMappingTest, DrawTextMeasuresAndPlacesInLogicalUnits) {
  // In MM_LOMETRIC y grows upwards: the lines go down the page, so the
  // measured bottom lies below the top in logical units.
  struct Case {
    Mapping mapping;
    LONG height;
    RECT given;
    int answer;
    RECT measured;
  } cases[] = {
      {Mapping::Text, -11, {5, 7, 5, 7}, 39, {5, 7, 11, 46}},
      // Three cells of 45 pixels = 357 units; one of 21 pixels = 56 units.
      {Mapping::LoMetric, -100, {0, 0, 0, 0}, 357, {0, 0, 56, -357}},
      {Mapping::Isotropic, -11, {10, 10, 10, 10}, 39, {10, 10, 16, 49}},
      {Mapping::AnisotropicFlipped, 0, {0, 0, 0, 0}, 78, {0, 0, -12, -78}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(NameOf(c.mapping));
    Page page(1, 1);
    Apply(page.dc, c.mapping);
    Selected s(page.dc, MakeFont(c.height));
    RECT r = c.given;
    EXPECT_EQ(DrawTextA(page.dc, "a\n\nb", -1, &r, DT_CALCRECT), c.answer);
    EXPECT_EQ(r.left, c.measured.left);
    EXPECT_EQ(r.top, c.measured.top);
    EXPECT_EQ(r.right, c.measured.right);
    EXPECT_EQ(r.bottom, c.measured.bottom);
  }

  // Drawn: the lines of a mapped DrawText are those of the device-sized font
  // in MM_TEXT at the rectangle's device box.
  Page mapped(100, 100), plain(100, 100);
  Apply(mapped.dc, Mapping::Isotropic);
  RECT logical{5, 5, 45, 45};  // device (10, 10, 90, 90)
  RECT device{10, 10, 90, 90};
  {
    Selected a(mapped.dc, MakeFont(-11));
    Selected b(plain.dc, MakeFont(-22));
    EXPECT_EQ(DrawTextA(mapped.dc, "ab cd ef gh", -1, &logical, DT_WORDBREAK | DT_CENTER), 26);
    EXPECT_EQ(DrawTextA(plain.dc, "ab cd ef gh", -1, &device, DT_WORDBREAK | DT_CENTER), 52);
  }
  EXPECT_GT(plain.InkCount(), 40);
  EXPECT_EQ(mapped.Art(0, 0, 100, 100), plain.Art(0, 0, 100, 100));
}

}  // namespace
