// The item operations of a script window: descriptions read back, values
// set and got, and items replaced in place, keeping their z-order, their
// glue pairs and, for a control of the same class, their script objects;
// and the template push button that is built again as a drawn button when
// it is given an image.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>

#include "BUTN.h"
#include "EDIT.h"
#include "FrmWndResolvers.h"
#include "GUICORE.h"
#include "ScriptHostFixture.h"
#include "STATIC.h"
#include "Tooltip.h"
#include "WND.h"
#include "WndItemOps.h"
#include "WndItems.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

class WndItemOpsTest : public ScriptHostFixture {
 protected:
  void SetUp() override {
    RegisterButtonMakers();
    SetUpHost("zkitemops", "Zelk->Load(\"Frm\"); Zelk->Load(\"wndtestres\");",
              "global h = instance Host(); global e; global d; global r; global v; global out; global img;");
  }
  void TearDown() override { TearDownHost("e = 0;"); }

  // The description "Items": a text (5), an edit (6) glued to follow the
  // client area's right edge, and a text (7) glued to follow the edit's
  // right edge, in that order.
  void OpenItems() {
    ASSERT_EQ(Run("d = instance FrmWnd(); d.Name = \"Items\"; d.Type = \"popup\";"
                  " d.left = 0; d.top = 0; d.right = 200; d.bottom = 150;"
                  " { new t = instance FrmText(); t.ID = 5; t.Text = \"first\"; t.IsVisible = TRUE;"
                  "   t->SetRect(10, 10, 90, 30); d ,= t; }"
                  " { new x = instance FrmEdit(); x.ID = 6; x.Text = \"old\"; x.IsVisible = TRUE;"
                  "   x->SetRect(10, 40, 90, 60); d ,= x; }"
                  " { new t = instance FrmText(); t.ID = 7; t.Text = \"last\"; t.IsVisible = TRUE;"
                  "   t->SetRect(10, 70, 90, 90); d ,= t; }"
                  " d.GluePairs = << instance FrmGluePair(6, -1, 0x0A00, FALSE), instance FrmGluePair(7, 6, 0x0A00, FALSE) >>;"
                  " Frm().WndList ,= d;"),
              0)
        << P->Err;
    Open("Items");
  }
  void Open(const char* name, const char* lib = "") { Wnd = Opened(name, lib, "h"); }
  // A window of the name joined to the script object in the global,
  // opened without errors.
  GWnd* Opened(const char* name, const char* lib, const char* holder) {
    GWnd* wnd = OpenAs(name, holder, lib);
    EXPECT_TRUE(IsWindow(wnd->m_hWnd)) << P->Err;
    EXPECT_EQ(P->Err, "");
    return wnd;
  }

  // The global v becomes a vector of the elements: "\"text\"" a text,
  // "img" the image in img, anything else a number.
  Variable& Vec(const std::vector<std::string>& elements) {
    Variable& v = Global("v");
    v.Clear();
    v.Init(ZV_VECTOR, static_cast<int32_t>(0));
    v.SetDim(static_cast<int32_t>(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i) {
      Variable& at = v.GetArray()[i];
      const std::string& e = elements[i];
      if (e == "img") {
        at.Init(ZV_REFER, Global("img").GetObject());
      } else if (!e.empty() && e[0] == '"') {
        at = e.substr(1, e.size() - 2).c_str();
      } else {
        at = static_cast<int32_t>(atoi(e.c_str()));
      }
    }
    return v;
  }
  HWND Item(int id) { return GetDlgItem(Wnd->m_hWnd, id); }
  std::string TextOf(HWND hwnd) {
    char text[64] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
  }
  // The item's rectangle in the window's client area.
  RECT Place(int id) {
    RECT r;
    GetWindowRect(Item(id), &r);
    MapWindowPoints(0, Wnd->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // Widens the window by dx pixels.
  void Widen(int dx) {
    RECT r;
    GetWindowRect(Wnd->m_hWnd, &r);
    SetWindowPos(Wnd->m_hWnd, 0, 0, 0, r.right - r.left + dx, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ZkPumpMessages();
  }
  // The window's children in z-order.
  std::vector<HWND> ChildrenInOrder() {
    std::vector<HWND> order;
    for (HWND at = GetWindow(Wnd->m_hWnd, GW_CHILD); at; at = GetWindow(at, GW_HWNDNEXT)) order.push_back(at);
    return order;
  }

};

// ---------------------------------------------------------------- replacing

TEST_F(WndItemOpsTest, ASameClassReplacementKeepsThePlaceTheGlueAndTheScriptObject) {
  OpenItems();
  ASSERT_EQ(Run("e = instance GEdit(6, h);"), 0) << P->Err;
  ASSERT_EQ(Wnd->Glue().PairCount(), 2u);
  ASSERT_EQ(Run("r = instance FrmEdit(); r.ID = 6; r.Text = \"new\"; r.IsVisible = TRUE; r->SetRect(10, 40, 90, 60);"),
            0);
  ASSERT_TRUE(ReplaceItem(*Wnd, Global("r"))) << P->Err;
  EXPECT_EQ(P->Err, "");
  ASSERT_NE(dynamic_cast<GEdit*>(CWnd::FromHandlePermanent(Item(6))), nullptr);
  EXPECT_EQ(TextOf(Item(6)), "new");
  // Between the two texts, as the old edit was.
  EXPECT_EQ(ChildrenInOrder(), std::vector<HWND>({Item(5), Item(6), Item(7)}));
  // Both pairs now tie the new edit, on either side: it follows the right
  // edge, the last text follows it, the first stays.
  EXPECT_EQ(Wnd->Glue().PairCount(), 2u);
  Widen(40);
  EXPECT_EQ(Place(6).left, 50);
  EXPECT_EQ(Place(6).right, 130);
  EXPECT_EQ(Place(7).left, 50);
  EXPECT_EQ(Place(5).left, 10);
  // The script object works on the new edit.
  P->ClearOutput();
  ASSERT_EQ(Run("trace e->GetText(), \" \", e->GetID(); e->SetText(\"set\");"), 0) << P->Err;
  EXPECT_EQ(P->Out, "new 6");
  EXPECT_EQ(P->Err, "");
  EXPECT_EQ(TextOf(Item(6)), "set");
}

TEST_F(WndItemOpsTest, AReplacementOfAnotherClassLeavesTheScriptObjectsWithoutAControl) {
  OpenItems();
  ASSERT_EQ(Run("e = instance GEdit(6, h);"), 0) << P->Err;
  ASSERT_EQ(Run("Frm().IDs = << << \"IDC_SIX\", 6 >> >>;"), 0) << P->Err;
  ASSERT_EQ(Run("r = instance FrmText(); r.ID = \"IDC_SIX\"; r.Text = \"plain\"; r.IsVisible = TRUE; r->SetRect(10, 40, 90, 60);"),
            0);
  ASSERT_TRUE(ReplaceItem(*Wnd, Global("r"))) << P->Err;
  ASSERT_NE(dynamic_cast<GStatic*>(CWnd::FromHandlePermanent(Item(6))), nullptr);
  EXPECT_EQ(TextOf(Item(6)), "plain");
  EXPECT_EQ(ChildrenInOrder(), std::vector<HWND>({Item(5), Item(6), Item(7)}));
  // The glue pairs belong to the item whatever its class.
  Widen(40);
  EXPECT_EQ(Place(6).left, 50);
  EXPECT_EQ(Place(7).left, 50);
  P->ClearOutput();
  Run("e->GetID();");
  EXPECT_NE(P->Err.find("Error #43 "), std::string::npos) << P->Err;
}

TEST_F(WndItemOpsTest, TheFirstItemReplacedStaysFirst) {
  OpenItems();
  ASSERT_EQ(Run("r = instance FrmText(); r.ID = 5; r.Text = \"again\"; r.IsVisible = TRUE; r->SetRect(10, 10, 90, 30);"),
            0);
  ASSERT_TRUE(ReplaceItem(*Wnd, Global("r"))) << P->Err;
  EXPECT_EQ(ChildrenInOrder(), std::vector<HWND>({Item(5), Item(6), Item(7)}));
  EXPECT_EQ(TextOf(Item(5)), "again");
}

// The old item's tool goes with it; the new one has the tool its own
// description names, or none. (A description's ToolTip made no tool at
// all before the tool tips filled in the controls' tool seam.)
TEST_F(WndItemOpsTest, TheToolTipOfTheOldItemGoesAndTheNewDescriptionsIsAdded) {
  OpenItems();
  auto tools = [&] {
    HWND control = Wnd->ToolTipControl().m_hWnd;
    return control ? static_cast<int>(SendMessageA(control, TTM_GETTOOLCOUNT, 0, 0)) : 0;
  };
  auto tipOf6 = [&] { return GControlToolTip(Wnd->m_hWnd, 6).Text(); };
  const struct {
    const char* tip;  // the new description's ToolTip, null for none
    int tools;
  } cases[] = {{"first tip", 1}, {"second tip", 1}, {nullptr, 0}};
  for (const auto& c : cases) {
    std::string script = "r = instance FrmEdit(); r.ID = 6; r.IsVisible = TRUE; r->SetRect(10, 40, 90, 60);";
    if (c.tip) script += std::string(" r.ToolTip = \"") + c.tip + "\";";
    ASSERT_EQ(Run(script.c_str()), 0) << P->Err;
    ASSERT_TRUE(ReplaceItem(*Wnd, Global("r"))) << P->Err;
    EXPECT_EQ(tools(), c.tools) << (c.tip ? c.tip : "none");
    EXPECT_EQ(tipOf6(), c.tip ? c.tip : "") << (c.tip ? c.tip : "none");
  }
  ASSERT_EQ(Run("r.ToolTip = \"last\";"), 0);
  ASSERT_TRUE(ReplaceItem(*Wnd, Global("r"))) << P->Err;
  ASSERT_EQ(tools(), 1);
  // The write-back names the tool, so that the description builds it again.
  ASSERT_TRUE(GetItemRsc(*Wnd, Global("out"), 6)) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace out.ToolTip;"), 0);
  EXPECT_EQ(P->Out, "last");
  ASSERT_TRUE(RemoveItem(*Wnd, 6));
  EXPECT_EQ(tools(), 0);
  EXPECT_EQ(Item(6), HWND(0));
}

// A template child without a part is reported, and still replaced: the
// report comes after the new control is made, which a pending error would
// have kept from being made.
TEST_F(WndItemOpsTest, AChildThatIsNoControlIsReportedAndReplaced) {
  Open("Boxes", "wndtestres");
  HWND group = Item(101);
  ASSERT_TRUE(IsWindow(group));
  ASSERT_EQ(GetControlPart(*Wnd, CWnd::FromHandle(group)), nullptr);
  ASSERT_EQ(Run("r = instance FrmText(); r.ID = 101; r.Text = \"Now\"; r.IsVisible = TRUE; r->SetRect(4, 4, 90, 20);"),
            0);
  P->ClearOutput();
  EXPECT_FALSE(ReplaceItem(*Wnd, Global("r")));
  EXPECT_EQ(Error(), GuiBase + 12) << P->Err;
  EXPECT_NE(P->Err.find("ID = 101"), std::string::npos) << P->Err;
  ASSERT_NE(dynamic_cast<GStatic*>(CWnd::FromHandlePermanent(Item(101))), nullptr);
  EXPECT_EQ(TextOf(Item(101)), "Now");
  EXPECT_EQ(GetWindow(Wnd->m_hWnd, GW_CHILD), Item(101));
  EXPECT_EQ(GetWindow(Item(101), GW_HWNDNEXT), Item(102));
}

// ---------------------------------------------------------------- errors

TEST_F(WndItemOpsTest, TheErrorsOfTheOperationsCarryTheirNumbersAndIds) {
  ASSERT_EQ(Run("global h2 = instance Host();"), 0);
  GWnd* boxes = Opened("Boxes", "wndtestres", "h2");
  OpenItems();
  GWnd closed("Items", nullptr, "", false);
  const struct {
    const char* name;
    const char* script;  // sets v (and r)
    std::function<bool()> op;
    int error;          // 3, or the GUI error number above the base (0: the window is closed)
    const char* text;   // in the report; null for none
  } cases[] = {
      {"replace, unknown id", "r = instance FrmEdit(); r.ID = 99; r.Text = \"x\";",
       [&] { return ReplaceItem(*Wnd, Global("r")); }, 11, "ID = 99"},
      // Refused before the item is removed, which would leave nothing in
      // its place.
      {"replace, no control class", "r = instance FrmControl(); r.ID = 6;",
       [&] { return ReplaceItem(*Wnd, Global("r")); }, 12, "ID = 6"},
      {"replace, no object", "global q = 6;", [&] { return ReplaceItem(*Wnd, Global("q")); }, 11, "ID = 0"},
      {"set, no vector", "v = \"x\";", [&] { return SetItem(*Wnd, Global("v")); }, 3, nullptr},
      {"set, only the id", "", [&] { return SetItem(*Wnd, Vec({"6"})); }, 3, nullptr},
      {"set, id no int", "", [&] { return SetItem(*Wnd, Vec({"\"6\"", "\"x\""})); }, 3, nullptr},
      {"set, unknown id", "", [&] { return SetItem(*Wnd, Vec({"99", "\"x\""})); }, 11, "ID = 99"},
      {"set, no control", "", [&] { return SetItem(*boxes, Vec({"101", "\"x\""})); }, 12, "ID = 101"},
      {"get, unknown id", "", [&] { return GetItem(*Wnd, Global("out"), 98); }, 11, "ID = 98"},
      {"description, unknown id", "", [&] { return GetItemRsc(*Wnd, Global("out"), 97); }, 11, "ID = 97"},
      {"remove, unknown id", "", [&] { return RemoveItem(*Wnd, 96); }, 11, "ID = 96"},
      {"replace, closed", "r = instance FrmEdit(); r.ID = 6;", [&] { return ReplaceItem(closed, Global("r")); }, 0,
       nullptr},
      {"set, closed", "", [&] { return SetItem(closed, Vec({"6", "\"x\""})); }, 0, nullptr},
      {"get, closed", "", [&] { return GetItem(closed, Global("out"), 6); }, 0, nullptr},
      {"description, closed", "", [&] { return GetItemRsc(closed, Global("out"), 6); }, 0, nullptr},
      {"remove, closed", "", [&] { return RemoveItem(closed, 6); }, 0, nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(c.script), 0) << c.name << P->Err;
    P->ClearOutput();
    P->ClearErrorStatus();
    EXPECT_FALSE(c.op()) << c.name;
    EXPECT_EQ(Error(), c.error == 3 ? 3 : GuiBase + c.error) << c.name << " " << P->Err;
    if (c.text) {
      EXPECT_NE(P->Err.find(c.text), std::string::npos) << c.name << " " << P->Err;
    }
    // Nothing changed.
    EXPECT_EQ(TextOf(Item(6)), "old") << c.name;
    EXPECT_EQ(ChildrenInOrder().size(), 3u) << c.name;
  }
  P->ClearErrorStatus();
  boxes->DeleteFromScript();
  Run("h2 = 0;");
}

// ---------------------------------------------------------------- values and descriptions

TEST_F(WndItemOpsTest, ValuesAndDescriptionsGoThroughTheItemsParts) {
  OpenItems();
  // A text's value is its text.
  ASSERT_TRUE(SetItem(*Wnd, Vec({"5", "\"changed\""}))) << P->Err;
  EXPECT_EQ(TextOf(Item(5)), "changed");
  ASSERT_TRUE(GetItem(*Wnd, Global("out"), 5)) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace out;"), 0);
  EXPECT_EQ(P->Out, "changed");
  // The edit's description is written from the edit.
  ASSERT_TRUE(GetItemRsc(*Wnd, Global("out"), 6)) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace typeof(out), \" \", out.ID, \" \", out.Text, \" \", out.left, \" \", out.bottom;"), 0);
  EXPECT_EQ(P->Out, "FrmEdit 6 old 10 60");
  // The window's vertical bar: without its style it is described with an
  // empty rectangle and hidden; it takes a value all the same, the range
  // 0..0 held at 0..1, which shows it.
  ASSERT_TRUE(GetItemRsc(*Wnd, Global("out"), 65538)) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace typeof(out), \" \", out.ID, \" \", out.Type, \" \", out.IsVisible, \" \", out.left, \" \","
                " out.right, \" \", out.bottom;"),
            0);
  EXPECT_EQ(P->Out, "FrmScrollBar 65538 vert FALSE 0 0 0");
  ASSERT_TRUE(SetItem(*Wnd, Vec({"65538", "0", "0"}))) << P->Err;
  int min = -1, max = -1;
  GetScrollRange(Wnd->m_hWnd, SB_VERT, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 1);
  ASSERT_TRUE(GetItemRsc(*Wnd, Global("out"), 65538)) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace out.IsVisible, \" \", out.Min, \" \", out.Max;"), 0);
  EXPECT_EQ(P->Out, "TRUE 0 1");
  ASSERT_TRUE(GetItem(*Wnd, Global("out"), 65538)) << P->Err;
  EXPECT_EQ(Eval("return out;"), 0);
  // Removing takes the window away.
  ASSERT_TRUE(RemoveItem(*Wnd, 7));
  EXPECT_EQ(Item(7), HWND(0));
  EXPECT_EQ(ChildrenInOrder(), std::vector<HWND>({Item(5), Item(6)}));
}

// ---------------------------------------------------------------- template buttons

// The module's 4 x 7 image of the expanding edit as an MBmp in img; its
// pixels read through its handle.
struct Image {
  int w = 0, h = 0;
  std::vector<COLORREF> pixels;
  COLORREF operator()(int x, int y) const { return pixels[static_cast<size_t>(y * w + x)]; }
};

bool LoadImage(Processor& p, Variable& out, Image& image) {
  if (!GetBmpFromList(out, "EXPAND_EDIT_BUTTON", "winkit.dll", RGB(1, 2, 3))) return false;
  VarRegister r;
  p.RunMethod(r, "GetWidth", nullptr, 0, out);
  image.w = r.GetVar().GetLongNumb();
  p.RunMethod(r, "GetHeight", nullptr, 0, out);
  image.h = r.GetVar().GetLongNumb();
  p.RunMethod(r, "GetID", nullptr, 0, out);
  HBITMAP bitmap = static_cast<HBITMAP>(static_cast<uint32_t>(r.GetVar().GetLongNumb()));
  r.Clear();
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  for (int y = 0; y < image.h; ++y)
    for (int x = 0; x < image.w; ++x) image.pixels.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
  SelectObject(dc, previous);
  DeleteDC(dc);
  ReleaseDC(0, screen);
  return image.w == 4 && image.h == 7;
}

// The button painted on a white memory surface of its client size.
std::vector<COLORREF> PaintOf(GButton* button, int w, int h) {
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  RECT all = {0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  button->Paint(dc);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(0, screen);
  return pixels;
}

TEST_F(WndItemOpsTest, ATemplateButtonGivenAnImageIsBuiltAgainAsADrawnButton) {
  Open("Pushes", "wndtestres");
  Image image;
  ASSERT_TRUE(LoadImage(*P, Global("img"), image)) << P->Err;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const struct {
    int id;
    const char* text;
    int isDefault;
  } cases[] = {{302, "Go", 0}, {304, "OK", 1}};
  for (const auto& c : cases) {
    GButton* before = dynamic_cast<GButton*>(CWnd::FromHandlePermanent(Item(c.id)));
    ASSERT_NE(before, nullptr) << c.id;
    ASSERT_EQ(before->IsOwnerDrawn(), 0) << c.id;
    const RECT place = Place(c.id);
    const std::vector<HWND> order = ChildrenInOrder();
    const size_t index = static_cast<size_t>(std::find(order.begin(), order.end(), Item(c.id)) - order.begin());
    P->ClearOutput();
    ASSERT_TRUE(SetItem(*Wnd, Vec({std::to_string(c.id), "img"}))) << c.id << " " << P->Err;
    EXPECT_EQ(P->Err, "") << c.id;
    GButton* after = dynamic_cast<GButton*>(CWnd::FromHandlePermanent(Item(c.id)));
    ASSERT_NE(after, nullptr) << c.id;
    EXPECT_EQ(after->IsOwnerDrawn(), 1) << c.id;
    EXPECT_EQ(after->IsDefaultButton(), c.isDefault) << c.id;
    char className[64] = {};
    GetClassNameA(Item(c.id), className, sizeof className);
    EXPECT_STREQ(className, GUIControlClassName()) << c.id;
    EXPECT_EQ(TextOf(Item(c.id)), c.text) << c.id;
    const RECT now = Place(c.id);
    EXPECT_TRUE(EqualRect(&now, &place)) << c.id;
    const std::vector<HWND> reordered = ChildrenInOrder();
    ASSERT_EQ(reordered.size(), order.size()) << c.id;
    EXPECT_EQ(reordered[index], Item(c.id)) << c.id;
    ASSERT_EQ(GUIDesignated(after->GetImage()).GetType(), ZV_OBJECT) << c.id;
    // Painted as a drawn button: its raised frame, the image centred in
    // the content (the client less 4 on each side), the rest face.
    SetFocus(0);
    const int w = now.right - now.left, h = now.bottom - now.top;
    const std::vector<COLORREF> s = PaintOf(after, w, h);
    auto at = [&](int x, int y) { return s[static_cast<size_t>(y * w + x)]; };
    const int frameLeft = c.isDefault ? 1 : 0;
    EXPECT_EQ(at(frameLeft, frameLeft), GetSysColor(COLOR_BTNHIGHLIGHT)) << c.id;
    if (c.isDefault) {
      EXPECT_EQ(at(0, 0), RGB(0, 0, 0)) << c.id;
    }
    const int x0 = static_cast<int>(static_cast<float>(4 + (w - 4) - image.w + 1) * 0.5f);
    const int y0 = static_cast<int>(static_cast<float>(4 + (h - 4) - image.h + 1) * 0.5f);
    for (int y = 4; y < h - 4; ++y)
      for (int x = 4; x < w - 4; ++x) {
        const bool inImage = x >= x0 && x < x0 + image.w && y >= y0 && y < y0 + image.h;
        EXPECT_EQ(at(x, y), inImage ? image(x - x0, y - y0) : face) << c.id << " at " << x << "," << y;
      }
  }
  EXPECT_EQ(SendMessageA(Wnd->m_hWnd, DM_GETDEFID, 0, 0), MAKELONG(304, DC_HASDEFID));
  // The glue pair of 302 ties the new button.
  const RECT place = Place(302);
  Widen(30);
  EXPECT_EQ(Place(302).left, place.left + 30);
  EXPECT_EQ(Place(302).right, place.right + 30);
}

TEST_F(WndItemOpsTest, ATemplateButtonWithoutATextKeepsItselfAndReportsErrorThree) {
  Open("Pushes", "wndtestres");
  Image image;
  ASSERT_TRUE(LoadImage(*P, Global("img"), image)) << P->Err;
  HWND button = Item(303);
  P->ClearOutput();
  EXPECT_FALSE(SetItem(*Wnd, Vec({"303", "img"})));
  EXPECT_EQ(Error(), 3) << P->Err;
  EXPECT_EQ(Item(303), button);
  GButton* kept = dynamic_cast<GButton*>(CWnd::FromHandlePermanent(button));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->IsOwnerDrawn(), 0);
  EXPECT_EQ(ChildrenInOrder().size(), 4u);
}

// A check box has no drawn kind: an image stays refused, and the box is
// not built again (which would ask the new box for the image in turn).
TEST_F(WndItemOpsTest, ACheckBoxGivenAnImageStaysAndReportsErrorThree) {
  Open("Boxes", "wndtestres");
  Image image;
  ASSERT_TRUE(LoadImage(*P, Global("img"), image)) << P->Err;
  HWND box = Item(102);
  ASSERT_NE(dynamic_cast<GButton*>(CWnd::FromHandlePermanent(box)), nullptr);
  P->ClearOutput();
  EXPECT_FALSE(SetItem(*Wnd, Vec({"102", "img"})));
  EXPECT_EQ(Error(), 3) << P->Err;
  EXPECT_EQ(Item(102), box);
  EXPECT_EQ(ChildrenInOrder(), std::vector<HWND>({Item(101), Item(102), Item(103)}));
}

}  // namespace
