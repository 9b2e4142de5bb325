// Window items: the factory and subclassing tables, the custom-control
// set, and the items a window makes from its description or takes from
// its template. Where no control class of the extension has registered a
// maker yet, the tests register control classes of their own.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "BMPCTRL.h"
#include "CBOX.h"
#include "CustomControl.h"
#include "EDIT.h"
#include "EXZEDIT.h"
#include "FRAME.h"
#include "GUICORE.h"
#include "GuiSet.h"
#include "LBOX.h"
#include "TABLE.h"
#include "Owner.h"
#include "ScriptHostFixture.h"
#include "SBAR.h"
#include "STATIC.h"
#include "TreeControl.h"
#include "WND.h"
#include "WndItems.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

// A text control for the tests: the window system's "Static", with a
// border when the description's HasBorder says so. Like every control a
// window makes, it goes with its window.
class ProbeText : public CWnd, public GControl {
 public:
  ProbeText() { SetWnd(this); }
  const char* GetWndClassName() override { return "Static"; }
  const char* GetFrmClassName() override { return "FrmText"; }
  DWORD GetRscStyle(Variable& d) override {
    DWORD style = GControl::GetRscStyle(d);
    if (GUIReadBool(d, "HasBorder")) style |= WS_BORDER;
    return style;
  }
  void PostNcDestroy() override { delete this; }
};

// A check box taken over from a template.
class ProbeCheck : public CWnd, public GControl {
 public:
  ProbeCheck() { SetWnd(this); }
  const char* GetWndClassName() override { return "Button"; }
  const char* GetFrmClassName() override { return "FrmCheck"; }
  void PostNcDestroy() override { delete this; }
};

GControl* MakeProbeText() { return new ProbeText; }
GControl* MakeProbeCheck() { return new ProbeCheck; }

// Distinct makers, to tell the rows of a table apart.
template <int N>
GControl* Maker() {
  return nullptr;
}

// The maker a control class of the extension registered for a
// description class.
ItemMaker RegisteredMaker(const std::string& description) {
  if (description == "FrmEdit" || description == "FrmMultiEdit") return &GEdit::Make;
  if (description == "FrmText") return &MakeGStatic;
  if (description == "FrmBmpControl") return &MakeGBmpControl;
  if (description == "FrmScrollBar") return &MakeGCtlScrollBar;
  if (description == "FrmFrame") return &MakeGFrame;
  if (description == "FrmExpandEdit") return &GExpandEdit::Make;
  if (description == "FrmListBox") return &GListBox::Make;
  if (description == "FrmComboBox") return &GComboBox::Make;
  if (description == "FrmTree") return &GTree::Make;
  if (description == "FrmTable") return &GTable::Make;
  return nullptr;
}

// ---------------------------------------------------------------- tables

TEST(WndItemTables, EachDescriptionClassNamesItsControlClass) {
  const struct {
    const char* description;
    const char* control;  // null: no row
  } rows[] = {
      {"FrmText", "GStatic"},           {"FrmEdit", "GEdit"},
      {"FrmMultiEdit", "GEdit"},        {"FrmExpandEdit", "GExpandEdit"},
      {"FrmListBox", "GListBox"},       {"FrmComboBox", "GComboBox"},
      {"FrmButton", "GButton"},         {"FrmFixButton", "GFixButton"},
      {"FrmCheck", "GCheck"},           {"FrmRepeatButton", "GRepeatButton"},
      {"FrmBmpControl", "GBmpControl"}, {"FrmFrame", "GFrame"},
      {"FrmScrollBar", "GCtlScrollBar"}, {"FrmTable", "GTable"},
      {"FrmTree", "GTree"},             {"FrmCustomControl", ""},
      {"FrmWnd", nullptr},              {"FrmGluePair", nullptr},
      {"frmtext", nullptr},             {"", nullptr},
  };
  for (const auto& row : rows) {
    const char* got = ItemControlClass(row.description);
    if (!row.control) {
      EXPECT_EQ(got, nullptr) << row.description;
    } else {
      ASSERT_NE(got, nullptr) << row.description;
      EXPECT_STREQ(got, row.control) << row.description;
    }
    // The control classes linked in have registered their makers; the
    // other rows have none yet.
    const std::string name = row.description;
    const bool button =
        name == "FrmButton" || name == "FrmFixButton" || name == "FrmRepeatButton" || name == "FrmCheck";
    if (button)
      EXPECT_NE(FindItemMaker(row.description), nullptr) << row.description;
    else
      EXPECT_EQ(FindItemMaker(row.description), RegisteredMaker(row.description)) << row.description;
  }
}

TEST(WndItemTables, AMakerIsRegisteredForARowAndCleared) {
  EXPECT_FALSE(RegisterItemMaker("FrmNothing", MakeProbeText));
  EXPECT_FALSE(RegisterItemMaker("FrmCustomControl", MakeProbeText));
  EXPECT_EQ(FindItemMaker("FrmNothing"), nullptr);
  const ItemMaker tree = FindItemMaker("FrmTree");
  EXPECT_TRUE(RegisterItemMaker("FrmTree", MakeProbeText));
  EXPECT_EQ(FindItemMaker("FrmTree"), &MakeProbeText);
  EXPECT_EQ(FindItemMaker("FrmTable"), &GTable::Make);
  EXPECT_TRUE(RegisterItemMaker("FrmTree", nullptr));
  EXPECT_EQ(FindItemMaker("FrmTree"), nullptr);
  RegisterItemMaker("FrmTree", tree);
}

TEST(WndItemTables, TemplateControlsBySubclassingTable) {
  const struct {
    const char* windowClass;
    ButtonTypes types;
    ItemMaker maker;
  } rows[] = {
      {"Static", ButtonTypes::kAny, Maker<0>},    {"Edit", ButtonTypes::kAny, Maker<1>},
      {"ListBox", ButtonTypes::kAny, Maker<2>},   {"ComboBox", ButtonTypes::kAny, Maker<3>},
      {"Button", ButtonTypes::kPush, Maker<4>},   {"Button", ButtonTypes::kCheck, Maker<5>},
      {"BorBtn", ButtonTypes::kAny, Maker<6>},    {"BorCheck", ButtonTypes::kAny, Maker<7>},
      {"BorRadio", ButtonTypes::kAny, Maker<8>},  {"ScrollBar", ButtonTypes::kAny, Maker<9>},
  };
  // What the control classes registered is put back afterwards.
  const DWORD typeStyles[] = {0, BS_PUSHBUTTON, BS_CHECKBOX};
  ItemMaker registered[sizeof rows / sizeof rows[0]];
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    registered[i] = FindTemplateControlMaker(rows[i].windowClass, WS_CHILD | typeStyles[static_cast<int>(rows[i].types)]);
  EXPECT_EQ(registered[0], &MakeGStatic);
  EXPECT_EQ(registered[9], &MakeGCtlScrollBar);
  for (const auto& row : rows) EXPECT_TRUE(RegisterTemplateControlMaker(row.windowClass, row.types, row.maker));
  EXPECT_FALSE(RegisterTemplateControlMaker("Button", ButtonTypes::kAny, Maker<10>));
  EXPECT_FALSE(RegisterTemplateControlMaker("SysTreeView32", ButtonTypes::kAny, Maker<10>));
  const struct {
    const char* windowClass;
    DWORD style;
    ItemMaker expected;
  } cases[] = {
      {"Static", WS_CHILD | 0x0001, Maker<0>},
      {"Edit", WS_CHILD, Maker<1>},
      {"ListBox", WS_CHILD, Maker<2>},
      {"ComboBox", WS_CHILD | 0x0003, Maker<3>},
      {"Button", WS_CHILD | BS_PUSHBUTTON, Maker<4>},
      {"Button", WS_CHILD | BS_DEFPUSHBUTTON, Maker<4>},
      {"Button", WS_CHILD | BS_CHECKBOX, Maker<5>},
      {"Button", WS_CHILD | BS_AUTOCHECKBOX, Maker<5>},
      {"Button", WS_CHILD | BS_RADIOBUTTON, Maker<5>},
      {"Button", WS_CHILD | BS_AUTORADIOBUTTON, Maker<5>},
      {"Button", WS_CHILD | BS_3STATE, nullptr},
      {"Button", WS_CHILD | BS_AUTO3STATE, nullptr},
      {"Button", WS_CHILD | BS_GROUPBOX, nullptr},
      {"Button", WS_CHILD | BS_OWNERDRAW, nullptr},
      {"Button", WS_CHILD | BS_AUTOCHECKBOX | BS_LEFTTEXT, Maker<5>},
      {"BorBtn", WS_CHILD | BS_GROUPBOX, Maker<6>},
      {"BorCheck", WS_CHILD, Maker<7>},
      {"BorRadio", WS_CHILD, Maker<8>},
      {"ScrollBar", WS_CHILD | 1, Maker<9>},
      {"static", WS_CHILD, nullptr},
      {"SysTreeView32", WS_CHILD, nullptr},
      {"", WS_CHILD, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindTemplateControlMaker(c.windowClass, c.style), c.expected) << c.windowClass << " " << c.style;
  for (const auto& row : rows) RegisterTemplateControlMaker(row.windowClass, row.types, nullptr);
  EXPECT_EQ(FindTemplateControlMaker("Static", WS_CHILD), nullptr);
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    RegisterTemplateControlMaker(rows[i].windowClass, rows[i].types, registered[i]);
  EXPECT_EQ(FindTemplateControlMaker("Edit", WS_CHILD), &GEdit::Make);
  EXPECT_EQ(FindTemplateControlMaker("Static", WS_CHILD), &MakeGStatic);
}

// ---------------------------------------------------------------- the set

class CountedPart : public GCustomControlPart {
 public:
  explicit CountedPart(int* gone) : Gone(gone) {}
  ~CountedPart() override { ++*Gone; }
  int* Gone;
};

TEST(CustomControlSet, KeepsPartsByWindowObjectAndGrowsBySteps) {
  std::vector<std::unique_ptr<CWnd>> windows;
  for (int i = 0; i < 70; ++i) windows.emplace_back(new CWnd);
  int gone = 0;
  {
    CustomControlSet set;
    EXPECT_EQ(set.Room(), 0);
    std::vector<CountedPart*> parts;
    // Inserted in reverse address order, walked in address order.
    for (int i = 69; i >= 0; --i) {
      CountedPart* part = new CountedPart(&gone);
      part->SetWnd(windows[i].get());
      ASSERT_TRUE(set.Insert(part)) << i;
      parts.push_back(part);
      const int32_t size = 70 - i;
      EXPECT_EQ(set.Room(), size <= 64 ? 64 : 64 + 8) << size;
    }
    EXPECT_EQ(set.Size(), 70);
    for (int32_t i = 1; i < set.Size(); ++i)
      EXPECT_LT(reinterpret_cast<uintptr_t>(set.At(i - 1)->GetWnd()), reinterpret_cast<uintptr_t>(set.At(i)->GetWnd()));
    for (int i = 0; i < 70; ++i) EXPECT_EQ(set.Find(windows[i].get()), parts[69 - i]) << i;
    CWnd stranger;
    EXPECT_EQ(set.Find(&stranger), nullptr);
    EXPECT_EQ(set.Find(nullptr), nullptr);
    // A second part of a window already there, and a part without a
    // window, are not taken.
    CountedPart twin(&gone), none(&gone);
    twin.SetWnd(windows[3].get());
    EXPECT_FALSE(set.Insert(&twin));
    EXPECT_FALSE(set.Insert(&none));
    EXPECT_EQ(set.Find(windows[3].get()), parts[66]);
    EXPECT_EQ(set.Size(), 70);
    twin.SetWnd(nullptr);
  }
  // The set deleted its 70 parts; the two on the stack went on their own.
  EXPECT_EQ(gone, 72);
}

// ---------------------------------------------------------------- windows

// The text control for FrmText items and the check box for template
// check boxes, registered for one test, and template texts left as they
// are; the makers the extension's own classes registered come back after.
struct TestControlsRegistered {
  TestControlsRegistered()
      : Text(FindItemMaker("FrmText")),
        Check(FindTemplateControlMaker("Button", BS_CHECKBOX)),
        Static(FindTemplateControlMaker("Static", SS_LEFT)) {
    RegisterItemMaker("FrmText", MakeProbeText);
    RegisterTemplateControlMaker("Button", ButtonTypes::kCheck, MakeProbeCheck);
    RegisterTemplateControlMaker("Static", ButtonTypes::kAny, nullptr);
  }
  ~TestControlsRegistered() {
    RegisterItemMaker("FrmText", Text);
    RegisterTemplateControlMaker("Button", ButtonTypes::kCheck, Check);
    RegisterTemplateControlMaker("Static", ButtonTypes::kAny, Static);
  }
  ItemMaker Text, Check, Static;
};

class WndItemsTest : public ScriptHostFixture {
 protected:
  // The script object of the window: a GWnd whose constructor makes no
  // window of the module, so that the test joins one it made itself.
  void SetUp() override {
    SetUpHost("zkitems", "Zelk->Load(\"Frm\"); Zelk->Load(\"wndtestres\");", "global h = instance Host();");
  }
  void TearDown() override { TearDownHost(); }
  // Opens the window of the name, joined to the script object h.
  void Open(const char* name, const char* lib = "") { Wnd = OpenAs(name, "h", lib); }
  // The GUI's error base, read when the fixture was set up (a script run
  // clears the pending error).
  int32_t Base() { return GuiBase; }
  HWND Item(int id) { return GetDlgItem(Wnd->m_hWnd, id); }
  GControl* Part(int id) { return GetControlPart(*Wnd, CWnd::FromHandle(Item(id))); }
  uint32_t Style(int id) { return static_cast<uint32_t>(GetWindowLongA(Item(id), GWL_STYLE)); }
  uint32_t ExStyle(int id) { return static_cast<uint32_t>(GetWindowLongA(Item(id), GWL_EXSTYLE)); }

  TestControlsRegistered Registered;
};

// A description "Items" in Frm's window list with the item text before it
// (the list keeps a copy of d, made after the items were appended).
std::string Describe(const char* items, const char* members = "") {
  return std::string("global d = instance FrmWnd(); d.Name = \"Items\"; d.Type = \"popup\";"
                     " d.left = 0; d.top = 0; d.right = 200; d.bottom = 150; ") +
         members + " " + items + " Frm().WndList ,= d;";
}

// One FrmText item appended to d.
std::string Text(int id, const char* text, int top, const char* more = "") {
  char line[512];
  snprintf(line, sizeof line,
           "{ new t = instance FrmText(); t.ID = %d; t.Text = \"%s\"; t.IsVisible = TRUE;"
           " t.left = 10; t.top = %d; t.right = 90; t.bottom = %d; %s d ,= t; }",
           id, text, top, top + 20, more);
  return line;
}

TEST_F(WndItemsTest, ItemsAreMadeInOrderWithGroupAndClientEdge) {
  const std::string items = Text(5, "first", 10) + Text(6, "second", 40, "t.HasBorder = TRUE;");
  ASSERT_EQ(Run(Describe(items.c_str()).c_str()), 0) << P->Err;
  Open("Items");
  ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  EXPECT_EQ(P->Err, "");
  ASSERT_TRUE(IsWindow(Item(5)));
  ASSERT_TRUE(IsWindow(Item(6)));
  // The first control starts a group; the bordered one has a client edge
  // instead of a border.
  EXPECT_EQ(Style(5) & (WS_GROUP | WS_BORDER | WS_CHILD | WS_VISIBLE), WS_GROUP | WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(Style(6) & (WS_GROUP | WS_BORDER | WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(ExStyle(5) & (WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY), WS_EX_NOPARENTNOTIFY);
  EXPECT_EQ(ExStyle(6) & (WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY), WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY);
  // In z-order, with their texts and rectangles.
  EXPECT_EQ(GetWindow(Wnd->m_hWnd, GW_CHILD), Item(5));
  EXPECT_EQ(GetWindow(Item(5), GW_HWNDNEXT), Item(6));
  char text[32] = {};
  GetWindowTextA(Item(6), text, sizeof text);
  EXPECT_STREQ(text, "second");
  RECT r;
  GetWindowRect(Item(6), &r);
  MapWindowPoints(0, Wnd->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right, 90);
  EXPECT_EQ(r.bottom, 60);
  // The window finds each control's part, and none for itself.
  ASSERT_NE(Part(5), nullptr);
  EXPECT_EQ(Part(5)->GetWnd()->m_hWnd, Item(5));
  EXPECT_EQ(GetControlPart(*Wnd, nullptr), nullptr);
  Variable id;
  EXPECT_TRUE(GetItemID(*Wnd, id, 6));
  EXPECT_EQ(id.GetLongNumb(), 6);
  EXPECT_FALSE(GetItemID(*Wnd, id, 99));
}

TEST_F(WndItemsTest, ItemDescriptionsAreReadBackFromTheControls) {
  ASSERT_EQ(Run(Describe(Text(5, "first", 10).c_str()).c_str()), 0) << P->Err;
  Open("Items");
  ASSERT_TRUE(IsWindow(Item(5))) << P->Err;
  ASSERT_EQ(Run("global out;"), 0);
  Variable& out = *P->GetGlobalVar("out");
  ASSERT_TRUE(GetItemDescription(*Wnd, out, CWnd::FromHandle(Item(5)))) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace typeof(out), \" \", out.ID, \" \", out.left, \" \", out.top, \" \", out.right, \" \", out.bottom,"
                " \" \", out.IsVisible;"),
            0)
      << P->Err;
  EXPECT_EQ(P->Out, "FrmText 5 10 10 90 30 TRUE");
  // A child the window did not make reads as a custom control.
  CWnd stranger;
  ASSERT_TRUE(stranger.CreateEx(0, GUIControlClassName(), "", WS_CHILD, 3, 4, 20, 10, Wnd->m_hWnd,
                                static_cast<HMENU>(77)));
  ASSERT_TRUE(GetItemDescription(*Wnd, out, &stranger)) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace typeof(out), \" \", out.ID, \" \", out.left, \" \", out.IsVisible, \" \", typeof(out.ClassName);"), 0)
      << P->Err;
  EXPECT_EQ(P->Out, "FrmCustomControl 77 3 FALSE empty");
  EXPECT_EQ(GetControlPart(*Wnd, &stranger), nullptr);
  stranger.DestroyWindow();
}

TEST_F(WndItemsTest, GluePairsOfTheDescriptionAreAdded) {
  ASSERT_EQ(Run("Frm().IDs = << << \"IDC_SIX\", 6 >> >>;"), 0) << P->Err;
  const std::string items = Text(5, "a", 10) + Text(6, "b", 40) +
                            " d.GluePairs = << instance FrmGluePair(5, -1, 0x0A0A, FALSE),"
                            " instance FrmGluePair(\"IDC_SIX\", 5, 0x0909, TRUE),"
                            " instance FrmGluePair(42, -1, 0x0A0A, FALSE), instance FrmGluePair(6, -1, 0x0070, FALSE) >>;"
                            " d.GluePairs[3].IsProportional = 1;";
  ASSERT_EQ(Run(Describe(items.c_str()).c_str()), 0) << P->Err;
  Open("Items");
  ASSERT_TRUE(IsWindow(Item(6))) << P->Err;
  // The pair naming no child adds nothing; the flag that is no boolean is
  // reported and its pair added as fixed.
  EXPECT_EQ(Error(), ERR_MUST_BE_BOOLEAN) << P->Err;
  EXPECT_EQ(Wnd->Glue().PairCount(), 3u);
  EXPECT_EQ(Wnd->Glue().Window(), Wnd->m_hWnd);
}

TEST_F(WndItemsTest, PredecessorsPlaceNewItemsAndAnUnknownOneIsReported) {
  ASSERT_EQ(Run(Describe((Text(5, "a", 10) + Text(6, "b", 40)).c_str()).c_str()), 0) << P->Err;
  Open("Items");
  ASSERT_TRUE(IsWindow(Item(6))) << P->Err;
  ASSERT_EQ(Run("global n = instance FrmText(); n.ID = 7; n.left = 0; n.top = 0; n.right = 9; n.bottom = 9;"
                "global m = instance FrmText(); m.ID = 8; m.left = 0; m.top = 0; m.right = 9; m.bottom = 9;"
                "global o = instance FrmText(); o.ID = 9;"),
            0);
  ASSERT_NE(CreateItem(*Wnd, *P->GetGlobalVar("n"), kFirstItem), nullptr) << P->Err;
  ASSERT_NE(CreateItem(*Wnd, *P->GetGlobalVar("m"), 5), nullptr) << P->Err;
  std::vector<HWND> order;
  for (HWND c = GetWindow(Wnd->m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) order.push_back(c);
  EXPECT_EQ(order, (std::vector<HWND>{Item(7), Item(5), Item(8), Item(6)}));
  // Not the first control any more: no group of its own.
  EXPECT_EQ(Style(7) & WS_GROUP, 0u);
  P->ClearOutput();
  EXPECT_EQ(CreateItem(*Wnd, *P->GetGlobalVar("o"), 99), nullptr);
  EXPECT_EQ(Error(), Base() + 11) << P->Err;
  EXPECT_NE(P->Err.find("ID = 99"), std::string::npos) << P->Err;
  EXPECT_FALSE(IsWindow(Item(9)));
}

TEST_F(WndItemsTest, AnUnknownDescriptionClassStopsTheItems) {
  // FrmTree without its control class; the text after it is not made.
  const ItemMaker tree = FindItemMaker("FrmTree");
  RegisterItemMaker("FrmTree", nullptr);
  const std::string items = Text(5, "made", 10) + "{ new b = instance FrmTree(); b.ID = 7; d ,= b; }" +
                            Text(8, "not made", 40) +
                            " d.GluePairs = << instance FrmGluePair(5, -1, 0x0A0A, FALSE),"
                            " instance FrmGluePair(8, -1, 0x0A0A, FALSE) >>;";
  ASSERT_EQ(Run(Describe(items.c_str()).c_str()), 0) << P->Err;
  Open("Items");
  RegisterItemMaker("FrmTree", tree);
  EXPECT_EQ(Error(), Base() + 12) << P->Err;
  EXPECT_NE(P->Err.find("ID = 7"), std::string::npos) << P->Err;
  ASSERT_TRUE(IsWindow(Wnd->m_hWnd));
  EXPECT_TRUE(IsWindow(Item(5)));
  EXPECT_FALSE(IsWindow(Item(7)));
  EXPECT_FALSE(IsWindow(Item(8)));
  // The glue pairs are still added, for the items that exist.
  EXPECT_EQ(Wnd->Glue().PairCount(), 1u);
}

TEST_F(WndItemsTest, FontAndColoursReachTheChildren) {
  const std::string items =
      Text(5, "plain", 10) + Text(6, "own", 40, "t.FgColor = instance ColorRef(0, 0, 255); t.BgColor = instance ColorRef(255, 255, 0);");
  ASSERT_EQ(Run(Describe(items.c_str(), "d.Font = << \"Arial\", 10, 0 >>; d.FgColor = instance ColorRef(255, 0, 0);"
                                        " d.BgColor = instance ColorRef(0, 128, 0);")
                    .c_str()),
            0)
      << P->Err;
  Open("Items");
  ASSERT_TRUE(IsWindow(Item(6))) << P->Err;
  // The window's font: its own answer to WM_GETFONT and its children's.
  const HFONT font = Wnd->WndFont();
  ASSERT_NE(font, HFONT(0));
  EXPECT_EQ(static_cast<HFONT>(SendMessageA(Wnd->m_hWnd, WM_GETFONT, 0, 0)), font);
  EXPECT_EQ(Part(5)->GetFont(), font);
  EXPECT_EQ(Part(6)->GetFont(), font);
  EXPECT_EQ(Wnd->BgColor(), RGB(0, 128, 0));
  // The colour requests: the window's text colour for a control without
  // its own, the control's own colours and brush otherwise.
  HDC dc = GetDC(Wnd->m_hWnd);
  const LRESULT plain = SendMessageA(Wnd->m_hWnd, WM_CTLCOLORSTATIC, static_cast<WPARAM>(dc),
                                     static_cast<LPARAM>(Item(5)));
  EXPECT_EQ(GetTextColor(dc), RGB(255, 0, 0));
  // Without a background of its own the dialog's answer stands.
  EXPECT_EQ(plain, DefDlgProcA(Wnd->m_hWnd, WM_CTLCOLORSTATIC, static_cast<WPARAM>(dc), static_cast<LPARAM>(Item(5))));
  const LRESULT own = SendMessageA(Wnd->m_hWnd, WM_CTLCOLORSTATIC, static_cast<WPARAM>(dc),
                                   static_cast<LPARAM>(Item(6)));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 255));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 0));
  EXPECT_EQ(static_cast<HBRUSH>(own), Part(6)->GetBgBrush());
  ReleaseDC(Wnd->m_hWnd, dc);
  // A new text colour of the window reaches the control without its own.
  Wnd->SetWndFgColor(RGB(1, 2, 3));
  EXPECT_EQ(Part(5)->GetFgColor(), RGB(1, 2, 3));
  EXPECT_EQ(Part(6)->GetFgColor(), RGB(0, 0, 255));
  // A new font of the window too; the old entry is released.
  ASSERT_EQ(Run("global f2 = << \"Courier\", 12, 1 >>;"), 0);
  Wnd->SetWndFont(*P->GetGlobalVar("f2"));
  EXPECT_NE(Wnd->WndFont(), font);
  EXPECT_EQ(Part(5)->GetFont(), Wnd->WndFont());
  // The system colours changed: the window takes the system's again.
  SendMessageA(Wnd->m_hWnd, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(Wnd->FgColor(), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(Wnd->BgColor(), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(Part(5)->GetFgColor(), GetSysColor(COLOR_WINDOWTEXT));
  // Closed, the window gives its font entry back.
  Wnd->Close();
  EXPECT_FALSE(IsWindow(Wnd->m_hWnd));
  EXPECT_EQ(Wnd->WndFont(), HFONT(0));
}

TEST_F(WndItemsTest, ACustomControlWhoseObjectIsNotMadeStopsTheItems) {
  ASSERT_EQ(Run("class Broken : GCustomControl {};\n"
                "new Broken::Broken(refer object GWnd) = <| param w; self->GCustomControl(w); .NoSuchMember = 1; |>;"),
            0)
      << P->Err;
  const std::string items =
      "{ new c = instance FrmCustomControl(); c.ID = 21; c.ClassName = \"Broken\"; c->SetRect(0, 0, 10, 10); d ,= c; }" +
      Text(22, "after", 40);
  ASSERT_EQ(Run(Describe(items.c_str()).c_str()), 0) << P->Err;
  Open("Items");
  EXPECT_EQ(Error(), Base() + 13) << P->Err;
  EXPECT_NE(P->Err.find("ID = 21"), std::string::npos) << P->Err;
  ASSERT_TRUE(IsWindow(Wnd->m_hWnd));
  EXPECT_EQ(GetWindow(Wnd->m_hWnd, GW_CHILD), HWND(0));
  EXPECT_EQ(Wnd->CustomControls().Size(), 0);
}

TEST_F(WndItemsTest, AnIconicChildErasesWithItsParentsBrush) {
  ASSERT_EQ(Run(Describe("", "d.BgColor = instance ColorRef(0, 128, 0);").c_str()), 0) << P->Err;
  Open("Items");
  ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  // A frame window made child of the description window, and a popup.
  struct Frame : GFrmWnd {};
  Frame child, popup;
  ASSERT_TRUE(child.CreateEx(0, GUIControlClassName(), "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, Wnd->m_hWnd, 0));
  ASSERT_TRUE(popup.CreateEx(0, GUIControlClassName(), "", WS_POPUP, 0, 0, 20, 20, 0, 0));
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 50, 50);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  RECT all = {0, 0, 50, 50};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
  EXPECT_EQ(SendMessageA(child.m_hWnd, WM_ICONERASEBKGND, static_cast<WPARAM>(dc), 0), 1);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 128, 0));
  EXPECT_EQ(SendMessageA(popup.m_hWnd, WM_ICONERASEBKGND, static_cast<WPARAM>(dc), 0),
            DefWindowProcA(popup.m_hWnd, WM_ICONERASEBKGND, static_cast<WPARAM>(dc), 0));
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(0, screen);
  child.DestroyWindow();
  popup.DestroyWindow();
}

TEST_F(WndItemsTest, FiltersOfTheItemsAreCollected) {
  ASSERT_EQ(Run("class FilteredText : FrmText {};\n"
                "new FilteredText::CreateFilter(refer any, any) = <| param w, e; return << .ID, typeof(e) >>; |>;"),
            0)
      << P->Err;
  const std::string items =
      "{ new f = instance FilteredText(); f.ID = 5; f->SetRect(0, 0, 10, 10); d ,= f; }" + Text(6, "none", 40) +
      "{ new g = instance FilteredText(); g.ID = 7; g->SetRect(0, 70, 10, 80); d ,= g; }";
  ASSERT_EQ(Run(Describe(items.c_str()).c_str()), 0) << P->Err;
  Open("Items");
  ASSERT_TRUE(IsWindow(Item(7))) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace h.ControlFilters;"), 0) << P->Err;
  EXPECT_EQ(P->Out, "<< << 5, empty >>, << 7, empty >> >>");
}

TEST_F(WndItemsTest, TheListOfSelfPaintingControlsAnswersTheLastOfAnId) {
  Wnd = new GWnd("", nullptr, "", false);
  CWnd first, second, other;
  EXPECT_EQ(Wnd->ListedCustomControl(5), nullptr);
  Wnd->AddCustomControl(5, &first);
  Wnd->AddCustomControl(6, &other);
  Wnd->AddCustomControl(5, &second);
  EXPECT_EQ(Wnd->ListedCustomControl(5), &second);
  EXPECT_EQ(Wnd->ListedCustomControl(6), &other);
  EXPECT_EQ(Wnd->ListedCustomControl(7), nullptr);
}

TEST_F(WndItemsTest, ATemplateSubclassesItsCheckBoxOnlyAndTakesItsGlue) {
  Open("Boxes", "wndtestres");
  ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  ASSERT_TRUE(IsWindow(Item(101)));
  ASSERT_TRUE(IsWindow(Item(102)));
  ASSERT_TRUE(IsWindow(Item(103)));
  // The group box has no part; the check box is taken over; the text has
  // no registered class.
  EXPECT_EQ(Part(101), nullptr);
  ASSERT_NE(Part(102), nullptr);
  EXPECT_NE(dynamic_cast<ProbeCheck*>(CWnd::FromHandlePermanent(Item(102))), nullptr);
  EXPECT_EQ(Part(103), nullptr);
  P->ClearOutput();
  EXPECT_EQ(GetControlPartChecked(*Wnd, CWnd::FromHandle(Item(101))), nullptr);
  EXPECT_EQ(Error(), Base() + 12) << P->Err;
  EXPECT_NE(P->Err.find("ID = 101"), std::string::npos) << P->Err;
  // A window object without a window: the error has no text.
  P->ClearErrorStatus();
  P->ClearOutput();
  CWnd none;
  EXPECT_EQ(GetControlPartChecked(*Wnd, &none), nullptr);
  EXPECT_EQ(Error(), Base() + 12);
  EXPECT_EQ(P->Err.find("'ID ="), std::string::npos) << P->Err;
  EXPECT_NE(P->Err.find("Wrong type of window item"), std::string::npos) << P->Err;
  // One fixed pair (the record after it has relation 0) and one
  // proportional pair.
  EXPECT_EQ(Wnd->Glue().PairCount(), 2u);
  EXPECT_EQ(Wnd->Glue().Window(), Wnd->m_hWnd);
}

TEST_F(WndItemsTest, ButtonItemsAreMadeByTheirClassesAndADefaultOneIsTheDialogsDefault) {
  const std::string items =
      Text(5, "text", 10) +
      "{ new b = instance FrmButton(); b.ID = 7; b.Text = \"Go\"; b.IsDefault = TRUE; b.IsVisible = TRUE;"
      " b.left = 10; b.top = 40; b.right = 60; b.bottom = 60; d ,= b; }"
      "{ new c = instance FrmCheck(); c.ID = 8; c.Text = \"Box\"; c.State = TRUE; c.IsVisible = TRUE;"
      " c.left = 10; c.top = 70; c.right = 60; c.bottom = 90; d ,= c; }";
  ASSERT_EQ(Run(Describe(items.c_str()).c_str()), 0) << P->Err;
  Open("Items");
  ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  EXPECT_EQ(P->Err, "");
  ASSERT_TRUE(IsWindow(Item(7)));
  ASSERT_TRUE(IsWindow(Item(8)));
  char className[64] = {};
  GetClassNameA(Item(7), className, sizeof className);
  EXPECT_STREQ(className, GUIControlClassName());
  GetClassNameA(Item(8), className, sizeof className);
  EXPECT_STREQ(className, "Button");
  EXPECT_EQ(SendMessageA(Item(8), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(Wnd->m_hWnd, DM_GETDEFID, 0, 0), MAKELONG(7, DC_HASDEFID));
  // The descriptions read back name the classes they were built from.
  ASSERT_EQ(Run("global out;"), 0);
  Variable& out = *P->GetGlobalVar("out");
  ASSERT_TRUE(GetItemDescription(*Wnd, out, CWnd::FromHandle(Item(7)))) << P->Err;
  EXPECT_EQ(Eval("return typeof(out) == \"FrmButton\" && out.Text == \"Go\" && out.IsDefault;"), 1) << P->Err;
  ASSERT_TRUE(GetItemDescription(*Wnd, out, CWnd::FromHandle(Item(8)))) << P->Err;
  EXPECT_EQ(Eval("return typeof(out) == \"FrmCheck\" && out.Text == \"Box\" && out.State;"), 1) << P->Err;
}

}  // namespace
