// The script class Canvas: what its records answer and draw, run as script
// text on a processor that loaded the base library module (RECT, POINT)
// and the drawing library module, drawing on windows of the window layer.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ProcessorHarness.h"

namespace {

// Runs small Canvas scripts on a real processor and compares what they trace with a fixed string.
// The fixture loads the two modules, Window makes a window to draw on, and Script puts the
// window's number into the text, runs it and answers the trace. Drawing is checked by reading
// pixels back inside the script while the context is still open, so such scripts read before
// CloseDC. Script errors are checked the same way, through a handler that traces code and text,
// and through the exit code added to the answer. Globals outlive a single Script call within a
// test, and some tests rely on that.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Gives each test a processor with both modules loaded and owns the windows the test creates,
// which stay alive until TearDown.
class CanvasScriptTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    // A failed load is fatal here, so gtest skips the test body instead of running it without the
    // Canvas class. The base SetUp has to come first, since P and Run are used right after it.
    ASSERT_EQ(Run("Zelk->Load(\"basemod\"); Zelk->Load(\"Canvas\");"), 0) << P->Err;
    P->ClearOutput();
  }
  void TearDown() override {
    // Windows go before the processor is torn down. The IsWindow check passes over handles that
    // are already destroyed or were never valid, because Window stores its result even when
    // creation failed.
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
    // The platform setting is not part of the fixture, so a test that switches it would otherwise
    // change the tests after it. TearDown also runs after a failed ASSERT, so the reset is not
    // missed.
    ZkSetVersionPlatform(VER_PLATFORM_WIN32_NT);
    ProcessorFixture::TearDown();
  }
  // A shown pop-up with a white class brush and a client of w x h.
  HWND Window(int w, int h) {
    // The window class belongs to the process and not to one test, so it is registered once,
    // however many fixtures are built.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = PlainProc;
      wc.lpszClassName = "CANVASSCRIPTTEST";
      wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
      RegisterClassA(&wc);
      registered = true;
    }
    // WS_POPUP without a border or caption makes the client area equal to the window size, which
    // is why tests can expect GetClientRect to answer exactly w x h.
    HWND hwnd = CreateWindowExA(0, "CANVASSCRIPTTEST", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, 0, 0, 0, nullptr);
    EXPECT_NE(0u, hwnd);
    windows_.push_back(hwnd);
    return hwnd;
  }
  // Runs the script with every "HWND" replaced by the window's number;
  // answers what it traced, followed by "code N" when the run failed.
  std::string Script(std::string text, HWND window = 0) {
    char number[16];
    snprintf(number, sizeof number, "%u", static_cast<unsigned>(window));
    // The search goes on from the replaced position; the inserted digits cannot contain "HWND", so
    // the loop ends. It covers the whole text, including a prepended kPixels, and would also
    // change the word inside a script's string or identifier.
    for (size_t at = text.find("HWND"); at != std::string::npos; at = text.find("HWND", at))
      text.replace(at, 4, number);
    // Only the output is cleared. Script globals from an earlier call remain, so a later script
    // can go on using the same Canvas.
    P->ClearOutput();
    int code = Run(text.c_str());
    std::string out = P->Out;
    // No line break is put before "code", so expected strings end in "...\ncode 53" only because
    // the script's last trace ended its own line.
    if (code) out += "code " + std::to_string(code);
    // Setting CANVAS_TEST_ERRORS prints the processor's error text to stderr. The returned string
    // stays the same, so the comparison is not affected.
    if (code && getenv("CANVAS_TEST_ERRORS")) fprintf(stderr, "%s\n", P->Err.c_str());
    return out;
  }
  std::vector<HWND> windows_;
};

// Prepended to scripts that expect errors. Each script binds onError to the error names it needs;
// after the handler returns the script carries on, but the run still ends with the error's code.
const char kErrorHandler[] = R"(
global onError = <| param code, text; trace "error ", code, " '", text, "'\n"; |>;
)";

TEST_F(CanvasScriptTest, NewCanvasAnswers) {
  // These are the answers before any window or OpenDC: type 0, no open context, a logical unit of
  // 1 and an empty clip rectangle. Colours are printed as bbggrr, so black pen, white background
  // and black text read 000000, ffffff and 000000.
  EXPECT_EQ(
      "0 FALSE FALSE 1 0\n"
      "0 0 0 0\n"
      "000000 0 1 ffffff 100 000000 '' 0\n",
      Script(R"(
new c = instance Canvas();
trace c->GetDCType(), " ", c->IsOpenDC(), " ", c->IsWindowDC(), " ", c->GetLogicalUnitSize(), " ", c->GetID(), "\n";
new r = c->GetClipRect();
trace r.left, " ", r.top, " ", r.right, " ", r.bottom, "\n";
trace Printf("%06x %d %d %06x %d %06x '%s' %d\n", c->GetFgColor().clrf, c->GetFgAttr(), c->GetLineWidth(),
  c->GetBgColor().clrf, c->GetBgAttr(), c->GetTextColor().clrf, c->GetFontName(), c->GetFontSize());
)"));
}

TEST_F(CanvasScriptTest, CopyReportsError53AndGivesAScreenContext) {
  // The failed copy still leaves a usable object in d: it answers type 0 and no window context.
  // The trailing "code 53" shows that handling the error does not clear it from the run's result.
  EXPECT_EQ("error 53 'Canvas'\n0 FALSE\ncode 53", Script(std::string(kErrorHandler) + R"(
handler ERR_CANT_COPY_OBJECT, onError;
new c = instance Canvas();
new d = c;
trace d->GetDCType(), " ", d->IsWindowDC(), "\n";
)"));
}

TEST_F(CanvasScriptTest, WindowObjectIsAskedForItsID) {
  // The constructor gets a script object and takes the window from what its GetID method answers.
  // With a logical unit of 2 the same 200 x 100 client reads 400 x 200, and setting the unit back
  // to 1 restores the first answer without reopening the context.
  HWND w = Window(200, 100);
  EXPECT_EQ(
      "TRUE 0 0 200 100\n"
      "0 0 400 200\n"
      "0 0 200 100 open TRUE\n",
      Script(R"(
class GWnd { h; };
new GWnd::GetID(void) = <| return .h; |>;
new w = instance GWnd();
w.h = HWND;
new c = instance Canvas(w);
c->OpenDC(TRUE);
new r = c->GetClientRect();
trace c->IsWindowDC(), " ", r.left, " ", r.top, " ", r.right, " ", r.bottom, "\n";
c->SetLogicalUnitSize(2);
r = c->GetClientRect();
trace r.left, " ", r.top, " ", r.right, " ", r.bottom, "\n";
c->SetLogicalUnitSize(1);
r = c->GetClientRect();
trace r.left, " ", r.top, " ", r.right, " ", r.bottom, " open ", c->GetID() != 0, "\n";
c->CloseDC();
)",
             w));
}

TEST_F(CanvasScriptTest, WindowObjectWithoutANumberGivesTheScreenAndError75) {
  // GetID answers a string where a number is needed, so error 75 is raised and the Canvas is built
  // without a window, hence IsWindowDC is FALSE.
  EXPECT_EQ("error 75 ''\nFALSE\ncode 75", Script(std::string(kErrorHandler) + R"(
handler ERR_MUST_BE_NUMBER, onError;
class GWnd { };
new GWnd::GetID(void) = <| return "no"; |>;
new c = instance Canvas(instance GWnd());
trace c->IsWindowDC(), "\n";
)"));
}

TEST_F(CanvasScriptTest, PaintRectIsTheUpdateRectUnlessForced) {
  HWND w = Window(120, 80);
  RECT part = {10, 20, 30, 40};
  // The common tail of the four runs. It closes the context each time, so the next run can open it
  // again with another argument.
  const char* show = R"(
new r = c->GetPaintRect();
trace c->GetDCType(), " ", r.left, " ", r.top, " ", r.right, " ", r.bottom, "\n";
c->CloseDC();
)";
  // This run creates the global c that the later runs use, so it must stay first. The freshly
  // shown window answers its whole client even though nothing is forced.
  EXPECT_EQ("1 0 0 120 80\n", Script(std::string("global c = instance Canvas(HWND); c->OpenDC(FALSE);") + show, w));
  // Only part is marked for painting, so the unforced OpenDC answers 10 20 30 40 and not the full
  // 120 x 80.
  InvalidateRect(w, &part, TRUE);
  EXPECT_EQ("1 10 20 30 40\n", Script(std::string("c->OpenDC();") + show, w));
  // The same part is marked again, but OpenDC(TRUE) answers the whole client and, unlike the
  // unforced opening, leaves the update area pending.
  InvalidateRect(w, &part, TRUE);
  EXPECT_EQ("1 0 0 120 80\n", Script(std::string("c->OpenDC(TRUE);") + show, w));
  RECT waiting;
  EXPECT_TRUE(GetUpdateRect(w, &waiting, FALSE));  // forcing painted nothing away
  EXPECT_EQ("1 0 0 120 80\n", Script(std::string("c->OpenDC(TRUE);") + show, w));
}

// The context c of the window and px (x, y), its pixel as bbggrr (the
// ColorRef's clrf in hexadecimal). A Canvas passed by value would be copied,
// which a Canvas refuses, so the helper reads the global one.
const char kPixels[] = R"(
global c = instance Canvas(HWND);
global px = <| param x, y; return Printf("%06x", c->GetPixel(x, y).clrf); |>;
)";

TEST_F(CanvasScriptTest, RectDrawsColumnAndRowTenBarsDoNot) {
  HWND w = Window(40, 40);
  // Pixels (10, 5) and (5, 10) lie on column and row ten, and (9, 9) is the last pixel inside.
  // Rect draws its outline at ten and leaves the inside white. Bar fills only 0 to 9, so (9, 9) is
  // red, 0000ff. BorderedBar also stops at 9, where its black border runs.
  EXPECT_EQ(
      "Rect 000000 000000 ffffff\n"
      "Bar ffffff ffffff 0000ff\n"
      "BorderedBar ffffff ffffff 000000\n",
      Script(std::string(kPixels) + R"(
new names = << "Rect", "Bar", "BorderedBar" >>;
for (new i = 0; i < 3; i += 1) {
  c->OpenDC(TRUE);
  c->SetBgColor(255, 0, 0);
  c->Bar(0, 0, 40, 40);
  c->SetBgColor(CLR_WHITE);
  c->Bar(0, 0, 40, 40);
  c->SetBgColor(CLR_LIGHTRED);
  if (i == 0) c->Rect(0, 0, 10, 10);
  if (i == 1) c->Bar(0, 0, 10, 10);
  if (i == 2) c->BorderedBar(instance RECT(0, 0, 10, 10));
  trace names[i], " ", px(10, 5), " ", px(5, 10), " ", px(9, 9), "\n";
  c->CloseDC();
}
)",
             w));
}

TEST_F(CanvasScriptTest, PixelsOutsideTheClipAnswerWhite) {
  HWND w = Window(40, 40);
  // The window is black at (20, 20), yet the answer is white because the point is outside the 5 x
  // 5 clip. RECT(4, 4, 9, 9) shares pixel (4, 4) with the clip and RECT(6, 6, 9, 9) shares
  // nothing. The rectangle with right edge 32767 is expected to answer FALSE although it crosses
  // the clip's first row.
  EXPECT_EQ("ffffff 0 0 5 5 TRUE FALSE FALSE\n", Script(std::string(kPixels) + R"(
c->OpenDC(TRUE);
c->SetBgColor(CLR_BLACK);
c->Bar(0, 0, 40, 40);
c->ClipRect(instance RECT(0, 0, 5, 5));
new r = c->GetClipRect();
trace px(20, 20), " ", r.left, " ", r.top, " ", r.right, " ", r.bottom, " ";
trace c->IsRectVisible(instance RECT(4, 4, 9, 9)), " ", c->IsRectVisible(instance RECT(6, 6, 9, 9)), " ";
trace c->IsRectVisible(instance RECT(0, 0, 32767, 1)), "\n";
c->CloseDC();
)",
                                                                         w));
}

TEST_F(CanvasScriptTest, FillRegionLeavesTheClipSet) {
  HWND w = Window(40, 40);
  // The clip rectangle afterwards equals the region's 2 2 6 6, so later drawing on c is limited to
  // it. The white at (7, 7) is therefore the answer for a point outside the clip.
  EXPECT_EQ("00ff00 ffffff 2 2 6 6\n", Script(std::string(kPixels) + R"(
c->OpenDC(TRUE);
c->SetBgColor(CLR_WHITE);
c->Bar(0, 0, 40, 40);
new g = instance Region();
g->Rect(instance RECT(2, 2, 6, 6));
c->SetBgColor(CLR_LIGHTGREEN);
c->FillRegion(g);
new r = c->GetClipRect();
trace px(3, 3), " ", px(7, 7), " ", r.left, " ", r.top, " ", r.right, " ", r.bottom, "\n";
c->CloseDC();
)",
                                                               w));
}

// A gradient polyline leaves out each segment's end pixel; when red runs
// down from 255 while blue runs up (red dominates, blue ties and follows),
// x = 0 keeps the colour of step 12 and x = 10 that of step 254.
TEST_F(CanvasScriptTest, GradientLinesAndPolylines) {
  HWND w = Window(300, 20);
  // Line5D from 0 to 2 over four pixels gives 0, 1, 2, 2 and leaves x = 4 white. In the dominant
  // case 255 colour steps share ten pixels, so later steps overwrite earlier ones: step 12 gives
  // red 255 - 12 = f3 and blue 0c, step 254 gives red 01 and blue fe. A point of four elements
  // fits neither the ColorRef form nor the three-number form and raises error 3.
  EXPECT_EQ(
      "line 000000 000001 000002 000002 ffffff\n"
      "poly5d 000000 000005 ffffff\n"
      "dominant 0c00f3 fe0001\n"
      "error 3 ''\n"
      "code 3",
      Script(std::string(kPixels) + kErrorHandler + R"(
handler ERR_WRONG_PARAMETERS, onError;
c->OpenDC(TRUE);
c->SetBgColor(CLR_WHITE);
c->Bar(0, 0, 300, 20);
c->Line5D(0, 0, 4, 0, instance ColorRef(0), instance ColorRef(2));
trace "line ", px(0, 0), " ", px(1, 0), " ", px(2, 0), " ", px(3, 0), " ", px(4, 0), "\n";
c->PolyLine5D(<< << 0, 2, instance ColorRef(0) >>, << 10, 2, instance ColorRef(5) >> >>);
trace "poly5d ", px(0, 2), " ", px(9, 2), " ", px(10, 2), "\n";
c->PolyLine5D(<< << 0, 4, instance ColorRef(0x0000FF) >>, << 10, 4, 0, 0, 255 >> >>);
trace "dominant ", px(0, 4), " ", px(10, 4), "\n";
c->PolyLine5D(<< << 0, 6, 1, 2 >>, << 10, 6, 0, 0, 255 >> >>);
c->CloseDC();
)",
             w));
}

TEST_F(CanvasScriptTest, PolylinePointForms) {
  HWND w = Window(40, 40);
  // Points may be POINT objects or two-element vectors. Empty vectors draw nothing and raise no
  // error, since the answer has no "code" at its end.
  EXPECT_EQ("points 000000 pairs 000000 none ffffff ffffff\n", Script(std::string(kPixels) + R"(
c->OpenDC(TRUE);
c->SetBgColor(CLR_WHITE);
c->Bar(0, 0, 40, 40);
new a = instance POINT(), b = instance POINT();
a.x = 0; a.y = 1; b.x = 10; b.y = 1;
c->PolyLine(<< a, b >>);
c->PolyLine(<< << 0, 3 >>, << 10, 3 >> >>);
c->PolyLine(<< >>);
c->FillPolygon(<< >>);
trace "points ", px(5, 1), " pairs ", px(5, 3), " none ", px(5, 5), " ", px(0, 7), "\n";
c->CloseDC();
)",
                                                                                   w));
}

TEST_F(CanvasScriptTest, BadPointVectorsDrawNothing) {
  HWND w = Window(40, 40);
  // The second point lacks its y, which gives error 8, and the 7 is no vector, which gives error
  // 77. Neither shape is drawn in part: both probed pixels stay white. The run's code is that of
  // the last error.
  EXPECT_EQ("error 8 ''\nerror 77 ''\nffffff ffffff\ncode 77", Script(std::string(kPixels) + kErrorHandler + R"(
handler ERR_OUT_OF_VECTOR, onError;
handler ERR_MUST_BE_VECTOR, onError;
c->OpenDC(TRUE);
c->SetBgColor(CLR_WHITE);
c->Bar(0, 0, 40, 40);
c->PolyLine(<< << 0, 1 >>, << 10 >> >>);
c->FillPolygon(<< << 0, 3 >>, 7, << 10, 3 >> >>);
trace px(5, 1), " ", px(5, 3), "\n";
c->CloseDC();
)",
                                                                                       w));
}

TEST_F(CanvasScriptTest, LongPolylineOnTheOlderFamilyHasNoGap) {
  HWND w = Window(3100, 10);
  // The platform has to be set before the script draws, as the polyline is meant to run under that
  // setting.
  ASSERT_TRUE(ZkSetVersionPlatform(VER_PLATFORM_WIN32_WINDOWS));
  // Points run from x = 0 to 2999 on row 2. The last one is the line's end and stays white, so the
  // gap count covers only x = 0 to 2998.
  EXPECT_EQ("000000 000000 000000 ffffff 0\n", Script(std::string(kPixels) + R"(
c->OpenDC(TRUE);
c->SetBgColor(CLR_WHITE);
c->Bar(0, 0, 3100, 10);
new v = instance Vector(3000);
for (new i = 0; i < 3000; i += 1) { v[i] = << i, 2 >>; }
c->PolyLine(v);
new gaps = 0;
for (i = 0; i < 2999; i += 1) { if (c->GetPixel(i, 2).clrf != 0) { gaps += 1; } }
trace px(1358, 2), " ", px(1359, 2), " ", px(1360, 2), " ", px(2999, 2), " ", gaps, "\n";
c->CloseDC();
)",
                                                                    w));
}

TEST_F(CanvasScriptTest, DestroyedSelectedToolsFallBackToTheOwnOnes) {
  HWND w = Window(40, 40);
  // Setting p and f to 0 destroys the selected objects while c still has them selected. The colour
  // then goes from light blue, ff0000 as bbggrr, back to black, the line is drawn with that black,
  // and the font name is no longer "Serif".
  EXPECT_EQ("ff0000 Serif\n000000 000000 TRUE\n", Script(std::string(kPixels) + R"(
c->OpenDC(TRUE);
new p = instance FGColor(CLR_LIGHTBLUE);
new f = instance MFont("Serif", 20, FT_BOLD);
c->SelectObject(p);
c->SelectObject(f);
trace Printf("%06x", c->GetFgColor().clrf), " ", c->GetFontName(), "
";
p = 0;
f = 0;
c->SetBgColor(CLR_WHITE);
c->Bar(0, 0, 40, 40);
c->Line(0, 1, 20, 1);
trace Printf("%06x", c->GetFgColor().clrf), " ", px(5, 1), " ", c->GetFontName() != "Serif", "
";
c->CloseDC();
)",
                                                                           w));
}

}  // namespace
