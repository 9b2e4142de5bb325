// Bitmap controls: the fields a FrmBmpControl description gives, the
// description written back, the image as the value, and the pixels: the
// image placed by its alignment words, stretched, inside a sunken border,
// hatched when disabled, the rest in the background colour.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "BMPCTRL.h"
#include "GUICORE.h"
#include "HatchBrush.h"
#include "ScriptHostFixture.h"
#include "WND.h"
#include "WndItems.h"
#include "ZelkError.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

class BmpControlTest : public ScriptHostFixture {
 protected:
  void SetUp() override {
    SetUpHost("zkbmpctl", "Zelk->Load(\"Frm\");",
              "global h = instance Host();\n"
              "global d = instance FrmBmpControl(); global img = instance MBmp(10, 6); global v, out, none;");
    if (HasFatalFailure()) return;
    // The test image is white all over.
    HDC screen = GetDC(0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, static_cast<HBITMAP>(Eval("return img->GetID();")));
    PatBlt(memory, 0, 0, 10, 6, WHITENESS);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(0, screen);
    Parent = new CWnd;
    ASSERT_TRUE(Parent->CreateEx(0, GUIControlClassName(), "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, 0, 0));
    P->ClearOutput();
  }
  void TearDown() override {
    P->ClearErrorStatus();
    if (Control && Control->m_hWnd) Control->DestroyWindow();  // deletes itself
    Control = nullptr;
    Parent->DestroyWindow();
    delete Parent;
    TearDownHost("", "h = 0; img = 0; v = 0;");
  }
  // A 40 x 30 control from the description d (fields set by `set`) on the
  // parent, showing the white 10 x 6 image; the error its fields gave.
  uint16_t Make(const std::string& set, int width = 40, int height = 30) {
    EXPECT_EQ(Run(("d = instance FrmBmpControl(); " + set).c_str()), 0) << set << P->Err;
    if (Control && Control->m_hWnd) Control->DestroyWindow();
    Control = new GBmpControl;
    Control->SetRsc(Global("d"));
    const uint16_t code = Taken();
    const DWORD style = WS_CHILD | WS_VISIBLE | Control->GetRscStyle(Global("d"));
    EXPECT_TRUE(Control->CreateEx(0, GUIControlClassName(), "", style, 10, 10, width, height, Parent->m_hWnd,
                                  static_cast<HMENU>(9)));
    EXPECT_EQ(Run("v = << 9, img >>;"), 0);
    Control->SetValue(Global("v"));
    EXPECT_EQ(Taken(), 0);
    return code;
  }
  COLORREF Pixel(int x, int y) {
    UpdateWindow(Control->m_hWnd);
    HDC dc = GetDC(Control->m_hWnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(Control->m_hWnd, dc);
    return c;
  }
  // Whether the rectangle [l, r) x [t, b) is white and the pixels just
  // around it the face colour (where they lie inside the control).
  void ExpectImageAt(int l, int t, int r, int b, const std::string& what, int width = 40, int height = 30,
                     int inset = 0) {
    const COLORREF white = RGB(255, 255, 255), face = GetSysColor(COLOR_BTNFACE);
    const POINT inside[] = {{l, t}, {r - 1, t}, {l, b - 1}, {r - 1, b - 1}};
    for (const POINT& p : inside) EXPECT_EQ(Pixel(p.x, p.y), white) << what << " " << p.x << "," << p.y;
    const POINT outside[] = {{l - 1, t}, {r, t}, {l, t - 1}, {l, b}, {r, b - 1}, {r - 1, b}};
    for (const POINT& p : outside) {
      if (p.x < inset || p.y < inset || p.x >= width - inset || p.y >= height - inset) continue;
      EXPECT_EQ(Pixel(p.x, p.y), face) << what << " " << p.x << "," << p.y;
    }
  }

  CWnd* Parent = nullptr;
  GBmpControl* Control = nullptr;
};

TEST_F(BmpControlTest, TheImageIsPlacedByItsAlignmentWords) {
  const struct {
    const char* set;
    uint16_t error;
    int left, top;  // of the 10 x 6 image in the 40 x 30 control
  } cases[] = {
      {"d.HAlign = \"left\"; d.VAlign = \"top\";", 0, 0, 0},
      // (0 + 40 - 10 + 1) * 0.5 and (0 + 30 - 6 + 1) * 0.5, truncated.
      {"d.HAlign = \"center\"; d.VAlign = \"center\";", 0, 15, 12},
      {"d.HAlign = \"right\"; d.VAlign = \"bottom\";", 0, 30, 24},
      {"d.HAlign = \"left\"; d.VAlign = \"center\";", 0, 0, 12},
      // No words: right and bottom.
      {"", 0, 30, 24},
      // A word of neither list: error 3, placed at the bottom or right.
      {"d.HAlign = \"left\"; d.VAlign = \"middle\";", ERR_WRONG_PARAMETERS, 0, 24},
      {"d.HAlign = \"Left\"; d.VAlign = \"top\";", ERR_WRONG_PARAMETERS, 30, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Make(c.set), c.error) << c.set;
    ExpectImageAt(c.left, c.top, c.left + 10, c.top + 6, c.set);
  }
}

TEST_F(BmpControlTest, StretchedImagesAndTheSunkenBorder) {
  // Stretched over all of it.
  Make("d.ToStretch = TRUE;");
  ExpectImageAt(0, 0, 40, 30, "stretch");
  // Proportionally: 40 / 10 < 30 / 6, so the height is 6 * 4 = 24 and the
  // image is centred at (0 + 30 - 24 + 1) * 0.5 = 3, or at the bottom.
  Make("d.ToStretch = TRUE; d.IsStretchProp = TRUE; d.VAlign = \"center\";");
  ExpectImageAt(0, 3, 40, 27, "proportional centre");
  Make("d.ToStretch = TRUE; d.IsStretchProp = TRUE; d.VAlign = \"top\";");
  ExpectImageAt(0, 0, 40, 24, "proportional top");
  // A wide control: 60 / 10 > 30 / 6, the width is 10 * 5 = 50, at the right.
  Make("d.ToStretch = TRUE; d.IsStretchProp = TRUE; d.HAlign = \"right\";", 60, 30);
  ExpectImageAt(10, 0, 60, 30, "proportional right", 60, 30);
  // The sunken border: two pixels deep, the image inside it.
  Make("d.HasBorder = TRUE; d.HAlign = \"left\"; d.VAlign = \"top\";");
  const struct {
    int x, y;
    int color;
  } frame[] = {
      {0, 0, COLOR_BTNSHADOW},     {38, 0, COLOR_BTNSHADOW},     {0, 28, COLOR_BTNSHADOW},
      {1, 1, COLOR_3DDKSHADOW},    {37, 1, COLOR_3DDKSHADOW},    {1, 27, COLOR_3DDKSHADOW},
      {39, 29, COLOR_BTNHIGHLIGHT}, {39, 0, COLOR_BTNHIGHLIGHT}, {0, 29, COLOR_BTNHIGHLIGHT},
      {38, 28, COLOR_3DLIGHT},     {38, 1, COLOR_3DLIGHT},       {1, 28, COLOR_3DLIGHT},
      {20, 20, COLOR_BTNFACE},
  };
  for (const auto& f : frame) EXPECT_EQ(Pixel(f.x, f.y), GetSysColor(f.color)) << f.x << "," << f.y;
  ExpectImageAt(2, 2, 12, 8, "bordered", 40, 30, 2);
}

TEST_F(BmpControlTest, ADisabledImageIsHatched) {
  Make("d.HAlign = \"left\"; d.VAlign = \"top\";");
  ASSERT_NE(GUIHatchBrush(), HBRUSH(0));
  Control->EnableWindow(FALSE);
  const COLORREF white = RGB(255, 255, 255), face = GetSysColor(COLOR_BTNFACE);
  const COLORREF first = Pixel(0, 0);
  ASSERT_TRUE(first == white || first == face) << first;
  const COLORREF second = first == white ? face : white;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Pixel(x, y), (x + y) % 2 ? second : first) << x << "," << y;
  EXPECT_EQ(Pixel(10, 0), face);
  Control->EnableWindow(TRUE);
  EXPECT_EQ(Pixel(1, 0), white);
}

TEST_F(BmpControlTest, TheValueIsTheImage) {
  Make("d.HAlign = \"left\"; d.VAlign = \"top\";");
  const COLORREF white = RGB(255, 255, 255), face = GetSysColor(COLOR_BTNFACE);
  const struct {
    const char* value;
    uint16_t error;
    COLORREF at00;  // the pixel at (0, 0) afterwards
  } cases[] = {
      // Only a vector of two elements counts; the others change nothing.
      {"<< 9, 0, 0 >>", 0, white},
      {"<< 9 >>", 0, white},
      {"5", 0, white},
      {"<< 9, 5 >>", ERR_WRONG_PARAMETERS, white},
      {"<< 9, \"img\" >>", ERR_WRONG_PARAMETERS, white},
      {"<< 9, instance FrmText() >>", ERR_WRONG_PARAMETERS, white},
      // Empty takes the image away; an MBmp gives one again.
      {"<< 9, none >>", 0, face},
      {"<< 9, img >>", 0, white},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run((std::string("v = ") + c.value + ";").c_str()), 0) << c.value << P->Err;
    Control->SetValue(Global("v"));
    EXPECT_EQ(Taken(), c.error) << c.value;
    EXPECT_EQ(Pixel(0, 0), c.at00) << c.value;
  }
  // A bitmap control has no text value.
  Control->GetValue(Global("out"));
  EXPECT_EQ(Taken(), ERR_WRONG_PARAMETERS);
}

TEST_F(BmpControlTest, FieldsAreCheckedAndClicksPassThrough) {
  EXPECT_EQ(Make("d.HasBorder = 1;"), ERR_MUST_BE_BOOLEAN);
  EXPECT_EQ(Make("d.ToStretch = \"yes\";"), ERR_MUST_BE_BOOLEAN);
  ExpectImageAt(30, 24, 40, 30, "not stretched");
  EXPECT_EQ(SendMessageA(Control->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(15, 15)), HTTRANSPARENT);
  // No window text comes from a description's Text.
  string_t<char> text;
  ASSERT_EQ(Run("d.Text = \"x\";"), 0);
  EXPECT_EQ(Control->GetRscText(text, Global("d")), nullptr);
  // A bitmap name that names nothing: GUI error 7 with the name.
  ASSERT_EQ(Run("d.Bmp = \"NO_SUCH_BITMAP\";"), 0);
  P->ClearOutput();
  Control->InitFromRsc(Global("d"));
  EXPECT_EQ(Error(), GuiBase + GUI_CANT_LOAD_RES) << P->Err;
  EXPECT_NE(P->Err.find("NO_SUCH_BITMAP"), std::string::npos) << P->Err;
  P->ClearErrorStatus();
}

TEST_F(BmpControlTest, TheDescriptionWrittenBackBuildsTheSameControl) {
  ASSERT_EQ(Run("global w = instance FrmWnd(); w.Name = \"Pictures\"; w.Type = \"popup\";"
                " w.left = 0; w.top = 0; w.right = 200; w.bottom = 150;"
                " { new b = instance FrmBmpControl(); b.ID = 4; b.IsVisible = TRUE; b.HasBorder = TRUE;"
                "   b.VAlign = \"center\"; b.HAlign = \"right\"; b.ToStretch = TRUE; b.IsStretchProp = FALSE;"
                "   b.left = 5; b.top = 5; b.right = 45; b.bottom = 35; w ,= b; }"
                " Frm().WndList ,= w;"),
            0)
      << P->Err;
  Wnd = OpenAs("Pictures");
  ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  HWND item = GetDlgItem(Wnd->m_hWnd, 4);
  ASSERT_TRUE(IsWindow(item));
  ASSERT_NE(dynamic_cast<GBmpControl*>(GetControlPart(*Wnd, CWnd::FromHandle(item))), nullptr);
  EXPECT_EQ(SendMessageA(item, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  ASSERT_TRUE(GetItemDescription(*Wnd, Global("out"), CWnd::FromHandle(item))) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace typeof(out), \" \", out.HasBorder, \" \", out.VAlign, \" \", out.HAlign, \" \", out.ToStretch,"
                " \" \", out.IsStretchProp, \" \", typeof(out.Bmp), \" \", out.left, \" \", out.bottom;"),
            0)
      << P->Err;
  EXPECT_EQ(P->Out, "FrmBmpControl TRUE center right TRUE FALSE empty 5 35");
  // Built again from what was written back: the same fields.
  GBmpControl again;
  again.SetRsc(Global("out"));
  EXPECT_EQ(Taken(), 0);
  ASSERT_EQ(Run("v = instance FrmBmpControl();"), 0);
  again.GetRsc(Global("v"));  // no window: only the control's own fields
  P->ClearOutput();
  ASSERT_EQ(Run("trace v.HasBorder, \" \", v.VAlign, \" \", v.HAlign, \" \", v.ToStretch, \" \", v.IsStretchProp;"), 0)
      << P->Err;
  EXPECT_EQ(P->Out, "TRUE center right TRUE FALSE");
}

}  // namespace
