// Frames and splitters: the fields a FrmFrame description gives, the
// pixels of the four kinds of frame, the least size of 4, clicks passing
// through a frame that is not draggable, the cursors, a drag kept inside
// the parent with its checkerboard outline on the screen, the move and
// notification 1 at the release, the description written back, and a
// splitter brought back inside when its window shrinks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "FRAME.h"
#include "GUICORE.h"
#include "ScriptHostFixture.h"
#include "WND.h"
#include "WaitCursor.h"
#include "WndItems.h"
#include "ZelkError.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

// The classic scheme's fixed colours, as COLORREF values.
const COLORREF kHighlight = 0xFFFFFF;  // COLOR_BTNHIGHLIGHT
const COLORREF kShadow = 0x808080;     // COLOR_BTNSHADOW
const COLORREF kDarkShadow = 0x000000; // COLOR_3DDKSHADOW
const COLORREF kLight = 0xC0C0C0;      // COLOR_3DLIGHT
const COLORREF kFace = 0xC0C0C0;       // COLOR_BTNFACE

// A parent that keeps the commands its children send.
class Recorder : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> commands;
  bool destroySender = false;  // a handler closing what notified it
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.emplace_back(wParam, lParam);
    if (message == WM_COMMAND && destroySender) ::DestroyWindow(static_cast<HWND>(lParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class FrameTest : public ScriptHostFixture {
 protected:
  void SetUp() override {
    SetUpHost("zkframe", "Zelk->Load(\"Frm\");", "global h = instance Host();\nglobal d = instance FrmFrame(); global v, out;");
  }
  void TearDown() override {
    P->ClearErrorStatus();
    if (Control && Control->m_hWnd) Control->DestroyWindow();  // deletes itself
    Control = nullptr;
    if (Parent) {
      if (Parent->m_hWnd) Parent->DestroyWindow();
      delete Parent;
    }
    Parent = nullptr;
    TearDownHost("", "h = 0; v = 0; out = 0;");
  }
  // A 200 x 150 parent at the screen's corner, clipping its children or
  // not.
  void MakeParent(DWORD style = WS_CLIPCHILDREN) {
    if (Control && Control->m_hWnd) Control->DestroyWindow();
    Control = nullptr;
    if (Parent) {
      Parent->DestroyWindow();
      delete Parent;
    }
    Parent = new Recorder;
    ASSERT_TRUE(Parent->CreateEx(0, GUIControlClassName(), "", WS_POPUP | WS_VISIBLE | style, 0, 0, 200, 150, 0, 0));
  }
  // A frame from the description d (fields set by `set`) at the rectangle
  // of the description, made as the window layer makes it; the error its
  // fields gave.
  uint16_t Make(const std::string& set, RECT at = {20, 30, 50, 50}) {
    if (!Parent) MakeParent();
    const std::string rect = " d.left = " + std::to_string(at.left) + "; d.top = " + std::to_string(at.top) +
                             "; d.right = " + std::to_string(at.right) + "; d.bottom = " + std::to_string(at.bottom) +
                             ";";
    EXPECT_EQ(Run(("d = instance FrmFrame(); " + set + rect).c_str()), 0) << set << P->Err;
    if (Control && Control->m_hWnd) Control->DestroyWindow();
    Control = new GFrame;
    Control->SetRsc(Global("d"));
    const uint16_t code = Taken();
    const DWORD style = WS_VISIBLE | Control->GetRscStyle(Global("d"));
    RECT r;
    Control->GetRscRect(r, Global("d"));
    EXPECT_TRUE(Control->CreateEx(0, GUIControlClassName(), "", style, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, Parent->m_hWnd, static_cast<HMENU>(9)));
    Control->InitFromRsc(Global("d"));
    EXPECT_EQ(Taken(), 0);
    return code;
  }
  COLORREF Pixel(HWND window, int x, int y) {
    UpdateWindow(window);
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
  }
  COLORREF Pixel(int x, int y) { return Pixel(Control->m_hWnd, x, y); }
  RECT ItemRect(HWND item) {
    RECT r;
    GetWindowRect(item, &r);
    MapWindowPoints(0, GetParent(item), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  LRESULT Mouse(UINT message, int x, int y) { return SendMessageA(Control->m_hWnd, message, 0, MAKELPARAM(x, y)); }

  CWnd* Parent = nullptr;
  Recorder* RecorderParent() { return static_cast<Recorder*>(Parent); }
  GFrame* Control = nullptr;
};

std::string Text(Variable& value) {
  const Variable& v = GUIDesignated(value);
  return v.GetType() == ZV_EMPTY ? "<empty>" : (v.IsString() ? v.GetData() : "?");
}

TEST_F(FrameTest, TheDescriptionGivesTypeRimDragAndIndent) {
  const struct {
    const char* set;
    uint16_t error;
    const char* type;
    bool rim, drag;
    int indent;
  } cases[] = {
      {"", 0, "<empty>", false, false, 0},
      {"d.Type = \"dip\";", 0, "dip", false, false, 0},
      {"d.Type = \"bump\"; d.IsRim = TRUE;", 0, "bump", true, false, 0},
      // Only the two words, exactly.
      {"d.Type = \"Dip\";", ERR_WRONG_PARAMETERS, "<empty>", false, false, 0},
      {"d.Type = 5;", ERR_WRONG_PARAMETERS, "<empty>", false, false, 0},
      {"d.IsRim = 1;", ERR_MUST_BE_BOOLEAN, "<empty>", false, false, 0},
      {"d.IsDrag = \"yes\";", ERR_MUST_BE_BOOLEAN, "<empty>", false, false, 0},
      // A splitter keeps 10 pixels from the edges unless told otherwise.
      {"d.IsDrag = TRUE;", 0, "<empty>", false, true, 10},
      {"d.IsDrag = TRUE; d.DragIndent = 25;", 0, "<empty>", false, true, 25},
      {"d.IsDrag = TRUE; d.DragIndent = \"7\";", 0, "<empty>", false, true, 7},
      {"d.IsDrag = FALSE; d.DragIndent = 25;", 0, "<empty>", false, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Make(c.set), c.error) << c.set;
    EXPECT_EQ(Text(Control->Type()), c.type) << c.set;
    EXPECT_EQ(Control->IsRim(), c.rim) << c.set;
    EXPECT_EQ(Control->IsDrag(), c.drag) << c.set;
    EXPECT_EQ(Control->DragIndent(), c.indent) << c.set;
  }
  // Empty flags are written FALSE into the description itself.
  Make("");
  P->ClearOutput();
  ASSERT_EQ(Run("trace typeof(d.IsRim), \" \", d.IsRim, \" \", typeof(d.IsDrag), \" \", d.IsDrag;"), 0) << P->Err;
  EXPECT_EQ(P->Out, "boolean FALSE boolean FALSE");
  // A frame has no window text.
  string_t<char> text;
  ASSERT_EQ(Run("d.Text = \"x\";"), 0);
  EXPECT_EQ(Control->GetRscText(text, Global("d")), nullptr);
}

TEST_F(FrameTest, TheFourKindsOfFramePaintTheirLines) {
  const COLORREF fill = RGB(0, 0, 255);
  const struct {
    const char* set;
    COLORREF outerLight, innerLight, outerDark, innerDark;
  } cases[] = {
      {"d.Type = \"dip\"; d.IsRim = FALSE;", kShadow, kDarkShadow, kHighlight, kLight},
      {"d.Type = \"bump\"; d.IsRim = FALSE;", kHighlight, kLight, kDarkShadow, kShadow},
      {"d.Type = \"dip\"; d.IsRim = TRUE;", kShadow, kHighlight, kHighlight, kShadow},
      {"d.Type = \"bump\"; d.IsRim = TRUE;", kHighlight, kShadow, kShadow, kHighlight},
      // No type is painted as a raised frame.
      {"d.IsRim = FALSE;", kHighlight, kLight, kDarkShadow, kShadow},
      {"d.IsRim = TRUE;", kHighlight, kShadow, kShadow, kHighlight},
  };
  const int w = 30, h = 20;
  for (const auto& c : cases) {
    Make(c.set, {20, 30, 20 + w, 30 + h});
    Control->SetBgColorRef(fill);
    InvalidateRect(Control->m_hWnd, nullptr, TRUE);
    const struct {
      int x, y;
      COLORREF colour;
    } pixels[] = {
        // outer light: the top row but its last pixel, the left column but its last
        {0, 0, c.outerLight},
        {w - 2, 0, c.outerLight},
        {0, h - 2, c.outerLight},
        // inner light, one pixel in
        {1, 1, c.innerLight},
        {w - 3, 1, c.innerLight},
        {1, h - 3, c.innerLight},
        // outer dark: the bottom row and the right column whole
        {0, h - 1, c.outerDark},
        {w - 1, h - 1, c.outerDark},
        {w - 1, 0, c.outerDark},
        // inner dark, one pixel in
        {1, h - 2, c.innerDark},
        {w - 2, h - 2, c.innerDark},
        {w - 2, 1, c.innerDark},
        // the inside: the frame's own background, the parent clipping it
        {2, 2, fill},
        {w - 3, h - 3, fill},
    };
    for (const auto& p : pixels) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << c.set << " at " << p.x << "," << p.y;
  }
}

TEST_F(FrameTest, TheInsideIsFilledOnlyForAParentClippingItsChildren) {
  // Without a colour of its own the inside takes the owning window's; a
  // window that is no script window gives the button face.
  Make("d.Type = \"dip\";");
  EXPECT_EQ(Pixel(10, 10), kFace);
  // Without WS_CLIPCHILDREN the frame leaves its inside to the parent.
  MakeParent(0);
  Make("d.Type = \"dip\";");
  Control->SetBgColorRef(RGB(255, 0, 0));
  InvalidateRect(Control->m_hWnd, nullptr, TRUE);
  EXPECT_EQ(Pixel(0, 0), kShadow);
  EXPECT_NE(Pixel(10, 10), RGB(255, 0, 0));
}

TEST_F(FrameTest, AFrameIsAtLeastFourPixelsWideAndHigh) {
  const struct {
    RECT described;
    int width, height;
    bool vertical;
  } cases[] = {
      {{10, 10, 12, 100}, 4, 90, true},
      {{10, 10, 13, 100}, 4, 90, true},
      {{10, 10, 14, 100}, 4, 90, true},
      {{10, 10, 110, 12}, 100, 4, false},
      {{10, 10, 11, 11}, 4, 4, false},
      {{10, 10, 60, 40}, 50, 30, false},
  };
  for (const auto& c : cases) {
    Make("d.Type = \"bump\";", c.described);
    const RECT r = ItemRect(Control->m_hWnd);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right - r.left, c.width) << c.described.right;
    EXPECT_EQ(r.bottom - r.top, c.height) << c.described.bottom;
    EXPECT_EQ(Control->IsVertical(), c.vertical) << c.described.right;
  }
  // A 2-pixel frame is drawn in four columns: outer light, inner light,
  // inner dark, outer dark.
  Make("d.Type = \"bump\";", {10, 10, 12, 100});
  Control->SetBgColorRef(RGB(0, 0, 255));
  InvalidateRect(Control->m_hWnd, nullptr, TRUE);
  const COLORREF columns[] = {kHighlight, kLight, kShadow, kDarkShadow};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(x, 40), columns[x]) << x;
  // Sizing it below 4 later keeps 4.
  MoveWindow(Control->m_hWnd, 10, 10, 1, 2, TRUE);
  const RECT r = ItemRect(Control->m_hWnd);
  EXPECT_EQ(r.right - r.left, 4);
  EXPECT_EQ(r.bottom - r.top, 4);
}

TEST_F(FrameTest, ClicksPassThroughAFrameThatIsNotDraggableAndTheCursorsShowTheAxis) {
  Make("d.IsDrag = FALSE;");
  EXPECT_EQ(Mouse(WM_NCHITTEST, 25, 35), HTTRANSPARENT);
  Mouse(WM_LBUTTONDOWN, 3, 3);
  EXPECT_FALSE(Control->IsDragging());
  EXPECT_EQ(GetCapture(), HWND(0));
  Make("d.IsDrag = TRUE;");
  EXPECT_EQ(Mouse(WM_NCHITTEST, 25, 35), HTCLIENT);
  const struct {
    RECT at;
    LPCSTR cursor;
  } cases[] = {{{20, 10, 26, 140}, IDC_SIZEWE}, {{10, 60, 190, 66}, IDC_SIZENS}};
  for (const auto& c : cases) {
    Make("d.IsDrag = TRUE;", c.at);
    SetCursor(0);
    EXPECT_EQ(SendMessageA(Control->m_hWnd, WM_SETCURSOR, WPARAM(Control->m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              1);
    EXPECT_EQ(GetCursor(), LoadCursorA(0, c.cursor));
  }
  zk::gui::BeginWaitCursor();
  EXPECT_EQ(SendMessageA(Control->m_hWnd, WM_SETCURSOR, WPARAM(Control->m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
  EXPECT_EQ(GetCursor(), LoadCursorA(0, IDC_WAIT));
  zk::gui::EndWaitCursor();
}

TEST_F(FrameTest, ADragIsKeptInsideByTheIndentAndMovesTheFrameAtTheRelease) {
  const struct {
    const char* set;
    RECT at;
    int dx, dy;
    RECT expected;
  } cases[] = {
      // Past the right edge of the 200-pixel parent: 10 pixels before it.
      {"", {50, 10, 56, 140}, 300, 0, {184, 10, 190, 140}},
      {"", {50, 10, 56, 140}, -300, 0, {10, 10, 16, 140}},
      {"d.DragIndent = 25;", {50, 10, 56, 140}, -300, 0, {25, 10, 31, 140}},
      {"", {50, 10, 56, 140}, 20, 35, {70, 10, 76, 140}},
      // A horizontal one moves up and down within the 150-pixel height.
      {"", {10, 60, 190, 64}, 0, -100, {10, 10, 190, 14}},
      {"", {10, 60, 190, 64}, 40, 200, {10, 136, 190, 140}},
  };
  for (const auto& c : cases) {
    Make(std::string("d.IsDrag = TRUE; ") + c.set, c.at);
    RecorderParent()->commands.clear();
    Mouse(WM_LBUTTONDOWN, 2, 2);
    EXPECT_TRUE(Control->IsDragging());
    EXPECT_EQ(GetCapture(), Control->m_hWnd);
    EXPECT_EQ(Control->DragRect().left, -1);
    Mouse(WM_MOUSEMOVE, 2 + c.dx, 2 + c.dy);
    const RECT shown = Control->DragRect();
    EXPECT_EQ(shown.left, c.expected.left) << c.dx << "," << c.dy;
    EXPECT_EQ(shown.top, c.expected.top) << c.dx << "," << c.dy;
    EXPECT_EQ(shown.right, c.expected.right) << c.dx << "," << c.dy;
    EXPECT_EQ(shown.bottom, c.expected.bottom) << c.dx << "," << c.dy;
    // Until the release the frame stays where it was.
    EXPECT_EQ(ItemRect(Control->m_hWnd).left, c.at.left);
    Mouse(WM_LBUTTONUP, 2 + c.dx, 2 + c.dy);
    const RECT r = ItemRect(Control->m_hWnd);
    EXPECT_EQ(r.left, c.expected.left) << c.dx << "," << c.dy;
    EXPECT_EQ(r.top, c.expected.top) << c.dx << "," << c.dy;
    EXPECT_EQ(r.right, c.expected.right) << c.dx << "," << c.dy;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.dx << "," << c.dy;
    EXPECT_FALSE(Control->IsDragging());
    EXPECT_EQ(GetCapture(), HWND(0));
    EXPECT_EQ(Control->DragRect().left, -1);
    ASSERT_EQ(RecorderParent()->commands.size(), 1u);
    EXPECT_EQ(RecorderParent()->commands[0].first, WPARAM(MAKEWPARAM(9, 1)));
    EXPECT_EQ(RecorderParent()->commands[0].second, LPARAM(Control->m_hWnd));
  }
  // A vertical frame does not follow the mouse up and down: no outline.
  Make("d.IsDrag = TRUE;", {50, 10, 56, 140});
  Mouse(WM_LBUTTONDOWN, 2, 2);
  Mouse(WM_MOUSEMOVE, 2, 60);
  EXPECT_EQ(Control->DragRect().left, -1);
  Mouse(WM_LBUTTONUP, 2, 60);
}

TEST_F(FrameTest, AReleaseWithoutAPressMovesNothing) {
  Make("d.IsDrag = TRUE;", {50, 10, 56, 140});
  RecorderParent()->commands.clear();
  Mouse(WM_LBUTTONUP, 100, 2);
  EXPECT_EQ(ItemRect(Control->m_hWnd).left, 50);
  EXPECT_TRUE(RecorderParent()->commands.empty());
}

TEST_F(FrameTest, TheOutlineIsTheScreenInvertedInACheckerboardAndGoesAgain) {
  Make("d.IsDrag = TRUE;", {50, 10, 56, 140});
  const int left = 100, top = 10, right = 106, bottom = 140;
  std::vector<COLORREF> before;
  for (int y = top; y < top + 4; ++y)
    for (int x = left; x < right; ++x) before.push_back(Pixel(Parent->m_hWnd, x, y));
  Mouse(WM_LBUTTONDOWN, 2, 2);
  Mouse(WM_MOUSEMOVE, 52, 2);
  ASSERT_EQ(Control->DragRect().left, left);
  ASSERT_EQ(Control->DragRect().right, right);
  ASSERT_EQ(Control->DragRect().bottom, bottom);
  // Every other pixel inverted, the others as they were, alternating
  // along both axes.
  std::vector<bool> inverted;
  size_t i = 0;
  for (int y = top; y < top + 4; ++y)
    for (int x = left; x < right; ++x, ++i) {
      const COLORREF now = Pixel(Parent->m_hWnd, x, y);
      ASSERT_TRUE(now == before[i] || now == (before[i] ^ 0xFFFFFF)) << x << "," << y;
      inverted.push_back(now != before[i]);
    }
  const int w = right - left;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < w; ++x) {
      if (x + 1 < w) {
        EXPECT_NE(inverted[y * w + x], inverted[y * w + x + 1]) << x << "," << y;
      }
      if (y + 1 < 4) {
        EXPECT_NE(inverted[y * w + x], inverted[(y + 1) * w + x]) << x << "," << y;
      }
    }
  // Moved back to where it started: the outline leaves the place it was
  // shown at.
  Mouse(WM_MOUSEMOVE, 2, 2);
  EXPECT_EQ(Control->DragRect().left, 50);
  i = 0;
  for (int y = top; y < top + 4; ++y)
    for (int x = left; x < right; ++x, ++i) EXPECT_EQ(Pixel(Parent->m_hWnd, x, y), before[i]) << x << "," << y;
  // Out again and released: the outline goes, the frame is there.
  Mouse(WM_MOUSEMOVE, 72, 2);
  Mouse(WM_LBUTTONUP, 72, 2);
  EXPECT_EQ(ItemRect(Control->m_hWnd).left, 120);
  EXPECT_EQ(Pixel(Parent->m_hWnd, 101, 11), before[7]);
}

TEST_F(FrameTest, ADragWhoseCaptureIsTakenAwayEndsWithoutAMove) {
  Make("d.IsDrag = TRUE;", {50, 10, 56, 140});
  const COLORREF before = Pixel(Parent->m_hWnd, 101, 11);
  RecorderParent()->commands.clear();
  Mouse(WM_LBUTTONDOWN, 2, 2);
  Mouse(WM_MOUSEMOVE, 52, 2);
  ASSERT_EQ(Control->DragRect().left, 100);
  ASSERT_NE(Pixel(Parent->m_hWnd, 100, 11) == before, Pixel(Parent->m_hWnd, 101, 11) == before);
  SetCapture(Parent->m_hWnd);
  EXPECT_FALSE(Control->IsDragging());
  EXPECT_EQ(Control->DragRect().left, -1);
  EXPECT_EQ(Pixel(Parent->m_hWnd, 101, 11), before);
  EXPECT_EQ(Pixel(Parent->m_hWnd, 100, 11), before);
  ReleaseCapture();
  Mouse(WM_MOUSEMOVE, 72, 2);
  Mouse(WM_LBUTTONUP, 72, 2);
  EXPECT_EQ(ItemRect(Control->m_hWnd).left, 50);
  EXPECT_TRUE(RecorderParent()->commands.empty());
}

TEST_F(FrameTest, AFrameClosedByItsNotificationIsNotTouchedAfterwards) {
  Make("d.IsDrag = TRUE;", {50, 10, 56, 140});
  HWND frame = Control->m_hWnd;
  RecorderParent()->destroySender = true;
  Mouse(WM_LBUTTONDOWN, 2, 2);
  Mouse(WM_MOUSEMOVE, 22, 2);
  Control = nullptr;  // it deletes itself with its window
  SendMessageA(frame, WM_LBUTTONUP, 0, MAKELPARAM(22, 2));
  EXPECT_FALSE(IsWindow(frame));
  ASSERT_EQ(RecorderParent()->commands.size(), 1u);
  EXPECT_EQ(RecorderParent()->commands[0].first, WPARAM(MAKEWPARAM(9, 1)));
}

// ---------------------------------------------------------------- in a script window

class FrameWindowTest : public FrameTest {
 protected:
  // Opens the description window "Split" of 200 x 150 whose items the
  // script `items` appends to w.
  void Open(const std::string& items) {
    ASSERT_EQ(Run(("global w = instance FrmWnd(); w.Name = \"Split\"; w.Type = \"popup\";"
                   " w.left = 0; w.top = 0; w.right = 200; w.bottom = 150; " +
                   items + " Frm().WndList ,= w;")
                      .c_str()),
              0)
        << P->Err;
    Wnd = OpenAs("Split");
    ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  }
  GFrame* Frame(int id) {
    return dynamic_cast<GFrame*>(GetControlPart(*Wnd, CWnd::FromHandle(GetDlgItem(Wnd->m_hWnd, id))));
  }
};

TEST_F(FrameWindowTest, TheDescriptionWrittenBackBuildsTheSameFrame) {
  Open(
      "{ new f = instance FrmFrame(); f.ID = 4; f.IsVisible = TRUE; f.Type = \"dip\"; f.IsRim = TRUE;"
      "  f.IsDrag = TRUE; f.DragIndent = 20; f.left = 60; f.top = 5; f.right = 62; f.bottom = 145; w ,= f; }");
  GFrame* frame = Frame(4);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(GetItemDescription(*Wnd, Global("out"), frame)) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace typeof(out), \" \", out.Type, \" \", out.IsRim, \" \", out.IsDrag, \" \", out.DragIndent,"
                " \" \", out.left, \" \", out.right, \" \", out.bottom;"),
            0)
      << P->Err;
  EXPECT_EQ(P->Out, "FrmFrame dip TRUE TRUE 20 60 64 145");
  GFrame again;
  again.SetRsc(Global("out"));
  EXPECT_EQ(Taken(), 0);
  EXPECT_EQ(Text(again.Type()), "dip");
  EXPECT_TRUE(again.IsRim());
  EXPECT_TRUE(again.IsDrag());
  EXPECT_EQ(again.DragIndent(), 20);
  // A frame whose type was refused writes none back, and builds again
  // without an error.
  GFrame refused;
  ASSERT_EQ(Run("v = instance FrmFrame(); v.Type = \"ridge\";"), 0);
  refused.SetRsc(Global("v"));
  EXPECT_EQ(Taken(), ERR_WRONG_PARAMETERS);
  ASSERT_EQ(Run("out = instance FrmFrame();"), 0);
  refused.GetRsc(Global("out"));
  refused.SetRsc(Global("out"));
  EXPECT_EQ(Taken(), 0);
}

TEST_F(FrameWindowTest, ASplitterTooCloseToTheEdgesOfAShrunkWindowComesBackInside) {
  // Opened 150 wide, so that it may shrink to that; the label's left edge
  // is glued to the splitter's right edge.
  Open(
      "w.right = 150;"
      "{ new f = instance FrmFrame(); f.ID = 4; f.IsVisible = TRUE; f.IsDrag = TRUE;"
      "  f.left = 120; f.top = 5; f.right = 126; f.bottom = 145; w ,= f; }"
      "{ new t = instance FrmText(); t.ID = 5; t.IsVisible = TRUE;"
      "  t.left = 130; t.top = 5; t.right = 145; t.bottom = 30; w ,= t; }"
      " w.GluePairs = << instance FrmGluePair(5, 4, 0x0200, FALSE) >>;");
  GFrame* frame = Frame(4);
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->DragIndent(), 10);
  HWND label = GetDlgItem(Wnd->m_hWnd, 5);
  MoveWindow(Wnd->m_hWnd, 0, 0, 300, 150, TRUE);
  EXPECT_EQ(ItemRect(frame->m_hWnd).left, 120);
  // Dragged 150 to the right: the label follows.
  SendMessageA(frame->m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
  SendMessageA(frame->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(152, 2));
  SendMessageA(frame->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(152, 2));
  EXPECT_EQ(ItemRect(frame->m_hWnd).left, 270);
  EXPECT_EQ(ItemRect(label).left, 280);
  // Narrowed to 200: the splitter's right may be at 190 at most, and the
  // label still follows it.
  MoveWindow(Wnd->m_hWnd, 0, 0, 200, 150, TRUE);
  RECT r = ItemRect(frame->m_hWnd);
  EXPECT_EQ(r.left, 184);
  EXPECT_EQ(r.right, 190);
  EXPECT_EQ(ItemRect(label).left, 194);
  // Far enough inside it stays where it is.
  MoveWindow(Wnd->m_hWnd, 0, 0, 300, 150, TRUE);
  EXPECT_EQ(ItemRect(frame->m_hWnd).left, 184);
  EXPECT_EQ(ItemRect(label).left, 194);
}

}  // namespace
