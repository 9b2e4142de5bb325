// The list view: items, sub-items and the parent's callbacks, state
// changes with their offers, sorting by item data, finding, the geometry of
// the four views and their hit tests, the report header, label editing,
// owner-drawn report rows, the mouse and keys, and painting at known pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../WindowTestSupport.h"
#include "ParentWindowSupport.h"
#include "platform/afxctllist.h"
#include "platform/testhooks.h"
#include "platform/zkwindowsurface.h"

namespace {

using controltest::PixelAt;
using controltest::Pump;

// A record shared by unlike notifications: for LVN_KEYDOWN the item field holds the key code, and
// the states stay 0 unless an NMLISTVIEW brought them.
struct Note {
  UINT code;
  int item;
  int subItem;
  std::string text;  // label edits: the text, "(none)" for none
  UINT oldState = 0, newState = 0;
};

std::vector<Note> g_notes;
UINT g_refuse = 0;          // a notification code the parent refuses
int g_refuseItem = -1;      // ... only for this item (-1: any)
bool g_keepLabel = true;
bool g_setImage = false;    // answer image callbacks with LVIF_DI_SETITEM
bool g_deleteWhileAsked = false;  // text callbacks delete the first item
// Copies of the draw requests. Their plain fields can be checked later, but the device context in
// them is good only during the message.
std::vector<DRAWITEMSTRUCT> g_drawn;

// Records first, then answers as the globals direct. The list view waits for the answer inside its
// own code, which is what lets a test refuse a change or delete an item in the middle of a walk.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    auto* dis = (DRAWITEMSTRUCT*)lParam;
    g_drawn.push_back(*dis);
    FillRect(dis->hDC, &dis->rcItem, (HBRUSH)GetStockObject(BLACK_BRUSH));
    return TRUE;
  }
  if (message != WM_NOTIFY) return DefWindowProcA(hwnd, message, wParam, lParam);
  auto* hdr = (NMHDR*)lParam;
  switch (hdr->code) {
    case LVN_GETDISPINFOA: {
      auto* info = (NMLVDISPINFOA*)lParam;
      g_notes.push_back({hdr->code, info->item.iItem, info->item.iSubItem, ""});
      // The deletion comes before the answer, so the item asked about may be gone or renumbered by
      // the time its text is delivered.
      if (g_deleteWhileAsked) SendMessageA(hdr->hwndFrom, LVM_DELETEITEM, 0, 0);
      // The text goes into the buffer the control supplied and is cut to its size; item 2,
      // sub-item 1 gives "cell 2.1".
      if (info->item.mask & LVIF_TEXT)
        snprintf(info->item.pszText, (size_t)info->item.cchTextMax, "cell %d.%d", info->item.iItem, info->item.iSubItem);
      if (info->item.mask & LVIF_IMAGE) {
        info->item.iImage = 7;
        if (g_setImage) info->item.mask |= LVIF_DI_SETITEM;
      }
      return 0;
    }
    case LVN_BEGINLABELEDITA:
    case LVN_ENDLABELEDITA: {
      auto* info = (NMLVDISPINFOA*)lParam;
      // The text pointer is null when an edit was cancelled, hence the separate "(none)", which an
      // empty label cannot be mistaken for.
      g_notes.push_back({hdr->code, info->item.iItem, 0, info->item.pszText ? info->item.pszText : "(none)"});
      // The two answers run opposite ways: a nonzero answer to the beginning forbids the edit, a
      // nonzero answer to the end accepts the new text.
      if (hdr->code == LVN_BEGINLABELEDITA) return g_refuse == hdr->code;
      return g_keepLabel;
    }
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED:
    case LVN_INSERTITEM:
    case LVN_DELETEITEM:
    case LVN_DELETEALLITEMS:
    case LVN_COLUMNCLICK:
    case LVN_BEGINDRAG: {
      auto* nm = (NMLISTVIEW*)lParam;
      g_notes.push_back({hdr->code, nm->iItem, nm->iSubItem, "", nm->uOldState, nm->uNewState});
      // The codes handled here are nonzero, so g_refuse at 0 refuses nothing. The answer counts
      // for notifications that ask, such as LVN_ITEMCHANGING; LVN_ITEMCHANGED reports what is
      // already done.
      return g_refuse == hdr->code && (g_refuseItem < 0 || g_refuseItem == nm->iItem);
    }
    case NM_CLICK:
    case NM_DBLCLK:
    case NM_RCLICK:
    case LVN_ITEMACTIVATE: {
      auto* nm = (NMITEMACTIVATE*)lParam;
      g_notes.push_back({hdr->code, nm->iItem, nm->iSubItem, ""});
      return 0;
    }
    case LVN_KEYDOWN: {
      auto* nk = (NMLVKEYDOWN*)lParam;
      g_notes.push_back({hdr->code, (int)nk->wVKey, 0, ""});
      return 0;
    }
    default:
      return 0;
  }
}

int Count(UINT code) {
  int n = 0;
  for (const Note& note : g_notes) n += note.code == code;
  return n;
}

// Finds the newest note with the code, or null. The pointer goes into g_notes and dies with the
// next note that makes the vector grow, so tests read it before they cause more messages.
const Note* Last(UINT code) {
  for (auto it = g_notes.rbegin(); it != g_notes.rend(); ++it)
    if (it->code == code) return &*it;
  return nullptr;
}

// Compares by item data, ascending; the second form reverses.
int CALLBACK ByData(LPARAM a, LPARAM b, LPARAM how) { return how ? (int)(b - a) : (int)(a - b); }

// A comparator that contradicts itself.
unsigned g_coin = 12345;
// Ignores its arguments and answers from a pseudo-random sequence, -1 for about a third of the
// calls and 1 otherwise. The fixed starting value makes a failure repeatable.
int CALLBACK Coin(LPARAM, LPARAM, LPARAM) {
  g_coin = g_coin * 1103515245u + 12345u;
  return (g_coin >> 16) % 3 == 0 ? -1 : 1;
}

HWND g_sorted = 0;
// Deletes the front item on each call until two are left, so the sort loses items while it is
// still comparing them.
int CALLBACK DeletesWhileComparing(LPARAM a, LPARAM b, LPARAM) {
  if (SendMessageA(g_sorted, LVM_GETITEMCOUNT, 0, 0) > 2) SendMessageA(g_sorted, LVM_DELETEITEM, 0, 0);
  return (int)(a - b);
}

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      controltest::RegisterParentClass("ListViewTestParent", ParentProc);
      registered = true;
    }
    g_notes.clear();
    g_drawn.clear();
    g_refuse = 0;
    g_refuseItem = -1;
    g_keepLabel = true;
    g_setImage = false;
    g_deleteWhileAsked = false;
    controltest::OpenActiveParent("ListViewTestParent", &parent_);
  }
  void TearDown() override {
    for (HIMAGELIST list : lists_) ImageList_Destroy(list);
    controltest::CloseActiveParent(parent_);
  }
  // LVS_SHAREIMAGELISTS leaves the image lists to their creator; TearDown destroys those that
  // Images made. The list sits at 0,0 in the parent, so its client points are also the points
  // PixelAt takes for the parent.
  HWND Make(DWORD style, int width = 260, int height = 160) {
    HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_SHAREIMAGELISTS | style, 0, 0, width,
                                height, parent_, (HMENU)7, 0, 0);
    EXPECT_NE(list, (HWND)0);
    return list;
  }
  HIMAGELIST Images(int side, HWND list, int which) {
    HIMAGELIST images = ImageList_Create(side, side, ILC_COLOR32, 1, 1);
    lists_.push_back(images);
    SendMessageA(list, LVM_SETIMAGELIST, (WPARAM)which, (LPARAM)images);
    return images;
  }
  // The default position 0x7FFF is past the end of any list made here, so it appends. The data is
  // stored with the item for sorting and finding, and the answer is the new index.
  int Add(HWND list, const char* text, LPARAM data = 0, int at = 0x7FFF) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = (LPSTR)text;
    item.lParam = data;
    return (int)SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
  }
  // A failed read answers "(failed)", so it cannot pass for an empty text.
  std::string Text(HWND list, int index, int sub = 0) {
    char buffer[64] = "(failed)";
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.iSubItem = sub;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    if (!SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&item)) return "(failed)";
    return buffer;
  }
  UINT State(HWND list, int index) { return (UINT)SendMessageA(list, LVM_GETITEMSTATE, (WPARAM)index, 0xFFFF); }
  // Changes only the bits in the mask; a state of 0 with a mask clears them. Index -1 means each
  // item of the list.
  BOOL SetState(HWND list, int index, UINT state, UINT mask) {
    LVITEMA item = {};
    item.state = state;
    item.stateMask = mask;
    return (BOOL)SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)index, (LPARAM)&item);
  }
  // LVM_GETITEMRECT takes the wanted part in the left field and overwrites it with the answer. A
  // failure gives a rectangle of -1s, which no expected one equals.
  RECT Rect(HWND list, int index, int code) {
    RECT r = {code, 0, 0, 0};
    if (!SendMessageA(list, LVM_GETITEMRECT, (WPARAM)index, (LPARAM)&r)) return RECT{-1, -1, -1, -1};
    return r;
  }
  LVHITTESTINFO Hit(HWND list, int x, int y) {
    LVHITTESTINFO info = {};
    info.pt = POINT{x, y};
    SendMessageA(list, LVM_HITTEST, 0, (LPARAM)&info);
    return info;
  }
  // The column's position is also its sub-item number, so column 1 shows the texts set for
  // sub-item 1.
  void Column(HWND list, int at, const char* text, int width) {
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = (LPSTR)text;
    column.cx = width;
    column.iSubItem = at;
    ASSERT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, (WPARAM)at, (LPARAM)&column), at);
  }
  void Click(HWND list, int x, int y, UINT button = VK_LBUTTON) {
    POINT p{x, y};
    ClientToScreen(list, &p);
    ZkInjectMouseMove(p.x, p.y);
    ZkInjectMouseButton(button, TRUE);
    ZkInjectMouseButton(button, FALSE);
    Pump();
  }
  // Goes to whichever window has the focus, which is the edit control during a label edit.
  void Key(UINT vk) {
    ZkInjectKey(vk, TRUE);
    ZkInjectKey(vk, FALSE);
    Pump();
  }
  std::vector<std::string> Texts(HWND list) {
    std::vector<std::string> texts;
    int n = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) texts.push_back(Text(list, i));
    return texts;
  }
  HWND parent_ = 0;
  std::vector<HIMAGELIST> lists_;
};

TEST_F(ListViewTest, ItemsSubItemsAndTheParentsCallbacks) {
  HWND list = Make(LVS_REPORT);
  EXPECT_EQ(Add(list, "b"), 0);
  EXPECT_EQ(Add(list, "a", 0, 0), 0) << "inserted at the front";
  EXPECT_EQ(Add(list, "c", 0, 99), 2) << "an index past the end appends";
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Count(LVN_INSERTITEM), 3);

  LVITEMA cell = {};
  cell.iSubItem = 2;
  cell.pszText = (LPSTR) "sub two";
  // The list has no columns yet; sub-item texts are kept all the same, here for item 1. The item
  // is in wParam, the sub-item in the structure.
  ASSERT_TRUE(SendMessageA(list, LVM_SETITEMTEXTA, 1, (LPARAM)&cell));
  EXPECT_EQ(Text(list, 1, 2), "sub two");
  EXPECT_EQ(Text(list, 1, 1), "") << "a sub-item never set is empty";
  EXPECT_EQ(Text(list, 5), "(failed)");

  // Callback texts are asked for with the item and sub-item.
  cell.iSubItem = 1;
  cell.pszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(list, LVM_SETITEMTEXTA, 2, (LPARAM)&cell);
  // The notes of the insertions go, so the first note left is the question this one read raises.
  g_notes.clear();
  EXPECT_EQ(Text(list, 2, 1), "cell 2.1");
  ASSERT_EQ(Count(LVN_GETDISPINFOA), 1);
  EXPECT_EQ(g_notes[0].item, 2);
  EXPECT_EQ(g_notes[0].subItem, 1);

  // A callback image stays I_IMAGECALLBACK for readers; painting asks for
  // it, and LVIF_DI_SETITEM in the answer makes the control keep it.
  LVITEMA image = {};
  image.mask = LVIF_IMAGE;
  image.iItem = 0;
  image.iImage = I_IMAGECALLBACK;
  SendMessageA(list, LVM_SETITEMA, 0, (LPARAM)&image);
  // Reset first, so the value checked below has to come from the control.
  image.iImage = 0;
  SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&image);
  EXPECT_EQ(image.iImage, I_IMAGECALLBACK);
  g_setImage = true;
  g_notes.clear();
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  EXPECT_GE(Count(LVN_GETDISPINFOA), 1);
  SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&image);
  EXPECT_EQ(image.iImage, 7);

  // CListCtrl makes and reads the same control.
  CListCtrl wrapper;
  ASSERT_TRUE(wrapper.Create(WS_CHILD | LVS_REPORT, RECT{0, 0, 200, 100}, CWnd::FromHandle(parent_), 9));
  char name[32] = "";
  GetClassNameA(wrapper.m_hWnd, name, sizeof name);
  EXPECT_STREQ(name, "SysListView32");
  EXPECT_EQ(wrapper.InsertColumn(0, "Name", LVCFMT_LEFT, 80), 0);
  EXPECT_EQ(wrapper.InsertColumn(1, "Size", LVCFMT_RIGHT, 40, 1), 1);
  EXPECT_EQ(wrapper.InsertItem(0, "file"), 0);
  EXPECT_TRUE(wrapper.SetItemText(0, 1, "2 KB"));
  EXPECT_EQ(wrapper.GetItemText(0, 1), "2 KB");
  EXPECT_TRUE(wrapper.SetItemData(0, 0x55));
  EXPECT_EQ(wrapper.GetItemData(0), 0x55u);
  LVCOLUMNA column = {};
  column.mask = LVCF_FMT | LVCF_WIDTH;
  ASSERT_TRUE(wrapper.GetColumn(1, &column));
  EXPECT_EQ(column.fmt, LVCFMT_RIGHT);
  EXPECT_EQ(column.cx, 40);
  wrapper.DestroyWindow();
}

TEST_F(ListViewTest, StateChangesAreOfferedReportedAndKeepFocusAndSingleSelectionUnique) {
  HWND list = Make(LVS_REPORT | LVS_SINGLESEL);
  for (const char* t : {"a", "b", "c"}) Add(list, t);
  g_notes.clear();
  ASSERT_TRUE(SetState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
  // Item 2 takes both bits from item 0, although the test does not clear them there.
  ASSERT_TRUE(SetState(list, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
  EXPECT_EQ(State(list, 0), 0u) << "single selection and the focus moved";
  EXPECT_EQ(State(list, 2), LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  const Note* changed = Last(LVN_ITEMCHANGED);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->item, 2);
  EXPECT_EQ(changed->oldState, 0u);
  EXPECT_EQ(changed->newState, LVIS_SELECTED | LVIS_FOCUSED);

  g_refuse = LVN_ITEMCHANGING;
  EXPECT_FALSE(SetState(list, 1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(State(list, 1), 0u);
  g_refuse = 0;

  // With multiple selection, -1 changes every item; the selection walk of
  // CListCtrl visits them in order.
  SetWindowLongA(list, GWL_STYLE, GetWindowLongA(list, GWL_STYLE) & ~LVS_SINGLESEL);
  ASSERT_TRUE(SetState(list, -1, LVIS_SELECTED, LVIS_SELECTED));
  // Leaves 0 and 2 selected, a gap the walk has to step over.
  SetState(list, 1, 0, LVIS_SELECTED);
  CListCtrl wrapper;
  wrapper.Attach(list);
  std::vector<int> seen;
  // GetNextSelectedItem returns the item at the position and moves the position on; it becomes
  // null after the last one.
  for (POSITION pos = wrapper.GetFirstSelectedItemPosition(); pos;) seen.push_back(wrapper.GetNextSelectedItem(pos));
  EXPECT_EQ(seen, (std::vector<int>{0, 2}));
  EXPECT_EQ(wrapper.GetNextItem(-1, LVNI_FOCUSED), 2);
  wrapper.Detach();
}

TEST_F(ListViewTest, SortingByItemDataSurvivesComparatorsThatMisbehave) {
  HWND list = Make(LVS_REPORT);
  // The text of each item is its number, so the texts show the order the data was sorted into.
  const LPARAM data[] = {30, 10, 50, 20, 40};
  for (LPARAM d : data) Add(list, std::to_string(d).c_str(), d);
  SetState(list, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);  // "50"

  ASSERT_TRUE(SendMessageA(list, LVM_SORTITEMS, 0, (LPARAM)ByData));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"10", "20", "30", "40", "50"}));
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED), 4) << "the state moves with its item";
  // wParam reaches the comparator as its third argument; 1 makes ByData subtract the other way.
  ASSERT_TRUE(SendMessageA(list, LVM_SORTITEMS, 1, (LPARAM)ByData));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"50", "40", "30", "20", "10"}));

  // A comparator that contradicts itself costs order, never an item.
  for (int i = 0; i < 200; ++i) Add(list, "x", 100 + i);
  ASSERT_TRUE(SendMessageA(list, LVM_SORTITEMS, 0, (LPARAM)Coin));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 205);
  LPARAM sum = 0;
  CListCtrl wrapper;
  wrapper.Attach(list);
  for (int i = 0; i < 205; ++i) sum += (LPARAM)wrapper.GetItemData(i);
  // The five original numbers make 150, the others 200 * 100 + 19900, in total 40050. A lost or
  // doubled item would change the sum even if the count stayed right.
  EXPECT_EQ(sum, 150 + 200 * 100 + 199 * 200 / 2);
  wrapper.Detach();

  // One that changes the list while it compares gets no order at all.
  HWND small = Make(LVS_REPORT);
  for (LPARAM d : data) Add(small, std::to_string(d).c_str(), d);
  g_sorted = small;
  EXPECT_FALSE(SendMessageA(small, LVM_SORTITEMS, 0, (LPARAM)DeletesWhileComparing));
  // Three deletions at the front take 30, 10 and 50; the remaining 20 and 40 stand in their old
  // order.
  EXPECT_EQ(Texts(small), (std::vector<std::string>{"20", "40"})) << "the deletions happened, no reordering";
}

TEST_F(ListViewTest, FindingByTextPrefixAndData) {
  HWND list = Make(LVS_REPORT);
  // The data is the text's length: 5, 4, 8 and 5. Only "Alphabet" has 8, and none has 9.
  for (const char* t : {"Alpha", "beta", "Alphabet", "gamma"}) Add(list, t, (LPARAM)strlen(t));
  struct Case {
    UINT flags;
    const char* text;
    LPARAM data;
    int start;
    int expected;
  } cases[] = {
      {LVFI_STRING, "alpha", 0, -1, 0},            // case folded, exact
      {LVFI_STRING, "alph", 0, -1, -1},            // exact needs the whole text
      {LVFI_PARTIAL, "ALPH", 0, -1, 0},            // a beginning
      {LVFI_PARTIAL, "alph", 0, 0, 2},             // from the item after the start
      {LVFI_PARTIAL, "alph", 0, 2, -1},            // no wrap: nothing after the last
      {LVFI_PARTIAL | LVFI_WRAP, "alph", 0, 2, 0}, // wraps to the top
      {LVFI_STRING | LVFI_PARTIAL, "Gam", 0, -1, 3},
      {LVFI_PARTIAL, "Alphabets", 0, -1, -1},      // longer than every text
      {LVFI_PARAM, nullptr, 8, -1, 2},
      {LVFI_PARAM, nullptr, 9, -1, -1},
  };
  for (const Case& c : cases) {
    LVFINDINFOA info = {};
    info.flags = c.flags;
    info.psz = c.text;
    info.lParam = c.data;
    EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, (WPARAM)c.start, (LPARAM)&info), c.expected)
        << (c.text ? c.text : "data") << " from " << c.start;
  }
}

TEST_F(ListViewTest, TheFourViewsPlaceItemsAndHitTestsFindIconAndLabel) {
  // Stock font: 13 pixels high, "W" 6 wide; 16 x 16 small and 32 x 32
  // large images; the list is 260 x 160 without scroll bars.
  struct Case {
    DWORD style;
    int index;
    RECT icon;
    RECT label;
  } cases[] = {
      // Report: rows of 16 under the 20-pixel header, label to the end of column 0 (100).
      {LVS_REPORT, 0, {0, 20, 16, 36}, {16, 20, 100, 36}},
      {LVS_REPORT, 2, {0, 52, 16, 68}, {16, 52, 100, 68}},
      // Small icons in rows of 128-pixel cells (16 + 4 + 18 x 6), two to a row.
      {LVS_SMALLICON, 1, {128, 0, 144, 16}, {144, 0, 144 + 6 + 4, 16}},
      {LVS_SMALLICON, 2, {0, 16, 16, 32}, {16, 16, 16 + 6 + 4, 32}},
      // Aligned left they run down first, ten to a column.
      {LVS_SMALLICON | LVS_ALIGNLEFT, 1, {0, 16, 16, 32}, {16, 16, 26, 32}},
      // The list view always runs down first.
      {LVS_LIST, 2, {0, 32, 16, 48}, {16, 32, 26, 48}},
      // Icons in 75 x 57 cells, the image centred at the top, the label below.
      {LVS_ICON, 0, {21, 2, 53, 34}, {32, 36, 42, 51}},
      {LVS_ICON, 4, {96, 59, 128, 91}, {107, 93, 117, 108}},  // three cells to a row
  };
  // Item 4 of the icon view shows the arithmetic: three 75-pixel cells fit into 260, so it is in
  // column 1 of row 1. The 32-pixel image is centred at (75 - 32) / 2 = 21, which gives 75 + 21 =
  // 96 across and 57 + 2 = 59 down.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND list = Make(c.style);
    // Both image lists are set for each view: the icon view measures by the large one, the other
    // views by the small one.
    Images(16, list, LVSIL_SMALL);
    Images(32, list, LVSIL_NORMAL);
    Column(list, 0, "Name", 100);
    Column(list, 1, "Size", 60);
    for (const char* t : {"a", "b", "c", "d", "e"}) Add(list, t);
    RECT icon = Rect(list, c.index, LVIR_ICON), label = Rect(list, c.index, LVIR_LABEL);
    EXPECT_TRUE(EqualRect(&icon, &c.icon)) << icon.left << "," << icon.top << "," << icon.right << "," << icon.bottom;
    EXPECT_TRUE(EqualRect(&label, &c.label))
        << label.left << "," << label.top << "," << label.right << "," << label.bottom;
    // The points lie just inside the expected rectangles, so the hit test is checked against the
    // same geometry that LVM_GETITEMRECT reported.
    LVHITTESTINFO hit = Hit(list, c.icon.left + 1, c.icon.top + 1);
    EXPECT_EQ(hit.iItem, c.index);
    EXPECT_EQ(hit.flags, LVHT_ONITEMICON);
    hit = Hit(list, c.label.left + 1, c.label.bottom - 2);
    EXPECT_EQ(hit.iItem, c.index);
    EXPECT_EQ(hit.flags, LVHT_ONITEMLABEL);
    DestroyWindow(list);
  }
  HWND list = Make(LVS_REPORT);
  Column(list, 0, "Name", 100);
  Add(list, "a");
  // y 25 is inside the first row, but the only column ends at 100.
  LVHITTESTINFO hit = Hit(list, 150, 25);
  EXPECT_EQ(hit.iItem, -1) << "right of the last column";
  EXPECT_EQ(hit.flags, LVHT_NOWHERE);
  hit = Hit(list, 10, 100);
  EXPECT_EQ(hit.flags, LVHT_NOWHERE) << "below the last row";
  // The window is 160 high, so 170 is outside it, which is told apart from empty space inside.
  hit = Hit(list, 10, 170);
  EXPECT_EQ(hit.flags, LVHT_BELOW);
}

TEST_F(ListViewTest, ReportColumnsLiveOnTheHeaderAndItsClicksComeBack) {
  HWND list = Make(LVS_REPORT);
  Column(list, 0, "Name", 100);
  Column(list, 1, "Size", 60);
  HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
  ASSERT_NE(header, (HWND)0);
  EXPECT_TRUE(IsWindowVisible(header));
  EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 2);
  RECT r = {};
  SendMessageA(header, HDM_GETITEMRECT, 1, (LPARAM)&r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right, 160);

  // Widths set through the list reach the header; widths the header gets
  // (as a drag gives them) reach the list.
  SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(80, 0));
  SendMessageA(header, HDM_GETITEMRECT, 1, (LPARAM)&r);
  EXPECT_EQ(r.left, 80);
  // One pixel left of the divider at 80. The header keeps that offset, so a move of 40 makes the
  // column 80 + 40 = 120 wide.
  POINT p{79, 5};
  ClientToScreen(header, &p);
  ZkInjectMouseMove(p.x, p.y);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkInjectMouseMove(p.x + 40, p.y);
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  Pump();
  // Separates the drag from the click below in time, so the two are not taken for a double click.
  ZkAdvanceClock(1000);
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 120);

  // The list paints below its header, never over it.
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // COLORREF holds red in the low byte and PixelAt gives it in the high one, so the channels are
  // reassembled before comparing.
  EXPECT_EQ(PixelAt(parent_, 40, 10), (uint32_t)(GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face)));
  EXPECT_EQ(PixelAt(parent_, 40, 30), 0xFFFFFFu);

  // Column 0 now ends at 120, so 130 is over column 1. The note carries the column as its
  // sub-item.
  Click(header, 130, 5);
  const Note* click = Last(LVN_COLUMNCLICK);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->subItem, 1);

  // Outside the report view the header goes.
  SetWindowLongA(list, GWL_STYLE, (GetWindowLongA(list, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_LIST);
  EXPECT_FALSE(IsWindowVisible(header));
}

TEST_F(ListViewTest, LabelsAreEditedAndEscRenamesNothing) {
  HWND list = Make(LVS_REPORT | LVS_EDITLABELS);
  Column(list, 0, "Name", 100);
  Add(list, "Old");
  Add(list, "Other");
  // Editing starts at once and the answer is the edit control. It is a child of the list and takes
  // the focus, so the keys injected below reach it and not the list.
  HWND edit = (HWND)SendMessageA(list, LVM_EDITLABELA, 0, 0);
  ASSERT_NE(edit, (HWND)0);
  EXPECT_EQ(GetParent(edit), list);
  EXPECT_EQ((HWND)SendMessageA(list, LVM_GETEDITCONTROL, 0, 0), edit);
  EXPECT_EQ(GetFocus(), edit);
  const Note* begin = Last(LVN_BEGINLABELEDITA);
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->text, "Old");

  SetWindowTextA(edit, "New");
  Key(VK_RETURN);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(Text(list, 0), "New");
  EXPECT_EQ(Last(LVN_ENDLABELEDITA)->text, "New");
  EXPECT_EQ(GetFocus(), list);

  // Esc ends without a text.
  edit = (HWND)SendMessageA(list, LVM_EDITLABELA, 0, 0);
  SetWindowTextA(edit, "Dropped");
  Key(VK_ESCAPE);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(Text(list, 0), "New");
  EXPECT_EQ(Last(LVN_ENDLABELEDITA)->text, "(none)");

  // A parent that refuses the text keeps the old one; losing the focus ends
  // the edit with the text typed so far.
  g_keepLabel = false;
  edit = (HWND)SendMessageA(list, LVM_EDITLABELA, 0, 0);
  SetWindowTextA(edit, "Refused");
  SetFocus(parent_);
  Pump();
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(Last(LVN_ENDLABELEDITA)->text, "Refused");
  EXPECT_EQ(Text(list, 0), "New");

  // A refused beginning leaves no editor and tells no end.
  g_refuse = LVN_BEGINLABELEDITA;
  // Counted beforehand because the earlier edits have already left end notes.
  int ends = Count(LVN_ENDLABELEDITA);
  EXPECT_EQ(SendMessageA(list, LVM_EDITLABELA, 0, 0), 0);
  EXPECT_EQ(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0), 0);
  EXPECT_EQ(Count(LVN_ENDLABELEDITA), ends);
  g_refuse = 0;

  // A second click on the selected label starts an edit after the
  // double-click time.
  SetFocus(list);
  // Row 1 runs from y 36 to 52. The clock is then moved just past the double-click time, after
  // which a waiting edit would open when messages are pumped.
  Click(list, 30, 40);  // "Other"
  EXPECT_EQ(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0), 0);
  ZkAdvanceClock(GetDoubleClickTime() + 10);
  ZkPumpMessages();
  EXPECT_EQ(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0), 0) << "the first click only selects";
  // The label is already selected now, so this click arms the edit, which opens only once a double
  // click has become impossible.
  Click(list, 30, 40);
  ZkAdvanceClock(GetDoubleClickTime() + 10);
  ZkPumpMessages();
  edit = (HWND)SendMessageA(list, LVM_GETEDITCONTROL, 0, 0);
  ASSERT_NE(edit, (HWND)0);
  EXPECT_EQ(Last(LVN_BEGINLABELEDITA)->item, 1);
  SendMessageA(list, LVM_CANCELEDITLABEL, 0, 0);
  EXPECT_FALSE(IsWindow(edit));
}

TEST_F(ListViewTest, OwnerDrawnReportRowsGoToTheParent) {
  HWND list = Make(LVS_REPORT | LVS_OWNERDRAWFIXED);
  Column(list, 0, "Name", 100);
  Add(list, "a", 11);
  Add(list, "b", 22);
  SetState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  ASSERT_EQ(g_drawn.size(), 2u);
  EXPECT_EQ(g_drawn[0].CtlType, (UINT)ODT_LISTVIEW);
  EXPECT_EQ(g_drawn[0].CtlID, 7u);
  EXPECT_EQ(g_drawn[1].itemID, 1u);
  EXPECT_EQ(g_drawn[1].itemData, 22u);
  EXPECT_EQ(g_drawn[1].itemState & ODS_SELECTED, (UINT)ODS_SELECTED);
  EXPECT_EQ(g_drawn[0].itemState & ODS_SELECTED, 0u);
  // The header takes 20 pixels and row 0 another 16, so row 1 spans 36 to 52.
  EXPECT_EQ(g_drawn[1].rcItem.top, 36);
  EXPECT_EQ(g_drawn[1].rcItem.bottom, 52);
  EXPECT_EQ(PixelAt(parent_, 50, 40), 0x000000u) << "the parent's drawing";

  // Switched off, the control draws its rows itself; other views never
  // hand their items out.
  g_drawn.clear();
  SetWindowLongA(list, GWL_STYLE, GetWindowLongA(list, GWL_STYLE) & ~LVS_OWNERDRAWFIXED);
  UpdateWindow(list);
  EXPECT_TRUE(g_drawn.empty());
  // The view is a field of values under LVS_TYPEMASK, not a set of flags, so the old view is
  // cleared out before the new one is put in.
  SetWindowLongA(list, GWL_STYLE, (GetWindowLongA(list, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_SMALLICON | LVS_OWNERDRAWFIXED);
  UpdateWindow(list);
  EXPECT_TRUE(g_drawn.empty());
}

TEST_F(ListViewTest, TheSelectionIsHighlightedWhileFocusedOrAlwaysShown) {
  HWND list = Make(LVS_REPORT);
  Column(list, 0, "Name", 100);
  Add(list, "Alpha");
  Add(list, "Beta");
  SetFocus(list);
  SetState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The probes at x 60 are right of the short texts but still within the 100-pixel column, so they
  // show the background and not a glyph.
  UpdateWindow(list);
  // The label of item 0 spans 0..100 x 20..36 (no images).
  EXPECT_EQ(PixelAt(parent_, 60, 28), 0x000080u) << "the highlight behind the label";
  EXPECT_EQ(PixelAt(parent_, 60, 44), 0xFFFFFFu) << "the second row";
  EXPECT_EQ(PixelAt(parent_, 150, 28), 0xFFFFFFu) << "right of the first column";

  SetFocus(parent_);
  UpdateWindow(list);
  EXPECT_EQ(PixelAt(parent_, 60, 28), 0xFFFFFFu) << "unfocused, the selection is not shown";
  // The state itself is untouched; only its display depends on the focus, which is why adding this
  // style brings it back without selecting again.
  SetWindowLongA(list, GWL_STYLE, GetWindowLongA(list, GWL_STYLE) | LVS_SHOWSELALWAYS);
  UpdateWindow(list);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(PixelAt(parent_, 60, 28), (uint32_t)(GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face)))
      << "unfocused with LVS_SHOWSELALWAYS: the face colour";
}

// Rows are 16 high under a 20-pixel header: y 25, 41, 57 and 73 fall into rows 0, 1, 2 and 3.
TEST_F(ListViewTest, TheMouseAndKeysSelectActivateAndDrag) {
  HWND list = Make(LVS_REPORT);
  Column(list, 0, "Name", 100);
  for (const char* t : {"a", "b", "c", "d"}) Add(list, t);
  Click(list, 30, 25);  // row 0
  EXPECT_EQ(State(list, 0), LVIS_SELECTED | LVIS_FOCUSED);
  const Note* click = Last(NM_CLICK);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->item, 0);

  // Shift extends from the mark, Ctrl toggles one item.
  ZkInjectKey(VK_SHIFT, TRUE);
  Click(list, 30, 57);  // row 2
  ZkInjectKey(VK_SHIFT, FALSE);
  // From the mark at row 0 to row 2 makes three; the Ctrl click below takes row 1 out again.
  EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 3);
  ZkInjectKey(VK_CONTROL, TRUE);
  Click(list, 30, 41);  // row 1
  ZkInjectKey(VK_CONTROL, FALSE);
  Pump();
  EXPECT_EQ(State(list, 1) & LVIS_SELECTED, 0u);
  EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);

  // Keys: every key is told first; Down moves the selection.
  Click(list, 30, 25);
  g_notes.clear();
  Key(VK_DOWN);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  Key(VK_DELETE);
  Key(VK_F5);
  std::vector<int> keys;
  for (const Note& n : g_notes)
    if (n.code == LVN_KEYDOWN) keys.push_back(n.item);
  EXPECT_EQ(keys, (std::vector<int>{VK_DOWN, VK_DELETE, VK_F5}));

  // A double click reports and activates the item under the pointer.
  POINT p{30, 57};
  ClientToScreen(list, &p);
  ZkInjectMouseMove(p.x, p.y);
  // Both presses happen at one point with no clock step between them, which makes them a double
  // click.
  for (int i = 0; i < 2; ++i) {
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
  }
  Pump();
  ASSERT_NE(Last(NM_DBLCLK), nullptr);
  EXPECT_EQ(Last(NM_DBLCLK)->item, 2);
  ASSERT_NE(Last(LVN_ITEMACTIVATE), nullptr);
  EXPECT_EQ(Last(LVN_ITEMACTIVATE)->item, 2);

  // A press that moves past the drag distance begins a drag of its item;
  // a right click is told with the item.
  ZkAdvanceClock(1000);
  p = POINT{30, 41};
  ClientToScreen(list, &p);
  ZkInjectMouseMove(p.x, p.y);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  // The pointer ends at y 61, over row 2, yet the drag is told for row 1, where the button went
  // down.
  ZkInjectMouseMove(p.x + 20, p.y + 20);
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  Pump();
  ASSERT_NE(Last(LVN_BEGINDRAG), nullptr);
  EXPECT_EQ(Last(LVN_BEGINDRAG)->item, 1);
  Click(list, 30, 73, VK_RBUTTON);
  ASSERT_NE(Last(NM_RCLICK), nullptr);
  EXPECT_EQ(Last(NM_RCLICK)->item, 3);
  EXPECT_EQ(State(list, 3) & LVIS_SELECTED, (UINT)LVIS_SELECTED);
}

TEST_F(ListViewTest, DeletionsAreToldAndTheCountHintChangesNothingShown) {
  HWND list = Make(LVS_REPORT);
  EXPECT_TRUE(SendMessageA(list, LVM_SETITEMCOUNT, 3000, 0));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
  for (const char* t : {"a", "b", "c"}) Add(list, t);
  g_notes.clear();
  EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 1, 0));
  EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 5, 0));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "c"}));
  ASSERT_EQ(Count(LVN_DELETEITEM), 1);
  EXPECT_EQ(Last(LVN_DELETEITEM)->item, 1);
  // Every remaining item is told when the window goes.
  DestroyWindow(list);
  EXPECT_EQ(Count(LVN_DELETEALLITEMS), 1);
  // One from the deletion above and one each for "a" and "c" when the window goes.
  EXPECT_EQ(Count(LVN_DELETEITEM), 3);
}

TEST_F(ListViewTest, ItemsScrollIntoViewAndArrangeTurnsTheIconGrid) {
  struct Case {
    DWORD style;
    DWORD bar;
  } cases[] = {{LVS_REPORT, WS_VSCROLL}, {LVS_LIST, WS_HSCROLL}, {LVS_SMALLICON, WS_VSCROLL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND list = Make(c.style);
    Column(list, 0, "Name", 100);
    for (int i = 0; i < 60; ++i) Add(list, std::to_string(i).c_str());
    Pump();  // the bars are set once for the burst
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & c.bar) << "the bar of the view's direction";
    ASSERT_TRUE(SendMessageA(list, LVM_ENSUREVISIBLE, 55, FALSE));
    RECT client, item = Rect(list, 55, LVIR_BOUNDS);
    GetClientRect(list, &client);
    // The report's rows start below the 20-pixel header, so an item hidden under it does not count
    // as visible.
    int top = c.style == LVS_REPORT ? 20 : 0;
    EXPECT_GE(item.top, top);
    EXPECT_LE(item.bottom, client.bottom);
    EXPECT_GE(item.left, 0);
    EXPECT_LE(item.left, client.right);
    LVHITTESTINFO hit = Hit(list, item.left + 1, item.top + 1);
    EXPECT_EQ(hit.iItem, 55) << "hit tests follow the scroll";
    RECT first = Rect(list, 0, LVIR_BOUNDS);
    // The report and small-icon views scroll down and the list view sideways, so the first item is
    // out either above or to the left.
    EXPECT_TRUE(first.bottom <= top || first.right <= 0) << "the first item scrolled out";
    DestroyWindow(list);
  }
  // LVM_ARRANGE turns the grid of the icon view until the style changes.
  HWND list = Make(LVS_ICON);
  Add(list, "a");
  Add(list, "b");
  RECT second = Rect(list, 1, LVIR_BOUNDS);
  // Cells are 75 by 57. Across first, item 1 is beside item 0; turned by LVA_ALIGNLEFT it is below
  // it, at 57.
  EXPECT_EQ(second.left, 75);
  SendMessageA(list, LVM_ARRANGE, LVA_ALIGNLEFT, 0);
  second = Rect(list, 1, LVIR_BOUNDS);
  EXPECT_EQ(second.left, 0);
  EXPECT_EQ(second.top, 57);
  // The bit is set and cleared again so that the style changes twice and ends as it began; the
  // arrangement asked for by the message is dropped on the way.
  SetWindowLongA(list, GWL_STYLE, GetWindowLongA(list, GWL_STYLE) | LVS_ALIGNLEFT);
  SetWindowLongA(list, GWL_STYLE, GetWindowLongA(list, GWL_STYLE) & ~LVS_ALIGNLEFT);
  EXPECT_EQ(Rect(list, 1, LVIR_BOUNDS).left, 75);
}

TEST_F(ListViewTest, AParentThatDeletesWhileAskedStopsTheWalkNotTheProgram) {
  for (DWORD view : {LVS_REPORT, LVS_ICON}) {
    HWND list = Make(view);
    Column(list, 0, "Name", 100);
    for (int i = 0; i < 6; ++i) {
      LVITEMA item = {};
      item.mask = LVIF_TEXT;
      item.iItem = i;
      // With callback texts each read goes out to the parent, the moment at which the deletion can
      // happen. Deleting is switched on only after the six insertions.
      item.pszText = LPSTR_TEXTCALLBACKA;
      SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
    }
    g_deleteWhileAsked = true;
    // Painting is the first walk over the items and the search below the second; each asks for
    // texts and so loses an item on the way. The text sought matches nothing, so the search would
    // otherwise visit the list to its end.
    UpdateWindow(list);
    LVFINDINFOA info = {};
    info.flags = LVFI_STRING;
    info.psz = "nothing";
    EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, (WPARAM)-1, (LPARAM)&info), -1);
    int left = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    EXPECT_LT(left, 6);
    EXPECT_GT(left, 0) << "each walk stopped at its first deletion";
    g_deleteWhileAsked = false;
    DestroyWindow(list);
  }
}

}  // namespace
