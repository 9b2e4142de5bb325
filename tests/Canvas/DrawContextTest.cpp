// The native drawing context: its targets and their order, the state it
// gives back, its tools, its figures and bitmap display, drawn on bitmaps
// and windows of the drawing and window layers.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "DrawContext.h"
#include "MBmp.h"
#include "MFont.h"
#include "MPalette.h"
#include "Region.h"

// Drives Canvas over real device contexts: each test opens one on a memory bitmap or a pop-up
// window, sets tools or draws, and reads the outcome back as pixels, GDI state or getter answers.
// BitmapCanvas opens and whitens its bitmap while it is constructed, so pixel tests start from a
// known ground; window tests take handles from the fixture, which destroys them and restores the
// platform value afterwards. Tools, fonts, palettes and bitmaps are referred to by pointer, so one
// group of tests deletes them while in use and looks at what the context falls back to.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Stays in the global namespace, like the comparison above, because GoogleTest finds it by
// argument-dependent lookup on RECT. Inside the unnamed namespace it would not be found and a
// failed comparison would print raw bytes.
inline void PrintTo(const RECT& r, std::ostream* out) {
  *out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

// Leaves every message to the default procedure, so the window draws nothing of its own over what
// a test puts there.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class DrawContextTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, which is why the platform value is restored here and not at
  // the end of the polyline test that changes it.
  void TearDown() override {
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
    ZkSetVersionPlatform(VER_PLATFORM_WIN32_NT);
  }
  // A shown pop-up window with a client area of w x h.
  HWND Window(int w, int h) {
    // A class name can be registered only once per process, while every test has a new fixture
    // object; the static flag outlives them all.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = PlainProc;
      wc.lpszClassName = "DRAWCTXTEST";
      wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
      RegisterClassA(&wc);
      registered = true;
    }
    // A bare WS_POPUP window has no frame or caption, so the size given here is also the client
    // size the tests expect from GetClientRect.
    HWND hwnd = CreateWindowExA(0, "DRAWCTXTEST", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, 0, 0, 0, nullptr);
    EXPECT_NE(0u, hwnd);
    windows_.push_back(hwnd);
    return hwnd;
  }
  std::vector<HWND> windows_;
};

// A screen-compatible bitmap of w x h opened in a context of its own and
// painted white.
struct BitmapCanvas {
  // Declared before the canvas on purpose: members are destroyed in reverse order, so the canvas
  // goes first, while the bitmap it has open still exists.
  MBmp bitmap;
  Canvas canvas;
  BitmapCanvas(int w, int h) : bitmap(w, h, nullptr) {
    // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be used
    // in a constructor.
    EXPECT_EQ(1, canvas.OpenMBmp(bitmap));
    canvas.PatBlt(RECT{0, 0, w, h}, WHITENESS);
  }
  // Reads through GDI directly, so the figure tests do not depend on Canvas::GetPixel, which has a
  // test of its own.
  COLORREF At(int x, int y) const { return ::GetPixel(canvas.GetDC(), x, y); }
};

// With no target open the getters answer from the context's own tools: a solid black pen of width
// 1 and a white brush with attribute 100. Font name and paint rectangle are null, so callers must
// check them before use.
TEST_F(DrawContextTest, NewContextAnswers) {
  Canvas c;
  EXPECT_EQ(DRAW_DC_NONE, c.GetDCType());
  EXPECT_FALSE(c.IsDC());
  EXPECT_FALSE(c.IsWnd());
  EXPECT_EQ(1.0, c.GetLogicalUnitSize());
  EXPECT_EQ((RECT{0, 0, 0, 0}), c.GetClipRect());
  EXPECT_EQ(0u, c.CurrentDC());
  EXPECT_EQ(nullptr, c.PaintRect());
  EXPECT_EQ(COLORREF(0), c.GetFgColor());
  EXPECT_EQ(FG_SOLID, c.GetFgAttr());
  EXPECT_EQ(1, c.GetLineWidth());
  EXPECT_EQ(kWhite, c.GetBgColor());
  EXPECT_EQ(100, c.GetBgAttr());
  EXPECT_EQ(COLORREF(0), c.GetTextColor());
  EXPECT_EQ(nullptr, c.GetFontName());
  EXPECT_EQ(0, c.GetFontSize());
  EXPECT_EQ(uint32_t(SRCCOPY), c.GetBitmapRasterOp());
  EXPECT_FALSE(c.RectVisible(RECT{0, 0, 1, 1}));
}

// Without a target the pen, brush and text colour setters are dropped, whereas the raster
// operation is kept at once and the font is held back until the next opening. Code that sets
// colours must therefore open its target first.
TEST_F(DrawContextTest, ClosedContextChangesNoToolButKeepsFontAndRasterOp) {
  Canvas c;
  c.SetFgColor(kRed);
  c.SetBgColor(kRed);
  c.SetLineWidth(5);
  c.SetTextColor(kRed);
  c.BitmapRasterOp(SRCPAINT);
  c.SetMFont("Sans", 12, 0, 0);
  EXPECT_EQ(COLORREF(0), c.GetFgColor());
  EXPECT_EQ(kWhite, c.GetBgColor());
  EXPECT_EQ(1, c.GetLineWidth());
  EXPECT_EQ(COLORREF(0), c.GetTextColor());
  EXPECT_EQ(uint32_t(SRCPAINT), c.GetBitmapRasterOp());
  EXPECT_EQ(nullptr, c.GetFontName());  // selected only when a target opens
  MBmp b(4, 4, nullptr);
  ASSERT_EQ(1, c.OpenMBmp(b));
  ASSERT_NE(nullptr, c.GetFontName());
  EXPECT_STREQ("Sans", c.GetFontName());
  EXPECT_EQ(GM_ADVANCED, GetGraphicsMode(c.GetDC()));  // the font went in in the advanced mode
  c.CloseMBmp();
  // Closing reset the own brush to solid black.
  EXPECT_EQ(COLORREF(0), c.GetBgColor());
  EXPECT_EQ(nullptr, c.GetFontName());
}

// One context walks through all the steps, so each expected kind depends on the steps before it.
// Closing a bitmap returns to the window if one was open beneath it (step 3) and to nothing
// otherwise (step 6); the last step shows that CloseDC ends a bitmap target as well.
TEST_F(DrawContextTest, TargetKindsInOrder) {
  HWND w = Window(40, 30);
  Canvas c(w);
  MBmp b(8, 8, nullptr);
  const struct {
    const char* step;
    int32_t kind;
  } steps[] = {{"OpenDC", DRAW_DC_PAINT},  {"OpenMBmp", DRAW_DC_BITMAP}, {"CloseMBmp", DRAW_DC_PAINT},
               {"CloseDC", DRAW_DC_NONE},  {"OpenMBmp", DRAW_DC_BITMAP}, {"CloseMBmp", DRAW_DC_NONE},
               {"OpenMBmp", DRAW_DC_BITMAP}, {"CloseDC", DRAW_DC_NONE}};
  for (const auto& s : steps) {
    std::string step = s.step;
    if (step == "OpenDC") EXPECT_EQ(1, c.OpenDC(1));
    if (step == "OpenMBmp") EXPECT_EQ(1, c.OpenMBmp(b));
    if (step == "CloseMBmp") c.CloseMBmp();
    if (step == "CloseDC") c.CloseDC();
    EXPECT_EQ(s.kind, c.GetDCType()) << s.step;
    EXPECT_EQ(s.kind != DRAW_DC_NONE, c.IsDC()) << s.step;
  }
  // A bitmap object without a bitmap in it is refused with 0, and the context stays closed.
  MBmp empty;
  EXPECT_EQ(0, c.OpenMBmp(empty));
  EXPECT_EQ(DRAW_DC_NONE, c.GetDCType());
}

// OpenMBmp sets the window's device context aside and CloseMBmp brings back the same handle. The
// drawing mode is set with the GDI call, past the context, so finding it again shows that state
// Canvas was never told about also survives.
TEST_F(DrawContextTest, BitmapOverTheWindowGivesTheWindowBackAsItWas) {
  HWND w = Window(40, 30);
  Canvas c(w);
  ASSERT_EQ(1, c.OpenDC(1));
  HDC windowDC = c.GetDC();
  c.SetTextColor(kBlue);
  ::SetROP2(windowDC, R2_XORPEN);
  MBmp b(8, 8, nullptr);
  ASSERT_EQ(1, c.OpenMBmp(b));
  EXPECT_NE(windowDC, c.GetDC());
  EXPECT_EQ((RECT{0, 0, 8, 8}), c.GetClientRect());
  c.CloseMBmp();
  EXPECT_EQ(windowDC, c.GetDC());
  EXPECT_EQ(DRAW_DC_PAINT, c.GetDCType());
  EXPECT_EQ(R2_XORPEN, GetROP2(windowDC));  // the saved level came back
  EXPECT_EQ((RECT{0, 0, 40, 30}), c.GetClientRect());
}

// OpenDC(0) enters painting mode and reports the update rectangle, and closing it validates the
// window. OpenDC(1) reports the whole client area and leaves the update region alone, so the
// invalid part is still waiting after that context is closed.
TEST_F(DrawContextTest, PaintsOnlyWithAnUpdateRegionAndNoForce) {
  HWND w = Window(200, 100);
  Canvas c(w);
  // Shown: the whole client waits for painting.
  ASSERT_EQ(1, c.OpenDC(0));
  ASSERT_NE(nullptr, c.PaintRect());
  EXPECT_EQ((RECT{0, 0, 200, 100}), *c.PaintRect());
  c.CloseDC();  // ends painting: nothing waits any more
  RECT part = {10, 20, 30, 40};
  InvalidateRect(w, &part, TRUE);
  ASSERT_EQ(1, c.OpenDC(0));
  EXPECT_EQ(part, *c.PaintRect());
  c.CloseDC();
  InvalidateRect(w, &part, TRUE);
  ASSERT_EQ(1, c.OpenDC(1));  // forced: the ordinary context, whole client
  EXPECT_EQ((RECT{0, 0, 200, 100}), *c.PaintRect());
  c.CloseDC();
  RECT waiting;
  EXPECT_TRUE(GetUpdateRect(w, &waiting, FALSE));
  EXPECT_EQ(part, waiting);
  ASSERT_EQ(1, c.OpenDC(0));
  // Leaving painting mode validates the window, hence no update rectangle below, and PaintRect
  // widens from the invalid part to the whole client area.
  c.ResetDCA();  // out of painting mode, still open
  EXPECT_TRUE(c.IsDC());
  EXPECT_EQ((RECT{0, 0, 200, 100}), *c.PaintRect());
  EXPECT_FALSE(GetUpdateRect(w, &waiting, FALSE));
  c.CloseDC();
}

TEST_F(DrawContextTest, LogicalUnitsScaleTheClientArea) {
  HWND w = Window(200, 100);
  Canvas c(w);
  ASSERT_EQ(1, c.OpenDC(1));
  // A unit size of 2.0 makes two logical units of each pixel, so the 200 by 100 client area
  // answers 400 by 200. Size 1.0 goes back to MM_TEXT instead of keeping an anisotropic mapping of
  // equal extents.
  c.SetLogicalUnitSize(2.0);
  EXPECT_EQ(MM_ANISOTROPIC, GetMapMode(c.GetDC()));
  EXPECT_EQ((RECT{0, 0, 400, 200}), c.GetClientRect());
  c.SetLogicalUnitSize(1.0);
  EXPECT_EQ(MM_TEXT, GetMapMode(c.GetDC()));
  EXPECT_EQ((RECT{0, 0, 200, 100}), c.GetClientRect());
  // Not applied again at the next opening.
  c.SetLogicalUnitSize(2.0);
  c.CloseDC();
  ASSERT_EQ(1, c.OpenDC(1));
  // The number outlives the closing while the new device context starts in MM_TEXT, so the getter
  // alone does not tell which scale is in force.
  EXPECT_EQ(2.0, c.GetLogicalUnitSize());
  EXPECT_EQ(MM_TEXT, GetMapMode(c.GetDC()));
}

TEST_F(DrawContextTest, NotAWindowGivesTheScreen) {
  // The handle belongs to no window, yet IsWnd answers true: it does not check that the window
  // exists. OpenDC then falls back to the screen and the client area becomes the desktop's.
  Canvas c(HWND(0x7FFF1234u));
  EXPECT_TRUE(c.IsWnd());
  ASSERT_EQ(1, c.OpenDC(0));
  RECT desktop;
  ::GetClientRect(GetDesktopWindow(), &desktop);
  EXPECT_EQ(desktop, c.GetClientRect());
  c.CloseDC();
}

// All three figures get the corners (0,0) and (10,10). Rect puts its outline on column and row 10
// and leaves the inside white; the bars end at 9, where BorderedBar has its pen outline and Bar
// already its brush colour.
TEST_F(DrawContextTest, RectDrawsItsLastColumnAndRowBarsDoNot) {
  const struct {
    const char* figure;
    COLORREF at10_5, at5_10, at10_10, at9_9, at5_5;
  } cases[] = {
      {"Rect", kRed, kRed, kRed, kWhite, kWhite},
      {"Bar", kWhite, kWhite, kWhite, kBlue, kBlue},
      {"BorderedBar", kWhite, kWhite, kWhite, kRed, kBlue},
  };
  for (const auto& k : cases) {
    // A new white bitmap for each case, so that no figure is judged by pixels the one before it
    // left.
    BitmapCanvas b(20, 20);
    b.canvas.SetFgColor(kRed);
    b.canvas.SetBgColor(kBlue);
    std::string f = k.figure;
    if (f == "Rect") b.canvas.Rect(0, 0, 10, 10);
    if (f == "Bar") b.canvas.Bar(0, 0, 10, 10);
    if (f == "BorderedBar") b.canvas.BorderedBar(0, 0, 10, 10);
    EXPECT_EQ(k.at10_5, b.At(10, 5)) << k.figure;
    EXPECT_EQ(k.at5_10, b.At(5, 10)) << k.figure;
    EXPECT_EQ(k.at10_10, b.At(10, 10)) << k.figure;
    EXPECT_EQ(k.at9_9, b.At(9, 9)) << k.figure;
    EXPECT_EQ(k.at5_5, b.At(5, 5)) << k.figure;
  }
}

TEST_F(DrawContextTest, GradientLineThroughTheContext) {
  BitmapCanvas b(8, 2);
  // The red part runs 0, 1, 2, 2 over columns 0 to 3, so the end colour is reached before the end
  // point, and column 4 itself is not drawn.
  b.canvas.Line5D(0, 0, 4, 0, RGB(0, 0, 0), RGB(2, 0, 0));
  const COLORREF row[] = {RGB(0, 0, 0), RGB(1, 0, 0), RGB(2, 0, 0), RGB(2, 0, 0), kWhite};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(row[x], b.At(x, 0)) << x;
}

// A GDI polyline omits its last point, so a long line drawn in pieces is whole only if each piece
// starts on the point where the previous one ended. The same 3000 points are drawn under both
// platform values and must give the same pixels: columns 0 to 2998 black, 2999 white.
TEST_F(DrawContextTest, LongPolylineOnTheOlderFamilyHasNoGap) {
  for (DWORD platform : {DWORD(VER_PLATFORM_WIN32_WINDOWS), DWORD(VER_PLATFORM_WIN32_NT)}) {
    ASSERT_TRUE(ZkSetVersionPlatform(platform));
    BitmapCanvas b(3000, 3);
    std::vector<POINT> points(3000);
    for (int i = 0; i < 3000; ++i) points[i] = POINT{i, 1};
    b.canvas.PolyLine(points.data(), 3000);
    int undrawn = 0;
    for (int x = 0; x < 2999; ++x)
      if (b.At(x, 1) != 0) ++undrawn;
    EXPECT_EQ(0, undrawn) << platform;
    EXPECT_EQ(kWhite, b.At(2999, 1)) << platform;  // the last point is not drawn
  }
}

// A bitmap of w x h all in one colour.
std::unique_ptr<MBmp> SolidBitmap(int w, int h, COLORREF color) {
  std::unique_ptr<MBmp> bitmap(new MBmp(w, h, nullptr));
  Canvas painter;
  painter.OpenMBmp(*bitmap);
  // Has to follow the opening, because a closed context ignores brush changes and the bar would
  // come out in the wrong colour.
  painter.SetBgColor(color);
  painter.Bar(0, 0, w, h);
  // GDI lets a bitmap be selected into only one device context at a time, so the painter must let
  // go of it before a caller shows it.
  painter.CloseMBmp();
  return bitmap;
}

// With no source rectangle the whole picture is copied: 100 by 50 pixels from (10,20) cover
// columns 10 to 109 and rows 20 to 69. The four white points each lie one pixel beyond an edge.
TEST_F(DrawContextTest, ShowCoversTheBitmapsSize) {
  std::unique_ptr<MBmp> picture = SolidBitmap(100, 50, kBlue);
  BitmapCanvas b(200, 100);
  b.canvas.Show(*picture, 10, 20, 0, nullptr);
  const struct {
    int x, y;
    COLORREF want;
  } cases[] = {{10, 20, kBlue}, {109, 69, kBlue}, {110, 69, kWhite}, {109, 70, kWhite}, {9, 20, kWhite}, {10, 19, kWhite}};
  for (const auto& k : cases) EXPECT_EQ(k.want, b.At(k.x, k.y)) << k.x << "," << k.y;
}

TEST_F(DrawContextTest, ShowNarrowsTheSourceAndStretchDoubles) {
  std::unique_ptr<MBmp> picture = SolidBitmap(100, 50, kBlue);
  BitmapCanvas b(200, 100);
  // The source is 120 wide but the bitmap only 100, so Show cuts the width to 100 and writes it
  // back into the caller's rectangle: right becomes 10 + 100 = 110. A caller that reuses the
  // rectangle gets the narrowed one.
  RECT source = {10, 0, 130, 50};
  b.canvas.Show(*picture, 0, 0, 0, &source);
  EXPECT_EQ((RECT{10, 0, 110, 50}), source);
  // The block is the narrowed source's size from its corner (10, 0): the
  // columns past the bitmap's edge leave the destination alone.
  EXPECT_EQ(kBlue, b.At(89, 49));
  EXPECT_EQ(kWhite, b.At(90, 0));
  EXPECT_EQ(kWhite, b.At(100, 0));
  BitmapCanvas s(200, 100);
  // Without a source rectangle the 100 by 50 picture fills the whole 200 by 100 target, so even
  // the last pixel (199,99) is blue.
  s.canvas.Stretch(*picture, RECT{0, 0, 200, 100}, 0, nullptr);
  EXPECT_EQ(kBlue, s.At(199, 99));
  EXPECT_EQ(kBlue, s.At(0, 0));
  EXPECT_EQ(BLACKONWHITE, GetStretchBltMode(s.canvas.GetDC()));  // the mode is given back
}

// Reading a pixel is subject to the clip as drawing is: outside it the answer is CLR_INVALID, not
// the colour that is there. A rectangle counts as visible as soon as part of it lies within the
// clip, as (4,4) to (12,12) does.
TEST_F(DrawContextTest, PixelOutsideTheClipAnswersInvalid) {
  BitmapCanvas b(20, 20);
  b.canvas.ClipRect(RECT{0, 0, 5, 5});
  EXPECT_EQ((RECT{0, 0, 5, 5}), b.canvas.GetClipRect());
  EXPECT_EQ(kWhite, b.canvas.GetPixel(1, 1));
  EXPECT_EQ(CLR_INVALID, b.canvas.GetPixel(10, 10));
  EXPECT_FALSE(b.canvas.RectVisible(RECT{10, 10, 12, 12}));
  EXPECT_TRUE(b.canvas.RectVisible(RECT{4, 4, 12, 12}));
  // This rectangle overlaps the clip and is still reported as not visible, because of its right
  // edge of 32767.
  EXPECT_FALSE(b.canvas.RectVisible(RECT{0, 0, 32767, 2}));
  b.canvas.UnClip();
  EXPECT_EQ(kWhite, b.canvas.GetPixel(10, 10));
}

// FillRegion selects the region as clip and leaves it there, so callers must call UnClip before
// they draw elsewhere.
TEST_F(DrawContextTest, FillRegionLeavesTheRegionAsClip) {
  BitmapCanvas b(20, 20);
  Region region;
  ASSERT_TRUE(region.Rect(RECT{2, 2, 6, 6}));
  b.canvas.SetBgColor(kBlue);
  b.canvas.FillRegion(region);
  EXPECT_EQ(kBlue, b.At(2, 2));
  EXPECT_EQ(kBlue, b.At(5, 5));
  EXPECT_EQ((RECT{2, 2, 6, 6}), b.canvas.GetClipRect());
  b.canvas.UnClip();
  b.canvas.SetBgColor(kRed);
  // The frame is painted with the brush colour, not the pen's, and is one pixel wide: (2,2) turns
  // red while (3,3) keeps the blue of the fill.
  b.canvas.FrameRegion(region);
  EXPECT_EQ(kRed, b.At(2, 2));
  EXPECT_EQ(kBlue, b.At(3, 3));
}

TEST_F(DrawContextTest, FloodFillPassesPaletteRelativeColours) {
  BitmapCanvas b(6, 3);
  b.canvas.SetFgColor(RGB(0, 0, 0));
  // A line omits its end point, so ending at y = 3 covers rows 0 to 2 and closes the wall across
  // the whole height. One row less would let the fill run round it.
  b.canvas.Line(3, 0, 3, 3);
  // The fill stops at the black wall in column 3, leaving the right side white for the second
  // fill. The last argument is 0 here and 1 there, and both colours come out unchanged.
  b.canvas.Fill(0, 0, kBlue, 0);
  EXPECT_EQ(kBlue, b.At(2, 2));
  EXPECT_EQ(kWhite, b.At(4, 2));
  b.canvas.Fill(5, 0, kRed, 1);
  EXPECT_EQ(kRed, b.At(4, 2));
}

TEST_F(DrawContextTest, SixteenColourBitmapSelectsTheDefaultPalette) {
  std::vector<COLORREF> colours(16);
  for (int i = 0; i < 16; ++i) colours[i] = RGB(i * 16, 0, 0);
  // Sixteen entries are the limit at which the stock palette is selected; with one more the
  // bitmap's own palette goes in. The resize changes nothing in the first round and appends a
  // single colour in the second.
  for (int n : {16, 17}) {
    colours.resize(n, RGB(1, 2, 3));
    MPalette palette(colours.data(), n);
    MBmp bitmap(4, 4, &palette);
    ASSERT_TRUE(bitmap.IsHandle());
    // Checked in both rounds: the 16-colour bitmap does have a palette of its own, so the stock
    // one is not chosen for want of another.
    ASSERT_NE(0u, bitmap.GetPalette());
    Canvas c;
    ASSERT_EQ(1, c.OpenMBmp(bitmap));
    HGDIOBJ selected = GetCurrentObject(c.GetDC(), OBJ_PAL);
    if (n == 16)
      EXPECT_EQ(GetStockObject(DEFAULT_PALETTE), selected);
    else
      EXPECT_EQ(HGDIOBJ(bitmap.GetPalette()), selected);
    c.CloseMBmp();
  }
}

TEST_F(DrawContextTest, SettersSkipUnchangedValuesAndAddThePaletteBit) {
  BitmapCanvas b(4, 4);
  Canvas& c = b.canvas;
  // A pen changed in GDI terms is a new pen with a new handle, so an equal handle after a setter
  // shows that the setter returned early.
  HANDLE pen = c.CurrentPenObject()->GetHandle();
  c.SetFgColor(0);  // what the pen has: nothing is re-made
  EXPECT_EQ(pen, c.CurrentPenObject()->GetHandle());
  c.SetFgAttr(FG_SOLID);
  c.SetLineWidth(1);
  EXPECT_EQ(pen, c.CurrentPenObject()->GetHandle());
  c.SetFgColor(RGB(1, 2, 3));
  EXPECT_EQ(RGB(1, 2, 3), c.GetFgColor());
  EXPECT_EQ(HGDIOBJ(c.CurrentPenObject()->GetHandle()), GetCurrentObject(c.GetDC(), OBJ_PEN));
  MPalette palette;
  ASSERT_TRUE(palette.IsHandle());
  // From here until the palette is unselected, colours given to the pen and brush setters are
  // stored with 0x02000000, the mark that PALETTERGB sets. The getters return it too, so a plain
  // comparison with the colour given would fail.
  c.SelectObject(&palette);
  ASSERT_TRUE(c.HasSelectedPalette());
  const struct {
    const char* setter;
    COLORREF given;
  } setters[] = {{"SetFgColor", RGB(4, 5, 6)}, {"SetBgColor", RGB(7, 8, 9)}, {"SetPen", RGB(10, 11, 12)},
                 {"SetBrush", RGB(13, 14, 15)}};
  for (const auto& s : setters) {
    std::string name = s.setter;
    if (name == "SetFgColor") c.SetFgColor(s.given);
    if (name == "SetPen") c.SetPen(s.given, 1, FG_SOLID);
    if (name == "SetBgColor") c.SetBgColor(s.given);
    if (name == "SetBrush") c.SetBrush(s.given, 100);
    // SetFgColor and SetPen both write the pen, the other two the brush, so the name decides which
    // getter can show the effect.
    COLORREF got = name == "SetFgColor" || name == "SetPen" ? c.GetFgColor() : c.GetBgColor();
    EXPECT_EQ(s.given | 0x02000000u, got) << s.setter;
  }
  c.UnSelectObject(&palette);
  EXPECT_FALSE(c.HasSelectedPalette());
  c.SetFgColor(RGB(4, 5, 6));
  EXPECT_EQ(RGB(4, 5, 6), c.GetFgColor());
}

// While a pen object is selected, SetFgColor changes that object itself, so its owner sees the new
// colour. The context's own pen is untouched and returns on unselecting.
TEST_F(DrawContextTest, SelectedScriptPenChangesAndUnselectGoesBackToTheOwnPen) {
  BitmapCanvas b(10, 4);
  FGColor pen(kBlue);
  b.canvas.SelectObject(&pen);
  EXPECT_EQ(&pen, b.canvas.CurrentPenObject());
  b.canvas.SetFgColor(kRed);
  EXPECT_EQ(kRed, pen.GetColor());
  b.canvas.Line(0, 1, 5, 1);
  EXPECT_EQ(kRed, b.At(2, 1));
  FGColor other;
  b.canvas.UnSelectObject(&other);  // any pen goes back to the own one
  EXPECT_NE(&pen, b.canvas.CurrentPenObject());
  EXPECT_EQ(0, DrawObjectWatcherCount(&pen));
}

// ---- objects destroyed while the context refers to them

TEST_F(DrawContextTest, DestroyedPenAndBrushFallBackToTheOwnTools) {
  BitmapCanvas b(10, 10);
  FGColor* pen = new FGColor(kRed);
  BGColor* brush = new BGColor(kBlue);
  b.canvas.SelectObject(pen);
  b.canvas.SelectObject(brush);
  EXPECT_EQ(1, DrawObjectWatcherCount(pen));
  delete pen;
  delete brush;
  EXPECT_EQ(RGB(0, 0, 0), b.canvas.GetFgColor());
  EXPECT_EQ(kWhite, b.canvas.GetBgColor());
  b.canvas.SetFgColor(kBlue);  // changes the own pen, not the dead one
  b.canvas.Line(0, 0, 9, 0);
  b.canvas.BorderedBar(0, 2, 9, 9);
  EXPECT_EQ(kBlue, b.At(4, 0));
  EXPECT_EQ(kWhite, b.At(4, 5));
  // Runs after both objects are gone, so a leftover pointer to either would be used here.
  b.canvas.ResetTools();
}

TEST_F(DrawContextTest, DestroyedFontFallsBackToTheDefaultFont) {
  BitmapCanvas b(10, 10);
  MFont* font = new MFont("Serif", 20, 1, 0);
  ASSERT_TRUE(font->IsHandle());
  b.canvas.SelectObject(font);
  EXPECT_STREQ("Serif", b.canvas.GetFontName());
  delete font;
  // The fallback is a usable font and not null, and the check below makes sure that the device
  // context holds the same one the context reports.
  ASSERT_NE(nullptr, b.canvas.SelectedMFont());
  EXPECT_NE(nullptr, b.canvas.GetFontName());
  EXPECT_EQ(HGDIOBJ(b.canvas.SelectedMFont()->GetHandle()), GetCurrentObject(b.canvas.GetDC(), OBJ_FONT));
}

TEST_F(DrawContextTest, DestroyedPaletteIsPutBack) {
  BitmapCanvas b(4, 4);
  // Taken before the selection, so the test can tell that exactly the displaced palette returns.
  // The plain colour at the end shows that the palette bit is no longer added.
  HGDIOBJ own = GetCurrentObject(b.canvas.GetDC(), OBJ_PAL);
  MPalette* palette = new MPalette;
  b.canvas.SelectObject(palette);
  delete palette;
  EXPECT_FALSE(b.canvas.HasSelectedPalette());
  EXPECT_EQ(own, GetCurrentObject(b.canvas.GetDC(), OBJ_PAL));
  b.canvas.SetFgColor(RGB(1, 1, 1));
  EXPECT_EQ(RGB(1, 1, 1), b.canvas.GetFgColor());
}

// Deleting an open bitmap acts like CloseMBmp: the context falls back to the window if one was
// open beneath it, else to no target. Drawing and closing calls follow in both cases, since code
// using the context may not know that the bitmap has gone.
TEST_F(DrawContextTest, DestroyedBitmapClosesTheBitmapTarget) {
  HWND w = Window(30, 20);
  const struct {
    bool overWindow;
    int32_t kindAfter;
  } cases[] = {{false, DRAW_DC_NONE}, {true, DRAW_DC_PAINT}};
  for (const auto& k : cases) {
    Canvas c(w);
    if (k.overWindow) ASSERT_EQ(1, c.OpenDC(1));
    MBmp* bitmap = new MBmp(8, 8, nullptr);
    ASSERT_EQ(1, c.OpenMBmp(*bitmap));
    delete bitmap;
    EXPECT_EQ(k.kindAfter, c.GetDCType());
    c.Line(0, 0, 5, 5);
    c.SetPixel(1, 1, kRed);
    c.CloseMBmp();
    c.CloseDC();
    EXPECT_EQ(DRAW_DC_NONE, c.GetDCType());
  }
}

// The context dies with a bitmap open and a pen selected, and must withdraw both registrations.
// Otherwise the pen and bitmap, which outlive it, would announce their own end to a destroyed
// context.
TEST_F(DrawContextTest, DestroyedContextForgetsWhatItWatched) {
  FGColor pen(kRed);
  MBmp bitmap(4, 4, nullptr);
  {
    Canvas c;
    ASSERT_EQ(1, c.OpenMBmp(bitmap));
    c.SelectObject(&pen);
    EXPECT_EQ(1, DrawObjectWatcherCount(&pen));
    EXPECT_EQ(1, DrawObjectWatcherCount(&bitmap));
  }
  EXPECT_EQ(0, DrawObjectWatcherCount(&pen));
  EXPECT_EQ(0, DrawObjectWatcherCount(&bitmap));
}

// A copy takes over plain settings such as the raster operation, but neither the open target nor
// the watching: the pen still has one watcher, so its deletion concerns the source only.
TEST_F(DrawContextTest, CopyIsClosedAndSharesNothing) {
  BitmapCanvas b(4, 4);
  FGColor pen(kRed);
  b.canvas.SelectObject(&pen);
  b.canvas.BitmapRasterOp(SRCAND);
  Canvas copy(b.canvas);
  EXPECT_FALSE(copy.IsDC());
  EXPECT_EQ(uint32_t(SRCAND), copy.GetBitmapRasterOp());
  EXPECT_EQ(1, DrawObjectWatcherCount(&pen));  // only the source watches
}

}  // namespace

namespace {

// On a screen of 8 bits with a palette, a colour reaches a palette entry
// only with the palette-relative bit, which the context adds while a
// palette is selected; without one a plain colour becomes the nearest
// static colour.
TEST_F(DrawContextTest, SelectedPaletteOnAnEightBitScreen) {
  ASSERT_TRUE(ZkSetScreenMode(8, 96));
  // Restores the screen even when an ASSERT leaves the test early. Being declared first, it is
  // destroyed last, after the canvas, bitmap and palette made for the 8-bit screen.
  struct Restore {
    ~Restore() { ZkSetScreenMode(32, 96); }
  } restore;
  const COLORREF odd = RGB(10, 200, 30);
  MPalette palette(&odd, 1);
  ASSERT_TRUE(palette.IsHandle());
  // Window surfaces keep 32 bits whatever the screen; a bitmap compatible
  // with the screen has its 8.
  MBmp bitmap(20, 20, nullptr);
  Canvas c;
  ASSERT_EQ(1, c.OpenMBmp(bitmap));
  c.SetPixel(1, 1, odd);
  EXPECT_NE(odd, c.GetPixel(1, 1));  // the nearest static colour
  c.SelectObject(&palette);
  c.SetPixel(2, 2, odd);
  EXPECT_EQ(odd, c.GetPixel(2, 2));
  c.SetFgColor(odd);
  EXPECT_EQ(odd | 0x02000000u, c.GetFgColor());
  c.Line(0, 5, 10, 5);
  EXPECT_EQ(odd, c.GetPixel(4, 5));
  c.CloseMBmp();
}

}  // namespace

namespace {

TEST_F(DrawContextTest, ResetToolsGivesBackWhatWasDisplaced) {
  BitmapCanvas b(4, 4);
  Canvas& c = b.canvas;
  HDC dc = c.GetDC();
  // Read from GDI before anything is changed, because ResetTools has to return the values the
  // device context had and not fixed defaults.
  const COLORREF text = ::GetTextColor(dc);
  const int mode = ::GetBkMode(dc);
  c.SetTextColor(RGB(1, 2, 3));
  // The argument is the context's own numbering: 1 gives TRANSPARENT and 0 gives OPAQUE, which GDI
  // numbers 2.
  c.SetBkMode(1);
  c.ColorRasterOp(R2_XORPEN);
  c.BitmapRasterOp(SRCINVERT);
  FGColor pen(kRed);
  c.SelectObject(&pen);
  EXPECT_EQ(RGB(1, 2, 3), c.GetTextColor());
  EXPECT_EQ(TRANSPARENT, ::GetBkMode(dc));
  EXPECT_EQ(R2_XORPEN, c.GetColorRasterOp());
  c.SetBkMode(0);
  EXPECT_EQ(OPAQUE, ::GetBkMode(dc));
  // Set once more so that the reset finds a mode to undo; after the 0 above it might already match
  // the original.
  c.SetBkMode(1);
  c.ResetTools();
  EXPECT_EQ(text, c.GetTextColor());
  EXPECT_EQ(mode, ::GetBkMode(dc));
  EXPECT_EQ(uint32_t(SRCCOPY), c.GetBitmapRasterOp());
  EXPECT_NE(&pen, c.CurrentPenObject());
  EXPECT_EQ(HGDIOBJ(c.CurrentPenObject()->GetHandle()), GetCurrentObject(dc, OBJ_PEN));
  EXPECT_EQ(COLORREF(0), c.GetBgColor());  // the own brush is black after a reset
  EXPECT_EQ(0, DrawObjectWatcherCount(&pen));
}

TEST_F(DrawContextTest, DefaultFontFormsAndScaling) {
  const struct {
    int form;  // 4: name, size, attr, charset; 5: with the angle
    int32_t angle;
    uint8_t charSet;
  } cases[] = {{4, 0, 0}, {4, 0, 2}, {5, 90, 0}};
  for (const auto& k : cases) {
    // The font is set while the context is closed, so both argument forms are tested through the
    // stored description that the opening turns into a font.
    Canvas c;
    if (k.form == 4)
      c.SetMFont("Serif", 12, 1, k.charSet);
    else
      c.SetMFont("Serif", 12, 1, k.angle, k.charSet);
    MBmp b(4, 4, nullptr);
    ASSERT_EQ(1, c.OpenMBmp(b));
    EXPECT_STREQ("Serif", c.GetFontName());
    EXPECT_EQ(12, c.GetFontSize());
    EXPECT_EQ(1, c.GetFontAttr());
    EXPECT_EQ(k.angle, c.GetFontAngle());
    EXPECT_EQ(k.charSet, c.GetFontCharSet());
    HGDIOBJ before = GetCurrentObject(c.GetDC(), OBJ_FONT);
    // Scaling selects a newly made font, so a font handle fetched earlier is no longer the current
    // one.
    c.ScaleFont(50);
    HGDIOBJ after = GetCurrentObject(c.GetDC(), OBJ_FONT);
    EXPECT_EQ(HGDIOBJ(c.SelectedMFont()->GetHandle()), after);
    EXPECT_NE(before, after);
    c.ResetMFont();
    EXPECT_EQ(nullptr, c.GetFontName());
    c.CloseMBmp();
  }
}

}  // namespace
