// The tree view: items and handles, expansion and selection with their
// notifications, geometry and hit tests, mouse and keys, label editing and
// painting at known pixels.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "../WindowTestSupport.h"
#include "ParentWindowSupport.h"
#include "platform/testhooks.h"
#include "platform/zkwindowsurface.h"

namespace {

using controltest::PixelAt;
using controltest::Pump;

// Drives a live tree view through window messages and injected input, then compares its answers,
// the parent's record of notifications and painted pixels with fixed values. Each test gets a new
// parent and tree from the fixture, whose helpers wrap the item messages and the input calls.
// Notifications reach ParentProc, which appends them to g_notes and answers as the other globals
// tell it, so a test sets those globals before the step they should affect. SetUp puts the record
// and the refusal settings back, and tests clear g_notes or reset the input between steps whose
// counts must not mix. Injected input takes effect only once Pump has run.
struct Note {
  UINT code;
  // Holds the action of a tree notification, but for TVN_GETDISPINFO the mask of the fields asked
  // for; label edits and plain notifications leave it 0.
  UINT action;
  // Display requests and label edits put the item they concern here and leave newItem 0.
  // Selection, expansion, deletion and drag notes fill both from the notification.
  HTREEITEM oldItem;
  HTREEITEM newItem;
  std::string text;  // the end of a label edit: the new text, "(none)" for none
};

std::vector<Note> g_notes;
// Covers label edit begins and the selection, expansion, deletion and drag group. The end of a
// label edit is steered by g_keepLabel instead, because there a nonzero answer accepts the text
// rather than refusing it.
UINT g_refuse = 0;           // a notification code the parent refuses
int g_callbackChildren = 0;  // the parent's answer for I_CHILDRENCALLBACK
bool g_keepLabel = true;
bool g_colourSecond = false;  // custom draw: the second row's text red
HTREEITEM g_second = 0;
HWND g_editAtBegin = 0;  // the editor the parent sees at TVN_BEGINLABELEDIT

// Custom draw is answered but not recorded: it arrives whenever the tree paints, and would upset
// tests that check the exact size of g_notes or its first and last entries.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_NOTIFY) return DefWindowProcA(hwnd, message, wParam, lParam);
  auto* hdr = (NMHDR*)lParam;
  switch (hdr->code) {
    case NM_CUSTOMDRAW: {
      auto* cd = (NMTVCUSTOMDRAW*)lParam;
      if (!g_colourSecond) return CDRF_DODEFAULT;
      // Per-item calls come only if the pre-paint stage asks for them. In those calls dwItemSpec
      // holds the item's handle, which is what the next line compares.
      if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (cd->nmcd.dwItemSpec == (DWORD_PTR)g_second) cd->clrText = RGB(255, 0, 0);
      return CDRF_DODEFAULT;
    }
    case TVN_GETDISPINFOA: {
      auto* info = (NMTVDISPINFOA*)lParam;
      g_notes.push_back({hdr->code, info->item.mask, info->item.hItem, 0, ""});
      if (info->item.mask & TVIF_CHILDREN) info->item.cChildren = g_callbackChildren;
      // "asked" takes six bytes with its terminator, so a buffer of five or fewer is left
      // untouched.
      if ((info->item.mask & TVIF_TEXT) && info->item.cchTextMax > 5) strcpy(info->item.pszText, "asked");
      return 0;
    }
    case TVN_BEGINLABELEDITA:
    case TVN_ENDLABELEDITA: {
      auto* info = (NMTVDISPINFOA*)lParam;
      std::string text = info->item.pszText ? info->item.pszText : "(none)";
      g_notes.push_back({hdr->code, 0, info->item.hItem, 0, text});
      if (hdr->code == TVN_BEGINLABELEDITA) {
        // Asks for the editor from inside the notification, so the test can tell that it already
        // exists when the parent hears of the edit, even if the parent then refuses it.
        g_editAtBegin = (HWND)SendMessageA(hdr->hwndFrom, TVM_GETEDITCONTROL, 0, 0);
        return g_refuse == hdr->code;
      }
      return g_keepLabel;
    }
    case TVN_SELCHANGINGA:
    case TVN_SELCHANGEDA:
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDEDA:
    case TVN_DELETEITEMA:
    case TVN_BEGINDRAGA: {
      auto* nm = (NMTREEVIEWA*)lParam;
      std::string at;
      // The drag point is kept as text, so a press at x 25, y 8 is recorded as "25,8".
      if (hdr->code == TVN_BEGINDRAGA) at = std::to_string(nm->ptDrag.x) + "," + std::to_string(nm->ptDrag.y);
      g_notes.push_back({hdr->code, nm->action, nm->itemOld.hItem, nm->itemNew.hItem, at});
      return g_refuse == hdr->code;
    }
    default:
      g_notes.push_back({hdr->code, 0, 0, 0, ""});
      return 0;
  }
}

// A stand-in for the label editor, registered for the tree's own module
// so that it is found before any standard "Edit".
LRESULT CALLBACK StandInEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Reports the loss of focus as a standard edit control does: control id in the low word,
  // notification code in the high word, window handle in lParam. The message then still goes
  // through default handling.
  if (message == WM_KILLFOCUS)
    SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), 0x0200), (LPARAM)hwnd);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The "Edit" class in SetUp and the fixture's tree share this instance value, which is how the
// tree finds that class. A tree created with instance 0 does not match it.
const HINSTANCE kModule = (HINSTANCE)0x7100;

// Searches from the newest note back, so after several edits it gives the latest one. "(never)"
// means no such note, as opposed to "(none)", an edit that ended without a text.
std::string LastText(UINT code) {
  for (auto it = g_notes.rbegin(); it != g_notes.rend(); ++it)
    if (it->code == code) return it->text;
  return "(never)";
}

// TVM_GETITEMRECT takes the item in the rectangle it fills.
RECT ItemInRect(HTREEITEM item) {
  // The handle's bytes go to the start of the rectangle, where the control reads them. A
  // successful call overwrites them with coordinates, so each query needs a freshly built
  // rectangle.
  RECT r = {};
  std::memcpy(&r, &item, sizeof item);
  return r;
}

int Count(UINT code) {
  int n = 0;
  for (const Note& note : g_notes) n += note.code == code;
  return n;
}

class TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Window classes outlive a single test, and registering the same name again would fail, so
    // this happens once per process while the settings below are put back for every test.
    static bool registered = false;
    if (!registered) {
      controltest::RegisterParentClass("TreeTestParent", ParentProc);
      WNDCLASSA edit = {};
      edit.lpfnWndProc = StandInEditProc;
      edit.lpszClassName = "Edit";
      edit.hInstance = kModule;
      RegisterClassA(&edit);
      registered = true;
    }
    g_notes.clear();
    g_refuse = 0;
    g_callbackChildren = 0;
    g_keepLabel = true;
    g_colourSecond = false;
    ZkResetInput();
    // The parent stands away from the screen's origin, so a mouse position that was not converted
    // would miss. It is a borderless popup with the tree at its corner, so parent pixels and tree
    // coordinates coincide.
    parent_ = CreateWindowExA(0, "TreeTestParent", "", WS_POPUP | WS_VISIBLE, 50, 50, 220, 200, 0, 0, 0, 0);
    tree_ = CreateWindowExA(0, WC_TREEVIEWA, "",
                            WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS,
                            0, 0, 200, 160, parent_, (HMENU)5, kModule, 0);
    ASSERT_NE(tree_, (HWND)0);
  }
  void TearDown() override {
    // Destroying the parent also destroys its child windows, including a second tree made by a
    // test. Pumping afterwards drains what is still queued before the next test starts.
    DestroyWindow(parent_);
    Pump();
    ZkResetInput();
  }
  // A nonzero children value is passed on as the declared count: 1 gives a button although no
  // child exists, and I_CHILDRENCALLBACK leaves the answer to the parent. With 0 the field is not
  // sent, and the tree goes by the children really inserted. The parameter 77 is read back by the
  // insertion test.
  HTREEITEM Insert(HTREEITEM parent, HTREEITEM after, const char* text, int children = 0) {
    TVINSERTSTRUCTA in = {};
    in.hParent = parent;
    in.hInsertAfter = after;
    in.item.mask = TVIF_TEXT | TVIF_PARAM | (children ? TVIF_CHILDREN : 0);
    in.item.pszText = (LPSTR)text;
    in.item.lParam = 77;
    in.item.cChildren = children;
    return (HTREEITEM)SendMessageA(tree_, TVM_INSERTITEMA, 0, (LPARAM)&in);
  }
  // Gives "(failed)" when the tree refuses the handle, which is how tests recognise a deleted
  // item. An item with a callback text yields whatever ParentProc supplies.
  std::string Text(HTREEITEM item) {
    char buffer[64] = "(failed)";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = sizeof buffer;
    if (!SendMessageA(tree_, TVM_GETITEMA, 0, (LPARAM)&tv)) return "(failed)";
    return buffer;
  }
  // The mask takes in the state image bits as well as flags such as TVIS_EXPANDED, so the check
  // box test can use the same helper. The message's result is not checked, so pass live items
  // only.
  UINT State(HTREEITEM item) {
    TVITEMA tv = {};
    tv.mask = TVIF_STATE | TVIF_HANDLE;
    tv.hItem = item;
    tv.stateMask = 0xFFFF;
    SendMessageA(tree_, TVM_GETITEMA, 0, (LPARAM)&tv);
    return tv.state;
  }
  HTREEITEM Next(UINT code, HTREEITEM item) {
    return (HTREEITEM)SendMessageA(tree_, TVM_GETNEXTITEM, code, (LPARAM)item);
  }
  // Takes tree coordinates and converts them, since the injected move is in screen coordinates.
  // Press and release are both injected before Pump, so the release is already waiting when the
  // tree handles the press.
  void Click(int x, int y, UINT button = VK_LBUTTON) {
    POINT p{x, y};
    ClientToScreen(tree_, &p);
    ZkInjectMouseMove(p.x, p.y);
    ZkInjectMouseButton(button, TRUE);
    ZkInjectMouseButton(button, FALSE);
    Pump();
  }
  void Key(UINT vk) {
    ZkInjectKey(vk, TRUE);
    ZkInjectKey(vk, FALSE);
    Pump();
  }
  HWND parent_ = 0, tree_ = 0;
};

TEST_F(TreeViewTest, ItemsGoWhereTheInsertionSaysAndStaleHandlesAreRefused) {
  HTREEITEM a = Insert(TVI_ROOT, TVI_LAST, "Apple");
  HTREEITEM b = Insert(TVI_ROOT, TVI_LAST, "Banana");
  HTREEITEM c = Insert(TVI_ROOT, TVI_FIRST, "Cherry");
  HTREEITEM d = Insert(0, a, "Date");              // right after Apple
  // At this point the roots are Cherry, Apple, Date, Banana, which is not sorted order. The new
  // item goes before the first sibling that sorts after it; that is Cherry, so "apricot" becomes
  // the first root.
  HTREEITEM e = Insert(TVI_ROOT, TVI_SORT, "apricot");  // folded: after "Apple", before "Banana"... and Cherry first
  HTREEITEM a1 = Insert(a, TVI_LAST, "Seed");
  ASSERT_TRUE(a && b && c && d && e && a1);
  EXPECT_EQ(Insert(TVI_ROOT, a1, "Nowhere"), (HTREEITEM)0) << "after an item of another parent";
  EXPECT_EQ(SendMessageA(tree_, TVM_GETCOUNT, 0, 0), 6);

  std::vector<std::string> order;
  for (HTREEITEM i = Next(TVGN_ROOT, 0); i; i = Next(TVGN_NEXT, i)) order.push_back(Text(i));
  EXPECT_EQ(order, (std::vector<std::string>{"apricot", "Cherry", "Apple", "Date", "Banana"}));

  // Looking up the child of 0 and of TVI_ROOT both give the first root. The next visible item
  // after a is d, because a is still closed and its child a1 is skipped.
  struct Case {
    UINT code;
    HTREEITEM from, expected;
  } cases[] = {
      {TVGN_CHILD, a, a1},       {TVGN_PARENT, a1, a},   {TVGN_PARENT, a, 0},      {TVGN_PREVIOUS, a, c},
      {TVGN_NEXT, b, 0},         {TVGN_CHILD, 0, e},     {TVGN_CHILD, TVI_ROOT, e}, {TVGN_NEXTVISIBLE, a, d},
      {TVGN_LASTVISIBLE, 0, b},  {TVGN_FIRSTVISIBLE, 0, e}, {TVGN_CARET, 0, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(Next(k.code, k.from), k.expected) << "code " << k.code;

  TVITEMA tv = {};
  tv.mask = TVIF_PARAM | TVIF_HANDLE;
  tv.hItem = a;
  ASSERT_TRUE(SendMessageA(tree_, TVM_GETITEMA, 0, (LPARAM)&tv));
  EXPECT_EQ(tv.lParam, 77);

  // Deleting a branch deletes its children and tells of each.
  EXPECT_TRUE(SendMessageA(tree_, TVM_DELETEITEM, 0, (LPARAM)a));
  EXPECT_EQ(Count(TVN_DELETEITEM), 2);
  EXPECT_EQ(Text(a), "(failed)");
  EXPECT_EQ(Text(a1), "(failed)");
  EXPECT_FALSE(SendMessageA(tree_, TVM_DELETEITEM, 0, (LPARAM)a));
  // tv still names the deleted item from the read above, so this shows that writing through a
  // stale handle is refused just as reading is.
  EXPECT_FALSE(SendMessageA(tree_, TVM_SETITEMA, 0, (LPARAM)&tv));
  EXPECT_EQ(Insert(a, TVI_LAST, "orphan"), (HTREEITEM)0);
  EXPECT_EQ(Text((HTREEITEM)0x12345), "(failed)") << "a made-up handle";
  // 0 (or the root) deletes everything.
  EXPECT_TRUE(SendMessageA(tree_, TVM_DELETEITEM, 0, 0));
  EXPECT_EQ(SendMessageA(tree_, TVM_GETCOUNT, 0, 0), 0);
}

TEST_F(TreeViewTest, ExpansionIsOfferedThenReportedAndNeedsRealChildren) {
  HTREEITEM a = Insert(TVI_ROOT, TVI_LAST, "A");
  HTREEITEM a1 = Insert(a, TVI_LAST, "A1");
  HTREEITEM lone = Insert(TVI_ROOT, TVI_LAST, "Lone", 1);  // a button without children
  EXPECT_TRUE(SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, (LPARAM)a));
  EXPECT_TRUE(State(a) & TVIS_EXPANDED);
  // Nothing was cleared since SetUp, so a size of two also shows that creating the tree and
  // inserting three items told the parent nothing.
  ASSERT_EQ(g_notes.size(), 2u);
  EXPECT_EQ(g_notes[0].code, (UINT)TVN_ITEMEXPANDING);
  EXPECT_EQ(g_notes[0].action, (UINT)TVE_EXPAND);
  EXPECT_EQ(g_notes[0].newItem, a);
  EXPECT_EQ(g_notes[1].code, (UINT)TVN_ITEMEXPANDED);
  EXPECT_EQ(Next(TVGN_NEXTVISIBLE, a), a1);

  g_notes.clear();
  g_refuse = TVN_ITEMEXPANDING;
  // Closing is offered through the same notification as opening, so one refusal setting blocks
  // both directions.
  EXPECT_FALSE(SendMessageA(tree_, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)a));
  EXPECT_TRUE(State(a) & TVIS_EXPANDED) << "refused";
  g_refuse = 0;
  EXPECT_TRUE(SendMessageA(tree_, TVM_EXPAND, TVE_TOGGLE, (LPARAM)a));
  EXPECT_FALSE(State(a) & TVIS_EXPANDED);
  EXPECT_EQ(Next(TVGN_NEXTVISIBLE, a), lone);

  // A button without children hears the offer but stays closed.
  g_notes.clear();
  EXPECT_FALSE(SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, (LPARAM)lone));
  EXPECT_FALSE(State(lone) & TVIS_EXPANDED);
  EXPECT_EQ(Count(TVN_ITEMEXPANDING), 1);
  EXPECT_EQ(Count(TVN_ITEMEXPANDED), 0);
  // An item without any children is not even offered.
  g_notes.clear();
  EXPECT_FALSE(SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, (LPARAM)a1));
  EXPECT_TRUE(g_notes.empty());
}

TEST_F(TreeViewTest, ACallbackChildrenCountIsAskedOfTheParent) {
  HTREEITEM item = Insert(TVI_ROOT, TVI_LAST, "Ask", I_CHILDRENCALLBACK);
  TVHITTESTINFO hit = {};
  hit.pt = {9, 8};  // the button column of the first row
  g_callbackChildren = 0;
  SendMessageA(tree_, TVM_HITTEST, 0, (LPARAM)&hit);
  EXPECT_EQ(hit.flags, (UINT)TVHT_ONITEMINDENT);
  ASSERT_GE(Count(TVN_GETDISPINFOA), 1);
  EXPECT_EQ(g_notes[0].action, (UINT)TVIF_CHILDREN) << "the mask asked for";
  EXPECT_EQ(g_notes[0].oldItem, item);
  // The same point now hits a button where it hit plain indent before. The parent's count must
  // therefore be asked for again at each test, not remembered from the first answer.
  g_callbackChildren = 1;
  SendMessageA(tree_, TVM_HITTEST, 0, (LPARAM)&hit);
  EXPECT_EQ(hit.flags, (UINT)TVHT_ONITEMBUTTON);
  EXPECT_EQ(hit.hItem, item);
}

TEST_F(TreeViewTest, SelectionIsOfferedReportedAndFollowsItsItem) {
  HTREEITEM a = Insert(TVI_ROOT, TVI_LAST, "A");
  HTREEITEM a1 = Insert(a, TVI_LAST, "A1");
  HTREEITEM b = Insert(TVI_ROOT, TVI_LAST, "B");
  // Selecting a hidden item opens its branch.
  EXPECT_TRUE(SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, (LPARAM)a1));
  EXPECT_EQ(Next(TVGN_CARET, 0), a1);
  EXPECT_TRUE(State(a) & TVIS_EXPANDED);
  EXPECT_TRUE(State(a1) & TVIS_SELECTED);
  ASSERT_EQ(Count(TVN_SELCHANGED), 1);
  // Only the first and last notes are pinned down, because opening the branch on the way may leave
  // expansion notes between them.
  EXPECT_EQ(g_notes.front().code, (UINT)TVN_SELCHANGING);
  EXPECT_EQ(g_notes.back().code, (UINT)TVN_SELCHANGED);
  EXPECT_EQ(g_notes.back().action, (UINT)TVC_UNKNOWN);
  EXPECT_EQ(g_notes.back().oldItem, (HTREEITEM)0);
  EXPECT_EQ(g_notes.back().newItem, a1);

  g_refuse = TVN_SELCHANGING;
  EXPECT_FALSE(SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, (LPARAM)b));
  EXPECT_EQ(Next(TVGN_CARET, 0), a1);
  g_refuse = 0;

  // Collapsing the branch moves the selection up to it.
  SendMessageA(tree_, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)a);
  EXPECT_EQ(Next(TVGN_CARET, 0), a);
  // Deleting the selection moves it to the next sibling.
  g_notes.clear();
  SendMessageA(tree_, TVM_DELETEITEM, 0, (LPARAM)a);
  EXPECT_EQ(Next(TVGN_CARET, 0), b);
  EXPECT_EQ(Count(TVN_SELCHANGED), 1);
  // 0 clears it.
  EXPECT_TRUE(SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, 0));
  EXPECT_EQ(Next(TVGN_CARET, 0), (HTREEITEM)0);
  EXPECT_FALSE(State(b) & TVIS_SELECTED);
}

TEST_F(TreeViewTest, RowsAndHitTestsFollowTheIndentAndTheFont) {
  HTREEITEM a = Insert(TVI_ROOT, TVI_LAST, "Alpha");
  HTREEITEM a1 = Insert(a, TVI_LAST, "One");
  HTREEITEM b = Insert(TVI_ROOT, TVI_LAST, "Beta");
  SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, (LPARAM)a);
  EXPECT_EQ(SendMessageA(tree_, TVM_GETITEMHEIGHT, 0, 0), 16);
  EXPECT_EQ(SendMessageA(tree_, TVM_GETINDENT, 0, 0), 19);
  EXPECT_EQ(SendMessageA(tree_, TVM_GETVISIBLECOUNT, 0, 0), 10);

  // Labels: the text's cells plus 2 pixels each side, one indent column
  // per level after the root column.
  struct RectCase {
    HTREEITEM item;
    BOOL textOnly;
    RECT expected;
  } rects[] = {
      {a, TRUE, {19, 0, 19 + 30 + 4, 16}},
      {a1, TRUE, {38, 16, 38 + 18 + 4, 32}},
      {b, TRUE, {19, 32, 19 + 24 + 4, 48}},
      {b, FALSE, {0, 32, 200, 48}},
  };
  for (const RectCase& c : rects) {
    RECT r = ItemInRect(c.item);
    ASSERT_TRUE(SendMessageA(tree_, TVM_GETITEMRECT, c.textOnly, (LPARAM)&r));
    EXPECT_EQ(r, c.expected);
  }

  // With a open the rows are a at 0, a1 at 16 and b at 32. The point 9,24 is indent because a1 has
  // no children, 100,8 lies past the label's end at 53, and 50,100 is below the last row yet
  // inside the view. 5,170 is outside the height of 160.
  struct HitCase {
    int x, y;
    UINT flags;
    HTREEITEM item;
  } hits[] = {
      {9, 8, TVHT_ONITEMBUTTON, a},   {25, 8, TVHT_ONITEMLABEL, a},   {100, 8, TVHT_ONITEMRIGHT, a},
      {9, 24, TVHT_ONITEMINDENT, a1}, {40, 24, TVHT_ONITEMLABEL, a1}, {9, 40, TVHT_ONITEMINDENT, b},
      {50, 100, TVHT_NOWHERE, 0},     {-1, 5, TVHT_TOLEFT, 0},        {5, 170, TVHT_BELOW, 0},
  };
  for (const HitCase& c : hits) {
    TVHITTESTINFO hit = {};
    hit.pt = {c.x, c.y};
    HTREEITEM answer = (HTREEITEM)SendMessageA(tree_, TVM_HITTEST, 0, (LPARAM)&hit);
    EXPECT_EQ(hit.flags, c.flags) << c.x << "," << c.y;
    EXPECT_EQ(hit.hItem, c.item) << c.x << "," << c.y;
    EXPECT_EQ(answer, c.item);
  }
  // A collapsed branch's child has no rectangle.
  SendMessageA(tree_, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)a);
  RECT r = ItemInRect(a1);
  EXPECT_FALSE(SendMessageA(tree_, TVM_GETITEMRECT, TRUE, (LPARAM)&r));
}

TEST_F(TreeViewTest, TheMouseSelectsTogglesAndReportsClicks) {
  HTREEITEM a = Insert(TVI_ROOT, TVI_LAST, "Alpha");
  Insert(a, TVI_LAST, "One");
  HTREEITEM b = Insert(TVI_ROOT, TVI_LAST, "Beta");
  Click(9, 8);  // a's button
  EXPECT_TRUE(State(a) & TVIS_EXPANDED);
  EXPECT_EQ(Next(TVGN_CARET, 0), (HTREEITEM)0) << "the button does not select";
  EXPECT_EQ(Count(NM_SETFOCUS), 1);
  EXPECT_EQ(g_notes.back().code, (UINT)NM_CLICK);
  ZkResetInput();

  g_notes.clear();
  Click(25, 40);  // b's label (row 2 now)
  EXPECT_EQ(Next(TVGN_CARET, 0), b);
  ASSERT_EQ(Count(TVN_SELCHANGED), 1);
  for (const Note& n : g_notes) {
    if (n.code == TVN_SELCHANGED) {
      EXPECT_EQ(n.action, (UINT)TVC_BYMOUSE);
    }
  }
  ZkResetInput();

  g_notes.clear();
  // No input reset stands between these two clicks, so they make a double click. The branch was
  // opened by the button click at the start, hence it ends up closed.
  Click(25, 8);
  Click(25, 8);  // a double click on a's label closes it
  EXPECT_EQ(Count(NM_DBLCLK), 1);
  EXPECT_FALSE(State(a) & TVIS_EXPANDED);
  ZkResetInput();
  g_notes.clear();
  Click(25, 8, VK_RBUTTON);
  EXPECT_EQ(Count(NM_RCLICK), 1);
}

TEST_F(TreeViewTest, APressMovedPastTheDragDistanceDragsItsItemOnce) {
  HTREEITEM a = Insert(TVI_ROOT, TVI_LAST, "Alpha");
  Insert(TVI_ROOT, TVI_LAST, "Beta");
  // With dx 2 the pointer ends 4 pixels away, still within the drag distance; with dx 12 it passes
  // it at the first move, and the second must not report again. The press at 150,8 is right of the
  // label and 25,150 is below the rows, so neither has a label to drag.
  const struct {
    int x, y;       // where the press is, in the tree
    int dx;         // how far the pointer then moves with the button held
    int drags;      // TVN_BEGINDRAG heard
  } cases[] = {{25, 8, 2, 0}, {25, 8, 12, 1}, {150, 8, 12, 0}, {25, 150, 12, 0}};
  for (const auto& c : cases) {
    g_notes.clear();
    POINT p{c.x, c.y};
    ClientToScreen(tree_, &p);
    ZkInjectMouseMove(p.x, p.y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    Pump();
    ZkInjectMouseMove(p.x + c.dx, p.y);
    Pump();
    ZkInjectMouseMove(p.x + 2 * c.dx, p.y);
    Pump();
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
    Pump();
    EXPECT_EQ(Count(TVN_BEGINDRAG), c.drags) << c.x << "," << c.y << " +" << c.dx;
    if (c.drags == 1)
      for (const Note& n : g_notes)
        if (n.code == TVN_BEGINDRAG) {
          EXPECT_EQ(n.newItem, a);
          // The reported point is where the button went down, not where the pointer was when the
          // drag was recognised.
          EXPECT_EQ(n.text, "25,8");
        }
    ZkResetInput();
  }
  // Without drag and drop the press stays a click.
  SetWindowLongA(tree_, GWL_STYLE, GetWindowLongA(tree_, GWL_STYLE) | TVS_DISABLEDRAGDROP);
  g_notes.clear();
  POINT p{25, 8};
  ClientToScreen(tree_, &p);
  ZkInjectMouseMove(p.x, p.y);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkInjectMouseMove(p.x + 20, p.y);
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  Pump();
  EXPECT_EQ(Count(TVN_BEGINDRAG), 0);
}

TEST_F(TreeViewTest, KeysMoveTheSelectionAndOpenAndCloseBranches) {
  HTREEITEM a = Insert(TVI_ROOT, TVI_LAST, "A");
  HTREEITEM a1 = Insert(a, TVI_LAST, "A1");
  HTREEITEM b = Insert(TVI_ROOT, TVI_LAST, "B");
  SetFocus(tree_);
  SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, (LPARAM)a);
  // Each step starts from the state the last one left. Down skips the hidden a1; the first Right
  // opens a and the second enters it; Left goes back to the parent first and closes it only on the
  // next press.
  struct Step {
    UINT vk;
    HTREEITEM selected;
    bool aOpen;
  } steps[] = {
      {VK_DOWN, b, false}, {VK_UP, a, false},  {VK_RIGHT, a, true}, {VK_RIGHT, a1, true},
      {VK_LEFT, a, true},  {VK_LEFT, a, false}, {VK_END, b, false},  {VK_HOME, a, false},
  };
  for (const Step& s : steps) {
    Key(s.vk);
    EXPECT_EQ(Next(TVGN_CARET, 0), s.selected) << "key " << s.vk;
    EXPECT_EQ((State(a) & TVIS_EXPANDED) != 0, s.aOpen) << "key " << s.vk;
  }
  EXPECT_EQ(Count(TVN_KEYDOWN), 8);
}

TEST_F(TreeViewTest, CheckBoxesToggleByMouseAndSpace) {
  // The style has to be set before the insertion, since it is what gives a new item the unchecked
  // image 1; checked is image 2.
  SetWindowLongA(tree_, GWL_STYLE, GetWindowLongA(tree_, GWL_STYLE) | TVS_CHECKBOXES);
  HTREEITEM a = Insert(TVI_ROOT, TVI_LAST, "A");
  EXPECT_EQ(State(a) & TVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1)) << "a new item is unchecked";
  TVHITTESTINFO hit = {};
  // The root column is 19 pixels wide, so x 22 falls just past it, on the check box that now
  // stands before the label.
  hit.pt = {22, 8};
  SendMessageA(tree_, TVM_HITTEST, 0, (LPARAM)&hit);
  EXPECT_EQ(hit.flags, (UINT)TVHT_ONITEMSTATEICON);
  Click(22, 8);
  EXPECT_EQ(State(a) & TVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
  SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, (LPARAM)a);
  SetFocus(tree_);
  Key(VK_SPACE);
  EXPECT_EQ(State(a) & TVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));
}

TEST_F(TreeViewTest, ALabelIsEditedInAChildEditAndEnterOrEscEndsIt) {
  HTREEITEM a = Insert(TVI_ROOT, TVI_LAST, "Old");
  SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, (LPARAM)a);
  g_notes.clear();
  HWND edit = (HWND)SendMessageA(tree_, TVM_EDITLABELA, 0, (LPARAM)a);
  ASSERT_NE(edit, (HWND)0);
  EXPECT_EQ(GetParent(edit), tree_);
  EXPECT_EQ((HWND)SendMessageA(tree_, TVM_GETEDITCONTROL, 0, 0), edit);
  EXPECT_EQ(GetFocus(), edit);
  char text[16];
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "Old");
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].code, (UINT)TVN_BEGINLABELEDITA);
  EXPECT_EQ(g_notes[0].text, "Old");
  // The parent could take the editor over as it heard of the edit.
  EXPECT_EQ(g_editAtBegin, edit);

  SetWindowTextA(edit, "New");
  Key(VK_RETURN);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(Text(a), "New");
  // Focus leaves the editor as it closes, and StandInEditProc reports that to the tree. Exactly
  // one end notification shows that the report does not end the same edit twice.
  ASSERT_EQ(Count(TVN_ENDLABELEDITA), 1);
  EXPECT_EQ(LastText(TVN_ENDLABELEDITA), "New");
  EXPECT_EQ(GetFocus(), tree_);

  // Esc ends without a text; the old one stays.
  edit = (HWND)SendMessageA(tree_, TVM_EDITLABELA, 0, (LPARAM)a);
  ASSERT_NE(edit, (HWND)0);
  SetWindowTextA(edit, "Dropped");
  Key(VK_ESCAPE);
  EXPECT_EQ(Text(a), "New");
  EXPECT_EQ(LastText(TVN_ENDLABELEDITA), "(none)");

  // The parent may refuse the new text, or the edit itself.
  g_keepLabel = false;
  edit = (HWND)SendMessageA(tree_, TVM_EDITLABELA, 0, (LPARAM)a);
  SetWindowTextA(edit, "Refused");
  // FALSE means the edit is not cancelled, so the new text is offered to the parent and it is the
  // parent's answer that drops it.
  EXPECT_TRUE(SendMessageA(tree_, TVM_ENDEDITLABELNOW, FALSE, 0));
  EXPECT_EQ(Text(a), "New");
  g_refuse = TVN_BEGINLABELEDITA;
  const int ends = Count(TVN_ENDLABELEDITA);
  EXPECT_EQ(SendMessageA(tree_, TVM_EDITLABELA, 0, (LPARAM)a), 0);
  EXPECT_FALSE(SendMessageA(tree_, TVM_ENDEDITLABELNOW, FALSE, 0)) << "nothing to end";
  // The refused editor is gone without an end notification.
  EXPECT_NE(g_editAtBegin, (HWND)0);
  EXPECT_FALSE(IsWindow(g_editAtBegin));
  EXPECT_EQ(Count(TVN_ENDLABELEDITA), ends);
}

TEST_F(TreeViewTest, TheSelectionIsHighlightedAndTheParentMayColourAnItem) {
  HTREEITEM a = Insert(TVI_ROOT, TVI_LAST, "Alpha");
  g_second = Insert(TVI_ROOT, TVI_LAST, "Beta");
  SetFocus(tree_);
  SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, (LPARAM)a);
  g_colourSecond = true;
  // The colour setting is unknown to the tree, so a repaint has to be asked for. UpdateWindow then
  // paints at once, before the pixels are read.
  InvalidateRect(tree_, nullptr, TRUE);
  UpdateWindow(tree_);
  EXPECT_EQ(PixelAt(parent_, 21, 2), 0x000080u) << "selected label in the highlight colour";
  EXPECT_EQ(PixelAt(parent_, 100, 8), 0xFFFFFFu) << "right of the label";
  EXPECT_EQ(PixelAt(parent_, 10, 20), 0x808080u) << "the line down to the second item";
  EXPECT_EQ(PixelAt(parent_, 15, 24), 0x808080u) << "its joint across to the label";
  EXPECT_EQ(PixelAt(parent_, 10, 30), 0xFFFFFFu) << "no line below the last item";
  // Scans the second row from the label's left edge and counts pixels, so the check does not
  // depend on the exact shape of the letters. PixelAt has red in the high byte, unlike the RGB
  // value ParentProc sets.
  int red = 0;
  for (int y = 16; y < 32; ++y)
    for (int x = 19; x < 50; ++x) red += PixelAt(parent_, x, y) == 0xFF0000u;
  EXPECT_GT(red, 10) << "the parent's text colour for the second item";
  // A callback text is asked for when painting.
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = a;
  tv.pszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(tree_, TVM_SETITEMA, 0, (LPARAM)&tv);
  EXPECT_EQ(Text(a), "asked");
}

TEST_F(TreeViewTest, TheStandardEditEditsALabelTypedByTheUser) {
  // A tree of module 0 gets the layer's own "Edit" as its label editor.
  HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | TVS_EDITLABELS, 0, 0, 200, 160, parent_,
                              (HMENU)6, 0, 0);
  TVINSERTSTRUCTA in = {};
  in.hParent = TVI_ROOT;
  in.hInsertAfter = TVI_LAST;
  in.item.mask = TVIF_TEXT;
  in.item.pszText = (LPSTR) "Old";
  HTREEITEM item = (HTREEITEM)SendMessageA(tree, TVM_INSERTITEMA, 0, (LPARAM)&in);
  HWND edit = (HWND)SendMessageA(tree, TVM_EDITLABELA, 0, (LPARAM)item);
  ASSERT_NE(edit, (HWND)0);
  char name[16] = "";
  GetClassNameA(edit, name, sizeof name);
  EXPECT_STREQ(name, "Edit");
  EXPECT_EQ(GetFocus(), edit);
  // The whole text is selected, so typing replaces it.
  for (char c : std::string("xy")) {
    ZkInjectKeyChar((UINT)(c - 'a' + 'A'), TRUE, (WCHAR)c);
    ZkInjectKeyChar((UINT)(c - 'a' + 'A'), FALSE, (WCHAR)c);
  }
  Pump();
  char text[16] = "";
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "xy");
  Key(VK_RETURN);
  EXPECT_FALSE(IsWindow(edit));
  char buffer[16] = "";
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = buffer;
  tv.cchTextMax = sizeof buffer;
  ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv));
  EXPECT_STREQ(buffer, "xy");
  EXPECT_EQ(LastText(TVN_ENDLABELEDITA), "xy");

  // Moving the focus away ends the edit keeping what was typed.
  edit = (HWND)SendMessageA(tree, TVM_EDITLABELA, 0, (LPARAM)item);
  ASSERT_NE(edit, (HWND)0);
  SetWindowTextA(edit, "kept");
  SetFocus(parent_);
  Pump();
  EXPECT_FALSE(IsWindow(edit));
  ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv));
  EXPECT_STREQ(buffer, "kept");
}

TEST_F(TreeViewTest, RowsScrollToKeepAnItemInView) {
  std::vector<HTREEITEM> items;
  for (int i = 0; i < 20; ++i) items.push_back(Insert(TVI_ROOT, TVI_LAST, ("Item" + std::to_string(i)).c_str()));
  EXPECT_TRUE(GetWindowLongA(tree_, GWL_STYLE) & WS_VSCROLL) << "20 rows in a view of 10";
  EXPECT_TRUE(SendMessageA(tree_, TVM_ENSUREVISIBLE, 0, (LPARAM)items[15]));
  // Scrolls no further than needed: item 15 becomes the last of ten full rows, so the first is 15
  // - 9 = 6.
  EXPECT_EQ(Next(TVGN_FIRSTVISIBLE, 0), items[6]);
  RECT r = ItemInRect(items[15]);
  ASSERT_TRUE(SendMessageA(tree_, TVM_GETITEMRECT, FALSE, (LPARAM)&r));
  EXPECT_EQ(r.top, 9 * 16);
  // Steps build on each other, starting from row 6. A wheel notch of 120 moves three rows, so 6
  // becomes 3. The last possible first row is 20 - 10 = 10, which stops the page down from 4, the
  // line down after it, and the final two notches from 7, which would reach 13.
  struct Step {
    UINT message;
    WPARAM wParam;
    int first;
  } steps[] = {
      {WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 3},   {WM_VSCROLL, SB_LINEDOWN, 4}, {WM_VSCROLL, SB_PAGEDOWN, 10},
      {WM_VSCROLL, SB_LINEDOWN, 10},            {WM_VSCROLL, SB_TOP, 0},      {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 7), 7},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)-240), 10},
  };
  for (const Step& step : steps) {
    SendMessageA(tree_, step.message, step.wParam, 0);
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE, 0), items[(size_t)step.first]) << step.message << " " << step.wParam;
  }
  // Selecting an item above the view brings it to the top.
  SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, (LPARAM)items[2]);
  EXPECT_EQ(Next(TVGN_FIRSTVISIBLE, 0), items[2]);
  // Removing rows pulls the view back so that it stays filled.
  for (int i = 19; i >= 8; --i) SendMessageA(tree_, TVM_DELETEITEM, 0, (LPARAM)items[(size_t)i]);
  EXPECT_EQ(Next(TVGN_FIRSTVISIBLE, 0), items[0]);
  EXPECT_FALSE(GetWindowLongA(tree_, GWL_STYLE) & WS_VSCROLL);
}

}  // namespace
