// Fonts and text: the metric model of the built-in font, extents, the
// pixels TextOut, ExtTextOut and DrawText draw, and the text log.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "font/BuiltinFont.h"
#include "platform/testhooks.h"

// The pixel positions, extents and pictures in the tests below are worked out from this cell, so a
// changed font stops the build here and not in dozens of comparisons.
static_assert(zk::font::kCellCount == 224, "a cell for each character 0x20-0xFF");
static_assert(zk::font::kCellWidth == 6 && zk::font::kCellHeight == 13, "the 6 x 13 cell");

namespace {

// Three distinct colours let one look at a pixel tell untouched canvas, glyph ink and text
// background apart.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kInk = RGB(200, 0, 0);
const COLORREF kBack = RGB(0, 0, 200);

// A white 32-bpp memory DC; text in kInk on kBack.
struct Canvas {
  int width, height;
  // dc is declared before bm and old, so it exists when the constructor body selects the bitmap
  // into it.
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bm;
  HGDIOBJ old;
  Canvas(int w, int h) : width(w), height(h), bm(CreateBitmap(w, h, 1, 32, nullptr)) {
    old = SelectObject(dc, bm);
    // Touched and Art treat white as not drawn on, so the whole bitmap has to be white before a
    // test draws.
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    SetTextColor(dc, kInk);
    SetBkColor(dc, kBack);
  }
  ~Canvas() {
    // The original bitmap goes back first, so bm is out of the DC when it is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  // '#' ink, '-' background, '.' untouched, rows joined by '|'.
  std::string Art(int x0, int y0, int w, int h) const {
    std::string s;
    for (int y = y0; y < y0 + h; ++y) {
      // Each row but the last is followed by a bar, so the pixel in column x of row y stands at
      // index y * (w + 1) + x. Several tests cut pictures up by this rule.
      if (y > y0) s += '|';
      for (int x = x0; x < x0 + w; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        // The question mark stands for any other colour, including the CLR_INVALID that GetPixel
        // gives outside the clip or the bitmap.
        s += c == kInk ? '#' : c == kBack ? '-' : c == kWhite ? '.' : '?';
      }
    }
    return s;
  }
  // The box of every pixel that is not white.
  RECT Touched() const {
    // The box starts inside out, so the first coloured pixel sets all four edges. A canvas without
    // one answers {width, height, 0, 0}, which equals none of the expected boxes.
    RECT r{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (GetPixel(dc, x, y) != kWhite) {
          r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
          // Right and bottom are exclusive, hence the + 1: a single pixel at (0, 0) gives {0, 0,
          // 1, 1}.
          r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
  std::vector<COLORREF> Pixels() const {
    std::vector<COLORREF> v;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) v.push_back(GetPixel(dc, x, y));
    return v;
  }
};

// A font selected into a DC for the scope.
struct Selected {
  HDC dc;
  HFONT font;
  HGDIOBJ old;
  // This takes over the font: the destructor deletes it, so callers pass the result of MakeFont
  // straight in and keep no handle.
  Selected(HDC d, HFONT f) : dc(d), font(f), old(SelectObject(d, f)) {}
  ~Selected() {
    // The DC must still exist here. Declaring a Selected after its canvas in the same scope
    // ensures that, because locals are destroyed in reverse order.
    SelectObject(dc, old);
    DeleteObject(font);
  }
};

// A negative height is a character height, a positive one a cell height, and 0 asks for the
// default size. The caller owns the font it gets.
HFONT MakeFont(LONG height, LONG weight = FW_NORMAL, BYTE italic = 0, BYTE underline = 0,
               BYTE strike = 0, LONG escapement = 0, LONG width = 0, const char* face = "Any Face") {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strike;
  // At most 31 characters are copied; the zeroed record supplies the terminator when the name is
  // cut.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// This is the picture Art gives for a transparent 'A' in its 6 x 13 cell: ink in rows 3-9 and
// columns 0-4, with 13 * 7 - 1 = 90 characters in all.
const char* kGlyphA =
    "......|......|......|.###..|#...#.|#...#.|#####.|#...#.|#...#.|#...#.|......|......|......";

// ---- Metrics ---------------------------------------------------------------

TEST(FontMetricsTest, SizesFollowTheModel) {
  // The cell is 13/11 of a character height, and the other values scale from the 13-pixel cell
  // with rounding. For -16: 16 * 13 / 11 = 18.9 gives 19, the ascent 19 * 10 / 13 = 14.6 gives 15,
  // the descent is the remaining 4, the leading 19 * 2 / 13 = 2.9 gives 3 and the width 19 * 6 /
  // 13 = 8.8 gives 9. A width given by the caller replaces the derived one.
  struct Case {
    LONG height, weight, width;
    LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmAveCharWidth;
  } cases[] = {
      {-11, FW_NORMAL, 0, 13, 10, 3, 2, 6},  // 8 pt at 96 dpi
      {0, FW_NORMAL, 0, 13, 10, 3, 2, 6},
      {13, FW_NORMAL, 0, 13, 10, 3, 2, 6},
      {-22, FW_NORMAL, 0, 26, 20, 6, 4, 12},
      {26, FW_NORMAL, 0, 26, 20, 6, 4, 12},
      {-16, FW_NORMAL, 0, 19, 15, 4, 3, 9},
      {-11, FW_BOLD, 0, 13, 10, 3, 2, 7},    // synthesised bold: one pixel wider
      {-11, FW_NORMAL, 10, 13, 10, 3, 2, 10},
      {-100000000, FW_NORMAL, 0, 1024, 788, 236, 158, 473},  // the largest cell
  };
  for (const Case& c : cases) {
    // Metrics need a DC but no pixels, so one pixel is enough.
    Canvas canvas(1, 1);
    Selected s(canvas.dc, MakeFont(c.height, c.weight, 0, 0, 0, 0, c.width));
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
    SCOPED_TRACE(c.height);
    EXPECT_EQ(tm.tmHeight, c.tmHeight);
    EXPECT_EQ(tm.tmAscent, c.tmAscent);
    EXPECT_EQ(tm.tmDescent, c.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, c.tmInternalLeading);
    EXPECT_EQ(tm.tmExternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, c.tmAveCharWidth);
    // The widest character equals the average one, because all characters advance by the same
    // cell.
    EXPECT_EQ(tm.tmMaxCharWidth, c.tmAveCharWidth);
    EXPECT_EQ(tm.tmWeight, c.weight);
    TEXTMETRICW tw{};
    ASSERT_TRUE(GetTextMetricsW(canvas.dc, &tw));
    EXPECT_EQ(tw.tmHeight, tm.tmHeight);
    EXPECT_EQ(tw.tmAveCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(tw.tmFirstChar, 0x20);
    EXPECT_EQ(tm.tmLastChar, 0xFF);
  }
}

TEST(FontMetricsTest, StockFontsAreTheCellOfTheDialogUnits) {
  for (int stock : {SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, OEM_FIXED_FONT,
                    SYSTEM_FIXED_FONT, DEVICE_DEFAULT_FONT}) {
    Canvas canvas(1, 1);
    // A stock font needs no Selected around it: it is not deleted afterwards, and the canvas takes
    // its DC down with it.
    SelectObject(canvas.dc, GetStockObject(stock));
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
    EXPECT_EQ(tm.tmHeight, 13) << stock;
    EXPECT_EQ(tm.tmAveCharWidth, 6) << stock;
  }
}

TEST(FontMetricsTest, FaceNameIsKept) {
  Canvas canvas(1, 1);
  Selected s(canvas.dc, MakeFont(-11, FW_NORMAL, 0, 0, 0, 0, 0, "Anything Sans"));
  char a[LF_FACESIZE] = {};
  // A null buffer asks for the length, which counts the terminator: 13 characters and 1 make 14.
  EXPECT_EQ(GetTextFaceA(canvas.dc, 0, nullptr), 14);
  EXPECT_EQ(GetTextFaceA(canvas.dc, sizeof a, a), 14);
  EXPECT_STREQ(a, "Anything Sans");
  char shortBuffer[5] = {};
  // A short buffer receives four characters and a terminator, and the answer is what was stored,
  // not what was needed.
  EXPECT_EQ(GetTextFaceA(canvas.dc, 5, shortBuffer), 5);
  EXPECT_STREQ(shortBuffer, "Anyt");
  WCHAR w[LF_FACESIZE] = {};
  EXPECT_EQ(GetTextFaceW(canvas.dc, LF_FACESIZE, w), 14);
  EXPECT_EQ(std::u16string(w), u"Anything Sans");
}

// ---- Extents -----------------------------------------------------------------

TEST(TextExtentTest, EveryCharacterAdvancesByTheCell) {
  Canvas canvas(1, 1);
  SIZE a{}, w{};
  EXPECT_TRUE(GetTextExtentPoint32A(canvas.dc, "Hello", 5, &a));
  EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc, u"Hello", 5, &w));
  EXPECT_EQ(a.cx, 30);
  EXPECT_EQ(a.cy, 13);
  EXPECT_EQ(w.cx, a.cx);
  EXPECT_EQ(w.cy, a.cy);
  // An empty string has no width but still the height of a line.
  EXPECT_TRUE(GetTextExtentPoint32A(canvas.dc, "", 0, &a));
  EXPECT_EQ(a.cx, 0);
  EXPECT_EQ(a.cy, 13);

  int fit = -1, dx[5] = {};
  SIZE ex{};
  // The limit is 20 pixels: three characters take 18 and a fourth would reach 24, so 3 fit. The
  // extent and the dx array still cover the whole string.
  EXPECT_TRUE(GetTextExtentExPointA(canvas.dc, "Hello", 5, 20, &fit, dx, &ex));
  EXPECT_EQ(fit, 3);
  EXPECT_EQ(ex.cx, 30);
  const int cumulative[5] = {6, 12, 18, 24, 30};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dx[i], cumulative[i]);
  int fitW = -1;
  // The limit is inclusive, so three characters of exactly 18 pixels still fit. The array of
  // partial widths may be left out.
  EXPECT_TRUE(GetTextExtentExPointW(canvas.dc, u"Hello", 5, 18, &fitW, nullptr, &ex));
  EXPECT_EQ(fitW, 3);

  int widths[3] = {};
  // The last character belongs to the range, so 'A' to 'C' fills three widths.
  EXPECT_TRUE(GetCharWidth32A(canvas.dc, 'A', 'C', widths));
  for (int v : widths) EXPECT_EQ(v, 6);
  EXPECT_TRUE(GetCharWidth32W(canvas.dc, 0x20AC, 0x20AC, widths));
  EXPECT_EQ(widths[0], 6);
  // A range whose end lies before its start is refused.
  EXPECT_FALSE(GetCharWidth32A(canvas.dc, 'C', 'A', widths));

  // Synthesised bold widens each cell to 7 pixels, so five characters take 35.
  Selected bold(canvas.dc, MakeFont(-11, FW_BOLD));
  EXPECT_TRUE(GetTextExtentPoint32A(canvas.dc, "Hello", 5, &a));
  EXPECT_EQ(a.cx, 35);
}

// ---- Glyph pixels ----------------------------------------------------------

TEST(TextPixelTest, GlyphDrawnOpaqueAndTransparent) {
  // Two columns and one row beyond the cell would show any background that spills over. A new DC
  // draws opaque, so no mode is set here.
  Canvas opaque(8, 14);
  EXPECT_TRUE(TextOutA(opaque.dc, 0, 0, "A", 1));
  std::string art = kGlyphA;
  std::string withBack;
  for (char c : art) withBack += c == '.' ? '-' : c;
  // The cell (6 x 13) gets the background; outside it nothing changes.
  std::string expected;
  // The step of 7 jumps over a row's six characters and its bar. Each row is then widened to the
  // canvas with two untouched columns.
  for (size_t row = 0, start = 0; row < 13; ++row, start += 7)
    expected += withBack.substr(start, 6) + "..|";
  expected += "........";
  EXPECT_EQ(opaque.Art(0, 0, 8, 14), expected);

  Canvas transparent(8, 14);
  SetBkMode(transparent.dc, TRANSPARENT);
  EXPECT_TRUE(TextOutW(transparent.dc, 0, 0, u"A", 1));
  EXPECT_EQ(transparent.Art(0, 0, 6, 13), kGlyphA);
  RECT touched = transparent.Touched();
  // Without a background only ink counts: columns 0-4 and rows 3-9, with exclusive right and
  // bottom edges.
  EXPECT_TRUE(SameRect(touched, RECT{0, 3, 5, 10})) << RectText(touched);
}

TEST(TextPixelTest, LargerSizesScaleByNearestPixel) {
  // A 26-pixel cell (12 wide) doubles every pixel of the 13-pixel one.
  Canvas small(6, 13), large(12, 26);
  SetBkMode(small.dc, TRANSPARENT);
  SetBkMode(large.dc, TRANSPARENT);
  Selected s(large.dc, MakeFont(26));
  // TextOut draws the ampersand as an ordinary character; only DrawText reads it as a prefix.
  EXPECT_TRUE(TextOutA(small.dc, 0, 0, "&", 1));
  EXPECT_TRUE(TextOutA(large.dc, 0, 0, "&", 1));
  // Halving the coordinates finds the source pixel: (11, 25) in the large cell comes from (5, 12)
  // in the small one.
  for (int y = 0; y < 26; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(GetPixel(large.dc, x, y), GetPixel(small.dc, x / 2, y / 2)) << x << "," << y;
}

TEST(TextPixelTest, SynthesisedStyles) {
  // Bold is the glyph joined with a copy of itself one pixel to the right, so the stem in column 2
  // also fills column 3. The underline lies in row 11 and the strike-out in row 7, both across the
  // six columns of the cell. The window is 7 wide to hold the bold cell.
  struct Case {
    const char* name;
    LONG weight;
    BYTE italic, underline, strike;
    const char* art;  // 'I' in a 7 x 13 window, transparent
  } cases[] = {
      {"plain", FW_NORMAL, 0, 0, 0,
       ".......|.......|.......|.###...|..#....|..#....|..#....|..#....|..#....|.###...|"
       ".......|.......|......."},
      {"bold", FW_BOLD, 0, 0, 0,
       ".......|.......|.......|.####..|..##...|..##...|..##...|..##...|..##...|.####..|"
       ".......|.......|......."},
      {"underline", FW_NORMAL, 0, 1, 0,
       ".......|.......|.......|.###...|..#....|..#....|..#....|..#....|..#....|.###...|"
       ".......|######.|......."},
      {"strike-out", FW_NORMAL, 0, 0, 1,
       ".......|.......|.......|.###...|..#....|..#....|..#....|######.|..#....|.###...|"
       ".......|.......|......."},
      // Row y shifts right by (9 - y) / 4: one pixel at rows 2-5, none at rows 6-9.
      {"italic", FW_NORMAL, 1, 0, 0,
       ".......|.......|.......|..###..|...#...|...#...|..#....|..#....|..#....|.###...|"
       ".......|.......|......."},
  };
  for (const Case& c : cases) {
    Canvas canvas(7, 13);
    SetBkMode(canvas.dc, TRANSPARENT);
    Selected s(canvas.dc, MakeFont(-11, c.weight, c.italic, c.underline, c.strike));
    EXPECT_TRUE(TextOutA(canvas.dc, 0, 0, "I", 1));
    EXPECT_EQ(canvas.Art(0, 0, 7, 13), c.art) << c.name;
  }
}

TEST(TextPixelTest, EveryCellStaysInsideItsColumns) {
  // Undefined code points and control bytes draw the box of 0x7F; every
  // other character but the spaces has ink, all of it in columns 0-4.
  Canvas box(6, 13);
  SetBkMode(box.dc, TRANSPARENT);
  TextOutA(box.dc, 0, 0, "\x7F", 1);
  const std::string boxArt = box.Art(0, 0, 6, 13);
  EXPECT_NE(boxArt.find('#'), std::string::npos);
  // The loop starts at 1, so the zero byte is not tested.
  for (int c = 0x01; c <= 0xFF; ++c) {
    // A fresh canvas for each character matters because transparent drawing would leave the ink of
    // earlier ones in place.
    Canvas canvas(6, 13);
    SetBkMode(canvas.dc, TRANSPARENT);
    char ch = char(c);
    TextOutA(canvas.dc, 0, 0, &ch, 1);
    std::string art = canvas.Art(0, 0, 6, 13);
    // Besides the control bytes, the five values from 0x81 to 0x9D are the ones Windows-1252
    // leaves undefined.
    bool undefined = c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 ||
                     c == 0x9D;
    if (undefined) {
      EXPECT_EQ(art, boxArt) << c;
    } else if (c == 0x20 || c == 0xA0) {
      EXPECT_EQ(art.find('#'), std::string::npos) << c;
    } else {
      EXPECT_NE(art.find('#'), std::string::npos) << c;
      EXPECT_NE(art, boxArt) << c;
      // Index row * 7 + 5 is the last column of a row. Keeping it empty leaves a gap between
      // neighbouring characters.
      for (size_t row = 0; row < 13; ++row) EXPECT_EQ(art[row * 7 + 5], '.') << c;
    }
  }
}

TEST(TextPixelTest, WideAndAnsiFormsDrawAlike) {
  Canvas a(80, 13), w(80, 13);
  // "Zelk é€ Ÿ" in Windows-1252 bytes and in UTF-16.
  EXPECT_TRUE(TextOutA(a.dc, 1, 0, "Zelk \xE9\x80 \x9F", 9));
  // The code page maps 0x80 to U+20AC and 0x9F to U+0178, so equal pixels show that the ANSI form
  // is converted before drawing. Both strings have nine characters.
  EXPECT_TRUE(TextOutW(w.dc, 1, 0, u"Zelk \u00E9\u20AC \u0178", 9));
  EXPECT_EQ(a.Pixels(), w.Pixels());
  Canvas da(80, 13), dw(80, 13);
  RECT ra{0, 0, 80, 13}, rw{0, 0, 80, 13};
  // The length -1 means up to the terminator. The ampersand takes no cell, so both forms must also
  // centre and underline alike.
  EXPECT_EQ(DrawTextA(da.dc, "&Zelk \xE9\x80", -1, &ra, DT_SINGLELINE | DT_CENTER), 13);
  EXPECT_EQ(DrawTextW(dw.dc, u"&Zelk \u00E9\u20AC", -1, &rw, DT_SINGLELINE | DT_CENTER), 13);
  EXPECT_EQ(da.Pixels(), dw.Pixels());
  // A character outside the code page shows the box.
  Canvas boxA(6, 13), boxW(6, 13);
  TextOutA(boxA.dc, 0, 0, "\x7F", 1);
  TextOutW(boxW.dc, 0, 0, u"\u4E2D", 1);
  EXPECT_EQ(boxA.Pixels(), boxW.Pixels());
}

TEST(TextPixelTest, EscapementTurnsTheGlyphs) {
  Canvas upright(40, 40), turned(40, 40);
  SetBkMode(upright.dc, TRANSPARENT);
  SetBkMode(turned.dc, TRANSPARENT);
  EXPECT_TRUE(TextOutA(upright.dc, 20, 20, "Ag", 2));
  // Escapement counts tenths of a degree, so 900 is a quarter turn.
  Selected s(turned.dc, MakeFont(-11, FW_NORMAL, 0, 0, 0, 900));
  EXPECT_TRUE(TextOutA(turned.dc, 20, 20, "Ag", 2));
  // A quarter turn anticlockwise: run pixel (x, y) from the reference point
  // lands on (y, -x - 1).
  int ink = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      bool up = GetPixel(upright.dc, x, y) == kInk;
      int rx = x - 20, ry = y - 20;
      // For example, the upright pixel (23, 25) lies 3 right of and 5 below the reference point,
      // so it lands on (25, 16).
      int tx = 20 + ry, ty = 20 - rx - 1;
      // Pixels whose turned place falls off the canvas have no counterpart to read.
      if (tx < 0 || tx >= 40 || ty < 0 || ty >= 40) continue;
      ink += up;
      EXPECT_EQ(GetPixel(turned.dc, tx, ty) == kInk, up) << x << "," << y;
    }
  // Two blank canvases would pass the comparison as well, so some ink must have been seen.
  EXPECT_GT(ink, 20);
}

// ---- Placement -------------------------------------------------------------

TEST(TextAlignTest, ReferencePointPlacesTheCells) {
  // "AB" fills 12 x 13 pixels. Right alignment starts it at 20 - 12 = 8, centring at 20 - 6 = 14,
  // the baseline puts its top at 20 - 10 = 10 and the bottom at 20 - 13 = 7. Text is drawn opaque,
  // so the touched pixels are exactly the cells.
  struct Case {
    UINT align;
    RECT cells;  // "AB" drawn at (20, 20)
  } cases[] = {
      {TA_LEFT | TA_TOP, {20, 20, 32, 33}},      {TA_RIGHT | TA_TOP, {8, 20, 20, 33}},
      {TA_CENTER | TA_TOP, {14, 20, 26, 33}},    {TA_LEFT | TA_BASELINE, {20, 10, 32, 23}},
      {TA_LEFT | TA_BOTTOM, {20, 7, 32, 20}},    {TA_RIGHT | TA_BOTTOM, {8, 7, 20, 20}},
      {TA_CENTER | TA_BASELINE, {14, 10, 26, 23}},
  };
  for (const Case& c : cases) {
    Canvas canvas(50, 40);
    SetTextAlign(canvas.dc, c.align);
    // Restarting the log for each case makes entry 0 the call under test.
    ZkTextLogReset(TRUE);
    EXPECT_TRUE(TextOutA(canvas.dc, 20, 20, "AB", 2));
    RECT touched = canvas.Touched();
    EXPECT_TRUE(SameRect(touched, c.cells)) << c.align << ": " << RectText(touched);
    ZkTextLogEntry e{};
    ASSERT_TRUE(ZkTextLogGet(0, &e));
    EXPECT_TRUE(SameRect(e.box, c.cells)) << c.align;
    // The log keeps the reference point as it was passed, whatever corner of the box it became.
    EXPECT_EQ(e.reference.x, 20);
    EXPECT_EQ(e.reference.y, 20);
  }
  // Recording is switched off again because the log outlives the canvas and would be seen by later
  // tests.
  ZkTextLogReset(FALSE);
}

TEST(TextAlignTest, UpdateCpMovesTheCurrentPosition) {
  Canvas canvas(60, 20);
  SetTextAlign(canvas.dc, TA_UPDATECP);
  MoveToEx(canvas.dc, 5, 2, nullptr);
  ZkTextLogReset(TRUE);
  // With TA_UPDATECP the text starts at the current position, so the 40s are ignored. They lie
  // outside the canvas height and differ clearly from the expected place.
  EXPECT_TRUE(TextOutA(canvas.dc, 40, 40, "ab", 2));
  EXPECT_TRUE(TextOutA(canvas.dc, 40, 40, "cd", 2));
  POINT cp{};
  GetCurrentPositionEx(canvas.dc, &cp);
  // Two calls of two characters each advance by 12, so 5 becomes 17 and then 29.
  EXPECT_EQ(cp.x, 29);
  EXPECT_EQ(cp.y, 2);
  ZkTextLogEntry second{};
  ASSERT_TRUE(ZkTextLogGet(1, &second));
  EXPECT_TRUE(SameRect(second.box, RECT{17, 2, 29, 15})) << RectText(second.box);
  SetTextAlign(canvas.dc, TA_UPDATECP | TA_RIGHT);
  EXPECT_TRUE(TextOutA(canvas.dc, 0, 0, "x", 1));
  GetCurrentPositionEx(canvas.dc, &cp);
  // Right-aligned text ends at the current position and moves it left by its width: 29 - 6 = 23.
  EXPECT_EQ(cp.x, 23);
  ZkTextLogReset(FALSE);
}

TEST(ExtTextOutTest, OpaqueClippedAndSpacing) {
  Canvas canvas(30, 16);
  SetBkMode(canvas.dc, TRANSPARENT);
  RECT r{2, 1, 9, 15};
  // The rectangle is filled because of ETO_OPAQUE, although the background mode is TRANSPARENT. A
  // null spacing array means the normal advance.
  EXPECT_TRUE(ExtTextOutA(canvas.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, "AB", 2, nullptr));
  // The rectangle is background, text inside it ink, nothing outside it.
  RECT touched = canvas.Touched();
  EXPECT_TRUE(SameRect(touched, r)) << RectText(touched);
  EXPECT_EQ(canvas.Art(2, 3, 7, 1), "##--###");  // A's columns 2-3, then B from x 6
  EXPECT_EQ(canvas.Art(6, 4, 3, 1), "#--");

  Canvas spaced(30, 13);
  SetBkMode(spaced.dc, TRANSPARENT);
  // The first entry moves the second 'A' to x = 10, four pixels beyond the normal place. The
  // logged width is the sum of the entries, 16.
  const INT dx[2] = {10, 6};
  ZkTextLogReset(TRUE);
  EXPECT_TRUE(ExtTextOutW(spaced.dc, 0, 0, 0, nullptr, u"AA", 2, dx));
  EXPECT_EQ(spaced.Art(10, 0, 6, 13), kGlyphA);
  EXPECT_EQ(spaced.Art(6, 0, 4, 13), "....|....|....|....|....|....|....|....|....|....|....|....|....");
  ZkTextLogEntry e{};
  ASSERT_TRUE(ZkTextLogGet(0, &e));
  EXPECT_TRUE(SameRect(e.box, RECT{0, 0, 16, 13}));
  ZkTextLogReset(FALSE);

  Canvas empty(10, 10);
  RECT all{0, 0, 10, 10};
  // With no text at all the call still fills the rectangle, so a null string is accepted when the
  // length is 0.
  EXPECT_TRUE(ExtTextOutA(empty.dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr));
  EXPECT_EQ(GetPixel(empty.dc, 9, 9), kBack);
}

TEST(TextClipTest, DrawingStaysInsideTheDcClip) {
  Canvas canvas(20, 13);
  IntersectClipRect(canvas.dc, 0, 0, 3, 13);
  // Opaque cells would cover 18 columns; the clip leaves the first three at full height.
  EXPECT_TRUE(TextOutA(canvas.dc, 0, 0, "AAA", 3));
  SelectClipRgn(canvas.dc, 0);  // GetPixel answers CLR_INVALID outside the clip
  RECT touched = canvas.Touched();
  EXPECT_TRUE(SameRect(touched, RECT{0, 0, 3, 13})) << RectText(touched);
}

// ---- DrawText ----------------------------------------------------------------

TEST(DrawTextTest, CalcRectMeasuresLines) {
  // At 30 pixels "aa bb" just fits, giving two lines; at 29 each word gets its own, giving three
  // lines and a width of 12. Tab stops lie 8 characters apart, so "a\tb" ends at 48 + 6 = 54. A
  // carriage return with its line feed is one break, two carriage returns are two. Under
  // DT_SINGLELINE the line feed takes a cell like any character.
  struct Case {
    const char16_t* text;
    UINT format;
    LONG width;  // of the rectangle given
    int height;
    LONG right;
  } cases[] = {
      {u"a\n\nb", 0, 100, 39, 6},
      {u"a\r\n\r\nb", 0, 100, 39, 6},
      {u"a\r\rb", 0, 100, 39, 6},
      {u"abc", 0, 100, 13, 18},
      {u"a\nb", DT_SINGLELINE, 100, 13, 18},
      {u"aa bb cc", DT_WORDBREAK, 30, 26, 30},
      {u"aa bb cc", DT_WORDBREAK, 29, 39, 12},
      {u"abcdefgh ij", DT_WORDBREAK, 20, 26, 48},  // a long word keeps its line
      {u"a\tb", DT_EXPANDTABS, 100, 13, 54},
      {u"&File", 0, 100, 13, 24},
      {u"&File", DT_NOPREFIX, 100, 13, 30},
      {u"a&&b", 0, 100, 13, 18},
      {u"", 0, 100, 0, 0},
  };
  for (const Case& c : cases) {
    Canvas canvas(1, 1);
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    // The call replaces the right and bottom edges, so each case starts with a new rectangle.
    RECT r{0, 0, c.width, 0};
    EXPECT_EQ(DrawTextW(canvas.dc, c.text, -1, &r, c.format | DT_CALCRECT), c.height)
        << c.format << " " << c.width;
    EXPECT_EQ(r.bottom, c.height);
    EXPECT_EQ(r.right, c.right) << c.format << " " << c.width;
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(255, 255, 255));  // measured, not drawn
  }
  Canvas canvas(1, 1);
  // The origin is not zero here: the edges become 5 + 6 = 11 and 7 + 39 = 46, while the answer
  // stays the height alone. The empty width does not matter without DT_WORDBREAK.
  RECT r{5, 7, 5, 7};
  EXPECT_EQ(DrawTextA(canvas.dc, "a\n\nb", -1, &r, DT_CALCRECT), 39);
  EXPECT_TRUE(SameRect(r, RECT{5, 7, 11, 46}));
}

TEST(DrawTextTest, AlignmentsPlaceEachLine) {
  // The rectangle is 60 x 40. Centring "ab" gives 10 + (60 - 12) / 2 = 34, and vertical centring
  // gives 10 + 13 = 23, with (40 - 13) / 2 rounded down. The answer runs from the top of the
  // rectangle to the bottom of the text: 36 - 10 = 26 there, and the full 40 for DT_BOTTOM.
  struct Case {
    UINT format;
    const char* text;
    std::vector<RECT> lines;  // in the rectangle (10, 10, 70, 50)
    int answer;
  } cases[] = {
      {DT_LEFT, "ab\ncdef", {{10, 10, 22, 23}, {10, 23, 34, 36}}, 26},
      {DT_CENTER, "ab\ncdef", {{34, 10, 46, 23}, {28, 23, 52, 36}}, 26},
      {DT_RIGHT, "ab\ncdef", {{58, 10, 70, 23}, {46, 23, 70, 36}}, 26},
      {DT_SINGLELINE | DT_VCENTER, "ab", {{10, 23, 22, 36}}, 26},
      {DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, "ab", {{58, 37, 70, 50}}, 40},
      {DT_VCENTER, "ab", {{10, 10, 22, 23}}, 13},  // only single lines centre
      {DT_WORDBREAK | DT_CENTER, "one two three", {{19, 10, 61, 23}, {25, 23, 55, 36}}, 26},
  };
  for (const Case& c : cases) {
    Canvas canvas(80, 60);
    RECT r{10, 10, 70, 50};
    ZkTextLogReset(TRUE);
    EXPECT_EQ(DrawTextA(canvas.dc, c.text, -1, &r, c.format), c.answer) << c.format;
    // DrawText logs one entry for each line. The assertion ends the test on a wrong count, before
    // the loop asks for entries by index.
    ASSERT_EQ(ZkTextLogCount(), c.lines.size()) << c.format;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      ZkTextLogEntry e{};
      ASSERT_TRUE(ZkTextLogGet(UINT(i), &e));
      EXPECT_STREQ(e.call, "DrawText");
      EXPECT_TRUE(SameRect(e.box, c.lines[i])) << c.format << " line " << i << ": " << RectText(e.box);
    }
  }
  ZkTextLogReset(FALSE);
}

TEST(DrawTextTest, PrefixUnderlinesItsCharacter) {
  Canvas canvas(20, 13);
  SetBkMode(canvas.dc, TRANSPARENT);
  RECT r{0, 0, 20, 13};
  EXPECT_EQ(DrawTextA(canvas.dc, "x&Ay", -1, &r, DT_SINGLELINE), 13);
  // The prefix takes no room, so 'A' is the second character and its line covers columns 6-11.
  EXPECT_EQ(canvas.Art(0, 11, 18, 1), "......######......");
  // Only the 11 rows above the underline are compared: 11 * 7 - 1 = 76 characters of the picture.
  EXPECT_EQ(canvas.Art(6, 0, 6, 11), std::string(kGlyphA).substr(0, 76));
  Canvas plain(20, 13);
  SetBkMode(plain.dc, TRANSPARENT);
  EXPECT_EQ(DrawTextA(plain.dc, "x&Ay", -1, &r, DT_SINGLELINE | DT_NOPREFIX), 13);
  EXPECT_EQ(plain.Art(0, 11, 20, 1), "....................");
}

TEST(DrawTextTest, ClipsToTheRectangleUnlessNoClip) {
  Canvas clipped(40, 20), free(40, 20);
  // Nine pixels end in the middle of the second character, so the clipped drawing must stop within
  // a glyph. Unclipped, four characters reach 24.
  RECT r{0, 0, 9, 13};
  DrawTextA(clipped.dc, "AAAA", -1, &r, DT_SINGLELINE);
  DrawTextA(free.dc, "AAAA", -1, &r, DT_SINGLELINE | DT_NOCLIP);
  RECT a = clipped.Touched(), b = free.Touched();
  EXPECT_TRUE(SameRect(a, RECT{0, 0, 9, 13})) << RectText(a);
  EXPECT_TRUE(SameRect(b, RECT{0, 0, 24, 13})) << RectText(b);
}

// ---- The log ---------------------------------------------------------------

TEST(TextLogTest, RecordsTextPlaceAndFont) {
  Canvas canvas(40, 20);
  Selected s(canvas.dc, MakeFont(-22, FW_BOLD, 0, 0, 0, 0, 0, "Logged"));
  ZkTextLogReset(TRUE);
  EXPECT_TRUE(TextOutW(canvas.dc, 3, 4, u"hi", 2));
  EXPECT_TRUE(ExtTextOutA(canvas.dc, 5, 6, 0, nullptr, "\xE9", 1, nullptr));
  // A reset with TRUE also drops what was recorded before, so the two calls are repeated to fill
  // entries 0 and 1 anew.
  ZkTextLogReset(TRUE);
  EXPECT_EQ(ZkTextLogCount(), 0u);
  EXPECT_TRUE(TextOutW(canvas.dc, 3, 4, u"hi", 2));
  EXPECT_TRUE(ExtTextOutA(canvas.dc, 5, 6, 0, nullptr, "\xE9", 1, nullptr));
  ASSERT_EQ(ZkTextLogCount(), 2u);
  ZkTextLogEntry e{};
  ASSERT_TRUE(ZkTextLogGet(0, &e));
  EXPECT_STREQ(e.call, "TextOut");
  EXPECT_EQ(std::u16string(e.text), u"hi");
  EXPECT_EQ(e.length, 2);
  EXPECT_EQ(e.reference.x, 3);
  EXPECT_EQ(e.reference.y, 4);
  // A bold character at this size is 12 + 1 = 13 wide and the cell 26 high, so two characters give
  // 3 + 26 = 29 and 4 + 26 = 30.
  EXPECT_TRUE(SameRect(e.box, RECT{3, 4, 29, 30})) << RectText(e.box);
  EXPECT_EQ(std::u16string(e.font.lfFaceName), u"Logged");
  EXPECT_EQ(e.font.lfHeight, -22);
  EXPECT_EQ(e.font.lfWeight, FW_BOLD);
  EXPECT_EQ(e.cellHeight, 26);
  EXPECT_EQ(e.advance, 13);
  ASSERT_TRUE(ZkTextLogGet(1, &e));
  EXPECT_STREQ(e.call, "ExtTextOut");
  // Text from the ANSI call is logged in UTF-16, so the byte 0xE9 appears as U+00E9.
  EXPECT_EQ(std::u16string(e.text), u"\u00E9");
  EXPECT_FALSE(ZkTextLogGet(2, &e));
  // FALSE empties the log and stops recording, so the next call draws but leaves the count at 0.
  ZkTextLogReset(FALSE);
  EXPECT_TRUE(TextOutW(canvas.dc, 3, 4, u"hi", 2));
  EXPECT_EQ(ZkTextLogCount(), 0u);
}

TEST(TextArgumentTest, BadArgumentsAreRefused) {
  Canvas canvas(4, 4);
  SIZE size{};
  // Clearing the last error first shows that the value read below comes from this call.
  SetLastError(0);
  EXPECT_FALSE(TextOutA(canvas.dc, 0, 0, nullptr, 3));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // A length of -1 is refused here, though DrawText accepts it as a sign of terminated text; the
  // DrawText call below fails for its null rectangle.
  EXPECT_FALSE(GetTextExtentPoint32A(canvas.dc, "a", -1, &size));
  EXPECT_EQ(DrawTextA(canvas.dc, "a", -1, nullptr, 0), 0);
  // The number belongs to no DC, and this gives a different error from a bad parameter.
  EXPECT_FALSE(TextOutA(HDC(0x7777), 0, 0, "a", 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
