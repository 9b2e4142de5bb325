// The push, fix and repeat buttons and the check box: the press cycle through the mouse and the keys, its
// notifications, its description slots, and its painting pixel by pixel.
// Each button is built from a FrmButton description as a window builds an
// item, on a parent of the test's own that records the notifications.
#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "BUTN.h"
#include "CHECK.h"
#include "FrmWndResolvers.h"
#include "FIXBUTN.h"
#include "REPBUTN.h"
#include "GUICORE.h"
#include "PrivateIni.h"
#include "Token.h"
#include "ProcessorHarness.h"
#include "WndItems.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

// The notification codes the parent got, in order.
std::vector<int> Notified;

// Keeps just the high word of wParam, the notification code, and drops the control id in the low
// word, so the record cannot tell which button sent a code. Returning 0 ends the handling of
// WM_COMMAND here; other messages take their default course.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    Notified.push_back(HIWORD(wParam));
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Registers the class at the first call and then gives its name. The static flag outlives the
// single test, because a second RegisterClassA with the same name in one process would fail.
const char* ParentClass() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "ButtonTestParent";
    RegisterClassA(&wc);
    registered = true;
  }
  return "ButtonTestParent";
}

// A script line making the global v: "[a, b, c]" becomes a vector of its
// elements: the first assigned, the rest appended with ,= (which makes a
// vector of what it appends to); a text without brackets stays one value.
std::string VectorScript(const std::string& value) {
  // A text without a bracket is assigned whole: "\"Later\"" gives global v = "Later"; which is how
  // a test gets a value that is no vector.
  if (value.empty() || value[0] != '[') return "global v = " + value + ";";
  // A list of one element never reaches the appending step: "[5]" gives "global v; v = 5;", so v
  // is the plain number 5 and no vector. The tests that refuse "[5]" rest on this.
  std::string script = "global v;";
  bool first = true;
  // Cuts off the first and the last character, so a text that begins with a bracket must also end
  // with its closing one, without trailing blanks.
  std::string inner = value.substr(1, value.size() - 2), item;
  int depth = 0;
  bool quoted = false;
  // The comma added at the end closes the last element, so that no step is needed after the loop.
  // "[5, \"a\"]" runs through 5 and "a" and ends as "global v; v = 5; v ,= \"a\";".
  for (char ch : inner + ",") {
    // Between quotes, commas and brackets belong to the text: they neither split an element nor
    // change the depth.
    if (ch == '"') quoted = !quoted;
    if (!quoted && (ch == '(' || ch == '[')) ++depth;
    if (!quoted && (ch == ')' || ch == ']')) --depth;
    // A comma splits only at depth 0, so a comma within the parentheses of a call or within an
    // inner vector stays part of its element.
    if (ch == ',' && !quoted && depth == 0) {
      script += (first ? " v = " : " v ,= ") + item + ";";
      first = false;
      item.clear();
    } else if (!(item.empty() && ch == ' ')) {
      // Blanks are skipped while the element is still empty, which drops the one after a comma;
      // later ones are kept, as "instance FrmButton()" needs its blank.
      item += ch;
    }
  }
  return script;
}

// Packs a point as the mouse messages carry it, x in the low word and y in the high word, in
// client coordinates of the window that gets the message. The casts to WORD keep a negative x from
// spilling into y.
LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// Gives the tests a processor with the Frm classes loaded, a parent window, Make to build a button
// from script text, and PaintOf to read its pixels. The script global d, P->Err and Notified are
// shared by the calls within a test, so a test clears them before it judges a new step.
class ButtonTest : public ProcessorFixture<>, public PrivateIni {
 protected:
  // The order counts: the ini file exists before the processor starts, the makers are registered
  // before Make looks one up, and Frm is loaded before a description can be instanced.
  // Notifications and output are emptied last, so that a test begins with none from the setting
  // up.
  void SetUp() override {
    ASSERT_TRUE(MakeIni("zkbutton"));
    ProcessorFixture::SetUp();
    // The table tests clear the rows they fill.
    RegisterButtonMakers();
    // Takes the focus from whatever window had it, since several tests depend on a button gaining
    // or losing it.
    SetFocus(0);
    ASSERT_EQ(Run("Zelk->Load(\"Frm\"); global d;"), 0) << P->Err;
    // A popup without a border has its whole 200 x 100 as client area, so the children's
    // coordinates are not offset by a frame.
    Parent = CreateWindowExA(0, ParentClass(), "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, 0);
    ASSERT_TRUE(IsWindow(Parent));
    Notified.clear();
    P->ClearOutput();
  }
  // Runs also when SetUp stopped at a failed assertion, hence the check of Parent. The window goes
  // first and takes its child buttons with it, and the messages left are pumped while the
  // processor still exists.
  void TearDown() override {
    if (IsWindow(Parent)) DestroyWindow(Parent);
    ZkPumpMessages();
    P->ClearErrorStatus();
    ProcessorFixture::TearDown();
    RemoveIni();
    GUIForgetCachedFunctions();
  }

  // A button of the description members, 40 x 20 unless the members say
  // otherwise, made in the window layer's order of slots.
  GButton* Make(const char* members, int width = 40, int height = 20, const char* frmClass = "FrmButton") {
    // The members come after the defaults and therefore win: "d.ID = 6;" replaces the 5 set before
    // it. With the default width the button runs from 10 to 50, which are the edges a write-back
    // must show again.
    std::string source = std::string("d = instance ") + frmClass + "(); d.ID = 5; d.IsVisible = TRUE; d.left = 10; d.top = 10;"
                         " d.right = " +
                         std::to_string(10 + width) + "; d.bottom = " + std::to_string(10 + height) + "; " +
                         members;
    // A script that fails gives nullptr and leaves its message in P->Err, which the callers print
    // with their assertion.
    if (Run(source.c_str()) != 0) return nullptr;
    Variable& description = *P->GetGlobalVar("d");
    GButton* button = dynamic_cast<GButton*>(FindItemMaker(frmClass)());
    const int id = GUIMember(description, "ID")->GetLongNumb();
    // SetRsc runs while there is no window yet. Rectangle, text and style are then read from the
    // same description for CreateEx, and InitFromRsc comes last, when m_hWnd exists.
    button->SetRsc(description);
    RECT r;
    button->GetRscRect(r, description);
    string_t<char> text;
    // The text may be missing, so null is turned into an empty title below. The buffer is declared
    // outside the call, so that it lives until the window has been created.
    const char* shown = button->GetRscText(text, description);
    // For a child window the menu argument is the control id. It is the number that comes back in
    // the low word of WM_COMMAND.
    if (!button->CreateEx(0, button->GetWndClassName(), shown ? shown : "", button->GetRscStyle(description), r.left,
                          r.top, r.right - r.left, r.bottom - r.top, Parent,
                          reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)))) {
      // Without a window nothing else would free the object, so it is deleted here. Once created,
      // the button is left to its window, and the tests end it with DestroyWindow or through the
      // parent.
      delete button;
      return nullptr;
    }
    button->InitFromRsc(description);
    return button;
  }

  // The button painted on a white memory surface of 60 x 40; its pixels.
  struct Surface {
    std::vector<COLORREF> pixels;
    // The pixels lie row by row, 60 to a row: (5, 2) is at 2 * 60 + 5 = 125. There is no range
    // check, so x must stay below 60 and y below 40.
    COLORREF operator()(int x, int y) const { return pixels[static_cast<size_t>(y * 60 + x)]; }
  };
  // Calls Paint on a memory device context instead of waiting for WM_PAINT, so the result does not
  // depend on what the screen shows. The button's top left is (0, 0) here, and what it leaves
  // unpainted stays white.
  Surface PaintOf(GButton* button) {
    HDC screen = GetDC(0);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen and not with dc: a new memory context holds a
    // monochrome bitmap, and one made after it would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 40);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    RECT all = {0, 0, 60, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    button->Paint(dc);
    Surface s;
    // Goes through the rows first, as the index in Surface expects. The mask keeps the three
    // colour bytes, so that the values compare equal to RGB and GetSysColor.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) s.pixels.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
    // The old bitmap is selected back before the deletion, because a bitmap cannot be deleted
    // while it is selected in a device context.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(0, screen);
    return s;
  }

  HWND Parent = 0;
};

// ---------------------------------------------------------------- press cycle

TEST_F(ButtonTest, PressingMovingOutAndReleasingOutsideGivesNoClick) {
  // The button is 40 x 20, so its inside runs from (0, 0) to (39, 19). The moves test both sides
  // of that limit: x = 45 and y = 20 are outside, while (39, 19) is the last pixel inside.
  GButton* b = Make("d.Text = \"OK\";");
  ASSERT_NE(b, nullptr) << P->Err;
  HWND h = b->m_hWnd;
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  EXPECT_EQ(b->IsPressed(), 1);
  EXPECT_EQ(GetCapture(), h);
  EXPECT_EQ(GetFocus(), h);
  SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, At(45, 5));
  EXPECT_EQ(b->IsPressed(), 0);
  // Coming back with the mouse button still down presses it again, since the tracking lasts until
  // the release.
  SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, At(39, 19));
  EXPECT_EQ(b->IsPressed(), 1);
  SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, At(5, 20));
  EXPECT_EQ(b->IsPressed(), 0);
  // The release outside ends the tracking and gives the capture back, yet sends nothing.
  SendMessageA(h, WM_LBUTTONUP, 0, At(5, 20));
  EXPECT_EQ(b->IsPressed(), 0);
  EXPECT_EQ(b->IsTracking(), 0);
  EXPECT_NE(GetCapture(), h);
  EXPECT_TRUE(Notified.empty());
  // Released inside, it clicks.
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  // The release need not be where the press was; the corner (0, 0) counts as inside.
  SendMessageA(h, WM_LBUTTONUP, 0, At(0, 0));
  EXPECT_EQ(Notified, std::vector<int>({kButtonClicked}));
}

TEST_F(ButtonTest, SpaceThenEnterCountsOnePressAndClicksAtTheFirstRelease) {
  GButton* b = Make("d.Text = \"OK\";");
  ASSERT_NE(b, nullptr) << P->Err;
  HWND h = b->m_hWnd;
  SetFocus(h);
  SendMessageA(h, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(b->IsPressed(), 1);
  // Enter goes down while Space is still held. It adds no second press, and its release ends the
  // one press with the click.
  SendMessageA(h, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageA(h, WM_KEYUP, VK_RETURN, 0);
  EXPECT_EQ(Notified, std::vector<int>({kButtonClicked}));
  EXPECT_EQ(b->IsPressed(), 0);
  // The press has ended already, so the late release of Space must not click again: the record
  // still holds a single code.
  SendMessageA(h, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(Notified, std::vector<int>({kButtonClicked}));
  // Other keys press nothing.
  SendMessageA(h, WM_KEYDOWN, 'A', 0);
  SendMessageA(h, WM_KEYUP, 'A', 0);
  EXPECT_EQ(b->IsPressed(), 0);
  EXPECT_EQ(Notified.size(), 1u);
}

TEST_F(ButtonTest, LosingTheFocusDuringAPressCancelsItWithoutAClick) {
  GButton* b = Make("d.Text = \"OK\";");
  ASSERT_NE(b, nullptr) << P->Err;
  HWND h = b->m_hWnd;
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  ASSERT_EQ(GetCapture(), h);
  // SetFocus sends WM_KILLFOCUS before it returns, so the state can be checked right after it. The
  // button must drop the pressed state, the tracking and the capture together.
  SetFocus(Parent);
  EXPECT_EQ(b->IsPressed(), 0);
  EXPECT_EQ(b->IsTracking(), 0);
  EXPECT_NE(GetCapture(), h);
  // The mouse button comes up inside the button, but the press it belonged to is gone, so there is
  // no click.
  SendMessageA(h, WM_LBUTTONUP, 0, At(5, 5));
  EXPECT_TRUE(Notified.empty());
}

// One series of input runs on a plain button and on one with IsExNotify. The plain one reports the
// click of the mouse and that of Space. The other reports also the focus gained by the mouse
// press, each press, the right click and the focus lost at the end.
TEST_F(ButtonTest, TheFinerNotificationsComeOnlyWhenAskedFor) {
  const struct {
    const char* members;
    std::vector<int> expected;
  } cases[] = {
      {"d.Text = \"OK\";", {kButtonClicked, kButtonClicked}},
      {"d.Text = \"OK\"; d.IsExNotify = TRUE;",
       {kButtonGotFocus, kButtonPressed, kButtonClicked, kButtonRightClicked, kButtonPressed, kButtonClicked,
        kButtonLostFocus}},
  };
  for (const auto& c : cases) {
    GButton* b = Make(c.members);
    ASSERT_NE(b, nullptr) << P->Err;
    HWND h = b->m_hWnd;
    // Drops what the making of this button and the end of the one before it may have sent.
    Notified.clear();
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    SendMessageA(h, WM_LBUTTONUP, 0, At(5, 5));
    SendMessageA(h, WM_RBUTTONUP, 0, At(5, 5));
    SendMessageA(h, WM_KEYDOWN, VK_SPACE, 0);
    SendMessageA(h, WM_KEYUP, VK_SPACE, 0);
    // Gives the last notification of the series and also prepares the next case: with the focus
    // back on the parent, the next mouse press gains it anew.
    SetFocus(Parent);
    EXPECT_EQ(Notified, c.expected) << c.members;
    DestroyWindow(h);
  }
}

TEST_F(ButtonTest, TheDialogCodeAndTheDefaultStyleFollowIsDefault) {
  GButton* b = Make("d.Text = \"OK\";");
  ASSERT_NE(b, nullptr) << P->Err;
  HWND h = b->m_hWnd;
  // The dialog code tells a dialog which button is the default one. It must follow each change of
  // style, so it is asked again after BM_SETSTYLE.
  EXPECT_EQ(SendMessageA(h, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON));
  EXPECT_EQ(SendMessageA(h, BM_SETSTYLE, BS_DEFPUSHBUTTON, 0), 0);
  EXPECT_EQ(SendMessageA(h, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_BUTTON | DLGC_DEFPUSHBUTTON));
  // WM_USER + 4 takes the style in wParam as BM_SETSTYLE does: BS_PUSHBUTTON ends the default
  // state and BS_DEFPUSHBUTTON sets it again.
  EXPECT_EQ(SendMessageA(h, WM_USER + 4, BS_PUSHBUTTON, 1), 0);
  EXPECT_EQ(b->IsDefaultButton(), 0);
  SendMessageA(h, WM_USER + 4, BS_DEFPUSHBUTTON, 0);
  EXPECT_EQ(b->IsDefaultButton(), 1);
  // A stock font need not be deleted, so the button can be left holding it when the test ends.
  HFONT font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
  EXPECT_EQ(SendMessageA(h, WM_SETFONT, static_cast<WPARAM>(font), 0), 0);
  EXPECT_EQ(SendMessageA(h, WM_GETFONT, 0, 0), static_cast<LRESULT>(font));
}

// ---------------------------------------------------------------- description

TEST_F(ButtonTest, AButtonWithNeitherTextNorImageReportsErrorThreeAndExists) {
  // The missing text and image are reported but do not stop the making: Make gives a button and
  // P->Err holds the message.
  GButton* b = Make("");
  ASSERT_NE(b, nullptr);
  // The blank after the 3 belongs to the search: without it, a number such as 30 would match as
  // well.
  EXPECT_NE(P->Err.find("Error #3 "), std::string::npos) << P->Err;
  EXPECT_TRUE(IsWindow(b->m_hWnd));
}

TEST_F(ButtonTest, AnImageThatCannotBeLoadedIsReportedWithItsName) {
  // An image was asked for, so its failure is reported by name and not also as a missing text and
  // image. The image slot stays empty and the window is made all the same.
  GButton* b = Make("d.Bmp = \"NO_SUCH_BITMAP\";");
  ASSERT_NE(b, nullptr);
  EXPECT_NE(P->Err.find("NO_SUCH_BITMAP"), std::string::npos) << P->Err;
  EXPECT_EQ(P->Err.find("Error #3 "), std::string::npos) << P->Err;
  EXPECT_EQ(b->GetImage().GetType(), ZV_EMPTY);
  EXPECT_TRUE(IsWindow(b->m_hWnd));
}

TEST_F(ButtonTest, FlagsThatAreNoBooleansAreErrorSeventyThreeAndFalse) {
  // The number 1 is not taken as TRUE: IsDefault is reported and counts as false. The reading goes
  // on after the error, as ToStretch, a true boolean, still takes effect.
  GButton* b = Make("d.Text = \"OK\"; d.IsDefault = 1; d.ToStretch = TRUE;");
  ASSERT_NE(b, nullptr);
  EXPECT_NE(P->Err.find("Error #73"), std::string::npos) << P->Err;
  EXPECT_EQ(b->IsDefaultButton(), 0);
  EXPECT_EQ(b->IsToStretch(), 1);
  EXPECT_EQ(b->IsOwnerDrawn(), 1);
}

TEST_F(ButtonTest, ADescriptionWrittenBackBuildsTheSameButton) {
  GButton* b = Make("d.Text = \"Go\"; d.IsDefault = TRUE; d.IsExNotify = TRUE;");
  ASSERT_NE(b, nullptr) << P->Err;
  // Bmp is filled beforehand, so that the EMPTY in the trace proves that GetRsc overwrites the
  // slot and does not merely leave it alone.
  ASSERT_EQ(Run("global out = instance FrmButton(); out.Bmp = \"x\";"), 0);
  Variable& out = *P->GetGlobalVar("out");
  b->GetRsc(out);
  P->ClearOutput();
  ASSERT_EQ(Run("trace out.Text, \" \", out.Bmp, \" \", out.IsDefault, \" \", out.IsExNotify, \" \", out.ToStretch,"
                " \" \", out.left, \" \", out.right;"),
            0);
  // The edges 10 and 50 are those Make gave, so the rectangle is written back in the parent's
  // coordinates.
  EXPECT_EQ(P->Out, "Go EMPTY TRUE TRUE FALSE 10 50");
}

// The value is a vector of the id and one text. A missing second element, one too many, a number,
// a bare text and an object that is no image are each refused with error 3.
TEST_F(ButtonTest, SetValueTakesATextAndRefusesOtherForms) {
  GButton* b = Make("d.Text = \"OK\";");
  ASSERT_NE(b, nullptr) << P->Err;
  const struct {
    const char* value;
    bool fails;
  } cases[] = {
      {"[5, \"Later\"]", false},
      {"[5]", true},
      {"[5, \"a\", \"b\"]", true},
      {"[5, 7]", true},
      {"\"Later\"", true},
      {"[5, instance FrmButton()]", true},  // an object that is no image
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(VectorScript(c.value).c_str()), 0) << c.value;
    P->ClearOutput();
    P->ClearErrorStatus();
    b->SetValue(*P->GetGlobalVar("v"));
    // Compares whether the error came with whether it should, so an error for a good value fails
    // the test just as a missing one does.
    EXPECT_EQ(P->Err.find("Error #3 ") != std::string::npos, c.fails) << c.value << " " << P->Err;
  }
  // The good value comes first in the table. The title still being "Later" after the others shows
  // that a refused value changes nothing, not even with "a" in its second place.
  char text[16] = {};
  GetWindowTextA(b->m_hWnd, text, sizeof text);
  EXPECT_STREQ(text, "Later");
}

// Here the window is a standard control made first, as a dialog template does it, and the object
// is attached to it afterwards. The twin stays without an object and serves as the measure of the
// standard behaviour.
TEST_F(ButtonTest, ATemplateButtonKeepsTheStandardBehaviour) {
  HWND h = CreateWindowExA(0, "Button", "Std", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 10, 10, 40, 20, Parent,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(7)), 0, 0);
  HWND twin = CreateWindowExA(0, "Button", "Twin", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 60, 10, 40, 20, Parent,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(8)), 0, 0);
  ASSERT_TRUE(IsWindow(h));
  // The maker is looked up by class and style together, since push buttons, check boxes and radio
  // buttons share the class "Button".
  ItemMaker maker = FindTemplateControlMaker("Button", static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)));
  ASSERT_NE(maker, nullptr);
  GButton* b = dynamic_cast<GButton*>(maker());
  ASSERT_NE(b, nullptr);
  // From here on the messages pass through the object, which must hand them on to the control's
  // own procedure as it does not draw this button itself.
  ASSERT_TRUE(b->SubclassWindow(h));
  EXPECT_EQ(b->IsOwnerDrawn(), 0);
  EXPECT_EQ(SendMessageA(h, WM_GETDLGCODE, 0, 0), SendMessageA(twin, WM_GETDLGCODE, 0, 0));
  // BM_SETSTYLE goes to the standard button, which changes its style.
  SendMessageA(h, BM_SETSTYLE, BS_PUSHBUTTON, 0);
  // The low four bits of the style hold the kind of button, and the other style bits must not
  // disturb the comparison.
  EXPECT_EQ(GetWindowLongA(h, GWL_STYLE) & 0x0F, BS_PUSHBUTTON);
  // Makes it the default button again, which the write-back below must find as IsDefault TRUE.
  SendMessageA(h, BM_SETSTYLE, BS_DEFPUSHBUTTON, 0);
  // Both flags are set TRUE beforehand, so that the FALSE in the trace shows that they were
  // written and not skipped.
  ASSERT_EQ(Run("global out = instance FrmButton(); out.IsExNotify = TRUE; out.ToStretch = TRUE;"), 0);
  Variable& out = *P->GetGlobalVar("out");
  b->GetRsc(out);
  P->ClearOutput();
  ASSERT_EQ(Run("trace out.Text, \" \", out.IsDefault, \" \", out.IsExNotify, \" \", out.ToStretch;"), 0);
  EXPECT_EQ(P->Out, "Std TRUE FALSE FALSE");
  // The standard click.
  SetFocus(Parent);
  // Emptied after the focus change, so that what remains is the click alone.
  Notified.clear();
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  SendMessageA(h, WM_LBUTTONUP, 0, At(5, 5));
  EXPECT_EQ(Notified, std::vector<int>({BN_CLICKED}));
  // The button goes with its window.
  DestroyWindow(h);
  // The handle must no longer lead to an object, or a later window given the same handle would
  // find a stale one.
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

// ---------------------------------------------------------------- painting

// The expected colours are the window layer's fixed system colours at the
// places the drawing rules give; the button lies at the surface's top left.
TEST_F(ButtonTest, TheFrameIsDrawnAtItsPlaces) {
  // The colours are asked of the system, so the expected pixels follow its settings and just the
  // places are fixed here.
  const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), light = GetSysColor(COLOR_3DLIGHT),
                 dark = GetSysColor(COLOR_3DDKSHADOW), shadow = GetSysColor(COLOR_BTNSHADOW),
                 face = GetSysColor(COLOR_BTNFACE), white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  struct Pixel {
    int x, y;
    COLORREF colour;
  };
  // The tab as text avoids the report of a missing text and leaves no ink. The dark right and
  // bottom lines own the corners, so the raised highlight ends at x = 38. The default frame puts a
  // black line around and moves the rest one pixel inwards. At width 3 the frame still fills
  // columns 0 to 3, and column 4 stays white.
  const struct {
    const char* name;
    const char* members;
    int width;
    bool press;
    std::vector<Pixel> pixels;
  } cases[] = {
      {"raised", "d.Text = \"\t\";", 40, false,
       {{0, 0, hi}, {38, 0, hi}, {0, 18, hi}, {39, 0, dark}, {39, 19, dark}, {0, 19, dark},
        {1, 1, light}, {37, 1, light}, {1, 17, light}, {38, 1, shadow}, {1, 18, shadow}, {38, 18, shadow},
        {2, 2, face}, {37, 17, face}, {3, 3, face}, {36, 16, face}, {20, 10, face}, {40, 0, white}}},
      {"default", "d.Text = \"\t\"; d.IsDefault = TRUE;", 40, false,
       {{0, 0, black}, {39, 0, black}, {39, 19, black}, {0, 19, black}, {20, 0, black},
        {1, 1, hi}, {37, 1, hi}, {38, 1, dark}, {38, 18, dark}, {1, 18, dark},
        {2, 2, light}, {37, 2, shadow}, {2, 17, shadow}, {3, 3, face}}},
      {"sunken", "d.Text = \"\t\";", 40, true,
       {{0, 0, shadow}, {38, 0, shadow}, {0, 18, shadow}, {39, 0, hi}, {39, 19, hi}, {0, 19, hi},
        {1, 1, dark}, {37, 1, dark}, {38, 1, light}, {38, 18, light}, {4, 4, face}}},
      {"three pixels wide", "d.Text = \"\t\";", 3, false,
       {{0, 0, hi}, {2, 0, hi}, {3, 0, dark}, {3, 1, dark}, {3, 19, dark}, {2, 1, shadow}, {1, 18, shadow},
        {4, 0, white}, {4, 10, white}}},
  };
  for (const auto& c : cases) {
    GButton* b = Make(c.members, c.width);
    ASSERT_NE(b, nullptr) << c.name << " " << P->Err;
    // Pressed by a key, so that the button does not take the focus.
    SetFocus(Parent);
    // PaintOf runs while the key is still down, so the sunken frame is that of a press in
    // progress.
    if (c.press) SendMessageA(b->m_hWnd, WM_KEYDOWN, VK_SPACE, 0);
    const Surface s = PaintOf(b);
    for (const Pixel& p : c.pixels)
      EXPECT_EQ(s(p.x, p.y), p.colour) << c.name << " at " << p.x << "," << p.y;
    DestroyWindow(b->m_hWnd);
  }
}

TEST_F(ButtonTest, TheFocusIsADottedRectangleCountedAroundIt) {
  GButton* b = Make("d.Text = \"\t\";");
  ASSERT_NE(b, nullptr) << P->Err;
  // The dots are drawn for the button that has the focus, so it must be set before the painting.
  SetFocus(b->m_hWnd);
  const Surface s = PaintOf(b);
  const COLORREF black = RGB(0, 0, 0);
  // An odd dot is the face colour joined bit by bit with the text colour; with black text that is
  // the face itself.
  const COLORREF other = GetSysColor(COLOR_BTNFACE) | GetSysColor(COLOR_BTNTEXT);
  // The rectangle is (3, 3) - (37, 17): 33 dots along the top, 13 down the
  // right, 33 back along the bottom, 13 up the left.
  const struct {
    // Counted from (3, 3) as dot 0, even dots are black. The top ends with dot 32 at (35, 3), the
    // right side starts with 33 at (36, 3), (36, 16) is 46, (4, 16) is 78, (3, 16) is 79, and the
    // last, 91, is (3, 4). The count runs on round the corners, so neighbours there alternate too.
    int x, y;
    COLORREF colour;
  } dots[] = {
      {3, 3, black},   {4, 3, other},  {35, 3, black}, {36, 3, other}, {36, 4, black},
      {36, 15, other}, {36, 16, black}, {35, 16, other}, {4, 16, black}, {3, 16, other},
      {3, 15, black},  {3, 4, other},
  };
  for (const auto& d : dots) EXPECT_EQ(s(d.x, d.y), d.colour) << d.x << "," << d.y;
}

// The text pixels (those neither face nor frame) inside the content area.
std::vector<POINT> InkOf(const std::function<COLORREF(int, int)>& at, COLORREF ink) {
  // Looks at x from 4 to 35 and y from 4 to 15, the content of a 40 x 20 button inside its four
  // pixel border. The points come row by row, so that two lists of the same shape match index by
  // index.
  std::vector<POINT> found;
  for (int y = 4; y < 16; ++y)
    for (int x = 4; x < 36; ++x)
      if (at(x, y) == ink) found.push_back({x, y});
  return found;
}

TEST_F(ButtonTest, PressingShiftsTheTextOnePixelRightAndDown) {
  GButton* b = Make("d.Text = \"H\";");
  ASSERT_NE(b, nullptr) << P->Err;
  SetFocus(Parent);
  const Surface up = PaintOf(b);
  SendMessageA(b->m_hWnd, WM_KEYDOWN, VK_SPACE, 0);
  // Asserted before the painting, because without the press both surfaces would be equal and the
  // comparison below would say nothing of the shift.
  ASSERT_EQ(b->IsPressed(), 1);
  const Surface down = PaintOf(b);
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  std::vector<POINT> a = InkOf([&](int x, int y) { return up(x, y); }, ink);
  std::vector<POINT> z = InkOf([&](int x, int y) { return down(x, y); }, ink);
  ASSERT_FALSE(a.empty());
  // Equal counts show that the shift cut nothing off. A shift moves each point alike and so keeps
  // their order, which lets the loop compare the points by index.
  ASSERT_EQ(a.size(), z.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(z[i].x, a[i].x + 1);
    EXPECT_EQ(z[i].y, a[i].y + 1);
  }
}

TEST_F(ButtonTest, ADisabledTextIsDrawnLightBelowRightAndGreyAbove) {
  GButton* b = Make("d.Text = \"H\";");
  ASSERT_NE(b, nullptr) << P->Err;
  SetFocus(Parent);
  // Painted while enabled, to learn where the ink lies. The disabled painting is then judged
  // against these places.
  const Surface normal = PaintOf(b);
  EnableWindow(b->m_hWnd, FALSE);
  const Surface off = PaintOf(b);
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT), grey = GetSysColor(COLOR_GRAYTEXT),
                 hi = GetSysColor(COLOR_BTNHIGHLIGHT);
  const std::vector<POINT> text = InkOf([&](int x, int y) { return normal(x, y); }, ink);
  ASSERT_FALSE(text.empty());
  // The grey copy lies where the text was; the light one one pixel right
  // and down, under the grey.
  for (const POINT& p : text) {
    EXPECT_EQ(off(p.x, p.y), grey) << p.x << "," << p.y;
    // The pixel right and below belongs to the light copy, unless another pixel of the text lies
    // there, which the grey covers.
    const COLORREF below = off(p.x + 1, p.y + 1);
    EXPECT_TRUE(below == grey || below == hi) << p.x + 1 << "," << p.y + 1;
  }
  // As many grey pixels as the text had means that no grey lies elsewhere. The light copy must
  // also show somewhere, or the text would simply be grey.
  EXPECT_EQ(InkOf([&](int x, int y) { return off(x, y); }, grey).size(), text.size());
  EXPECT_FALSE(InkOf([&](int x, int y) { return off(x, y); }, hi).empty());
}

// The module's 4 x 7 image of the expanding edit as an MBmp, its greys
// given a colour of their own; its pixels read through its handle.
struct Image {
  // Width and height come from the object's own methods, and the pixels are kept row by row, w to
  // a row.
  int w = 0, h = 0;
  std::vector<COLORREF> pixels;
  COLORREF operator()(int x, int y) const { return pixels[static_cast<size_t>(y * w + x)]; }
};

// Puts the image object into out and a copy of its pixels into image. The final check of 4 x 7
// guards the callers' arithmetic, which is worked out for just that size.
bool LoadImage(Processor& p, Variable& out, Image& image) {
  // The last argument is the colour that takes the place of the greys, so that a pixel of the
  // image can be told from the grey face around it.
  if (!GetBmpFromList(out, "EXPAND_EDIT_BUTTON", "winkit.dll", RGB(1, 2, 3))) return false;
  VarRegister r;
  p.RunMethod(r, "GetWidth", nullptr, 0, out);
  image.w = r.GetVar().GetLongNumb();
  p.RunMethod(r, "GetHeight", nullptr, 0, out);
  image.h = r.GetVar().GetLongNumb();
  p.RunMethod(r, "GetID", nullptr, 0, out);
  // The handle comes back from the script as a signed number. Going through uint32_t keeps a
  // negative one from being extended with ones when it is widened.
  HBITMAP bitmap = static_cast<HBITMAP>(static_cast<uint32_t>(r.GetVar().GetLongNumb()));
  r.Clear();
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  for (int y = 0; y < image.h; ++y)
    for (int x = 0; x < image.w; ++x) image.pixels.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
  // A bitmap can be selected in one device context at a time, so it is released here for the
  // button's painting. It is not deleted, as the object in out goes on using it.
  SelectObject(dc, previous);
  DeleteDC(dc);
  ReleaseDC(0, screen);
  return image.w == 4 && image.h == 7;
}

TEST_F(ButtonTest, AnImageIsCentredOrStretchedAndTheRestIsFace) {
  ASSERT_EQ(Run("global img;"), 0);
  Variable& img = *P->GetGlobalVar("img");
  Image image;
  ASSERT_TRUE(LoadImage(*P, img, image)) << P->Err;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const struct {
    const char* name;
    const char* members;
    int width, height;
    // As in a RECT, right and bottom lie just outside: {18, 7, 22, 14} covers 4 x 7 pixels.
    RECT drawn;     // where the image lands; the rest of the content is face
    bool oneToOne;  // drawn at its own size: its pixels exactly
  } cases[] = {
      // content 32 x 12: (4 + 36 - 4 + 1) * 0.5 = 18, (4 + 16 - 7 + 1) * 0.5 = 7
      {"centred", "", 40, 20, {18, 7, 22, 14}, true},
      // content 4 x 32: sx 1 < sy, height 7 * 1, y = (4 + 36 - 7 + 1) * 0.5 = 17
      {"stretched, wider in proportion", "d.ToStretch = TRUE;", 12, 40, {4, 17, 8, 24}, true},
      // content 32 x 12: sy = 12 / 7 < sx, width 4 * sy = 6.857 -> 6, x = (4 + 36 - 6 + 1) * 0.5 = 17
      {"stretched, taller in proportion", "d.ToStretch = TRUE;", 40, 20, {17, 4, 23, 16}, false},
  };
  for (const auto& c : cases) {
    // The text "x" only lets the button be made without a complaint; the image takes its place
    // through SetValue.
    GButton* b = Make((std::string("d.Text = \"x\"; ") + c.members).c_str(), c.width, c.height);
    ASSERT_NE(b, nullptr) << P->Err;
    // Builds the vector of 5 and the object by appending to v, the same form that the script of a
    // text value has.
    ASSERT_EQ(Run("global v = 5; v ,= img;"), 0);
    P->ClearErrorStatus();
    P->ClearOutput();
    b->SetValue(*P->GetGlobalVar("v"));
    ASSERT_EQ(P->Err, "") << c.name;
    ASSERT_EQ(GUIDesignated(b->GetImage()).GetType(), ZV_OBJECT);
    SetFocus(Parent);
    const Surface s = PaintOf(b);
    // Stays four pixels away from each edge, so the frame, which has its own test, does not enter.
    for (int y = 4; y < c.height - 4; ++y)
      for (int x = 4; x < c.width - 4; ++x) {
        // A pixel outside the drawn rectangle must be face. Inside, an image at its own size must
        // match exactly. A scaled one, here 6 x 12 from 4 x 7, is just required to differ from the
        // face, as its exact pixels depend on the stretching.
        const bool inImage = x >= c.drawn.left && x < c.drawn.right && y >= c.drawn.top && y < c.drawn.bottom;
        if (!inImage)
          EXPECT_EQ(s(x, y), face) << c.name << " at " << x << "," << y;
        else if (c.oneToOne)
          EXPECT_EQ(s(x, y), image(x - c.drawn.left, y - c.drawn.top)) << c.name << " at " << x << "," << y;
        else
          EXPECT_NE(s(x, y), face) << c.name << " at " << x << "," << y;
      }
    // A text set replaces the image.
    ASSERT_EQ(Run("global v = 5; v ,= \"T\";"), 0);
    // The button holds either a text or an image, so taking a text must leave the image slot
    // empty.
    b->SetValue(*P->GetGlobalVar("v"));
    EXPECT_EQ(b->GetImage().GetType(), ZV_EMPTY) << c.name;
    DestroyWindow(b->m_hWnd);
  }
}

TEST_F(ButtonTest, ADisabledImageIsHatchedWithAOnePixelCheckerboard) {
  ASSERT_EQ(Run("global img;"), 0);
  Variable& img = *P->GetGlobalVar("img");
  Image image;
  ASSERT_TRUE(LoadImage(*P, img, image)) << P->Err;
  GButton* b = Make("d.Text = \"x\";");
  ASSERT_NE(b, nullptr) << P->Err;
  ASSERT_EQ(Run("global v = 5; v ,= img;"), 0);
  // The image is set while the button is enabled; EnableWindow then changes the way it is painted
  // and not the image.
  b->SetValue(*P->GetGlobalVar("v"));
  EnableWindow(b->m_hWnd, FALSE);
  SetFocus(Parent);
  const Surface s = PaintOf(b);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // At (18, 7), as the centred image: one parity of x + y keeps the face,
  // the other shows the image.
  int faceParity = -1;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 4; ++x)
      if (image(x, y) != face && s(18 + x, 7 + y) == face) faceParity = (x + y) & 1;
  // Without such a place nothing was hatched, and the loop below would have no parity to compare
  // with.
  ASSERT_NE(faceParity, -1);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 4; ++x) {
      // The parity counts from the image's corner and not from the button's. With the image at
      // (18, 7) the two differ, as 18 + 7 is odd. A pattern of another size than one pixel would
      // break the rule somewhere in the 28 pixels.
      const COLORREF expected = ((x + y) & 1) == faceParity ? face : image(x, y);
      EXPECT_EQ(s(18 + x, 7 + y), expected) << x << "," << y;
    }
}

// ---------------------------------------------------------------- fix buttons

TEST_F(ButtonTest, AFixButtonLatchesOnlyWhenAutomaticAndReleasedInside) {
  const struct {
    const char* members;
    // The states after the first press, released inside, and after the second, released outside.
    // The second press must leave the state alone, so both numbers of a row are equal; the third
    // row starts checked and the first click releases it.
    int afterInside, afterOutside;
  } cases[] = {
      {"d.Text = \"F\"; d.IsAuto = TRUE;", 1, 1},
      {"d.Text = \"F\"; d.IsAuto = FALSE;", 0, 0},
      {"d.Text = \"F\"; d.IsAuto = TRUE; d.State = TRUE;", 0, 0},
  };
  for (const auto& c : cases) {
    // The cast turns a nullptr from Make into a nullptr again, so one assertion covers both a
    // failed making and a wrong class.
    GFixButton* b = dynamic_cast<GFixButton*>(Make(c.members, 40, 20, "FrmFixButton"));
    ASSERT_NE(b, nullptr) << c.members << " " << P->Err;
    HWND h = b->m_hWnd;
    Notified.clear();
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    SendMessageA(h, WM_LBUTTONUP, 0, At(5, 5));
    EXPECT_EQ(SendMessageA(h, BM_GETCHECK, 0, 0), c.afterInside) << c.members;
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    // x = 50 lies beyond the width of 40. No mouse move comes before it, so the place of the
    // release itself must decide.
    SendMessageA(h, WM_LBUTTONUP, 0, At(50, 5));
    EXPECT_EQ(SendMessageA(h, BM_GETCHECK, 0, 0), c.afterOutside) << c.members;
    // The click is notified whatever the state did.
    EXPECT_EQ(Notified, std::vector<int>({kButtonClicked})) << c.members;
    DestroyWindow(h);
  }
}

TEST_F(ButtonTest, ARadioFixButtonUnchecksTheRadiosOfItsGroupOnly) {
  // 5, 6, 7 form a group; 8 starts the next one.
  GFixButton* b5 = dynamic_cast<GFixButton*>(Make(
      "d.Text = \"a\"; d.IsAuto = TRUE; d.IsRadio = TRUE; d.State = TRUE; d.IsGroupStart = TRUE;", 40, 20,
      "FrmFixButton"));
  GFixButton* b6 = dynamic_cast<GFixButton*>(
      Make("d.ID = 6; d.Text = \"b\"; d.IsAuto = TRUE; d.IsRadio = TRUE;", 40, 20, "FrmFixButton"));
  // Checked, in the same group, but no radio: it shows that the radios alone release each other.
  GFixButton* b7 = dynamic_cast<GFixButton*>(
      Make("d.ID = 7; d.Text = \"c\"; d.IsAuto = TRUE; d.IsRadio = FALSE; d.State = TRUE;", 40, 20, "FrmFixButton"));
  GFixButton* b8 = dynamic_cast<GFixButton*>(Make(
      "d.ID = 8; d.Text = \"d\"; d.IsAuto = TRUE; d.IsRadio = TRUE; d.State = TRUE; d.IsGroupStart = TRUE;", 40, 20,
      "FrmFixButton"));
  // The four lie on the same place of the parent. That does no harm, because the messages are sent
  // to each window directly and not found by position.
  ASSERT_TRUE(b5 && b6 && b7 && b8) << P->Err;
  // A radio gives another dialog code than a plain fix button, by which a dialog can tell the two
  // kinds apart.
  EXPECT_EQ(SendMessageA(b6->m_hWnd, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_RADIOBUTTON));
  EXPECT_EQ(SendMessageA(b7->m_hWnd, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_BUTTON));
  SendMessageA(b6->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  SendMessageA(b6->m_hWnd, WM_LBUTTONUP, 0, At(5, 5));
  // The radio of the group is unchecked; the fix button that is no radio
  // and the radio of the next group keep theirs.
  EXPECT_EQ(SendMessageA(b5->m_hWnd, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessageA(b6->m_hWnd, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessageA(b7->m_hWnd, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessageA(b8->m_hWnd, BM_GETCHECK, 0, 0), 1);
  // A checked radio clicked again stays checked.
  SendMessageA(b6->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  SendMessageA(b6->m_hWnd, WM_LBUTTONUP, 0, At(5, 5));
  // This is where a radio differs from an automatic fix button without the flag, which the second
  // click would release.
  EXPECT_EQ(SendMessageA(b6->m_hWnd, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessageA(b5->m_hWnd, BM_GETCHECK, 0, 0), 0);
}

// The value after the id is a state, a text, or a state followed by a text, in that order. The
// cases share one button, so each starts from what the one before it left.
TEST_F(ButtonTest, AFixButtonsValueIsItsStateAndItsWriteBackBuildsItAgain) {
  GFixButton* b = dynamic_cast<GFixButton*>(Make("d.Text = \"F\"; d.IsRadio = TRUE;", 40, 20, "FrmFixButton"));
  ASSERT_NE(b, nullptr) << P->Err;
  const struct {
    const char* value;
    bool fails;
    int state;
    const char* text;
  } cases[] = {
      {"[5, TRUE]", false, 1, "F"},
      {"[5, FALSE, \"G\"]", false, 0, "G"},
      {"[5, \"H\"]", false, 0, "H"},
      {"[5, TRUE, \"I\"]", false, 1, "I"},
      {"[5, 1]", true, 1, "I"},
      {"[5, \"J\", TRUE]", true, 1, "I"},
      {"[5]", true, 1, "I"},
      {"[5, FALSE, TRUE, 1]", true, 1, "I"},
  };
  // "[5, \"H\"]" changes the text and keeps the 0 set before. The refused values follow "[5, TRUE,
  // \"I\"]", so a state of 1 and the text "I" must survive each of them.
  for (const auto& c : cases) {
    ASSERT_EQ(Run(VectorScript(c.value).c_str()), 0) << c.value;
    P->ClearOutput();
    P->ClearErrorStatus();
    b->SetValue(*P->GetGlobalVar("v"));
    EXPECT_EQ(P->Err.find("Error #3 ") != std::string::npos, c.fails) << c.value << " " << P->Err;
    Variable got;
    b->GetValue(got);
    EXPECT_EQ(got.GetType(), ZV_BOOLEAN) << c.value;
    EXPECT_EQ(got.GetLongNumb(), c.state) << c.value;
    char text[16] = {};
    GetWindowTextA(b->m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
  // Checked, it is drawn sunken.
  SetFocus(Parent);
  // The corner pixel is the shadow colour, as in the sunken frame of a pressed push button,
  // although nothing is pressed now: the state alone sinks it.
  EXPECT_EQ(PaintOf(b)(0, 0), GetSysColor(COLOR_BTNSHADOW));
  ASSERT_EQ(Run("global out = instance FrmFixButton();"), 0);
  b->GetRsc(*P->GetGlobalVar("out"));
  P->ClearOutput();
  ASSERT_EQ(Run("trace out.Text, \" \", out.IsRadio, \" \", out.IsAuto, \" \", out.State;"), 0);
  // IsAuto was not given in the description and comes back as FALSE. Text and State are the last
  // accepted ones, not those the button was made with.
  EXPECT_EQ(P->Out, "I TRUE FALSE TRUE");
}

// ---------------------------------------------------------------- repeat buttons

TEST_F(ButtonTest, ARepeatButtonKeepsDelayAndRateWithinTheirLimits) {
  // The delay is held between 0 and 60. The rate is held between 0.02 and 500, except that exactly
  // 0 stays 0: 0.001 and -3 both become 0.02. A value that is no number counts as 0.
  const struct {
    const char* delay;
    const char* rate;
    float expectedDelay, expectedRate;
  } cases[] = {
      {"0.5", "10", 0.5f, 10.0f},   {"-1", "1000", 0.0f, 500.0f}, {"100", "0.001", 60.0f, 0.02f},
      {"60", "500", 60.0f, 500.0f}, {"0", "0", 0.0f, 0.0f},       {"1", "-3", 1.0f, 0.02f},
      {"2", "0.02", 2.0f, 0.02f},   {"\"x\"", "\"y\"", 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    const std::string members = std::string("d.Text = \"R\"; d.Delay = ") + c.delay + "; d.Rate = " + c.rate + ";";
    GRepeatButton* b = dynamic_cast<GRepeatButton*>(Make(members.c_str(), 40, 20, "FrmRepeatButton"));
    ASSERT_NE(b, nullptr) << members << " " << P->Err;
    EXPECT_EQ(b->GetDelay(), c.expectedDelay) << members;
    EXPECT_EQ(b->GetRate(), c.expectedRate) << members;
    // The same limits through the value.
    ASSERT_EQ(Run(VectorScript(std::string("[5, ") + c.delay + ", " + c.rate + "]").c_str()), 0);
    b->SetValue(*P->GetGlobalVar("v"));
    // With texts the vector is no delay and rate, so the limits have nothing to say about it and
    // the check is left out.
    if (c.delay[0] != '"') {
      EXPECT_EQ(b->GetDelay(), c.expectedDelay) << members;
      EXPECT_EQ(b->GetRate(), c.expectedRate) << members;
    }
    DestroyWindow(b->m_hWnd);
  }
  // A comparison with NAN is false on either side, so a plain check against both limits would let
  // it through; it must come out as 0.
  EXPECT_EQ(GRepeatButton::LimitDelay(NAN), 0.0f);
  // The write-back gives the limited values as floats.
  GRepeatButton* b = dynamic_cast<GRepeatButton*>(Make("d.Text = \"R\"; d.Delay = 0.25; d.Rate = 1000;", 40, 20,
                                                       "FrmRepeatButton"));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(Run("global out = instance FrmRepeatButton();"), 0);
  b->GetRsc(*P->GetGlobalVar("out"));
  // 0.25 has an exact binary form, so it can be compared with ==. The rate of 1000 comes back as
  // the limit 500, not as the number given.
  EXPECT_EQ(Eval("return typeof(out.Delay) == \"float\" && out.Delay == 0.25 && out.Rate == 500;"), 1) << P->Err;
  // Another value is a push button's.
  ASSERT_EQ(Run(VectorScript("[5, \"T\"]").c_str()), 0);
  b->SetValue(*P->GetGlobalVar("v"));
  char text[8] = {};
  GetWindowTextA(b->m_hWnd, text, sizeof text);
  EXPECT_STREQ(text, "T");
}

TEST_F(ButtonTest, ARepeatButtonRepeatsItsPressUntilTheEndOfThePress) {
  // Holds the virtual clock for the length of the test. Its destructor gives the real one back
  // also when an assertion leaves the test early.
  struct Clock {
    Clock() { ZkUseVirtualClock(TRUE); }
    ~Clock() { ZkUseVirtualClock(FALSE); }
  } clock;
  // How many press notifications came.
  auto presses = [] {
    int n = 0;
    for (int code : Notified) n += code == kButtonPressed;
    return n;
  };
  const struct {
    const char* name;
    const char* members;
    // The first repetition comes one period after the delay, not at its end. With 0.5 and 10 that
    // is 600, 700 and 800 ms, so 3 after a wait of 800. With 0.1 and 20 it is 150 ms, and with no
    // delay 100 ms, so a wait of 150 gives 1 in both.
    DWORD wait;         // after the press
    int pressesThen;    // counted then
    int how;            // 0 release inside, 1 release outside, 2 focus lost
    int clicks;
  } cases[] = {
      {"delay then rate", "d.Delay = 0.5; d.Rate = 10;", 499 + 1 + 100 + 200, 3, 0, 1},
      {"before the delay", "d.Delay = 0.5; d.Rate = 10;", 499, 0, 0, 1},
      {"no delay", "d.Delay = 0; d.Rate = 10;", 150, 1, 0, 1},
      {"no rate", "d.Delay = 0; d.Rate = 0;", 5000, 0, 0, 1},
      {"released outside", "d.Delay = 0.1; d.Rate = 20;", 100 + 50, 1, 1, 0},
      {"focus lost", "d.Delay = 0.1; d.Rate = 20;", 100 + 50, 1, 2, 0},
  };
  for (const auto& c : cases) {
    const std::string members = std::string("d.Text = \"R\"; ") + c.members;
    GRepeatButton* b = dynamic_cast<GRepeatButton*>(Make(members.c_str(), 40, 20, "FrmRepeatButton"));
    ASSERT_NE(b, nullptr) << c.name << " " << P->Err;
    HWND h = b->m_hWnd;
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    // Emptied after the press itself, so that the count holds the repetitions alone. They are
    // notified although IsExNotify is not set.
    Notified.clear();
    ZkAdvanceClock(c.wait);
    EXPECT_EQ(presses(), c.pressesThen) << c.name;
    if (c.how == 0) SendMessageA(h, WM_LBUTTONUP, 0, At(5, 5));
    if (c.how == 1) {
      // The move takes the mouse out before the release, as a user would; with a width of 40, x =
      // 60 is outside.
      SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, At(60, 5));
      SendMessageA(h, WM_LBUTTONUP, 0, At(60, 5));
    }
    if (c.how == 2) SetFocus(Parent);
    // Two more seconds would bring 20 presses at a rate of 10, so a timer still running after the
    // end of the press cannot stay unnoticed.
    ZkAdvanceClock(2000);
    EXPECT_EQ(presses(), c.pressesThen) << c.name << ": the repetition goes on";
    int clicks = 0;
    for (int code : Notified) clicks += code == kButtonClicked;
    // However many presses were repeated, the release inside gives a single click; a release
    // outside or the loss of the focus gives none.
    EXPECT_EQ(clicks, c.clicks) << c.name;
    DestroyWindow(h);
  }
}

TEST_F(ButtonTest, TheSecondPressOfADoubleClickIsAPressToo) {
  // The owner-drawn buttons' class takes double clicks: a quick second
  // press comes as WM_LBUTTONDBLCLK and must click as the first did.
  const struct {
    const char* frmClass;
    const char* members;
    // An automatic fix button goes to 1 and back to 0 with two clicks, while a radio stays at 1.
    // For both, IsPressed tells the latched state once the mouse is up.
    int pressedAfter;  // the drawn state after both clicks
  } cases[] = {
      {"FrmButton", "d.Text = \"B\";", 0},
      {"FrmFixButton", "d.Text = \"F\"; d.IsAuto = TRUE;", 0},
      {"FrmFixButton", "d.Text = \"F\"; d.IsAuto = TRUE; d.IsRadio = TRUE;", 1},
      {"FrmRepeatButton", "d.Text = \"R\"; d.IsExNotify = TRUE;", 0},
  };
  for (const auto& c : cases) {
    GButton* b = Make(c.members, 40, 20, c.frmClass);
    ASSERT_NE(b, nullptr) << c.frmClass << " " << P->Err;
    HWND h = b->m_hWnd;
    Notified.clear();
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    SendMessageA(h, WM_LBUTTONUP, 0, At(5, 5));
    // For a class that takes double clicks, Windows sends this message in place of the second
    // WM_LBUTTONDOWN. A button that ignored it would lose every other click of a quick series.
    SendMessageA(h, WM_LBUTTONDBLCLK, MK_LBUTTON, At(5, 5));
    EXPECT_EQ(GetCapture(), h) << c.frmClass;
    SendMessageA(h, WM_LBUTTONUP, 0, At(5, 5));
    int clicks = 0, presses = 0;
    for (int code : Notified) {
      clicks += code == kButtonClicked;
      presses += code == kButtonPressed;
    }
    EXPECT_EQ(clicks, 2) << c.frmClass << " " << c.members;
    // Without IsExNotify the presses must stay unreported, so the expected count follows the flag:
    // 2 for the repeat button here and 0 for the others.
    EXPECT_EQ(presses, b->IsExNotify() ? 2 : 0) << c.frmClass;
    EXPECT_EQ(b->IsPressed(), c.pressedAfter) << c.frmClass << " " << c.members;
    DestroyWindow(h);
  }
}

// ---------------------------------------------------------------- check boxes

TEST_F(ButtonTest, ACheckBoxTakesItsStyleFromTheDescription) {
  const struct {
    const char* members;
    // When several flags are given, IsRadio goes before Is3State: with IsAuto and both set the
    // type is BS_AUTORADIOBUTTON.
    DWORD type;      // the low byte of the style
    const char* error;  // a text of the error reported, null for none
  } cases[] = {
      {"", BS_CHECKBOX, nullptr},
      {"d.IsAuto = TRUE;", BS_AUTOCHECKBOX, nullptr},
      {"d.IsAuto = TRUE; d.IsRadio = TRUE; d.Is3State = TRUE;", BS_AUTORADIOBUTTON, nullptr},
      {"d.IsAuto = TRUE; d.Is3State = TRUE;", BS_AUTO3STATE, nullptr},
      {"d.IsRadio = TRUE;", BS_RADIOBUTTON, nullptr},
      {"d.Is3State = TRUE;", BS_3STATE, nullptr},
      {"d.CheckAlign = \"left\";", BS_CHECKBOX, nullptr},
      {"d.CheckAlign = \"right\";", BS_CHECKBOX | BS_LEFTTEXT, nullptr},
      {"d.CheckAlign = \"middle\";", BS_CHECKBOX, "Error #3: 'CheckAlign'"},
      {"d.IsRadio = 1;", BS_CHECKBOX, "Error #73"},
  };
  for (const auto& c : cases) {
    const std::string members = std::string("d.Text = \"C\"; ") + c.members;
    // The errors reported during the making are what is judged, so those of the case before must
    // be gone first.
    P->ClearErrorStatus();
    P->ClearOutput();
    GCheck* b = dynamic_cast<GCheck*>(Make(members.c_str(), 40, 20, "FrmCheck"));
    ASSERT_NE(b, nullptr) << c.members << " " << P->Err;
    char className[16] = {};
    GetClassNameA(b->m_hWnd, className, sizeof className);
    EXPECT_STREQ(className, "Button");
    EXPECT_EQ(b->IsOwnerDrawn(), 0);
    // The mask is the whole low byte and not the four bits of the type, because BS_LEFTTEXT lies
    // above them and has to be seen too.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(b->m_hWnd, GWL_STYLE)) & 0xFF, c.type) << c.members;
    if (c.error)
      EXPECT_NE(P->Err.find(c.error), std::string::npos) << c.members << " " << P->Err;
    else
      EXPECT_EQ(P->Err, "") << c.members;
    DestroyWindow(b->m_hWnd);
  }
  // An empty Is3State is written false into the description itself.
  EXPECT_EQ(Eval("return typeof(d.Is3State) == \"boolean\" && d.Is3State == FALSE;"), 1) << P->Err;
}

TEST_F(ButtonTest, AThreeStateBoxReadsBackItsEmptyState) {
  GCheck* b = dynamic_cast<GCheck*>(Make("d.Text = \"C\"; d.Is3State = TRUE; d.CheckAlign = \"right\";", 40, 20,
                                         "FrmCheck"));
  ASSERT_NE(b, nullptr) << P->Err;
  // Nothing is assigned to e, so it stands for the empty value that means the third state.
  ASSERT_EQ(Run("global e;"), 0);
  const struct {
    const char* value;
    const char* error;
    int state;  // -1 empty
  } cases[] = {
      {"[5, e]", nullptr, -1},        {"[5, FALSE]", nullptr, 0}, {"[5, TRUE, \"D\"]", nullptr, 1},
      {"[5, e, \"E\"]", nullptr, -1}, {"[5, 7]", "Error #73", 0},  {"[5]", "Error #3 ", 0},
  };
  // The cases run on one box. "[5, 7]" comes after an empty state and leaves 0, so a second
  // element of a wrong type is reported and also unchecks the box.
  for (const auto& c : cases) {
    ASSERT_EQ(Run(VectorScript(c.value).c_str()), 0) << c.value;
    P->ClearOutput();
    P->ClearErrorStatus();
    b->SetValue(*P->GetGlobalVar("v"));
    if (c.error)
      EXPECT_NE(P->Err.find(c.error), std::string::npos) << c.value << " " << P->Err;
    else
      EXPECT_EQ(P->Err, "") << c.value;
    Variable got;
    b->GetValue(got);
    // The third state is read back as an empty variable and not as a number, so the type has to be
    // looked at before the value.
    if (c.state < 0) {
      EXPECT_EQ(got.GetType(), ZV_EMPTY) << c.value;
    } else {
      EXPECT_EQ(got.GetType(), ZV_BOOLEAN) << c.value;
      EXPECT_EQ(got.GetLongNumb(), c.state) << c.value;
    }
  }
  char text[8] = {};
  GetWindowTextA(b->m_hWnd, text, sizeof text);
  // The refused values after "[5, e, \"E\"]" carry no text, so the title must still be its "E".
  EXPECT_STREQ(text, "E");
  ASSERT_EQ(Run("global out = instance FrmCheck();"), 0);
  b->GetRsc(*P->GetGlobalVar("out"));
  P->ClearOutput();
  ASSERT_EQ(Run("trace out.Text, \" \", out.CheckAlign, \" \", out.Is3State, \" \", out.IsRadio, \" \", out.IsAuto;"),
            0);
  EXPECT_EQ(P->Out, "E right TRUE FALSE FALSE");
}

TEST_F(ButtonTest, TheClickOfARadioBoxThatIsNotCheckedIsWithheld) {
  const struct {
    const char* members;
    bool checked;
    BOOL withheld;
  } cases[] = {
      {"d.IsRadio = TRUE;", false, TRUE},
      {"d.IsRadio = TRUE;", true, FALSE},
      {"d.IsRadio = FALSE;", false, FALSE},
  };
  for (const auto& c : cases) {
    const std::string members = std::string("d.Text = \"C\"; ") + c.members;
    GCheck* b = dynamic_cast<GCheck*>(Make(members.c_str(), 40, 20, "FrmCheck"));
    ASSERT_NE(b, nullptr) << P->Err;
    // Sets the state directly, without a click, so that the box is in a known state when the
    // notification is handed to it.
    SendMessageA(b->m_hWnd, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    LRESULT result = 1;
    // Calls the handler as the parent's side would, with the id 5 and the code in wParam. TRUE
    // means that the box has dealt with the notification itself and it does not go on to the
    // parent.
    EXPECT_EQ(b->OnChildNotify(WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), static_cast<LPARAM>(b->m_hWnd), &result),
              c.withheld)
        << c.members << " " << c.checked;
    // Other notifications go on.
    EXPECT_EQ(b->OnChildNotify(WM_COMMAND, MAKEWPARAM(5, BN_SETFOCUS), static_cast<LPARAM>(b->m_hWnd), &result),
              FALSE);
    DestroyWindow(b->m_hWnd);
  }
}

}  // namespace
