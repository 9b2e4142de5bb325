// "SysListView32": items, columns, selection, sorting, finding, hit tests,
// label editing and input.
//
// State changes are offered to the parent (LVN_ITEMCHANGING; non-zero
// refuses) and reported after (LVN_ITEMCHANGED), whoever makes them. Only
// one item has the focus; with LVS_SINGLESEL selecting an item deselects
// the others. A label is edited in a child "Edit" window over the label:
// Enter keeps the text, Esc cancels, losing the focus keeps, and the
// parent's non-zero answer to LVN_ENDLABELEDIT takes the new text.
//
// Whenever the parent is called while the control walks its items (texts
// and images asked for, the comparator of a sort, notifications), the
// parent may insert, delete or sort; the generation counter tells the walk
// that its indexes are stale, and it stops instead of touching the wrong
// item.
#include "controls/ListView.h"

#include <algorithm>
#include <cstring>

#include "controls/CommonControlLook.h"
#include "controls/StandardControls.h"

namespace zk::controls::listview {
namespace {

#ifndef ES_AUTOHSCROLL
#define ES_AUTOHSCROLL 0x0080u
#endif
#ifndef ES_CENTER
#define ES_CENTER 0x0001u
#endif
#ifndef EM_SETSEL
#define EM_SETSEL 0x00B1u
#endif
#ifndef EN_KILLFOCUS
#define EN_KILLFOCUS 0x0200u
#endif

const UINT_PTR kEditTimer = 1;
const int kEditId = 1;
const int kHeaderId = 0;
// Longer item and column texts are cut at this many bytes when they are stored.
const int kMaxText = 1024;
const int kDispInfoBuffer = 1024;

LRESULT Notify(HWND hwnd, UINT code, NMHDR* hdr) { return zk::controls::NotifyParent(hwnd, code, hdr); }

bool Valid(const State& s, int index) { return index >= 0 && index < (int)s.items.size(); }

// The casts to short keep the sign: while the mouse is captured, a pointer left of or above the
// window has negative coordinates.
POINT PointOf(LPARAM lParam) { return POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)}; }

POINT PointerInClient(HWND hwnd) {
  DWORD pos = GetMessagePos();
  POINT p{(short)LOWORD(pos), (short)HIWORD(pos)};
  ScreenToClient(hwnd, &p);
  return p;
}

// Returns the parent's answer. The parent may insert, delete or sort before it returns, so a
// caller that goes on using an index must save s.generation first and compare it afterwards. For
// an index of -1 lParam stays 0.
LRESULT NotifyItem(HWND hwnd, State& s, UINT code, int index, UINT changed = 0, UINT oldState = 0,
                   UINT newState = 0) {
  NMLISTVIEW nm = {};
  nm.iItem = index;
  nm.uChanged = changed;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.ptAction = PointerInClient(hwnd);
  if (Valid(s, index)) nm.lParam = s.items[(size_t)index].param;
  return Notify(hwnd, code, &nm.hdr);
}

LRESULT NotifyActivate(HWND hwnd, State& s, UINT code, int index, POINT at) {
  NMITEMACTIVATE nm = {};
  nm.iItem = index;
  nm.ptAction = at;
  if (Valid(s, index)) nm.lParam = s.items[(size_t)index].param;
  if (GetKeyState(VK_SHIFT) < 0) nm.uKeyFlags |= 0x0004u;   // LVKF_SHIFT
  if (GetKeyState(VK_CONTROL) < 0) nm.uKeyFlags |= 0x0002u; // LVKF_CONTROL
  return Notify(hwnd, code, &nm.hdr);
}

// With a limit, just the first characters count, which turns the comparison into a prefix test:
// "Report" and "rep" with limit 3 are equal. Without one, a text that is the beginning of the
// other sorts before it.
int CompareFolded(const std::string& a, const std::string& b, size_t limit = std::string::npos) {
  size_t na = std::min(a.size(), limit), nb = std::min(b.size(), limit);
  size_t n = std::min(na, nb);
  for (size_t i = 0; i < n; ++i) {
    int x = (unsigned char)a[i], y = (unsigned char)b[i];
    // Windows-1252 letters fold as the list box folds them.
    if ((x >= 'A' && x <= 'Z') || (x >= 0xC0 && x <= 0xDE && x != 0xD7)) x += 0x20;
    if ((y >= 'A' && y <= 'Z') || (y >= 0xC0 && y <= 0xDE && y != 0xD7)) y += 0x20;
    if (x != y) return x < y ? -1 : 1;
  }
  return na == nb ? 0 : na < nb ? -1 : 1;
}

// ---- Scrolling -------------------------------------------------------------

bool VerticalScroll(HWND hwnd) { return !ColumnsAcross(hwnd); }

// Keeps the scroll position within the content. `origin` runs along the direction in which the
// view scrolls, and `originX` is the sideways position that the report view has in addition.
// Content of 1000 pixels in an area of 300 allows 0 to 700; content that fits gives 0.
void ClampOrigins(HWND hwnd, State& s) {
  SIZE content = ContentSize(hwnd, s);
  RECT area = ItemArea(hwnd, s);
  int shown = VerticalScroll(hwnd) ? area.bottom - area.top : area.right - area.left;
  int extent = VerticalScroll(hwnd) ? content.cy : content.cx;
  s.origin = std::max(0, std::min(s.origin, extent - shown));
  if (ViewOf(hwnd) == LVS_REPORT)
    s.originX = std::max(0, std::min(s.originX, (int)content.cx - (int)(area.right - area.left)));
  else
    s.originX = 0;
}

void PlaceHeader(HWND hwnd, State& s) {
  if (!s.header) return;
  bool shown = ViewOf(hwnd) == LVS_REPORT && !(StyleOf(hwnd) & LVS_NOCOLUMNHEADER);
  RECT client;
  GetClientRect(hwnd, &client);
  HDLAYOUT layout = {};
  RECT r = client;
  WINDOWPOS pos = {};
  layout.prc = &r;
  layout.pwpos = &pos;
  // The header control is asked for its own height, which comes back in pos.cy; the width and
  // position are worked out here.
  SendMessageA(s.header, HDM_LAYOUT, 0, (LPARAM)&layout);
  // The header is shifted left by originX, so it has to be that much wider to reach the right
  // edge: a client width of 300 scrolled by 50 with columns of 280 in total gives 350.
  int width = std::max((int)(client.right - client.left) + s.originX, ColumnLeft(s, (int)s.columns.size()));
  SetWindowPos(s.header, 0, -s.originX, 0, width, pos.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(s.header, shown ? SW_SHOWNA : SW_HIDE);
}

// A range includes its end, hence extent - 1: an extent of 1000 with a page of 300 lets the thumb
// reach 700, the same limit ClampOrigins sets.
void SetBar(HWND hwnd, int bar, bool need, int extent, int page, int pos) {
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = need ? extent - 1 : 0;
  si.nPage = need ? (UINT)page : 0;
  si.nPos = need ? pos : 0;
  DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  bool shown = (StyleOf(hwnd) & flag) != 0;
  // Showing or hiding a bar changes the client area and brings a WM_SIZE, so it is done just when
  // the state really differs.
  if (need != shown) ShowScrollBar(hwnd, bar, need);
  if (need) SetScrollInfo(hwnd, bar, &si, TRUE);
}

void UpdateScrollBars(HWND hwnd, State& s) {
  // SetBar can resize the client area, and the WM_SIZE this causes calls back into this function.
  // The flag ends that inner call at once.
  if (s.updatingBars) return;
  s.updatingBars = true;
  PlaceHeader(hwnd, s);
  ClampOrigins(hwnd, s);
  bool noScroll = (StyleOf(hwnd) & LVS_NOSCROLL) != 0;
  SIZE content = ContentSize(hwnd, s);
  RECT area = ItemArea(hwnd, s);
  int width = area.right - area.left, height = area.bottom - area.top;
  bool report = ViewOf(hwnd) == LVS_REPORT;
  bool vertical = VerticalScroll(hwnd);
  bool needV = !noScroll && vertical && content.cy > height && height > 0;
  // A view that scrolls vertically gets a horizontal bar just in report view, where the columns
  // can be wider than the window. The views with columns across use the horizontal bar as their
  // main one.
  bool needH = !noScroll && (vertical ? report && content.cx > width : content.cx > width) && width > 0;
  SetBar(hwnd, SB_VERT, needV, content.cy, height, s.origin);
  SetBar(hwnd, SB_HORZ, needH, content.cx, width, vertical ? s.originX : s.origin);
  // Placed a second time because clamping may have changed originX and the bars may have changed
  // the client width since the first.
  PlaceHeader(hwnd, s);
  s.updatingBars = false;
}

// Updates the layout at once. Clearing `stale` first means that a settle message still in the
// queue finds nothing left to do.
void Relayout(HWND hwnd, State& s) {
  s.stale = false;
  UpdateScrollBars(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// A registered message has a number from a range of its own, so it cannot collide with the LVM_
// messages or with the parent's private ones. The static keeps the lookup to the first call.
UINT SettleMessage() {
  static const UINT message = RegisterWindowMessageA("ZelkListViewSettle");
  return message;
}

// Items come and go in bursts (a folder of thousands is read item by
// item), so after an insertion or deletion the scroll bars are set once:
// when the next message needs the geometry, or when the queue comes to
// the message posted with the first change of the burst.
void RelayoutLater(HWND hwnd, State& s) {
  // A burst of 5000 insertions posts one message as long as nothing settles in between, since the
  // flag is already set from the second insertion on.
  if (!s.stale) PostMessageA(hwnd, SettleMessage(), 0, 0);
  s.stale = true;
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Settle(HWND hwnd, State& s) {
  if (!s.stale) return;
  // Cleared before the update, because the messages sent during it come through Handle, which
  // would otherwise settle again from inside.
  s.stale = false;
  UpdateScrollBars(hwnd, s);
}

// The messages that change or read items without their places.
bool KeepsGeometryStale(UINT message) {
  // Handle settles before each message that is not listed here, painting, mouse input and hit
  // tests among them. Adding a message to the list lets it run with the scroll bars and origins of
  // an earlier item count.
  switch (message) {
    case LVM_INSERTITEMA:
    case LVM_DELETEITEM:
    case LVM_DELETEALLITEMS:
    case LVM_SETITEMA:
    case LVM_GETITEMA:
    case LVM_SETITEMTEXTA:
    case LVM_GETITEMTEXTA:
    case LVM_GETITEMCOUNT:
    case LVM_SETITEMCOUNT:
    case LVM_GETITEMSTATE:
    case LVM_SETITEMSTATE:
    case LVM_GETNEXTITEM:
    case LVM_FINDITEMA:
    case LVM_SORTITEMS:
    case LVM_GETSELECTEDCOUNT:
    case WM_DESTROY:
    case WM_NCDESTROY:
      return true;
    default:
      return false;
  }
}

// Callers may pass positions outside the content, since UpdateScrollBars clamps them. The
// comparison comes after that, so scrolling further at either end causes no repaint.
void ScrollTo(HWND hwnd, State& s, int origin, int originX) {
  int oldOrigin = s.origin, oldX = s.originX;
  s.origin = origin;
  s.originX = originX;
  UpdateScrollBars(hwnd, s);
  if (s.origin != oldOrigin || s.originX != oldX) InvalidateRect(hwnd, nullptr, TRUE);
}

bool EnsureVisible(HWND hwnd, State& s, int index, bool partialOk) {
  if (!Valid(s, index)) return false;
  // A caller may come here straight after a notification in which the parent added items, so the
  // geometry is brought up to date before it is measured.
  Settle(hwnd, s);
  ItemParts parts = PartsOf(hwnd, s, index);
  RECT area = ItemArea(hwnd, s);
  int origin = s.origin;
  if (VerticalScroll(hwnd)) {
    bool partly = parts.bounds.bottom > area.top && parts.bounds.top < area.bottom;
    // An item above the area scrolls until its top is at the edge. For one below, the smaller
    // distance wins: in an area 0 to 100, an item at 90 to 110 scrolls by 10, while one at 20 to
    // 150 scrolls by 20, so that an item too tall for the area shows its top.
    if (!(partialOk && partly)) {
      if (parts.bounds.top < area.top)
        origin -= area.top - parts.bounds.top;
      else if (parts.bounds.bottom > area.bottom)
        origin += std::min(parts.bounds.bottom - area.bottom, parts.bounds.top - area.top);
    }
  } else {
    bool partly = parts.bounds.right > area.left && parts.bounds.left < area.right;
    SIZE cell = CellSize(hwnd, s);
    // Measures the full width of the cell, so the whole column comes into view and not merely the
    // part the item's bounds cover.
    RECT cellRect{parts.bounds.left, parts.bounds.top, parts.bounds.left + cell.cx, parts.bounds.bottom};
    if (!(partialOk && partly)) {
      if (cellRect.left < area.left)
        origin -= area.left - cellRect.left;
      else if (cellRect.right > area.right)
        origin += std::min(cellRect.right - area.right, cellRect.left - area.left);
    }
  }
  ScrollTo(hwnd, s, origin, s.originX);
  return true;
}

// ---- Items -----------------------------------------------------------------

void EndEdit(HWND hwnd, State& s, bool cancel);

// Shifts the indexes the state keeps when an item comes (delta 1) or goes
// (delta -1) at `index`.
void ShiftIndexes(State& s, int index, int delta) {
  // Keeps an index on its item: after an insertion at 2, a kept 3 becomes 4 and a kept 1 stays. An
  // index whose own item goes becomes -1, which means none, and -1 itself is left alone.
  auto shift = [&](int& kept) {
    if (kept < 0) return;
    if (delta < 0 && kept == index)
      kept = -1;
    else if (kept >= index)
      kept += delta;
  };
  shift(s.selectionMark);
  shift(s.editItem);
  shift(s.pendingEdit);
  shift(s.pressItem);
}

bool SetState(HWND hwnd, State& s, int index, UINT state, UINT mask);

// Takes the focus, or (single selection) the selection, from every other
// item before `index` gets it.
bool ClearOthers(HWND hwnd, State& s, int index, UINT bits) {
  for (int i = 0; i < (int)s.items.size(); ++i) {
    if (i == index || !(s.items[(size_t)i].state & bits)) continue;
    unsigned generation = s.generation;
    // A refusal by the parent, or a change to the list, ends the walk, and the item waiting for
    // the focus or selection then does not get it. Items already cleared stay cleared.
    if (!SetState(hwnd, s, i, 0, bits)) return false;
    if (s.generation != generation) return false;
  }
  return true;
}

// The one way an item's state changes. `mask` names the bits to touch and `state` their new
// values: old state 3 with state 0 and mask 2 gives 1. Returns false when the parent refuses or
// the list changes on the way, and true without a notification when there is nothing to change.
bool SetState(HWND hwnd, State& s, int index, UINT state, UINT mask) {
  if (!Valid(s, index)) return false;
  UINT old = s.items[(size_t)index].state;
  UINT next = (old & ~mask) | (state & mask);
  if (next == old) return true;
  unsigned generation = s.generation;
  if (NotifyItem(hwnd, s, LVN_ITEMCHANGING, index, LVIF_STATE, old, next)) return false;
  if (s.generation != generation || !Valid(s, index)) return false;
  // Just the bits that are newly set matter for the uniqueness rules; setting the focus on the
  // item that already has it takes it from no one.
  UINT gained = next & ~old;
  if (gained & LVIS_FOCUSED) {
    if (!ClearOthers(hwnd, s, index, LVIS_FOCUSED)) return false;
  }
  if ((gained & LVIS_SELECTED) && (StyleOf(hwnd) & LVS_SINGLESEL)) {
    if (!ClearOthers(hwnd, s, index, LVIS_SELECTED)) return false;
  }
  if (s.generation != generation || !Valid(s, index)) return false;
  // Read again because the notifications above may have changed this very item's state without
  // touching the generation; writing the earlier `next` would undo that.
  old = s.items[(size_t)index].state;
  next = (old & ~mask) | (state & mask);
  s.items[(size_t)index].state = next;
  InvalidateRect(hwnd, nullptr, FALSE);
  // The parent may delete the item in this call. The true that follows says the change was made,
  // not that the index is still good.
  NotifyItem(hwnd, s, LVN_ITEMCHANGED, index, LVIF_STATE, old, next);
  return true;
}

bool SetStateAll(HWND hwnd, State& s, UINT state, UINT mask) {
  bool ok = true;
  for (int i = 0; i < (int)s.items.size(); ++i) {
    unsigned generation = s.generation;
    // One refusal does not stop the walk; the remaining items are still tried and the result
    // becomes false. A change to the list does stop it.
    ok = SetState(hwnd, s, i, state, mask) && ok;
    if (s.generation != generation) return false;
  }
  return ok;
}

void StoreText(Item& item, int subItem, LPCSTR text) {
  if (subItem < 0) return;
  // Setting subitem 3 of an item with one text creates empty texts at 1 and 2. Growing the vector
  // can move its cells, so references into item.texts must not be kept across this call.
  if ((size_t)subItem >= item.texts.size()) item.texts.resize((size_t)subItem + 1);
  SubItem& cell = item.texts[(size_t)subItem];
  // LPSTR_TEXTCALLBACKA is a marker and not an address, so it has to be recognised before the
  // pointer is read. A null text stores an empty one.
  cell.callback = text == LPSTR_TEXTCALLBACKA;
  if (cell.callback || !text)
    cell.text.clear();
  else
    cell.text.assign(text, strnlen(text, (size_t)kMaxText));
}

int InsertPosition(HWND hwnd, State& s, int wanted, const std::string& text) {
  DWORD style = StyleOf(hwnd);
  int count = (int)s.items.size();
  // An unsorted list takes the wanted place, brought into range: index 1000 in a list of 5 appends
  // at 5.
  if (!(style & (LVS_SORTASCENDING | LVS_SORTDESCENDING))) return std::max(0, std::min(wanted, count));
  bool descending = (style & LVS_SORTDESCENDING) != 0;
  int at = 0;
  while (at < count) {
    const Item& other = s.items[(size_t)at];
    // An item whose label comes from the parent has an empty stored text and is placed as such;
    // the parent is not asked here.
    std::string otherText = other.texts.empty() ? std::string() : other.texts[0].text;
    int order = CompareFolded(otherText, text);
    // Equal texts do not end the walk, so a new item goes after those equal to it in both orders.
    if (descending ? order < 0 : order > 0) break;
    ++at;
  }
  return at;
}

// Fills the item from the fields named in the mask, puts it in place and then tells the parent.
// The generation is raised and the kept indexes are shifted before that, so the parent meets a
// consistent list. Returns the index the item was put at, or -1 for a null pointer or a subitem.
int InsertItem(HWND hwnd, State& s, const LVITEMA* in) {
  if (!in || in->iSubItem != 0) return -1;
  Item item;
  // The label cell exists from the start, because InsertPosition is given texts[0] even when the
  // caller passed no text.
  item.texts.resize(1);
  if (in->mask & LVIF_TEXT) StoreText(item, 0, in->pszText);
  if (in->mask & LVIF_IMAGE) item.image = in->iImage;
  if (in->mask & LVIF_PARAM) item.param = in->lParam;
  if (in->mask & LVIF_INDENT) item.indent = in->iIndent;
  UINT wantedState = (in->mask & LVIF_STATE) ? (in->state & in->stateMask) : 0;
  int at = InsertPosition(hwnd, s, in->iItem, item.texts[0].text);
  s.items.insert(s.items.begin() + at, item);
  ++s.generation;
  ShiftIndexes(s, at, 1);
  RelayoutLater(hwnd, s);
  // Saved after this insertion's own increase, so a difference later on means that the parent
  // changed the list during LVN_INSERTITEM and `at` may name another item.
  unsigned generation = s.generation;
  NotifyItem(hwnd, s, LVN_INSERTITEM, at);
  // The state goes through the usual offer, so focus and single selection
  // stay unique.
  if (wantedState && s.generation == generation) SetState(hwnd, s, at, wantedState, 0xFFFFu);
  return at;
}

BOOL DeleteItem(HWND hwnd, State& s, int index) {
  if (!Valid(s, index)) return FALSE;
  // An edit of this label is cancelled first, while its item still exists for the end notification
  // to describe.
  if (s.edit && s.editItem == index) EndEdit(hwnd, s, true);
  unsigned generation = s.generation;
  // Sent before the removal, so the parent can still read the item and release what its lParam
  // stands for. If it changes the list meanwhile, the index can no longer be relied on and nothing
  // is removed.
  NotifyItem(hwnd, s, LVN_DELETEITEM, index);
  if (s.generation != generation || !Valid(s, index)) return FALSE;
  s.items.erase(s.items.begin() + index);
  ++s.generation;
  ShiftIndexes(s, index, -1);
  RelayoutLater(hwnd, s);
  return TRUE;
}

BOOL DeleteAll(HWND hwnd, State& s) {
  if (s.edit) EndEdit(hwnd, s, true);
  if (s.items.empty()) return TRUE;
  unsigned generation = s.generation;
  // A non-zero answer spares the parent one LVN_DELETEITEM for each item.
  bool quiet = NotifyItem(hwnd, s, LVN_DELETEALLITEMS, -1) != 0;
  if (!quiet) {
    // If the parent changes the list during these messages, the remaining ones are not sent, but
    // the list is emptied all the same.
    for (int i = 0; i < (int)s.items.size() && s.generation == generation; ++i) NotifyItem(hwnd, s, LVN_DELETEITEM, i);
  }
  s.items.clear();
  ++s.generation;
  s.selectionMark = s.editItem = s.pendingEdit = s.pressItem = -1;
  s.origin = s.originX = 0;
  RelayoutLater(hwnd, s);
  return TRUE;
}

BOOL ReadItem(HWND hwnd, State& s, LVITEMA* out) {
  if (!out || !Valid(s, out->iItem) || out->iSubItem < 0) return FALSE;
  int index = out->iItem;
  if (out->mask & LVIF_TEXT) {
    // Fetching the text may call the parent, which may remove items. That is why the index is
    // tested again and the reference to the item is taken further down.
    std::string text = CellText(hwnd, s, index, out->iSubItem);
    if (!Valid(s, index)) return FALSE;
    if (out->pszText && out->pszText != LPSTR_TEXTCALLBACKA && out->cchTextMax > 0)
      zk::controls::CopyOut(text, out->pszText, out->cchTextMax, false);
  }
  const Item& item = s.items[(size_t)index];
  if (out->mask & LVIF_STATE) out->state = item.state & out->stateMask;
  if (out->mask & LVIF_IMAGE) out->iImage = item.image;
  if (out->mask & LVIF_PARAM) out->lParam = item.param;
  if (out->mask & LVIF_INDENT) out->iIndent = item.indent;
  return TRUE;
}

BOOL WriteItem(HWND hwnd, State& s, const LVITEMA* in) {
  if (!in || !Valid(s, in->iItem) || in->iSubItem < 0) return FALSE;
  int index = in->iItem;
  Item& item = s.items[(size_t)index];
  if (in->mask & LVIF_TEXT) StoreText(item, in->iSubItem, in->pszText);
  // Image, lParam and indent belong to the item as a whole, so they are ignored when a subitem is
  // addressed.
  if (in->iSubItem == 0) {
    if (in->mask & LVIF_IMAGE) item.image = in->iImage;
    if (in->mask & LVIF_PARAM) item.param = in->lParam;
    if (in->mask & LVIF_INDENT) item.indent = in->iIndent;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  // Comes last because it calls the parent, after which the reference `item` may no longer be
  // good. The answer is then SetState's, so a refused state gives FALSE although the other fields
  // were written.
  if (in->iSubItem == 0 && (in->mask & LVIF_STATE)) return SetState(hwnd, s, index, in->state, in->stateMask);
  return TRUE;
}

// The neighbour of `from` on screen in a direction, or -1.
int Neighbour(HWND hwnd, State& s, int from, UINT direction) {
  int count = (int)s.items.size();
  if (!Valid(s, from)) return -1;
  // In report view items lie one below the other, so there is nothing to the left or right.
  if (ViewOf(hwnd) == LVS_REPORT) {
    if (direction == LVNI_ABOVE) return from > 0 ? from - 1 : -1;
    if (direction == LVNI_BELOW) return from + 1 < count ? from + 1 : -1;
    return -1;
  }
  int perLine = CellsPerLine(hwnd, s);
  bool across = ColumnsAcross(hwnd);
  // Along a line the index steps by one; across lines by a line's length.
  int step = 0;
  if (direction == LVNI_ABOVE) step = across ? -1 : -perLine;
  if (direction == LVNI_BELOW) step = across ? 1 : perLine;
  if (direction == LVNI_TOLEFT) step = across ? -perLine : -1;
  if (direction == LVNI_TORIGHT) step = across ? perLine : 1;
  bool alongLine = across ? (direction == LVNI_ABOVE || direction == LVNI_BELOW)
                          : (direction == LVNI_TOLEFT || direction == LVNI_TORIGHT);
  int to = from + step;
  if (to < 0 || to >= count || step == 0) return -1;
  // A step along a line must not spill into the next one: with 4 icons to a line, going right from
  // 3 gives 4, but 4 / 4 is 1 and 3 / 4 is 0, so there is no neighbour.
  if (alongLine && to / perLine != from / perLine) return -1;
  return to;
}

int NextItem(HWND hwnd, State& s, int start, UINT flags) {
  UINT direction = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
  UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
  // An item must have all the wanted bits; with none asked for, each item matches.
  auto matches = [&](int i) { return (s.items[(size_t)i].state & wanted) == wanted; };
  if (direction) {
    // Goes on in the same direction until an item matches, so items without the wanted state are
    // stepped over.
    for (int i = Neighbour(hwnd, s, start, direction); i >= 0; i = Neighbour(hwnd, s, i, direction))
      if (matches(i)) return i;
    return -1;
  }
  // The start item itself is left out; -1 begins at item 0.
  for (int i = start < 0 ? 0 : start + 1; i < (int)s.items.size(); ++i)
    if (matches(i)) return i;
  return -1;
}

int FindItem(HWND hwnd, State& s, int start, const LVFINDINFOA* info) {
  if (!info) return -1;
  int count = (int)s.items.size();
  if (count == 0) return -1;
  int first = start < 0 || start >= count ? 0 : start + 1;
  bool wrap = (info->flags & LVFI_WRAP) != 0;
  // Start 4 of 10 looks at 5 to 9, five steps. With LVFI_WRAP there are ten steps, ending at the
  // start item itself; a start below 0 covers the whole list either way.
  int steps = wrap || start < 0 ? count : count - first;
  std::string wanted = (info->flags & (LVFI_STRING | LVFI_PARTIAL)) && info->psz ? info->psz : "";
  unsigned generation = s.generation;
  for (int n = 0; n < steps; ++n) {
    // The remainder also brings the search back to 0 when the start is the last item and `first`
    // equals the count.
    int i = (first + n) % count;
    // A search by lParam takes precedence over the text flags and does not call the parent.
    if (info->flags & LVFI_PARAM) {
      if (s.items[(size_t)i].param == info->lParam) return i;
      continue;
    }
    if (!(info->flags & (LVFI_STRING | LVFI_PARTIAL))) continue;
    std::string text = CellText(hwnd, s, i, 0);
    // Fetching a label may have called the parent; if the list changed, the count and indexes of
    // this walk are out of date and the search gives up.
    if (s.generation != generation) return -1;
    bool found = (info->flags & LVFI_PARTIAL) ? CompareFolded(text, wanted, wanted.size()) == 0 && text.size() >= wanted.size()
                                             : CompareFolded(text, wanted) == 0;
    if (found) return i;
  }
  return -1;
}

// A merge sort of its own: the comparator is the parent's, and a comparator
// that contradicts itself must cost order, never memory.
template <typename Less>
void MergeSort(std::vector<int>& order, Less less) {
  std::vector<int> scratch(order.size());
  for (size_t width = 1; width < order.size(); width *= 2) {
    for (size_t lo = 0; lo < order.size(); lo += 2 * width) {
      // Both ends are clipped to the size: with 5 entries and width 2, the block at 4 has mid and
      // hi at 5, and its single entry is just copied.
      size_t mid = std::min(lo + width, order.size()), hi = std::min(lo + 2 * width, order.size());
      // The right-hand entry is taken only when it is strictly less, so equal items keep their
      // order. Each step moves exactly one index whatever the comparator says, so the result holds
      // each index once.
      size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) scratch[out++] = less(order[b], order[a]) ? order[b++] : order[a++];
      while (a < mid) scratch[out++] = order[a++];
      while (b < hi) scratch[out++] = order[b++];
    }
    order.swap(scratch);
  }
}

BOOL SortItems(HWND hwnd, State& s, PFNLVCOMPARE compare, LPARAM sortParam) {
  if (!compare) return FALSE;
  if (s.edit) EndEdit(hwnd, s, true);
  // The comparator works on a copy of the lParams, so the values it is given stay readable even if
  // it changes the list while the sort is running.
  std::vector<LPARAM> params;
  for (const Item& item : s.items) params.push_back(item.param);
  std::vector<int> order(s.items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = (int)i;
  unsigned generation = s.generation;
  MergeSort(order, [&](int a, int b) { return compare(params[(size_t)a], params[(size_t)b], sortParam) < 0; });
  // The comparator may have changed the list; its order then means nothing.
  if (s.generation != generation || order.size() != s.items.size()) return FALSE;
  std::vector<Item> sorted;
  sorted.reserve(order.size());
  // The inverse of `order`: if order is {2, 0, 1}, then where[2] = 0, where[0] = 1 and where[1] =
  // 2. It turns an old index into the new one.
  std::vector<int> where(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    // Items are moved out of the list from here on, so the check above has to come first and
    // nothing in this loop may call the parent.
    sorted.push_back(std::move(s.items[(size_t)order[i]]));
    where[(size_t)order[i]] = (int)i;
  }
  s.items.swap(sorted);
  // The count is the same but the indexes mean other items, so walks that are under way further up
  // the stack have to stop.
  ++s.generation;
  auto moved = [&](int& kept) {
    if (kept >= 0 && kept < (int)where.size()) kept = where[(size_t)kept];
  };
  moved(s.selectionMark);
  moved(s.pendingEdit);
  moved(s.pressItem);
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// ---- Columns ---------------------------------------------------------------

void HeaderItemOf(const Column& column, HDITEMA* hd) {
  hd->mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
  // Points into the column's own string, so the structure is good just until the column changes.
  // Both users send it on at once.
  hd->pszText = (LPSTR)column.text.c_str();
  hd->cchTextMax = (int)column.text.size() + 1;
  hd->cxy = column.width;
  hd->fmt = HDF_STRING | ((column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? HDF_RIGHT
                          : (column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? HDF_CENTER
                                                                               : HDF_LEFT);
}

// Changes the fields named in the mask and leaves the rest. A negative width or subitem becomes 0,
// so the automatic widths are not available this way.
void ApplyColumn(Column& column, const LVCOLUMNA* in) {
  if (in->mask & LVCF_FMT) column.fmt = in->fmt;
  if (in->mask & LVCF_WIDTH) column.width = std::max(0, in->cx);
  if ((in->mask & LVCF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKA)
    column.text.assign(in->pszText, strnlen(in->pszText, (size_t)kMaxText));
  if (in->mask & LVCF_SUBITEM) column.subItem = std::max(0, in->iSubItem);
}

int InsertColumn(HWND hwnd, State& s, int position, const LVCOLUMNA* in) {
  if (!in || position < 0) return -1;
  int at = std::min(position, (int)s.columns.size());
  Column column;
  // A column shows the subitem with its own number unless LVCF_SUBITEM says otherwise, hence this
  // default before ApplyColumn.
  column.subItem = at;
  ApplyColumn(column, in);
  if (at == 0) column.fmt = LVCFMT_LEFT;  // the first column always reads from the left
  s.columns.insert(s.columns.begin() + at, column);
  if (s.header) {
    HDITEMA hd = {};
    HeaderItemOf(s.columns[(size_t)at], &hd);
    // The header gets its item at the same position, since SyncHeaderItem and HeaderNotify use one
    // number for both the column and the header item.
    SendMessageA(s.header, HDM_INSERTITEMA, (WPARAM)at, (LPARAM)&hd);
  }
  Relayout(hwnd, s);
  return at;
}

void SyncHeaderItem(State& s, int column) {
  if (!s.header) return;
  HDITEMA hd = {};
  HeaderItemOf(s.columns[(size_t)column], &hd);
  SendMessageA(s.header, HDM_SETITEMA, (WPARAM)column, (LPARAM)&hd);
}

int AutoWidth(HWND hwnd, State& s, int column, bool useHeader) {
  int widest = 0;
  int sub = s.columns[(size_t)column].subItem;
  unsigned generation = s.generation;
  // The texts may come from the parent, and the measuring stops if that changes the list.
  for (int i = 0; i < (int)s.items.size() && s.generation == generation; ++i)
    widest = std::max(widest, TextWidth(hwnd, s, CellText(hwnd, s, i, sub)));
  // A widest text of 80 pixels gives 92. The first column also needs room for the icons: with
  // small images 16 wide and no state images it becomes 108.
  widest += 12;
  if (column == 0) widest += IconSize(s.smallImages).cx + IconSize(s.stateImages).cx;
  if (useHeader) widest = std::max(widest, TextWidth(hwnd, s, s.columns[(size_t)column].text) + 12);
  return widest;
}

BOOL SetColumnWidth(HWND hwnd, State& s, int column, int width) {
  if (ViewOf(hwnd) == LVS_LIST) {
    // The list view has no real columns; its one width, addressed as column 0, applies to each of
    // its cells.
    if (column != 0 || width < 0) return FALSE;
    s.listWidth = width;
    Relayout(hwnd, s);
    return TRUE;
  }
  if (column < 0 || column >= (int)s.columns.size()) return FALSE;
  // The automatic widths are negative numbers, so they are turned into pixels before negative
  // widths are rejected.
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER)
    width = AutoWidth(hwnd, s, column, width == LVSCW_AUTOSIZE_USEHEADER);
  // The column is tested a second time because measuring may have called the parent, which can
  // delete columns.
  if (width < 0 || column >= (int)s.columns.size()) return FALSE;
  s.columns[(size_t)column].width = width;
  SyncHeaderItem(s, column);
  Relayout(hwnd, s);
  return TRUE;
}

// ---- Hit tests -------------------------------------------------------------

int HitTest(HWND hwnd, State& s, LVHITTESTINFO* info, bool subItems) {
  RECT area = ItemArea(hwnd, s);
  POINT p = info->pt;
  info->flags = 0;
  info->iItem = -1;
  info->iSubItem = 0;
  // A point outside the item area can carry two flags at once, such as above and to the left, and
  // names no item.
  if (p.y < area.top) info->flags |= LVHT_ABOVE;
  if (p.y >= area.bottom) info->flags |= LVHT_BELOW;
  if (p.x < area.left) info->flags |= LVHT_TOLEFT;
  if (p.x >= area.right) info->flags |= LVHT_TORIGHT;
  if (info->flags) return -1;
  int candidate = -1;
  if (ViewOf(hwnd) == LVS_REPORT) {
    int row = RowHeight(hwnd, s);
    // The scroll position is added back in: with the area starting at 20, an origin of 32 and rows
    // of 16, y = 30 gives (10 + 32) / 16 = row 2.
    candidate = (p.y - area.top + s.origin) / row;
  } else {
    SIZE cell = CellSize(hwnd, s);
    int perLine = CellsPerLine(hwnd, s);
    int col = (p.x - area.left + (ColumnsAcross(hwnd) ? s.origin : 0)) / std::max(1, (int)cell.cx);
    int line = (p.y - area.top + (ColumnsAcross(hwnd) ? 0 : s.origin)) / std::max(1, (int)cell.cy);
    if (ColumnsAcross(hwnd)) {
      if (line < perLine) candidate = col * perLine + line;
    } else if (col < perLine) {
      candidate = line * perLine + col;
    }
  }
  if (!Valid(s, candidate)) {
    info->flags = LVHT_NOWHERE;
    return -1;
  }
  unsigned generation = s.generation;
  ItemParts parts = PartsOf(hwnd, s, candidate);  // may ask the parent for the label
  if (s.generation != generation || !Valid(s, candidate)) {
    info->flags = LVHT_NOWHERE;
    return -1;
  }
  UINT flags = 0;
  // The order decides where parts overlap: state icon, icon, label, then the rest of the row. The
  // rest of a row counts as the label just in report view, with full-row selection or when
  // subitems are asked for. A state icon is hit only if the item has a state image.
  if (PtInRect(&parts.stateIcon, p) && (s.items[(size_t)candidate].state & LVIS_STATEIMAGEMASK))
    flags = LVHT_ONITEMSTATEICON;
  else if (PtInRect(&parts.icon, p))
    flags = LVHT_ONITEMICON;
  else if (PtInRect(&parts.label, p))
    flags = LVHT_ONITEMLABEL;
  else if (ViewOf(hwnd) == LVS_REPORT && PtInRect(&parts.bounds, p) &&
           ((s.exStyle & LVS_EX_FULLROWSELECT) || subItems))
    flags = LVHT_ONITEMLABEL;
  if (!flags) {
    info->flags = LVHT_NOWHERE;
    return -1;
  }
  info->flags = flags;
  info->iItem = candidate;
  if (subItems && ViewOf(hwnd) == LVS_REPORT) {
    // Column positions are counted from the start of the content, so the sideways scroll is added
    // before they are compared.
    int x = p.x + s.originX;
    for (size_t c = 0; c < s.columns.size(); ++c)
      if (x >= ColumnLeft(s, (int)c) && x < ColumnLeft(s, (int)c + 1)) info->iSubItem = (int)c;
  }
  return candidate;
}

BOOL ItemRect(HWND hwnd, State& s, int index, RECT* r) {
  if (!r || !Valid(s, index)) return FALSE;
  // The caller passes the wanted part in `left`, so it has to be read before the rectangle is
  // overwritten.
  int code = r->left;
  ItemParts parts = PartsOf(hwnd, s, index);
  switch (code) {
    case LVIR_BOUNDS: {
      RECT all = parts.bounds;
      UnionRect(&all, &parts.bounds, &parts.label);
      *r = all;
      return TRUE;
    }
    case LVIR_ICON: *r = parts.icon; return TRUE;
    case LVIR_LABEL: *r = parts.label; return TRUE;
    case LVIR_SELECTBOUNDS: {
      RECT all = parts.icon;
      UnionRect(&all, &parts.icon, &parts.label);
      *r = all;
      return TRUE;
    }
    default: return FALSE;
  }
}

BOOL SubItemRect(HWND hwnd, State& s, int index, RECT* r) {
  if (!r || !Valid(s, index) || ViewOf(hwnd) != LVS_REPORT) return FALSE;
  // The request arrives in the rectangle itself: the column in `top`, the part in `left`.
  int column = r->top, code = r->left;
  if (column < 0 || column >= (int)s.columns.size()) return FALSE;
  // The first column has an icon and a label, so the part matters and ItemRect answers. In the
  // other columns the whole cell is returned whatever part was asked for.
  if (column == 0) {
    r->left = code;
    return ItemRect(hwnd, s, index, r);
  }
  ItemParts parts = PartsOf(hwnd, s, index);
  int left = ColumnLeft(s, column) - s.originX;
  *r = RECT{left, parts.bounds.top, left + s.columns[(size_t)column].width, parts.bounds.bottom};
  return TRUE;
}

// ---- Label editing ---------------------------------------------------------

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND list = GetParent(edit);
  State* s = list ? StateOf(list) : nullptr;
  WNDPROC base = s && s->edit == edit ? s->editProc : nullptr;
  if (!base) return DefWindowProcA(edit, message, wParam, lParam);
  if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    // The edit window is normally destroyed by this call, so the message is not passed on
    // afterwards.
    EndEdit(list, *s, wParam == VK_ESCAPE);
    return 0;
  }
  if (message == WM_CHAR && (wParam == '\r' || wParam == 27)) return 0;
  // Without this flag a dialog would take Enter and Esc for its default and cancel buttons, and
  // the edit would not see them.
  if (message == WM_GETDLGCODE) return CallWindowProcA(base, edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
  return CallWindowProcA(base, edit, message, wParam, lParam);
}

// Describes the item for a label notification. The structure points into `text`, which therefore
// has to outlive the call to the parent.
void FillDispItem(State& s, int index, LVITEMA* item, const std::string& text) {
  const Item& it = s.items[(size_t)index];
  item->mask = LVIF_TEXT | LVIF_STATE | LVIF_PARAM | LVIF_IMAGE;
  item->iItem = index;
  item->state = it.state;
  item->stateMask = 0xFFFFu;
  item->iImage = it.image;
  item->lParam = it.param;
  item->pszText = (LPSTR)text.c_str();
  item->cchTextMax = (int)text.size() + 1;
}

// The state forgets the editor before the window is destroyed. Destroying it can take away the
// focus and send EN_KILLFOCUS, which WM_COMMAND then ignores because s.edit is already 0.
void DropEditor(State& s) {
  HWND edit = s.edit;
  SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)s.editProc);
  s.edit = 0;
  s.editItem = -1;
  s.editProc = nullptr;
  DestroyWindow(edit);
}

HWND BeginEdit(HWND hwnd, State& s, int index) {
  // A running edit ends with its text kept before another starts, since the state has room for one
  // editor.
  if (s.edit) EndEdit(hwnd, s, false);
  if (!Valid(s, index)) return 0;
  EnsureVisible(hwnd, s, index, false);
  if (!Valid(s, index)) return 0;
  unsigned generation = s.generation;
  std::string text = CellText(hwnd, s, index, 0);
  // The text and the parts may both come from the parent, so the generation is compared after
  // each; otherwise the editor could open over another item's label.
  if (s.generation != generation) return 0;
  ItemParts parts = PartsOf(hwnd, s, index);
  if (s.generation != generation) return 0;
  RECT client;
  GetClientRect(hwnd, &client);
  RECT r = parts.label;
  bool icons = ViewOf(hwnd) == LVS_ICON;
  int minimum = icons ? 0 : 60;
  // Outside the icon view the editor leaves room to type: a label from 40 to 80 gets a right edge
  // of max(120, 100) = 120, and one from 10 to 15 gets max(55, 70) = 70, limited by the client
  // area.
  if (!icons) r.right = std::min((int)client.right, std::max((int)r.right + 40, (int)r.left + minimum));
  HINSTANCE instance = (HINSTANCE)GetWindowLongPtrA(hwnd, GWLP_HINSTANCE);
  DWORD style = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | (icons ? ES_CENTER : 0);
  HWND edit = CreateWindowExA(0, "Edit", text.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd,
                              (HMENU)(intptr_t)kEditId, instance, nullptr);
  if (!edit) return 0;
  s.edit = edit;
  s.editItem = index;
  s.editProc = (WNDPROC)SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)EditProc);
  s.pendingEdit = -1;
  SendMessageA(edit, WM_SETFONT, (WPARAM)zk::controls::FontOrDefault(s.font), 0);
  // The editor exists, hidden, while the parent hears LVN_BEGINLABELEDIT,
  // so that it can take it over (LVM_GETEDITCONTROL) or limit it.
  NMLVDISPINFOA info = {};
  FillDispItem(s, index, &info.item, text);
  bool refused = Notify(hwnd, LVN_BEGINLABELEDITA, &info.hdr) != 0;
  // During the notification the parent may have destroyed the list or ended this edit. The editor
  // is then gone already and must not be dropped a second time.
  if (!IsWindow(hwnd) || s.edit != edit) return 0;
  if (refused || s.generation != generation || !Valid(s, index)) {
    DropEditor(s);  // no edit began, so no end is told
    return 0;
  }
  SendMessageA(edit, EM_SETSEL, 0, -1);
  ShowWindow(edit, SW_SHOW);
  // The focus goes over last, when the editor is visible and its text selected. Losing it again
  // ends the edit through EN_KILLFOCUS.
  SetFocus(edit);
  InvalidateRect(hwnd, nullptr, FALSE);
  return edit;
}

void EndEdit(HWND hwnd, State& s, bool cancel) {
  // The parent's handler and the loss of focus can both lead back here while an edit is ending;
  // `ending` keeps those calls from notifying twice.
  if (!s.edit || s.ending) return;
  s.ending = true;
  HWND edit = s.edit;
  int index = s.editItem;
  std::string text;
  int length = GetWindowTextLengthA(edit);
  if (length > 0) {
    std::vector<char> buffer((size_t)length + 1);
    GetWindowTextA(edit, buffer.data(), length + 1);
    // The text is read first, because the parent may destroy the editor in the notification that
    // follows.
    text.assign(buffer.data());
  }
  if (Valid(s, index)) {
    unsigned generation = s.generation;
    NMLVDISPINFOA info = {};
    FillDispItem(s, index, &info.item, text);
    if (cancel) {
      // A null text is how the parent recognises a cancelled edit.
      info.item.pszText = nullptr;
      info.item.cchTextMax = 0;
    }
    LRESULT keep = Notify(hwnd, LVN_ENDLABELEDITA, &info.hdr);
    // Only an answer about the same item, at the same index, is taken.
    if (keep && !cancel && IsWindow(hwnd) && s.generation == generation && Valid(s, index)) {
      Item& item = s.items[(size_t)index];
      // A label supplied by the parent is not overwritten, since storing text here would turn it
      // into a fixed one. The parent has the new text from the notification and answers with it
      // when next asked.
      if (item.texts.empty() || !item.texts[0].callback) StoreText(item, 0, text.c_str());
    }
  }
  if (IsWindow(hwnd) && s.edit == edit) {
    // Asked before the window goes. If the user has already clicked into another window the focus
    // stays there; it returns to the list just when the editor still had it.
    bool hadFocus = GetFocus() == edit;
    DropEditor(s);
    if (hadFocus) SetFocus(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  s.ending = false;
}

// ---- Input -----------------------------------------------------------------

bool ControlDown() { return GetKeyState(VK_CONTROL) < 0; }
bool ShiftDown() { return GetKeyState(VK_SHIFT) < 0; }

// Selects exactly the items from the selection mark to `index` (or only
// `index`), and gives it the focus.
void SelectOnly(HWND hwnd, State& s, int index, bool range) {
  // A range needs a selection mark and a list that allows several items; otherwise the index
  // stands alone. Mark 5 and index 2 cover 2 to 5.
  int from = range && Valid(s, s.selectionMark) && !(StyleOf(hwnd) & LVS_SINGLESEL) ? s.selectionMark : index;
  int lo = std::min(from, index), hi = std::max(from, index);
  unsigned generation = s.generation;
  // The items outside are deselected before those inside are selected. Each step may call the
  // parent, and both loops stop as soon as it changes the list.
  for (int i = 0; i < (int)s.items.size() && s.generation == generation; ++i)
    if ((i < lo || i > hi) && (s.items[(size_t)i].state & LVIS_SELECTED)) SetState(hwnd, s, i, 0, LVIS_SELECTED);
  for (int i = lo; i <= hi && s.generation == generation; ++i)
    SetState(hwnd, s, i, i == index ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_SELECTED,
             i == index ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_SELECTED);
  // A range leaves the mark in place, so the next Shift action extends from the same item.
  if (s.generation == generation && !range) s.selectionMark = index;
}

void ButtonDown(HWND hwnd, State& s, POINT p, UINT button, WPARAM keys) {
  const bool control = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
  // Ended before the hit test, because the parent's answer may change a label or the list.
  if (s.edit) EndEdit(hwnd, s, false);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // Cancels an edit still waiting from an earlier click, so that it does not open in the middle of
  // this press.
  KillTimer(hwnd, kEditTimer);
  LVHITTESTINFO hit = {};
  hit.pt = p;
  int index = HitTest(hwnd, s, &hit, false);
  s.pendingEdit = -1;
  // The press is recorded before the selection changes and the parent is called. The capture
  // brings the move and the release here even when the pointer leaves the window.
  s.pressed = true;
  s.pressPoint = p;
  s.pressItem = index;
  s.pressButton = button;
  SetCapture(hwnd);
  bool multi = !(StyleOf(hwnd) & LVS_SINGLESEL);
  if (index < 0) {
    // A left press on empty space clears the selection, except with Ctrl or Shift in a
    // multiple-selection list, where the user is adding to it.
    if (button == VK_LBUTTON && !(multi && (control || shift))) SetStateAll(hwnd, s, 0, LVIS_SELECTED);
    return;
  }
  const UINT before = s.items[(size_t)index].state;
  if (button == VK_RBUTTON) {
    // A right press keeps a selection it falls into.
    if (!(before & LVIS_SELECTED)) SelectOnly(hwnd, s, index, false);
    return;
  }
  if (multi && control) {
    // The mask covers both bits: the item gets the focus in either case, while its selection turns
    // into the opposite of what it was before the press.
    SetState(hwnd, s, index, (before & LVIS_SELECTED) ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED,
             LVIS_SELECTED | LVIS_FOCUSED);
    if (Valid(s, index)) s.selectionMark = index;
    return;
  }
  if (multi && shift) {
    SelectOnly(hwnd, s, index, true);
    return;
  }
  // A click edits a label just if the item had the focus and was the sole selected one before this
  // press. No selected item after it, and it being the first from the top, together show that
  // there is no other.
  bool editable = (StyleOf(hwnd) & LVS_EDITLABELS) && (hit.flags & LVHT_ONITEMLABEL) &&
                  (before & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED) &&
                  NextItem(hwnd, s, index, LVNI_SELECTED) < 0 && NextItem(hwnd, s, -1, LVNI_SELECTED) == index;
  // A press on a selected item leaves a multiple selection alone until the
  // release, so that the whole selection can be dragged.
  if (!(before & LVIS_SELECTED)) SelectOnly(hwnd, s, index, false);
  // This merely marks the item; the timer that opens the editor starts with the release.
  if (editable && Valid(s, index)) s.pendingEdit = index;
}

void ButtonUp(HWND hwnd, State& s, POINT p, UINT button, WPARAM keys) {
  const bool plain = !(keys & (MK_CONTROL | MK_SHIFT));
  // A drag or a lost capture has already cleared `pressed`, so the release after it is not
  // reported as a click.
  if (!s.pressed || s.pressButton != button) return;
  s.pressed = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  int index = s.pressItem;
  s.pressItem = -1;
  // A pending edit means that the item is already the sole selected one, so there is nothing to
  // reduce.
  if (button == VK_LBUTTON && Valid(s, index) && plain && s.pendingEdit < 0) {
    // The release of a plain click on a selected item leaves it alone selected.
    if (s.items[(size_t)index].state & LVIS_SELECTED) SelectOnly(hwnd, s, index, false);
  }
  // Waits for the double-click time, since a second click within it means opening the item;
  // WM_LBUTTONDBLCLK then stops the timer.
  if (button == VK_LBUTTON && Valid(s, s.pendingEdit)) SetTimer(hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
  LVHITTESTINFO hit = {};
  hit.pt = p;
  // The click is reported for what lies under the pointer now, which can differ from the pressed
  // item and is -1 over empty space.
  int under = HitTest(hwnd, s, &hit, true);
  NotifyActivate(hwnd, s, button == VK_LBUTTON ? NM_CLICK : NM_RCLICK, under, p);
}

void MouseMove(HWND hwnd, State& s, POINT p) {
  if (!s.pressed || !Valid(s, s.pressItem)) return;
  int dx = GetSystemMetrics(SM_CXDRAG), dy = GetSystemMetrics(SM_CYDRAG);
  if (dx <= 0) dx = 4;
  if (dy <= 0) dy = 4;
  // Small movements during a click do not count; the pointer has to leave the system's drag
  // distance in at least one direction.
  if (std::abs(p.x - s.pressPoint.x) <= dx && std::abs(p.y - s.pressPoint.y) <= dy) return;
  int index = s.pressItem;
  UINT button = s.pressButton;
  // The press ends before the parent hears of the drag, so one press starts one drag, and the
  // parent can take the capture for itself.
  s.pressed = false;
  s.pressItem = -1;
  s.pendingEdit = -1;
  if (GetCapture() == hwnd) ReleaseCapture();
  NMLISTVIEW nm = {};
  nm.iItem = index;
  // The drag is reported from where the button went down, the place the user took hold of, not
  // from where the distance was exceeded.
  nm.ptAction = s.pressPoint;
  nm.lParam = s.items[(size_t)index].param;
  Notify(hwnd, button == VK_LBUTTON ? LVN_BEGINDRAG : LVN_BEGINRDRAG, &nm.hdr);
}

// In the views with cells a page is whole lines times the cells in a line: 3 lines of 4 icons give
// 12. The result counts at least one row or line, so paging moves even in a very small window.
int PageItems(HWND hwnd, State& s) {
  RECT area = ItemArea(hwnd, s);
  if (ViewOf(hwnd) == LVS_REPORT) return std::max(1, (int)(area.bottom - area.top) / RowHeight(hwnd, s));
  SIZE cell = CellSize(hwnd, s);
  int lines = ColumnsAcross(hwnd) ? (area.right - area.left) / std::max(1, (int)cell.cx)
                                  : (area.bottom - area.top) / std::max(1, (int)cell.cy);
  return std::max(1, lines) * CellsPerLine(hwnd, s);
}

void MoveFocus(HWND hwnd, State& s, int to) {
  if (!Valid(s, to)) return;
  // Ctrl moves the focus and leaves the selection as it is. Otherwise the selection follows, and
  // with Shift it stretches from the selection mark.
  if (ControlDown() && !(StyleOf(hwnd) & LVS_SINGLESEL))
    SetState(hwnd, s, to, LVIS_FOCUSED, LVIS_FOCUSED);
  else
    SelectOnly(hwnd, s, to, ShiftDown());
  EnsureVisible(hwnd, s, to, false);
}

void KeyDown(HWND hwnd, State& s, WPARAM key) {
  NMLVKEYDOWN nk = {};
  nk.wVKey = (WORD)key;
  // The parent hears of the key first and may change or destroy the list, so the count and the
  // focused item are read after this.
  Notify(hwnd, LVN_KEYDOWN, &nk.hdr);
  if (!IsWindow(hwnd) || s.items.empty()) return;
  int count = (int)s.items.size();
  int focus = NextItem(hwnd, s, -1, LVNI_FOCUSED);
  // Without a focused item an arrow key goes to item 0; at the edge of the view it stays on the
  // same item.
  auto step = [&](UINT direction) {
    if (focus < 0) return 0;
    int to = Neighbour(hwnd, s, focus, direction);
    return to < 0 ? focus : to;
  };
  switch (key) {
    case VK_UP: MoveFocus(hwnd, s, step(LVNI_ABOVE)); break;
    case VK_DOWN: MoveFocus(hwnd, s, step(LVNI_BELOW)); break;
    case VK_LEFT: MoveFocus(hwnd, s, step(LVNI_TOLEFT)); break;
    case VK_RIGHT: MoveFocus(hwnd, s, step(LVNI_TORIGHT)); break;
    case VK_HOME: MoveFocus(hwnd, s, 0); break;
    case VK_END: MoveFocus(hwnd, s, count - 1); break;
    case VK_PRIOR: MoveFocus(hwnd, s, std::max(0, (focus < 0 ? 0 : focus) - PageItems(hwnd, s))); break;
    case VK_NEXT: MoveFocus(hwnd, s, std::min(count - 1, (focus < 0 ? 0 : focus) + PageItems(hwnd, s))); break;
    case VK_SPACE:
      // Ctrl+Space flips the focused item in a multiple-selection list. Space by itself selects it
      // and leaves the others to SetState's single-selection rule.
      if (focus >= 0 && ControlDown() && !(StyleOf(hwnd) & LVS_SINGLESEL))
        SetState(hwnd, s, focus, (s.items[(size_t)focus].state & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
      else if (focus >= 0)
        SetState(hwnd, s, focus, LVIS_SELECTED, LVIS_SELECTED);
      break;
    case VK_F2:
      if (focus >= 0 && (StyleOf(hwnd) & LVS_EDITLABELS)) BeginEdit(hwnd, s, focus);
      break;
    case VK_RETURN: {
      NMHDR hdr = {};
      // A non-zero answer to NM_RETURN means that the parent has dealt with the key, and no
      // activation follows.
      if (!Notify(hwnd, NM_RETURN, &hdr) && IsWindow(hwnd) && focus >= 0 && Valid(s, focus))
        NotifyActivate(hwnd, s, LVN_ITEMACTIVATE, focus, POINT{0, 0});
      break;
    }
    default: break;
  }
}

// A typed character moves to the next item whose text begins with it.
void TypeAhead(HWND hwnd, State& s, WPARAM ch) {
  if (ch < 0x20 || s.items.empty()) return;
  int focus = NextItem(hwnd, s, -1, LVNI_FOCUSED);
  char wanted[2] = {(char)ch, 0};
  LVFINDINFOA info = {};
  info.flags = LVFI_PARTIAL | LVFI_WRAP;
  info.psz = wanted;
  // The search starts after the focused item and wraps, so typing a letter repeatedly goes round
  // the items that begin with it.
  int found = FindItem(hwnd, s, focus, &info);
  if (found >= 0) {
    SelectOnly(hwnd, s, found, false);
    EnsureVisible(hwnd, s, found, false);
  }
}

void HeaderNotify(HWND hwnd, State& s, NMHDR* hdr) {
  if (hdr->hwndFrom != s.header || !s.header) return;
  auto* nm = (NMHEADERA*)hdr;
  switch (hdr->code) {
    case HDN_TRACKA:
    case HDN_ITEMCHANGEDA: {
      if (nm->iItem < 0 || nm->iItem >= (int)s.columns.size()) return;
      HDITEMA hd = {};
      hd.mask = HDI_WIDTH;
      // While a divider is dragged the new width comes with the notification. For a finished
      // change the header is asked for the width it now holds.
      if (hdr->code == HDN_TRACKA && nm->pitem)
        hd.cxy = nm->pitem->cxy;
      else if (!SendMessageA(s.header, HDM_GETITEMA, (WPARAM)nm->iItem, (LPARAM)&hd))
        return;
      s.columns[(size_t)nm->iItem].width = std::max(0, hd.cxy);
      Relayout(hwnd, s);
      return;
    }
    case HDN_ITEMCLICKA: {
      if (StyleOf(hwnd) & LVS_NOSORTHEADER) return;
      NMLISTVIEW lv = {};
      // A click on a column header concerns no item; the column travels in iSubItem.
      lv.iItem = -1;
      lv.iSubItem = nm->iItem;
      Notify(hwnd, LVN_COLUMNCLICK, &lv.hdr);
      return;
    }
    default: return;
  }
}

void Scroll(HWND hwnd, State& s, int bar, WPARAM wParam) {
  bool report = ViewOf(hwnd) == LVS_REPORT;
  // The report view scrolls sideways through originX. In the other cases the bar moves origin,
  // whichever way the view runs.
  bool horizontalOfReport = report && bar == SB_HORZ;
  int pos = horizontalOfReport ? s.originX : s.origin;
  RECT area = ItemArea(hwnd, s);
  SIZE cell = report ? SIZE{8, RowHeight(hwnd, s)} : CellSize(hwnd, s);
  int line = bar == SB_VERT ? cell.cy : cell.cx;
  int page = bar == SB_VERT ? area.bottom - area.top : area.right - area.left;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    // The position in the message has 16 bits and is read as a signed number, so it reaches 32767
    // at most.
    case SB_THUMBPOSITION: pos = (short)HIWORD(wParam); break;
    case SB_TOP: pos = 0; break;
    // A number beyond the content, which ClampOrigins cuts down to the last position.
    case SB_BOTTOM: pos = 0x7FFFFFF; break;
    default: return;
  }
  if (horizontalOfReport)
    ScrollTo(hwnd, s, s.origin, pos);
  else
    ScrollTo(hwnd, s, pos, s.originX);
}

LRESULT SimpleNotify(HWND hwnd, UINT code) {
  NMHDR hdr = {};
  return Notify(hwnd, code, &hdr);
}

// The header exists in each view and is just hidden outside the report view, so columns can be set
// up before the view is switched.
void CreateHeader(HWND hwnd, State& s) {
  DWORD style = WS_CHILD | HDS_HORZ | ((StyleOf(hwnd) & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS);
  HINSTANCE instance = (HINSTANCE)GetWindowLongPtrA(hwnd, GWLP_HINSTANCE);
  s.header = CreateWindowExA(0, WC_HEADERA, "", style, 0, 0, 0, 0, hwnd, (HMENU)(intptr_t)kHeaderId, instance, nullptr);
  PlaceHeader(hwnd, s);
}

void DestroyImages(HWND hwnd, State& s) {
  // With this style the image lists belong to whoever set them. Without it the control destroys
  // them along with itself.
  if (StyleOf(hwnd) & LVS_SHAREIMAGELISTS) return;
  for (HIMAGELIST list : {s.normalImages, s.smallImages, s.stateImages})
    if (list) ImageList_Destroy(list);
  s.normalImages = s.smallImages = s.stateImages = 0;
}

LRESULT Handle(HWND hwnd, State& s, UINT message, WPARAM wParam, LPARAM lParam) {
  // The one place where postponed scroll-bar work is caught up with before a message uses the
  // geometry.
  if (s.stale && !KeepsGeometryStale(message)) Settle(hwnd, s);
  switch (message) {
    case WM_CREATE:
      CreateHeader(hwnd, s);
      UpdateScrollBars(hwnd, s);
      return 0;
    case WM_DESTROY:
      // The order matters: the edit is cancelled while its item exists, the parent hears of the
      // deleted items while the window still exists, and the image lists go last.
      if (s.edit) EndEdit(hwnd, s, true);
      DeleteAll(hwnd, s);
      DestroyImages(hwnd, s);
      return 0;
    case WM_NCDESTROY:
      // The state is marked and not freed here, since handlers further up the stack may still be
      // using it. Clearing the window's pointer makes StateOf return null for later messages.
      s.Dead = true;
      SetWindowLongPtrA(hwnd, 0, 0);
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      UpdateScrollBars(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      s.font = (HFONT)wParam;
      s.fontHeight = 0;
      if (s.header) SendMessageA(s.header, WM_SETFONT, wParam, lParam);
      Relayout(hwnd, s);
      return 0;
    case WM_GETFONT:
      return (LRESULT)s.font;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      s.focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      SimpleNotify(hwnd, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      SimpleNotify(hwnd, NM_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
      ButtonDown(hwnd, s, PointOf(lParam), VK_LBUTTON, wParam);
      return 0;
    case WM_RBUTTONDOWN:
      ButtonDown(hwnd, s, PointOf(lParam), VK_RBUTTON, wParam);
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(hwnd, s, PointOf(lParam), VK_LBUTTON, wParam);
      return 0;
    case WM_RBUTTONUP:
      ButtonUp(hwnd, s, PointOf(lParam), VK_RBUTTON, wParam);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, s, PointOf(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      // When another window takes the capture the press is dropped, so the next mouse move starts
      // no drag.
      if ((HWND)lParam != hwnd) s.pressed = false;
      return 0;
    case WM_LBUTTONDBLCLK: {
      // The first click may have marked the label for editing; a double click activates the item
      // instead.
      KillTimer(hwnd, kEditTimer);
      s.pendingEdit = -1;
      POINT p = PointOf(lParam);
      LVHITTESTINFO hit = {};
      hit.pt = p;
      int index = HitTest(hwnd, s, &hit, true);
      if (NotifyActivate(hwnd, s, NM_DBLCLK, index, p)) return 0;
      if (IsWindow(hwnd) && Valid(s, index)) NotifyActivate(hwnd, s, LVN_ITEMACTIVATE, index, p);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kEditTimer) {
        KillTimer(hwnd, kEditTimer);
        int index = s.pendingEdit;
        s.pendingEdit = -1;
        // The item may have lost its selection, or the list the focus, while the timer ran; the
        // editor then does not open.
        if (Valid(s, index) && (s.items[(size_t)index].state & LVIS_SELECTED) && GetFocus() == hwnd)
          BeginEdit(hwnd, s, index);
      }
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, s, wParam);
      return 0;
    case WM_CHAR:
      TypeAhead(hwnd, s, wParam);
      return 0;
    case WM_VSCROLL:
      Scroll(hwnd, s, SB_VERT, wParam);
      return 0;
    case WM_HSCROLL:
      Scroll(hwnd, s, SB_HORZ, wParam);
      return 0;
    case WM_MOUSEWHEEL: {
      // A turn of 240 is two notches and scrolls 2 * 3 = 6 lines. Turning away from the user is
      // positive and lowers the origin.
      int notches = (short)HIWORD(wParam) / WHEEL_DELTA;
      int line = ViewOf(hwnd) == LVS_REPORT ? RowHeight(hwnd, s)
                 : ColumnsAcross(hwnd)      ? (int)CellSize(hwnd, s).cx
                                            : (int)CellSize(hwnd, s).cy;
      ScrollTo(hwnd, s, s.origin - 3 * notches * line, s.originX);
      return 0;
    }
    case WM_COMMAND:
      // Clicking elsewhere ends the edit and offers the text to the parent. The handle is compared
      // so that just the current editor can cause this.
      if (s.edit && (HWND)lParam == s.edit && HIWORD(wParam) == EN_KILLFOCUS) EndEdit(hwnd, s, false);
      return 0;
    case WM_NOTIFY:
      if (lParam) HeaderNotify(hwnd, s, (NMHDR*)lParam);
      return 0;
    case WM_STYLECHANGED:
      if (wParam == (WPARAM)GWL_STYLE && lParam) {
        auto* change = (const STYLESTRUCT*)lParam;
        const DWORD layout = LVS_TYPEMASK | LVS_ALIGNMASK;
        // Only a new view or alignment moves the items; owner drawing and
        // selection bits switch without disturbing an edit or the scroll.
        if ((change->styleOld ^ change->styleNew) & layout) {
          // The editor sits at the label's old place, so it is closed before the items move.
          if (s.edit) EndEdit(hwnd, s, false);
          s.origin = 0;
          s.arranged = LVA_DEFAULT;
        }
        Relayout(hwnd, s);
      }
      return 0;

    case LVM_GETITEMCOUNT:
      return (LRESULT)s.items.size();
    case LVM_INSERTITEMA:
      return InsertItem(hwnd, s, (const LVITEMA*)lParam);
    case LVM_DELETEITEM:
      return DeleteItem(hwnd, s, (int)wParam);
    case LVM_DELETEALLITEMS:
      return DeleteAll(hwnd, s);
    case LVM_GETITEMA:
      return ReadItem(hwnd, s, (LVITEMA*)lParam);
    case LVM_SETITEMA:
      return WriteItem(hwnd, s, (const LVITEMA*)lParam);
    case LVM_GETITEMTEXTA: {
      auto* item = (LVITEMA*)lParam;
      if (!item || !Valid(s, (int)wParam) || !item->pszText || item->cchTextMax <= 0) return 0;
      std::string text = CellText(hwnd, s, (int)wParam, item->iSubItem);
      return zk::controls::CopyOut(text, item->pszText, item->cchTextMax, false);
    }
    case LVM_SETITEMTEXTA: {
      auto* item = (const LVITEMA*)lParam;
      if (!item || !Valid(s, (int)wParam) || item->iSubItem < 0) return FALSE;
      StoreText(s.items[(size_t)wParam], item->iSubItem, item->pszText);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return Valid(s, (int)wParam) ? (LRESULT)(s.items[(size_t)wParam].state & (UINT)lParam) : 0;
    case LVM_SETITEMSTATE: {
      auto* item = (const LVITEMA*)lParam;
      if (!item) return FALSE;
      // An index of -1 addresses all items; the result is TRUE when none of the changes was
      // refused.
      if ((int)wParam == -1) return SetStateAll(hwnd, s, item->state, item->stateMask);
      return SetState(hwnd, s, (int)wParam, item->state, item->stateMask);
    }
    case LVM_GETNEXTITEM:
      return NextItem(hwnd, s, (int)wParam, (UINT)LOWORD(lParam));
    case LVM_GETSELECTEDCOUNT: {
      int n = 0;
      for (const Item& item : s.items) n += (item.state & LVIS_SELECTED) != 0;
      return n;
    }
    case LVM_GETSELECTIONMARK:
      return s.selectionMark;
    case LVM_SETSELECTIONMARK: {
      int old = s.selectionMark;
      // An index outside the items removes the mark, after which a Shift selection starts from the
      // clicked item itself.
      s.selectionMark = Valid(s, (int)lParam) ? (int)lParam : -1;
      return old;
    }
    case LVM_FINDITEMA:
      return FindItem(hwnd, s, (int)wParam, (const LVFINDINFOA*)lParam);
    case LVM_SORTITEMS:
      return SortItems(hwnd, s, (PFNLVCOMPARE)lParam, (LPARAM)wParam);
    case LVM_SETITEMCOUNT:
      // A hint: room for that many items, so a large fill does not regrow.
      if ((int)wParam > 0) s.items.reserve((size_t)wParam);
      return TRUE;
    case LVM_HITTEST: {
      auto* info = (LVHITTESTINFO*)lParam;
      return info ? HitTest(hwnd, s, info, false) : -1;
    }
    case LVM_SUBITEMHITTEST: {
      auto* info = (LVHITTESTINFO*)lParam;
      return info ? HitTest(hwnd, s, info, true) : -1;
    }
    case LVM_GETITEMRECT:
      return ItemRect(hwnd, s, (int)wParam, (RECT*)lParam);
    case LVM_GETSUBITEMRECT:
      return SubItemRect(hwnd, s, (int)wParam, (RECT*)lParam);
    case LVM_GETITEMPOSITION: {
      if (!lParam || !Valid(s, (int)wParam)) return FALSE;
      ItemParts parts = PartsOf(hwnd, s, (int)wParam);
      *(POINT*)lParam = POINT{parts.bounds.left, parts.bounds.top};
      return TRUE;
    }
    case LVM_SETITEMPOSITION:
      return FALSE;  // every view keeps its items arranged
    case LVM_ENSUREVISIBLE:
      return EnsureVisible(hwnd, s, (int)wParam, lParam != 0);
    case LVM_SCROLL:
      if (ViewOf(hwnd) == LVS_REPORT)
        ScrollTo(hwnd, s, s.origin + (int)lParam, s.originX + (int)wParam);
      else
        ScrollTo(hwnd, s, s.origin + (VerticalScroll(hwnd) ? (int)lParam : (int)wParam), 0);
      return TRUE;
    case LVM_GETTOPINDEX: {
      if (s.items.empty()) return 0;
      // With rows of 16 pixels an origin of 50 gives 3, the row cut by the top edge.
      if (ViewOf(hwnd) == LVS_REPORT) return std::min((int)s.items.size() - 1, s.origin / RowHeight(hwnd, s));
      // The origin is turned into whole columns first: 2 columns scrolled past with 10 items in
      // each give item 20.
      if (ViewOf(hwnd) == LVS_LIST) return std::min((int)s.items.size() - 1, (s.origin / std::max(1, (int)CellSize(hwnd, s).cx)) * CellsPerLine(hwnd, s));
      return 0;
    }
    case LVM_GETCOUNTPERPAGE: {
      UINT view = ViewOf(hwnd);
      if (view == LVS_ICON || view == LVS_SMALLICON) return (LRESULT)s.items.size();
      return PageItems(hwnd, s);
    }
    case LVM_GETORIGIN: {
      if (!lParam) return FALSE;
      UINT view = ViewOf(hwnd);
      if (view == LVS_REPORT || view == LVS_LIST) return FALSE;
      *(POINT*)lParam = ColumnsAcross(hwnd) ? POINT{s.origin, 0} : POINT{0, s.origin};
      return TRUE;
    }
    case LVM_GETVIEWRECT: {
      if (!lParam || ViewOf(hwnd) == LVS_REPORT) return FALSE;
      SIZE content = ContentSize(hwnd, s);
      RECT area = ItemArea(hwnd, s);
      // The rectangle is in client coordinates, so it begins above or left of the area by the
      // distance scrolled.
      int dx = ColumnsAcross(hwnd) ? s.origin : 0, dy = ColumnsAcross(hwnd) ? 0 : s.origin;
      *(RECT*)lParam = RECT{area.left - dx, area.top - dy, area.left - dx + content.cx, area.top - dy + content.cy};
      return TRUE;
    }
    case LVM_GETITEMSPACING: {
      // FALSE: the icon view's cell; TRUE: the small-icon view's.
      SIZE cell = CellSizeOf(hwnd, s, wParam ? LVS_SMALLICON : LVS_ICON);
      return MAKELONG(cell.cx, cell.cy);
    }
    case LVM_GETSTRINGWIDTHA:
      return lParam ? TextWidth(hwnd, s, (LPCSTR)lParam) : 0;
    case LVM_ARRANGE:
      // The grid of the icon views may be turned by this call; the style
      // decides again from its next change on.
      if (ViewOf(hwnd) == LVS_ICON || ViewOf(hwnd) == LVS_SMALLICON) {
        if (wParam == LVA_ALIGNLEFT || wParam == LVA_ALIGNTOP) s.arranged = (int)wParam;
        s.origin = 0;
      }
      Relayout(hwnd, s);
      return TRUE;
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
      Relayout(hwnd, s);
      return TRUE;
    case LVM_EDITLABELA:
      return (LRESULT)BeginEdit(hwnd, s, (int)wParam);
    case LVM_GETEDITCONTROL:
      return (LRESULT)s.edit;
    case LVM_CANCELEDITLABEL:
      EndEdit(hwnd, s, true);
      return 0;
    case LVM_INSERTCOLUMNA:
      return InsertColumn(hwnd, s, (int)wParam, (const LVCOLUMNA*)lParam);
    case LVM_DELETECOLUMN: {
      int column = (int)wParam;
      if (column < 0 || column >= (int)s.columns.size()) return FALSE;
      // The items keep their texts. The remaining columns keep their subItem numbers too, so they
      // show the same data as before although their own index drops by one.
      s.columns.erase(s.columns.begin() + column);
      if (s.header) SendMessageA(s.header, HDM_DELETEITEM, (WPARAM)column, 0);
      Relayout(hwnd, s);
      return TRUE;
    }
    case LVM_GETCOLUMNA: {
      auto* out = (LVCOLUMNA*)lParam;
      int column = (int)wParam;
      if (!out || column < 0 || column >= (int)s.columns.size()) return FALSE;
      const Column& c = s.columns[(size_t)column];
      if (out->mask & LVCF_FMT) out->fmt = c.fmt;
      if (out->mask & LVCF_WIDTH) out->cx = c.width;
      if (out->mask & LVCF_SUBITEM) out->iSubItem = c.subItem;
      if (out->mask & LVCF_ORDER) out->iOrder = column;
      if ((out->mask & LVCF_TEXT) && out->pszText && out->cchTextMax > 0)
        zk::controls::CopyOut(c.text, out->pszText, out->cchTextMax, false);
      return TRUE;
    }
    case LVM_SETCOLUMNA: {
      auto* in = (const LVCOLUMNA*)lParam;
      int column = (int)wParam;
      if (!in || column < 0 || column >= (int)s.columns.size()) return FALSE;
      ApplyColumn(s.columns[(size_t)column], in);
      // Applied after the caller's format, so the first column stays left-aligned as InsertColumn
      // makes it.
      if (column == 0) s.columns[0].fmt = LVCFMT_LEFT;
      SyncHeaderItem(s, column);
      Relayout(hwnd, s);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      if (ViewOf(hwnd) == LVS_LIST) return wParam == 0 ? CellSize(hwnd, s).cx : 0;
      return (int)wParam >= 0 && (int)wParam < (int)s.columns.size() ? s.columns[(size_t)wParam].width : 0;
    case LVM_SETCOLUMNWIDTH:
      // The width is packed into 16 bits; the cast to short brings back the negative values that
      // ask for an automatic width.
      return SetColumnWidth(hwnd, s, (int)wParam, (int)(short)LOWORD(lParam));
    case LVM_GETHEADER:
      return (LRESULT)s.header;
    case LVM_SETIMAGELIST: {
      HIMAGELIST* slot = wParam == LVSIL_NORMAL  ? &s.normalImages
                         : wParam == LVSIL_SMALL ? &s.smallImages
                         : wParam == LVSIL_STATE ? &s.stateImages
                                                 : nullptr;
      if (!slot) return 0;
      // The previous list goes back to the caller and is not destroyed here, so from then on the
      // caller is responsible for it.
      HIMAGELIST old = *slot;
      *slot = (HIMAGELIST)lParam;
      Relayout(hwnd, s);
      return (LRESULT)old;
    }
    case LVM_GETIMAGELIST:
      return (LRESULT)(wParam == LVSIL_NORMAL  ? s.normalImages
                       : wParam == LVSIL_SMALL ? s.smallImages
                       : wParam == LVSIL_STATE ? s.stateImages
                                               : 0);
    case LVM_GETBKCOLOR:
      // CLR_INVALID stands for no colour of its own, so the system colour is looked up at each
      // request and follows changes to it.
      return (LRESULT)(s.backColor == CLR_INVALID ? GetSysColor(COLOR_WINDOW) : s.backColor);
    case LVM_SETBKCOLOR:
      s.backColor = (COLORREF)lParam;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETTEXTCOLOR:
      return (LRESULT)(s.textColor == CLR_INVALID ? GetSysColor(COLOR_WINDOWTEXT) : s.textColor);
    case LVM_SETTEXTCOLOR:
      s.textColor = (COLORREF)lParam;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETTEXTBKCOLOR:
      return (LRESULT)(s.textBackColor == CLR_INVALID ? GetSysColor(COLOR_WINDOW) : s.textBackColor);
    case LVM_SETTEXTBKCOLOR:
      s.textBackColor = (COLORREF)lParam;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETCALLBACKMASK:
      return (LRESULT)s.callbackMask;
    case LVM_SETCALLBACKMASK:
      s.callbackMask = (UINT)wParam;
      return TRUE;
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return (LRESULT)s.exStyle;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = s.exStyle;
      // A mask of 0 means all bits. Otherwise the bits outside it are kept: old 0x20 with mask 1
      // and value 1 gives 0x21.
      DWORD mask = wParam ? (DWORD)wParam : 0xFFFFFFFFu;
      s.exStyle = (old & ~mask) | ((DWORD)lParam & mask);
      InvalidateRect(hwnd, nullptr, TRUE);
      return (LRESULT)old;
    }
    default:
      // The number is known just at run time, so it cannot be a case label.
      if (message == SettleMessage()) return 0;  // settled above
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return zk::controls::HeldStateProc<State, Handle>(hwnd, message, wParam, lParam);
}

// CS_GLOBALCLASS makes the class usable from other modules of the process, and CS_DBLCLKS is
// needed for double clicks. The extra bytes hold the pointer that StateOf reads.
const bool kListAdded = zk::controls::AddStandardClass(
    {WC_LISTVIEWA, ListProc, CS_DBLCLKS | CS_GLOBALCLASS, (int)sizeof(void*), IDC_ARROW, 0});

}  // namespace

// Null before the state is attached and after WM_NCDESTROY has cleared it, so callers outside the
// message handler have to test it.
State* StateOf(HWND hwnd) { return (State*)GetWindowLongPtrA(hwnd, 0); }

DWORD StyleOf(HWND hwnd) { return (DWORD)GetWindowLongA(hwnd, GWL_STYLE); }

UINT ViewOf(HWND hwnd) { return StyleOf(hwnd) & LVS_TYPEMASK; }

// Gives a cell's text, asking the parent when the cell is marked as a callback. That call may
// change the list, so callers have to check the generation or the index before they use the item
// again. An invalid index or a missing cell gives an empty text.
std::string CellText(HWND hwnd, State& s, int index, int subItem) {
  if (!Valid(s, index) || subItem < 0) return std::string();
  Item& item = s.items[(size_t)index];
  if ((size_t)subItem >= item.texts.size()) return std::string();
  if (!item.texts[(size_t)subItem].callback) return item.texts[(size_t)subItem].text;
  // Zero-filled, so a parent that does not answer leaves an empty text.
  std::vector<char> buffer((size_t)kDispInfoBuffer, 0);
  NMLVDISPINFOA info = {};
  info.item.mask = LVIF_TEXT;
  info.item.iItem = index;
  info.item.iSubItem = subItem;
  info.item.state = item.state;
  info.item.lParam = item.param;
  info.item.iImage = item.image;
  info.item.pszText = buffer.data();
  info.item.cchTextMax = kDispInfoBuffer;
  unsigned generation = s.generation;
  Notify(hwnd, LVN_GETDISPINFOA, &info.hdr);
  // Closes the buffer even if the parent filled it to the last byte without a terminator.
  buffer.back() = 0;
  std::string text;
  // The parent may point at a text of its own instead of filling the buffer.
  if (info.item.pszText && info.item.pszText != LPSTR_TEXTCALLBACKA)
    text.assign(info.item.pszText, strnlen(info.item.pszText, (size_t)kMaxText));
  // With LVIF_DI_SETITEM the answer is stored, which clears the callback mark and ends the asking.
  // After a change to the list the text is still returned but not stored, since the index may now
  // mean another item.
  if ((info.item.mask & LVIF_DI_SETITEM) && s.generation == generation && Valid(s, index))
    StoreText(s.items[(size_t)index], subItem, text.c_str());
  return text;
}

int ItemImage(HWND hwnd, State& s, int index) {
  if (!Valid(s, index)) return -1;
  Item& item = s.items[(size_t)index];
  if (item.image != I_IMAGECALLBACK) return item.image;
  NMLVDISPINFOA info = {};
  info.item.mask = LVIF_IMAGE;
  info.item.iItem = index;
  info.item.state = item.state;
  info.item.lParam = item.param;
  info.item.iImage = I_IMAGECALLBACK;
  unsigned generation = s.generation;
  Notify(hwnd, LVN_GETDISPINFOA, &info.hdr);
  // After a change to the list the answer cannot be tied to this item, so none is given.
  if (s.generation != generation || !Valid(s, index)) return -1;
  // The parent may have set the image itself while it answered.
  if (s.items[(size_t)index].image != I_IMAGECALLBACK && info.item.iImage == I_IMAGECALLBACK)
    return s.items[(size_t)index].image;
  // Keeps the image on the parent's request, so that later calls return from the test at the top
  // without asking.
  if (info.item.mask & LVIF_DI_SETITEM) s.items[(size_t)index].image = info.item.iImage;
  return info.item.iImage;
}

}  // namespace zk::controls::listview
