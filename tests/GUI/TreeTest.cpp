// The tree control: its styles and write-back, the double image list,
// insertion and item state through the script class, the notifications
// the parent gets from what the user does, label editing, custom draw, and
// that the tree goes with its window.
#include <gtest/gtest.h>

#include <stdio.h>

#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "FrmWND.h"
#include "GUICORE.h"
#include "GuiBindings.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "TreeControl.h"
#include "TreeImages.h"
#include "WND.h"
#include "WndItems.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

// ---------------------------------------------------------------- image indices

TEST(TreeImages, EveryNameGetsItsTwinOrItself) {
  typedef std::vector<std::string> Names;
  const struct {
    Names names, twins, all;
  } cases[] = {
      {{"a", "b"}, {"x"}, {"a", "b", "x", "b"}},
      {{"a"}, {}, {"a", "a"}},
      {{"a", "b"}, {"x", "y", "z"}, {"a", "b", "x", "y"}},
      {{}, {"x"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(TreeImageNames(c.names, c.twins), c.all);
}

TEST(TreeImages, AnImageOutsideTheListIsNoImage) {
  const struct {
    int image;
    bool expanded;
    int count, index;
  } cases[] = {
      {2, false, 4, 2}, {2, true, 4, 6}, {0, true, 1, 1}, {-1, false, 4, kNoTreeImage},
      {4, true, 4, kNoTreeImage}, {0, false, 0, kNoTreeImage},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TreeImageIndex(c.image, c.expanded, c.count), c.index) << c.image << " " << c.expanded;
  EXPECT_EQ(kNoTreeImage, 1000);
  const int indices[][3] = {{6, 4, 2}, {2, 4, 2}, {kNoTreeImage, 4, kNoTreeImage}, {3, 4, 3}};
  for (const auto& c : indices) EXPECT_EQ(TreeItemImage(c[0], c[1]), c[2]) << c[0];
}

TEST(TreeRegistration, TreeDescriptionsMakeTrees) {
  EXPECT_EQ(FindItemMaker("FrmTree"), &GTree::Make);
  // Notifications travel to the tree's own window as this message.
  EXPECT_EQ(kTreeNotifyMessage, 1034u);
}

TEST(TreeBindings, TheGroupHasItsThirtyRecordsOnce) {
  const ZkBindingGroup group = GTreeBindings();
  ASSERT_EQ(group.Count, 30);
  std::set<std::string> signatures;
  for (int i = 0; i < group.Count; ++i) {
    ASSERT_NE(group.Records[i].Handler, nullptr) << i;
    const std::string signature = group.Records[i].Signature;
    EXPECT_EQ(signature.compare(0, 7, "GTree::"), 0) << signature;
    EXPECT_TRUE(signatures.insert(signature).second) << signature;
  }
  EXPECT_EQ(signatures.count("GTree::Insert(refer object Vector, int, int)"), 1u);
  EXPECT_EQ(signatures.count("GTree::SetImageList(object Vector, object Vector, object String)"), 1u);
}

// ---------------------------------------------------------------- a window with a tree

class TreeTest : public ProcessorFixture<>, public PrivateIni {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeIni("zktree"));
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\"); Zelk->Load(\"basemod\");\n"
                  "class Host : GWnd {};\n"
                  "new Host::Host(void) = <| |>;\n"
                  "new Host::OnCommand(int, int) = <| param id, code; trace \"cmd \", id, \" \", code, \";\"; |>;\n"
                  "event 273, Host::OnCommand;\n"
                  "global h = instance Host(); global d; global t; global r; global a; global b; global c;"),
              0)
        << P->Err;
    GuiBase = Eval("return ERR_WINDOW_MUST_BE_OPENED;");
    P->ClearOutput();
  }
  void TearDown() override {
    P->ClearErrorStatus();
    if (Wnd) Wnd->DeleteFromScript();
    Wnd = nullptr;
    Run("h = 0; t = 0;");
    ZkPumpMessages();
    P->ClearErrorStatus();
    ProcessorFixture::TearDown();
    RemoveIni();
    GUIForgetCachedFunctions();
  }
  // A new window "TreesN" with one tree of id 5, its description members
  // set by `members` (the description is `e`), and `t` joined to it.
  void OpenWith(const char* members, bool made = true) {
    char source[2048];
    snprintf(source, sizeof source,
             "d = instance FrmWnd(); d.Name = \"Trees%d\"; d.Type = \"popup\"; d.IsVisible = TRUE;"
             " d.left = 0; d.top = 0; d.right = 300; d.bottom = 240;"
             " { new e = instance FrmTree(); e.ID = 5; e.IsVisible = TRUE; e->SetRect(10, 10, 210, 210); %s d ,= e; }"
             " Frm().WndList ,= d;",
             ++Opened, members);
    ASSERT_EQ(Run(source), 0) << P->Err;
    char name[32];
    snprintf(name, sizeof name, "Trees%d", Opened);
    Wnd = new GWnd(name, nullptr, "", false);
    Wnd->JoinScript(*P->GetGlobalVar("h"));
    Wnd->Open();
    ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
    if (!made) return;
    ASSERT_NE(Tree(), nullptr) << P->Err;
    if (!P->GetErrorStatus()) {
      ASSERT_EQ(Run("t = instance GTree(5, h);"), 0) << P->Err;
    }
    ZkPumpMessages();
    P->ClearOutput();
  }
  void Close() {
    Wnd->DeleteFromScript();
    Wnd = nullptr;
    ZkPumpMessages();
  }
  HWND Item() { return GetDlgItem(Wnd->m_hWnd, 5); }
  GTree* Tree() { return dynamic_cast<GTree*>(CWnd::FromHandlePermanent(Item())); }
  uint32_t Style() { return static_cast<uint32_t>(GetWindowLongA(Item(), GWL_STYLE)); }
  HTREEITEM Handle(const char* global) { return GTree::ItemOf(P->GetGlobalVar(global)->GetLongNumb()); }
  std::string TextOf(HTREEITEM item) { return Tree()->GetItemText(item); }
  // What the script traced since the last call.
  std::string Out() {
    const std::string out = P->Out;
    P->ClearOutput();
    return out;
  }
  // A point of a row's part in the tree's client area, found by hit test.
  POINT PointOn(HTREEITEM item, UINT part) {
    RECT row = {};
    Tree()->GetItemRect(item, &row, FALSE);
    for (int x = row.left; x < row.right; ++x) {
      const POINT at = {x, (row.top + row.bottom) / 2};
      UINT flags = 0;
      if (Tree()->HitTest(at, &flags) == item && (flags & part)) return at;
    }
    ADD_FAILURE() << "no such part of the row";
    return POINT{0, 0};
  }
  // A click (or a double click) of the user at a client point of the tree.
  void ClickAt(POINT at, UINT button = VK_LBUTTON, int times = 1) {
    ClientToScreen(Item(), &at);
    ZkInjectMouseMove(at.x, at.y);
    for (int i = 0; i < times; ++i) {
      ZkInjectMouseButton(button, TRUE);
      ZkInjectMouseButton(button, FALSE);
    }
    ZkPumpMessages();
  }

  int32_t GuiBase = 0;
  int Opened = 0;
  GWnd* Wnd = nullptr;
};

TEST_F(TreeTest, DescriptionFieldsGiveTheStyles) {
  const uint32_t mask = TVS_HASLINES | TVS_HASBUTTONS | TVS_EDITLABELS | TVS_CHECKBOXES;
  const uint32_t base = WS_BORDER | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
  EXPECT_EQ(base, 0x800024u);
  const struct {
    const char* members;
    uint32_t style;
  } cases[] = {
      {"", TVS_EDITLABELS},
      {"e.HasLines = TRUE;", TVS_HASLINES | TVS_EDITLABELS},
      {"e.HasExpandButtons = TRUE; e.IsReadOnly = TRUE;", TVS_HASBUTTONS},
      {"e.IsReadOnly = FALSE; e.HasChecks = TRUE;", TVS_EDITLABELS | TVS_CHECKBOXES},
  };
  for (const auto& c : cases) {
    OpenWith(c.members);
    EXPECT_EQ(Error(), 0) << c.members << P->Err;
    // The border is drawn as the client edge.
    // Check boxes are added once the control exists.
    EXPECT_EQ(Tree()->GetRscStyle(Wnd->Description()[0]) & (base | mask), base | (c.style & ~TVS_CHECKBOXES))
        << c.members;
    EXPECT_EQ(Style() & (TVS_LINESATROOT | TVS_SHOWSELALWAYS), TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    EXPECT_EQ(Tree()->IsClientEdge(), 1);
    EXPECT_EQ(Style() & mask, c.style) << c.members;
    EXPECT_STREQ(Tree()->GetWndClassName(), "SysTreeView32");
    EXPECT_STREQ(Tree()->GetFrmClassName(), "FrmTree");
    Close();
  }
  // A flag that is no boolean is error 73 and counts as false: read-only
  // then keeps the labels editable.
  OpenWith("");
  ASSERT_EQ(Run("new f = instance FrmTree(); f.IsReadOnly = 1; f.HasLines = \"yes\"; global fd = f;"), 0);
  const DWORD style = Tree()->GetRscStyle(*P->GetGlobalVar("fd"));
  EXPECT_EQ(Error(), ERR_MUST_BE_BOOLEAN);
  P->ClearErrorStatus();
  EXPECT_EQ(style & mask, TVS_EDITLABELS);
}

TEST_F(TreeTest, ADescriptionIsWrittenBackFromTheLiveTree) {
  OpenWith("e.ImageList = << \"nothing\" >>; e.ExpandImageList = << >>;", false);
  // The icon is not found: the error takes the tree away again.
  EXPECT_EQ(Item(), HWND(0));
  EXPECT_EQ(Error(), GuiBase + GUI_CANT_LOAD_RES) << P->Err;
  EXPECT_NE(P->Err.find("nothing"), std::string::npos) << P->Err;
  P->ClearErrorStatus();
  Close();
  OpenWith("e.HasLines = TRUE; e.HasChecks = TRUE; e.IsReadOnly = TRUE; e.Indent = 25;");
  EXPECT_EQ(Tree()->GetIndent(), 25u);
  // An empty ToStretchImage was taken as true and written into the
  // window's description.
  EXPECT_EQ(Tree()->IsStretchImages(), 1);
  Variable* stretch = GUIMember(Wnd->Description()[0], "ToStretchImage");
  ASSERT_NE(stretch, nullptr);
  EXPECT_EQ(stretch->GetType(), ZV_BOOLEAN);
  EXPECT_EQ(stretch->GetLong(), 1);
  ASSERT_EQ(Run("global out;"), 0);
  ASSERT_TRUE(GetItemDescription(*Wnd, *P->GetGlobalVar("out"), Tree())) << P->Err;
  ASSERT_EQ(Run("trace typeof(out), \"|\", out.HasLines, \"|\", out.HasExpandButtons, \"|\", out.HasChecks, \"|\","
                " out.IsReadOnly, \"|\", out.Indent, \"|\", out.ImageList, \"|\", out.ToStretchImage;"),
            0)
      << P->Err;
  EXPECT_EQ(Out(), "FrmTree|TRUE|FALSE|TRUE|TRUE|25|<<  >>|TRUE");
  Close();
  OpenWith("e.ToStretchImage = FALSE;");
  EXPECT_EQ(Tree()->IsStretchImages(), 0);
}

// Icons of one colour each, by name; the test's icon source.
struct SolidIcons {
  int size = 16;
  HICON operator()(const std::string& name) const {
    const COLORREF colors[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
    const char* names[] = {"red", "green", "blue", "yellow"};
    for (int i = 0; i < 4; ++i)
      if (name == names[i]) return Make(colors[i]);
    return 0;
  }
  HICON Make(COLORREF color) const {
    HDC screen = GetDC(0);
    HBITMAP image = CreateCompatibleBitmap(screen, size, size);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ before = SelectObject(dc, image);
    RECT all = {0, 0, size, size};
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, mask);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(dc, before);
    DeleteDC(dc);
    ReleaseDC(0, screen);
    ICONINFO info = {TRUE, 0, 0, mask, image};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(image);
    DeleteObject(mask);
    return icon;
  }
};

// The colours of a list's images drawn on white: at the centre and at
// the top-left corner.
std::vector<std::pair<COLORREF, COLORREF>> ImageColours(HIMAGELIST list) {
  std::vector<std::pair<COLORREF, COLORREF>> colours;
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list, &cx, &cy);
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
  HGDIOBJ before = SelectObject(dc, bitmap);
  for (int i = 0; i < ImageList_GetImageCount(list); ++i) {
    RECT all = {0, 0, cx, cy};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(list, i, dc, 0, 0, ILD_TRANSPARENT);
    colours.push_back({GetPixel(dc, cx / 2, cy / 2) & 0xFFFFFF, GetPixel(dc, 0, 0) & 0xFFFFFF});
  }
  SelectObject(dc, before);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(0, screen);
  return colours;
}

TEST_F(TreeTest, TheImageListHoldsTheNamesThenTheirTwins) {
  OpenWith("");
  SolidIcons icons;
  ASSERT_TRUE(Tree()->SetImages({"red", "green"}, {"blue"}, icons)) << P->Err;
  EXPECT_EQ(Tree()->ImageCount(), 2);
  HIMAGELIST list = Tree()->Images();
  ASSERT_NE(list, HIMAGELIST(0));
  EXPECT_EQ(Tree()->GetImageList(TVSIL_NORMAL), list);
  const int h = static_cast<int>(SendMessageA(Item(), TVM_GETITEMHEIGHT, 0, 0));
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list, &cx, &cy);
  EXPECT_EQ(cx, h);
  EXPECT_EQ(cy, h);
  // Stretched (the description's default): the icon fills the image.
  typedef std::vector<std::pair<COLORREF, COLORREF>> Colours;
  EXPECT_EQ(ImageColours(list), (Colours{{0x0000FF, 0x0000FF}, {0x00FF00, 0x00FF00}, {0xFF0000, 0xFF0000},
                                         {0x00FF00, 0x00FF00}}));
  Close();
  // Centred: a smaller icon at its own size, the rest transparent.
  OpenWith("e.ToStretchImage = FALSE;");
  icons.size = 8;
  ASSERT_TRUE(Tree()->SetImages({"yellow"}, {}, icons)) << P->Err;
  EXPECT_EQ(ImageColours(Tree()->Images()), (Colours{{0x00FFFF, 0xFFFFFF}, {0x00FFFF, 0xFFFFFF}}));
  // An icon that is not found: error 7 with its name, and no list.
  EXPECT_FALSE(Tree()->SetImages({"red", "grey"}, {}, icons));
  EXPECT_EQ(Error(), GuiBase + GUI_CANT_LOAD_RES);
  EXPECT_NE(P->Err.find("grey"), std::string::npos) << P->Err;
  P->ClearErrorStatus();
  EXPECT_EQ(Tree()->ImageCount(), 0);
  EXPECT_EQ(Tree()->GetImageList(TVSIL_NORMAL), HIMAGELIST(0));
  // No names: no list.
  ASSERT_TRUE(Tree()->SetImages({"red"}, {}, icons));
  ASSERT_TRUE(Tree()->SetImages({}, {}, icons));
  EXPECT_EQ(Tree()->ImageCount(), 0);
  EXPECT_EQ(Tree()->GetImageList(TVSIL_NORMAL), HIMAGELIST(0));
}

TEST_F(TreeTest, InsertPutsItemsAndTheirChildrenWhereAsked) {
  OpenWith("");
  // An item with two children, last under the root.
  ASSERT_EQ(Run("new i = instance GTreeItem(\"top\"); i.Children = << instance GTreeItem(\"c1\"),"
                " instance GTreeItem(\"c2\") >>; a = t->Insert(i, 0, -2);"
                " trace t->GetCount(), \" \", t->GetParent(t->GetFirstChild(a)) == a, \" \","
                " t->GetFirstChild(0) == a;"),
            0)
      << P->Err;
  EXPECT_EQ(Out(), "3 TRUE TRUE");
  HTREEITEM top = Handle("a");
  HTREEITEM c1 = Tree()->GetChildItem(top);
  EXPECT_EQ(TextOf(top), "top");
  EXPECT_EQ(TextOf(c1), "c1");
  EXPECT_EQ(TextOf(Tree()->GetNextSiblingItem(c1)), "c2");
  // After an item: under that item's parent, whatever parent is passed.
  ASSERT_EQ(Run("b = t->Insert(instance GTreeItem(\"after\"), a, t->GetFirstChild(a));"), 0) << P->Err;
  EXPECT_EQ(Tree()->GetParentItem(Handle("b")), top);
  EXPECT_EQ(Tree()->GetPrevSiblingItem(Handle("b")), c1);
  // Three items first under the root, in their order; the last is answered.
  ASSERT_EQ(Run("c = t->Insert(<< instance GTreeItem(\"x\"), instance GTreeItem(\"y\"), instance GTreeItem(\"z\") >>,"
                " 0, -1);"),
            0)
      << P->Err;
  std::vector<std::string> order;
  for (HTREEITEM at = Tree()->GetRootItem(); at; at = Tree()->GetNextSiblingItem(at)) order.push_back(TextOf(at));
  EXPECT_EQ(order, (std::vector<std::string>{"x", "y", "z", "top"}));
  EXPECT_EQ(TextOf(Handle("c")), "z");
  // Not an item: as parent with -1 or -2, or as position.
  for (const char* source : {"r = t->Insert(instance GTreeItem(\"q\"), 12345, -2);",
                             "r = t->Insert(instance GTreeItem(\"q\"), 0, 12345);"}) {
    EXPECT_EQ(Run(source), GuiBase + GUI_OUT_OF_TREE) << source;
    P->ClearErrorStatus();
  }
  EXPECT_EQ(Tree()->GetCount(), 7u);
  // Remove an item with its children, then everything.
  ASSERT_EQ(Run("t->Remove(a); trace t->GetCount(), \" \", t->IsItem(a), \" \", t->IsItem(c);"), 0) << P->Err;
  EXPECT_EQ(Out(), "3 FALSE TRUE");
  EXPECT_EQ(Run("t->Remove(a);"), GuiBase + GUI_OUT_OF_TREE);
  P->ClearErrorStatus();
  ASSERT_EQ(Run("t->Remove(0); trace t->GetCount(), \" \", t->HasChildren(0), \" '\", t->GetSel(), \"'\";"), 0)
      << P->Err;
  EXPECT_EQ(Out(), "0 FALSE 'EMPTY'");
}

TEST_F(TreeTest, AnOpenItemShowsTheTwinOfItsImage) {
  OpenWith("");
  ASSERT_TRUE(Tree()->SetImages({"red", "green", "blue", "yellow"}, {}, SolidIcons()));
  ASSERT_EQ(Run("new i = instance GTreeItem(\"open\"); i.Image = 2; i.IsExpanded = TRUE; i.IsBold = TRUE;"
                " i.Children = << instance GTreeItem(\"child\") >>; a = t->Insert(i, 0, -2);"
                " new n = instance GTreeItem(\"none\"); n.Image = -1; b = t->Insert(n, 0, -2);"),
            0)
      << P->Err;
  HTREEITEM open = Handle("a");
  EXPECT_EQ(Tree()->ShownImage(open), 6);
  EXPECT_EQ(Tree()->ShownImage(Handle("b")), kNoTreeImage);
  ASSERT_EQ(Run("r = t->GetState(a); trace r.Text, \" \", r.Image, \" \", r.IsBold, \" \", r.IsExpanded;"
                " r = t->GetState(b); trace \"|\", r.Image, \" \", r.IsBold;"),
            0)
      << P->Err;
  EXPECT_EQ(Out(), "open 2 TRUE TRUE|1000 FALSE");
  // The control closes it: the normal image again, the same item image.
  Tree()->Expand(open, TVE_COLLAPSE);
  EXPECT_EQ(Tree()->ShownImage(open), 2);
  ASSERT_EQ(Run("r = t->GetState(a); trace r.Image, \" \", r.IsExpanded;"), 0) << P->Err;
  EXPECT_EQ(Out(), "2 FALSE");
  ZkPumpMessages();
  EXPECT_EQ(Out(), "cmd 5 6;");
  // SetState changes text, flags and image.
  ASSERT_EQ(Run("r = t->GetState(a); r.Text = \"new\"; r.Image = 1; r.IsExpanded = TRUE; r.IsBold = FALSE;"
                " t->SetState(a, r); r = t->GetState(a); trace r.Text, \" \", r.Image, \" \", r.IsBold;"),
            0)
      << P->Err;
  EXPECT_EQ(Out(), "new 1 FALSE");
  EXPECT_EQ(Tree()->ShownImage(open), 5);
  // Flags that are no booleans: error 73, the flag off.
  EXPECT_EQ(Run("r.IsBold = 1; t->SetState(a, r);"), ERR_MUST_BE_BOOLEAN);
  P->ClearErrorStatus();
}

TEST_F(TreeTest, ChecksColoursAndBadArguments) {
  OpenWith("");
  ASSERT_EQ(Run("a = t->Insert(instance GTreeItem(\"a\"), 0, -2);"), 0) << P->Err;
  const struct {
    const char* source;
    int32_t error;
    const char* out;
  } cases[] = {
      {"trace \"'\", t->GetCheck(a), \"'\";", 0, "'EMPTY'"},
      {"t->SetCheck(a, TRUE); trace t->GetCheck(a);", 0, "TRUE"},
      {"t->SetCheck(a, FALSE); trace t->GetCheck(a);", 0, "FALSE"},
      {"t->SetCheck(a, EMPTY); trace \"'\", t->GetCheck(a), \"'\";", 0, "'EMPTY'"},
      {"t->SetCheck(a, 3);", ERR_MUST_BE_BOOLEAN, ""},
      {"trace t->GetCheck(a);", 0, "FALSE"},
      {"t->SetImageList(<< \"nothing\" >>, << >>); trace t->GetCount();", GuiBase + GUI_CANT_LOAD_RES, ""},
      {"t->SetImageList(<< >>, << \"x\" >>, \"elsewhere\"); trace t->GetCount();", 0, "1"},
      {"t->SetFgColor(a, 5);", ERR_WRONG_PARAMETERS, ""},
      {"t->SetFgColor(12345, EMPTY);", GuiBase + GUI_OUT_OF_TREE, ""},
      {"r = t->GetState(12345);", GuiBase + GUI_OUT_OF_TREE, ""},
      {"r = t->GetParent(12345);", GuiBase + GUI_OUT_OF_TREE, ""},
      {"r = t->GetFirstChild(12345);", GuiBase + GUI_OUT_OF_TREE, ""},
      {"t->SetSel(12345);", GuiBase + GUI_OUT_OF_TREE, ""},
      {"trace t->HasChildren(a), \" \", t->IsItem(12345), \" \", t->GetParent(a), \" \", t->GetNextSibling(a);", 0,
       "FALSE FALSE 0 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.source), c.error) << c.source << P->Err;
    P->ClearErrorStatus();
    EXPECT_EQ(Out(), c.out) << c.source;
  }
  ASSERT_EQ(Run("t->SetFgColor(a, instance ColorRef(255, 0, 0));"), 0) << P->Err;
  EXPECT_EQ(Tree()->GetItemData(Handle("a")), 0x0000FFu);
  ASSERT_EQ(Run("t->SetFgColor(a, EMPTY);"), 0) << P->Err;
  EXPECT_EQ(Tree()->GetItemData(Handle("a")), static_cast<DWORD_PTR>(kNoColor));
  ASSERT_EQ(Run("t->SetReadOnlyState(TRUE);"), 0) << P->Err;
  EXPECT_EQ(Style() & TVS_EDITLABELS, 0u);
  ASSERT_EQ(Run("t->SetReadOnlyState(FALSE);"), 0) << P->Err;
  EXPECT_NE(Style() & TVS_EDITLABELS, 0u);
}

// The colours custom draw gives an item, as the control asks for them.
std::pair<COLORREF, COLORREF> DrawColours(HWND parent, HWND tree, HTREEITEM item, LPARAM param) {
  NMTVCUSTOMDRAW draw = {};
  draw.nmcd.hdr.hwndFrom = tree;
  draw.nmcd.hdr.idFrom = 5;
  draw.nmcd.hdr.code = NM_CUSTOMDRAW;
  draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
  draw.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(item);
  draw.nmcd.lItemlParam = param;
  draw.clrText = 0x010101;
  draw.clrTextBk = 0x020202;
  EXPECT_EQ(SendMessageA(parent, WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&draw)), CDRF_DODEFAULT);
  return {draw.clrText, draw.clrTextBk};
}

TEST_F(TreeTest, CustomDrawColoursEachItem) {
  OpenWith("");
  ASSERT_EQ(Run("a = t->Insert(instance GTreeItem(\"a\"), 0, -2); b = t->Insert(instance GTreeItem(\"b\"), 0, -2);"
                " t->SetFgColor(a, instance ColorRef(255, 0, 0)); t->SetSel(b);"),
            0)
      << P->Err;
  NMTVCUSTOMDRAW pre = {};
  pre.nmcd.hdr = {Item(), 5, NM_CUSTOMDRAW};
  pre.nmcd.dwDrawStage = CDDS_PREPAINT;
  EXPECT_EQ(SendMessageA(Wnd->m_hWnd, WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&pre)), 32);
  typedef std::pair<COLORREF, COLORREF> Colours;
  const COLORREF window = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
  const Colours highlight = {GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT)};
  EXPECT_EQ(DrawColours(Wnd->m_hWnd, Item(), Handle("a"), 0x0000FF), (Colours{0x0000FF, window}));
  EXPECT_EQ(DrawColours(Wnd->m_hWnd, Item(), Handle("a"), -1), (Colours{text, window}));
  // The selected item is always in the highlight colours.
  EXPECT_EQ(DrawColours(Wnd->m_hWnd, Item(), Handle("b"), 0x0000FF), highlight);
  // The control's own colours stand in for an item without its own.
  Tree()->SetFgColorRef(0x00FF00);
  Tree()->SetBgColorRef(0x404040);
  EXPECT_EQ(DrawColours(Wnd->m_hWnd, Item(), Handle("a"), -1), (Colours{0x00FF00, 0x404040}));
  EXPECT_EQ(DrawColours(Wnd->m_hWnd, Item(), Handle("a"), 0x0000FF), (Colours{0x0000FF, 0x404040}));
}

TEST_F(TreeTest, TheUsersActionsReachTheWindowScriptsDoNot) {
  OpenWith("e.HasExpandButtons = TRUE; e.HasChecks = TRUE;");
  ASSERT_EQ(Run("a = t->Insert(instance GTreeItem(\"lazy\"), 0, -2); b = t->Insert(instance GTreeItem(\"b\"), 0, -2);"
                " t->SimulateChildren(a, TRUE); trace t->HasChildren(a), \" \", t->GetFirstChild(a);"),
            0)
      << P->Err;
  EXPECT_EQ(Out(), "TRUE 0");
  HTREEITEM lazy = Handle("a"), other = Handle("b");
  // A script's selection, checks and removals are not reported.
  ASSERT_EQ(Run("t->SetSel(b); t->SetCheck(b, TRUE); t->SetSel(0); t->SetSel(b); t->Remove(b);"), 0) << P->Err;
  ZkPumpMessages();
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(Tree()->Busy(), 0);
  ASSERT_EQ(Run("b = t->Insert(instance GTreeItem(\"b\"), 0, -2);"), 0) << P->Err;
  other = Handle("b");
  // The button of an item that simulates children opens and closes it.
  const POINT button = PointOn(lazy, TVHT_ONITEMBUTTON);
  ClickAt(button);
  EXPECT_NE(Tree()->GetItemState(lazy, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
  EXPECT_EQ(Out(), "cmd 5 4;cmd 5 6;");
  EXPECT_EQ(Tree()->NotifyItem(), GTree::HandleOf(lazy));
  // The click position counts from the window's corner, border included.
  ASSERT_EQ(Run("r = t->GetClickPt(); trace typeof(r), \" \", r.x, \" \", r.y;"), 0) << P->Err;
  char expected[64];
  RECT window = {};
  GetWindowRect(Item(), &window);
  POINT origin = {0, 0};
  ClientToScreen(Item(), &origin);
  snprintf(expected, sizeof expected, "POINT %d %d", static_cast<int>(button.x + origin.x - window.left),
           static_cast<int>(button.y + origin.y - window.top));
  EXPECT_EQ(Out(), expected);
  ClickAt(button);
  EXPECT_EQ(Tree()->GetItemState(lazy, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
  EXPECT_EQ(Out(), "cmd 5 6;");
  // Right opens it too; once open it stays. (The removal above moved
  // the selection to it.)
  ASSERT_EQ(Tree()->GetSelectedItem(), lazy);
  SendMessageA(Item(), WM_KEYDOWN, VK_RIGHT, 0);
  ZkPumpMessages();
  EXPECT_NE(Tree()->GetItemState(lazy, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
  EXPECT_EQ(Out(), "cmd 5 6;");
  // The user's selection, double and right clicks and check boxes.
  const POINT label = PointOn(other, TVHT_ONITEMLABEL);
  ClickAt(label);
  EXPECT_EQ(Out(), "cmd 5 1;");
  ASSERT_EQ(Run("trace t->GetSel() == b, \" \", t->GetNotifyPos() == b;"), 0) << P->Err;
  EXPECT_EQ(Out(), "TRUE TRUE");
  ZkAdvanceClock(1000);
  ClickAt(label, VK_LBUTTON, 2);
  EXPECT_NE(Out().find("cmd 5 2;"), std::string::npos);
  ZkAdvanceClock(1000);
  ClickAt(label, VK_RBUTTON);
  EXPECT_EQ(Out(), "cmd 5 3;");
  EXPECT_EQ(Tree()->NotifyItem(), GTree::HandleOf(other));
  ClickAt(POINT{150, 150}, VK_RBUTTON);
  EXPECT_EQ(Out(), "cmd 5 3;");
  EXPECT_EQ(Tree()->NotifyItem(), 0);
  ZkAdvanceClock(1000);
  ClickAt(PointOn(other, TVHT_ONITEMSTATEICON));
  EXPECT_EQ(Out(), "cmd 5 10;");
  ASSERT_EQ(Run("trace t->GetCheck(b);"), 0) << P->Err;
  EXPECT_EQ(Out(), "TRUE");
}

TEST_F(TreeTest, EscCancelsALabelEditEnterTakesIt) {
  OpenWith("");
  ASSERT_EQ(Run("a = t->Insert(instance GTreeItem(\"old\"), 0, -2); t->SetSel(a); t->BeginEdit();"), 0) << P->Err;
  HWND edit = Tree()->LabelEditWindow();
  ASSERT_NE(edit, HWND(0));
  EXPECT_EQ(Tree()->GetEditControl(), edit);
  EXPECT_EQ(SendMessageA(edit, WM_GETDLGCODE, 0, 0), 12);
  SetWindowTextA(edit, "typed");
  // Commands of the editor are no commands of the window.
  SendMessageA(Wnd->m_hWnd, WM_COMMAND, MAKEWPARAM(1, EN_CHANGE), static_cast<LPARAM>(edit));
  SendMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
  ZkPumpMessages();
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(Tree()->LabelEditWindow(), HWND(0));
  EXPECT_EQ(TextOf(Handle("a")), "old");
  // The tree gets the focus back from its editor.
  EXPECT_EQ(Out(), "cmd 5 7;cmd 5 9;cmd 5 4;");
  ASSERT_EQ(Run("t->BeginEdit();"), 0) << P->Err;
  edit = Tree()->LabelEditWindow();
  ASSERT_NE(edit, HWND(0));
  SetWindowTextA(edit, "new");
  SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
  ZkPumpMessages();
  EXPECT_EQ(TextOf(Handle("a")), "new");
  EXPECT_EQ(Out(), "cmd 5 7;cmd 5 5;cmd 5 8;cmd 5 4;");
  // EndEdit keeps the text too.
  ASSERT_EQ(Run("t->BeginEdit();"), 0) << P->Err;
  SetWindowTextA(Tree()->LabelEditWindow(), "last");
  ASSERT_EQ(Run("t->EndEdit(); r = t->GetTextRect(a); trace typeof(r), \" \", r.left < r.right;"), 0) << P->Err;
  ZkPumpMessages();
  EXPECT_EQ(TextOf(Handle("a")), "last");
  EXPECT_EQ(Out(), "RECT TRUEcmd 5 7;cmd 5 5;cmd 5 8;cmd 5 4;");
  // Without a selection nothing is edited.
  ASSERT_EQ(Run("t->SetSel(0); t->BeginEdit();"), 0) << P->Err;
  EXPECT_EQ(Tree()->LabelEditWindow(), HWND(0));
}

TEST_F(TreeTest, TheTreeGoesWithItsWindow) {
  OpenWith("");
  ASSERT_EQ(Run("a = t->Insert(instance GTreeItem(\"a\"), 0, -2); global u = instance GTree(5, h);"), 0) << P->Err;
  // One script object at a time names the tree.
  EXPECT_EQ(Run("r = t->GetCount();"), ERR_ABSENT_ASSOCIATED_OBJECT);
  P->ClearErrorStatus();
  ASSERT_EQ(Run("t->Constr(5, h); trace t->GetCount();"), 0) << P->Err;
  EXPECT_EQ(Out(), "1");
  // Closing the window deletes the tree; its object reports it gone.
  Close();
  EXPECT_EQ(Run("r = t->GetCount();"), GuiBase + GUI_UNDEFINED_ITEM);
  P->ClearErrorStatus();
  // The destructor of a script object only forgets the tree.
  OpenWith("");
  ASSERT_EQ(Run("t = 0; r = instance GTree(5, h); r = 0;"), 0) << P->Err;
  EXPECT_NE(Tree(), nullptr);
}

}  // namespace
