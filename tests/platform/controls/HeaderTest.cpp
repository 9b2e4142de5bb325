// The header control: items, hit tests, divider drags the parent may
// refuse, title clicks, custom draw and its painting at known pixels.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "../WindowTestSupport.h"
#include "ParentWindowSupport.h"
#include "platform/testhooks.h"
#include "platform/zkwindowsurface.h"

namespace {

using controltest::PixelAt;
using controltest::Pump;

// One WM_NOTIFY other than custom draw, copied out of the message because its structures are only
// good while the parent handles it.
struct Note {
  UINT code;
  int item;
  int width;  // the HDI_WIDTH of the notification, -1 without
};

std::vector<Note> g_notes;
bool g_refuseTrack = false;
bool g_deleteOnTrack = false;
int g_customDraw = 0;  // 0 default, 1 ask per item and paint item 1 red on yellow
// The draw stages in the order they arrived, kept apart from g_notes so that repaints do not
// disturb the exact notification counts the tests assert.
std::vector<DWORD> g_stages;

// Answers the header synchronously, so its return value and anything it does to the header take
// effect in the middle of the header's own work. The globals above script it and SetUp resets
// them.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* hdr = (NMHDR*)lParam;
    if (hdr->code == NM_CUSTOMDRAW) {
      auto* cd = (NMCUSTOMDRAW*)lParam;
      g_stages.push_back(cd->dwDrawStage);
      if (g_customDraw == 0) return CDRF_DODEFAULT;
      if (cd->dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (cd->dwDrawStage == CDDS_ITEMPREPAINT && cd->dwItemSpec == 1) {
        // The colours go into the device context the header draws with; the default drawing
        // requested below then uses them for this item's face and text.
        SetTextColor(cd->hdc, RGB(255, 0, 0));
        SetBkColor(cd->hdc, RGB(255, 255, 0));
      }
      return CDRF_DODEFAULT;
    }
    auto* nm = (NMHEADERA*)lParam;
    // A notification may come without an item, or with one that does not carry its width; both
    // cases give -1, which is no possible width because the header keeps negative widths as 0.
    int width = nm->pitem && (nm->pitem->mask & HDI_WIDTH) ? nm->pitem->cxy : -1;
    g_notes.push_back({hdr->code, nm->iItem, width});
    if (hdr->code == HDN_BEGINTRACK) return g_refuseTrack ? TRUE : FALSE;
    // The deletion runs inside the notification, so the header returns from it to find the item
    // being dragged gone.
    if (hdr->code == HDN_TRACK && g_deleteOnTrack) SendMessageA(hdr->hwndFrom, HDM_DELETEITEM, 0, 0);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class HeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      controltest::RegisterParentClass("HeaderTestParent", ParentProc);
      registered = true;
    }
    g_notes.clear();
    g_stages.clear();
    g_refuseTrack = false;
    g_deleteOnTrack = false;
    g_customDraw = 0;
    ZkResetInput();
    parent_ = CreateWindowExA(0, "HeaderTestParent", "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 100, 0, 0, 0, 0);
    header_ = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS, 0, 0, 300, 20, parent_,
                              (HMENU)1, 0, 0);
    ASSERT_NE(header_, (HWND)0);
    // These two items set the coordinates used below: item 0 spans x 0 to 50, item 1 spans 50 to
    // 90, and the row is empty from there to 300.
    Add(0, "Name", 50);
    Add(1, "Size", 40);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    Pump();
    ZkResetInput();
  }
  // The default of -2 means that the header is expected to answer the requested position. -1 is
  // left free because it is the header's own answer for a failed insertion.
  void Add(int at, const char* text, int width, int fmt = HDF_LEFT | HDF_STRING, int expected = -2) {
    HDITEMA item = {};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = (LPSTR)text;
    item.cxy = width;
    item.fmt = fmt;
    ASSERT_EQ(SendMessageA(header_, HDM_INSERTITEMA, at, (LPARAM)&item), expected == -2 ? at : expected);
  }
  // Answers -1 for an index that is no item, which keeps a failed read apart from a real width of
  // 0.
  int Width(int index) {
    HDITEMA item = {};
    item.mask = HDI_WIDTH;
    if (!SendMessageA(header_, HDM_GETITEMA, index, (LPARAM)&item)) return -1;
    return item.cxy;
  }
  // Mouse steps at header client points; "press"/"release" with a move first.
  void MoveTo(int x, int y) {
    POINT p{x, y};
    ClientToScreen(header_, &p);
    ZkInjectMouseMove(p.x, p.y);
    Pump();
  }
  void Press(int x, int y) {
    MoveTo(x, y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    Pump();
  }
  void Release(int x, int y) {
    MoveTo(x, y);
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
    Pump();
  }
  HWND parent_ = 0;
  HWND header_ = 0;
};

TEST_F(HeaderTest, ItemsAreInsertedReadAndDeleted) {
  EXPECT_EQ(SendMessageA(header_, HDM_GETITEMCOUNT, 0, 0), 2);
  Add(1, "Mid", 30);
  char text[16];
  HDITEMA item = {};
  item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_ORDER;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ASSERT_TRUE(SendMessageA(header_, HDM_GETITEMA, 1, (LPARAM)&item));
  EXPECT_STREQ(text, "Mid");
  EXPECT_EQ(item.cxy, 30);
  EXPECT_EQ(item.iOrder, 1);
  // A short buffer still gets a terminated text.
  item.cchTextMax = 3;
  ASSERT_TRUE(SendMessageA(header_, HDM_GETITEMA, 0, (LPARAM)&item));
  // cchTextMax counts the terminator, so 3 leaves room for two characters of "Name".
  EXPECT_STREQ(text, "Na");

  // Positions are running sums; insertion past the end appends.
  Add(9, "Last", 10, HDF_LEFT, 3);
  EXPECT_EQ(SendMessageA(header_, HDM_GETITEMCOUNT, 0, 0), 4);
  RECT r;
  ASSERT_TRUE(SendMessageA(header_, HDM_GETITEMRECT, 3, (LPARAM)&r));
  // The widths before it are 50, 30 and 40, so it starts at 120 and ends, exclusively, at 130.
  EXPECT_EQ(r, (RECT{120, 0, 130, 20}));
  EXPECT_FALSE(SendMessageA(header_, HDM_GETITEMRECT, 4, (LPARAM)&r));

  WCHAR wide[8];
  HDITEMW witem = {};
  witem.mask = HDI_TEXT;
  witem.pszText = wide;
  witem.cchTextMax = 8;
  ASSERT_TRUE(SendMessageA(header_, HDM_GETITEMW, 3, (LPARAM)&witem));
  EXPECT_EQ(std::u16string(wide), u"Last");

  EXPECT_TRUE(SendMessageA(header_, HDM_DELETEITEM, 1, 0));
  EXPECT_FALSE(SendMessageA(header_, HDM_DELETEITEM, 7, 0));
  EXPECT_EQ(SendMessageA(header_, HDM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(Width(1), 40);
  // A negative width is kept as 0.
  item.mask = HDI_WIDTH;
  item.cxy = -5;
  ASSERT_TRUE(SendMessageA(header_, HDM_SETITEMA, 0, (LPARAM)&item));
  EXPECT_EQ(Width(0), 0);
}

// The dividers lie at 50 and 90. The first still answers at 47 and at 52, while 53 already belongs
// to item 1. Inside the window but past 90 is nowhere; x 300 is the first pixel outside.
TEST_F(HeaderTest, HitTestsAsATable) {
  struct Case {
    int x, y;
    UINT flags;
    int item;
  } cases[] = {
      {10, 5, HHT_ONHEADER, 0},   {47, 5, HHT_ONDIVIDER, 0}, {52, 5, HHT_ONDIVIDER, 0},
      {53, 5, HHT_ONHEADER, 1},   {88, 5, HHT_ONDIVIDER, 1}, {150, 5, HHT_NOWHERE, -1},
      {-1, 5, HHT_TOLEFT, -1},    {10, -2, HHT_ABOVE, -1},   {10, 25, HHT_BELOW, -1},
      {300, 5, HHT_TORIGHT, -1},
  };
  for (const Case& c : cases) {
    HDHITTESTINFO hit = {};
    hit.pt = {c.x, c.y};
    LRESULT answer = SendMessageA(header_, HDM_HITTEST, 0, (LPARAM)&hit);
    EXPECT_EQ(hit.flags, c.flags) << c.x << "," << c.y;
    EXPECT_EQ(hit.iItem, c.item) << c.x << "," << c.y;
    EXPECT_EQ(answer, c.item);
  }
}

TEST_F(HeaderTest, DraggingADividerTracksAndSetsTheWidthAtTheEnd) {
  Press(49, 5);  // one pixel left of item 0's divider at 50
  MoveTo(60, 5);
  MoveTo(71, 8);
  EXPECT_EQ(Width(0), 50) << "without HDS_FULLDRAG the width changes only at the end";
  Release(71, 8);
  ASSERT_EQ(g_notes.size(), 5u);
  // The press was one pixel left of the divider and that offset is kept: the pointer at 60 gives
  // 61, at 71 gives 72. HDN_ITEMCHANGED comes after HDN_ENDTRACK, since the width is stored only
  // then.
  const Note expected[] = {
      {HDN_BEGINTRACK, 0, 50}, {HDN_TRACK, 0, 61}, {HDN_TRACK, 0, 72}, {HDN_ENDTRACK, 0, 72},
      {HDN_ITEMCHANGED, 0, 72}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(g_notes[i].code, expected[i].code) << i;
    EXPECT_EQ(g_notes[i].item, expected[i].item) << i;
    EXPECT_EQ(g_notes[i].width, expected[i].width) << i;
  }
  EXPECT_EQ(Width(0), 72);
  EXPECT_EQ(GetCapture(), (HWND)0);

  // Dragging left of the item's own left edge stops at width 0.
  g_notes.clear();
  ZkResetInput();
  Press(72 + 40, 5);  // item 1's divider
  Release(10, 5);
  EXPECT_EQ(Width(1), 0);
}

TEST_F(HeaderTest, ARefusedBeginTrackStartsNoDrag) {
  g_refuseTrack = true;
  Press(50, 5);
  MoveTo(80, 5);
  Release(80, 5);
  // The single note shows that neither the move nor the release was taken for a drag or a title
  // click.
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].code, (UINT)HDN_BEGINTRACK);
  EXPECT_EQ(Width(0), 50);
  EXPECT_EQ(GetCapture(), (HWND)0);
}

TEST_F(HeaderTest, ItemsDeletedDuringADragEndTheDrag) {
  SetWindowLongA(header_, GWL_STYLE, WS_CHILD | WS_VISIBLE | HDS_FULLDRAG);
  g_deleteOnTrack = true;
  Press(50, 5);
  MoveTo(60, 5);
  MoveTo(70, 5);
  Release(70, 5);
  // The first HDN_TRACK deletes "Name". Had the drag gone on, the second move would have sent
  // another and deleted "Size" as well, leaving a count of 0.
  EXPECT_EQ(SendMessageA(header_, HDM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(Width(0), 40) << "the item left keeps its width";
  EXPECT_EQ(GetCapture(), (HWND)0);
}

TEST_F(HeaderTest, ATitleClickIsReportedOnlyWhenReleasedOverTheSameTitle) {
  Press(20, 5);
  Release(25, 6);
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].code, (UINT)HDN_ITEMCLICK);
  EXPECT_EQ(g_notes[0].item, 0);
  g_notes.clear();
  ZkResetInput();  // no double click
  Press(20, 5);
  Release(70, 5);  // over the next title
  EXPECT_TRUE(g_notes.empty());
  // Without HDS_BUTTONS titles are not buttons.
  SetWindowLongA(header_, GWL_STYLE, WS_CHILD | WS_VISIBLE);
  ZkResetInput();
  Press(20, 5);
  Release(20, 5);
  EXPECT_TRUE(g_notes.empty());
}

TEST_F(HeaderTest, ADoubleClickOnADividerIsReported) {
  Press(50, 5);
  Release(50, 5);
  Press(50, 5);
  Release(50, 5);
  // The first press already begins a track, so other notes come before the double click and only
  // the last one is checked.
  ASSERT_FALSE(g_notes.empty());
  EXPECT_EQ(g_notes.back().code, (UINT)HDN_DIVIDERDBLCLICK);
  EXPECT_EQ(g_notes.back().item, 0);
  EXPECT_EQ(Width(0), 50);
}

TEST_F(HeaderTest, LayoutPlacesTheHeaderAtTheTopOfTheSpace) {
  RECT space{5, 10, 205, 110};
  WINDOWPOS pos = {};
  HDLAYOUT layout{&space, &pos};
  ASSERT_TRUE(SendMessageA(header_, HDM_LAYOUT, 0, (LPARAM)&layout));
  EXPECT_EQ(pos.x, 5);
  EXPECT_EQ(pos.y, 10);
  EXPECT_EQ(pos.cx, 200);
  EXPECT_EQ(pos.cy, 20);  // the 13-pixel font and 7 of edges and margins
  EXPECT_EQ(space.top, 30);
}

TEST_F(HeaderTest, PaintsRaisedTitlesAndLetsTheParentColourAnItem) {
  Pump();
  const struct {
    int x, y;
    uint32_t pixel;
    const char* what;
  } probes[] = {
      {0, 0, 0xFFFFFF, "item 0 outer top-left edge"},
      {49, 10, 0x000000, "item 0 outer right edge"},
      {48, 10, 0x808080, "item 0 inner right edge"},
      {3, 3, 0xC0C0C0, "item 0 face"},
      {120, 10, 0xC0C0C0, "the rest of the row"},
  };
  for (const auto& p : probes) EXPECT_EQ(PixelAt(parent_, p.x, p.y), p.pixel) << p.what;
  ASSERT_FALSE(g_stages.empty());
  EXPECT_EQ(g_stages[0], (DWORD)CDDS_PREPAINT);
  // SetUp cleared the stages before creating the window, so one entry also means that creation and
  // both insertions led to a single paint.
  EXPECT_EQ(g_stages.size(), 1u) << "items are offered only when the parent asks";

  g_customDraw = 1;
  g_stages.clear();
  InvalidateRect(header_, nullptr, TRUE);
  UpdateWindow(header_);
  EXPECT_EQ(g_stages, (std::vector<DWORD>{CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT}));
  // PixelAt gives red in the high byte, 0xRRGGBB, the reverse of a COLORREF.
  EXPECT_EQ(PixelAt(parent_, 55, 3), 0xFFFF00u) << "item 1 face in the parent's background";
  EXPECT_EQ(PixelAt(parent_, 5, 3), 0xC0C0C0u);
  // Item 1's text "Size" is drawn in red from its left margin.
  int red = 0;
  for (int y = 2; y < 18; ++y)
    for (int x = 56; x < 80; ++x) red += PixelAt(parent_, x, y) == 0xFF0000u;
  // A loose bound keeps the check independent of exact glyph shapes: 24 by 16 pixels are probed
  // and more than 10 must be pure red.
  EXPECT_GT(red, 10);
}

}  // namespace
