// The list box's window procedure over ListItems: the LB_ messages, the
// selection kinds, keys, the mouse, scrolling and painting.
//
// State lives in a ListState whose address sits in the window's first
// extra bytes (made at WM_NCCREATE, freed at WM_NCDESTROY). Items are one
// line of the font each. Notifications go to the parent, or to the window a
// combo box names with LB_ZK_SETNOTIFY for the list it keeps.
#include <windows.h>

#include <algorithm>
#include <string>

#include "controls/ListBoxPrivate.h"
#include "controls/ListItems.h"
#include "controls/ControlState.h"
#include "controls/TextFont.h"
#include "controls/StandardControls.h"
#include "platform/ctllistbox.h"

namespace zk::controls {
namespace {

// Holds what one list box remembers between messages. A single-selection list keeps its choice
// twice, in Current and in the items' Selected flags, and the two are set together; a
// multiple-selection list relies on the flags alone. Current, Caret and Anchor are plain indexes,
// so each insertion or removal has to pass through Inserted or Removed to keep them on their
// items.
struct ListState : HeldState {
  ListItems Items;
  int Current = -1;  // a single-selection list's selected item
  int Caret = 0;     // the item with the focus rectangle
  int Anchor = 0;    // where an extended selection starts
  int Top = 0;       // the first item shown
  int Extent = 0;    // horizontal extent, pixels
  int XOffset = 0;   // pixels scrolled to the left
  HFONT Font = 0;
  int ItemHeight = 13;
  int CharWidth = 6;
  std::vector<int> TabStops;  // dialog units
  bool Focused = false;
  HWND NotifyTarget = 0;  // 0: the parent
  // The scroll-bar styles the list was made with: a bar hidden while the
  // items fit comes back when they no longer do.
  DWORD Bars = 0;
};

DWORD StyleOf(HWND hwnd) { return (DWORD)GetWindowLongA(hwnd, GWL_STYLE); }
bool MultiSelect(HWND hwnd) { return (StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool Extended(HWND hwnd) { return (StyleOf(hwnd) & LBS_EXTENDEDSEL) != 0; }

// Sends WM_COMMAND with the control's id in the low word and the code in the high word. The call
// is synchronous, so the receiver's handler has run, and may have changed this list, by the time
// it returns.
void Notify(HWND hwnd, ListState& s, int code) {
  HWND target = s.NotifyTarget ? s.NotifyTarget : GetParent(hwnd);
  if (target) SendMessageA(target, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), (LPARAM)hwnd);
}

// Selection changes and double clicks pass through here and need LBS_NOTIFY. The focus
// notifications call Notify directly and go out whatever the style.
void NotifyUser(HWND hwnd, ListState& s, int code) {
  if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, s, code);
}

// Counts the rows that fit whole: a client area 100 pixels high with 13-pixel rows gives 7,
// leaving out the row cut off at the bottom. The result is at least 1, so paging and scrolling
// have a row to work with even in a tiny window.
int Visible(HWND hwnd, const ListState& s) {
  RECT r;
  GetClientRect(hwnd, &r);
  return std::max(1, (int)(r.bottom - r.top) / std::max(1, s.ItemHeight));
}

// The range ends at Count() - 1 and the page is the number of whole rows, so Windows stops the
// thumb where Redraw stops Top: 20 items with 7 shown give a range of 0 to 19 and a last position
// of 13.
void UpdateScrollBars(HWND hwnd, ListState& s) {
  DWORD style = StyleOf(hwnd) | s.Bars;
  if (style & WS_VSCROLL) {
    SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, s.Items.Count() - 1),
                     (UINT)Visible(hwnd, s), s.Top, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  }
  if (style & WS_HSCROLL) {
    RECT r;
    GetClientRect(hwnd, &r);
    SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, s.Extent - 1),
                     (UINT)std::max(0, (int)(r.right - r.left)), s.XOffset, 0};
    SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
  }
}

// The common last step after a change of items, selection or scroll position. Callers may leave
// Top out of range, as a line up from 0 leaves -1, because it is clamped here before the scroll
// bar is given its value. LBS_NOREDRAW holds back the repaint but not the clamping or the bars.
void Redraw(HWND hwnd, ListState& s) {
  int maxTop = std::max(0, s.Items.Count() - Visible(hwnd, s));
  s.Top = std::max(0, std::min(s.Top, maxTop));
  UpdateScrollBars(hwnd, s);
  if (!(StyleOf(hwnd) & LBS_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
}

// Moves Top by the least that shows the item: one above becomes the first row, one below the last
// whole row. With Top 0 and 7 rows, index 10 gives Top 4. It neither repaints nor updates the
// bars, so callers follow it with Redraw.
void MakeVisible(HWND hwnd, ListState& s, int index) {
  if (!s.Items.Valid(index)) return;
  int visible = Visible(hwnd, s);
  if (index < s.Top) s.Top = index;
  else if (index >= s.Top + visible) s.Top = index - visible + 1;
}

// An index of -1 equals no item and so clears every flag.
void SelectOnly(ListState& s, int index) {
  for (int i = 0; i < s.Items.Count(); ++i) s.Items[i].Selected = i == index;
}

// Keeps the indexes in step with an item put at `index`.
void Inserted(ListState& s, int index) {
  // The item is already in the list here, so Count() includes it. A Current of -1 is below any
  // index that can be inserted at and stays -1.
  if (s.Current >= index) ++s.Current;
  // The count test covers the first item of an empty list: the caret already stands at 0 and has
  // to stay there rather than move to 1, where there is no item.
  if (s.Caret > index || (s.Caret == index && s.Items.Count() > 1)) ++s.Caret;
  if (s.Anchor >= index && s.Items.Count() > 1) ++s.Anchor;
}

// Runs after the item has gone. Current falls back to -1 if it was the removed item, while the
// caret and the anchor stay at the same index and so pass to the item that moved up.
void Removed(ListState& s, int index) {
  if (s.Current == index) s.Current = -1;
  else if (s.Current > index) --s.Current;
  if (s.Caret > index) --s.Caret;
  if (s.Anchor > index) --s.Anchor;
  // Removing the last item leaves the caret one past the end: with 5 items and the caret at 4,
  // removing 4 leaves a last index of 3, and the caret moves there. An empty list gives 0.
  int last = std::max(0, s.Items.Count() - 1);
  s.Caret = std::min(s.Caret, last);
  s.Anchor = std::min(s.Anchor, last);
}

// The index must lie between 0 and Count(); both callers see to that. The item goes in before
// Inserted runs, since that one reads the new count.
int AddText(HWND hwnd, ListState& s, const std::string& text, int index) {
  s.Items.Insert(index, text);
  Inserted(s, index);
  Redraw(hwnd, s);
  return index;
}

// Sets the selection as a user action does; answers whether it changed.
bool UserSelect(HWND hwnd, ListState& s, int index, bool shift, bool ctrl, bool toggle) {
  if (!s.Items.Valid(index)) return false;
  bool changed = false;
  // Selecting the item that is already current reports no change, so a second click on it sends no
  // LBN_SELCHANGE.
  if (!MultiSelect(hwnd)) {
    changed = s.Current != index;
    s.Current = index;
    SelectOnly(s, index);
    s.Caret = s.Anchor = index;
  } else if (!Extended(hwnd)) {
    // In an LBS_MULTIPLESEL list a move takes the caret and anchor along but leaves the flags
    // alone; an item flips only when the caller asks for a toggle.
    s.Caret = s.Anchor = index;
    if (toggle) {
      s.Items[index].Selected = !s.Items[index].Selected;
      changed = true;
    }
  } else if (shift) {
    // The range runs from the anchor to the index in either order, so anchor 5 and index 2 select
    // 2 to 5. The anchor is not moved, which lets the next Shift action grow or shrink the range
    // from the same place. With Ctrl held as well, items selected outside the range stay selected.
    int from = std::min(s.Anchor, index), to = std::max(s.Anchor, index);
    for (int i = 0; i < s.Items.Count(); ++i) {
      bool on = (i >= from && i <= to) || (ctrl && s.Items[i].Selected);
      changed |= s.Items[i].Selected != on;
      s.Items[i].Selected = on;
    }
    s.Caret = index;
  } else if (ctrl) {
    s.Caret = s.Anchor = index;
    if (toggle) {
      s.Items[index].Selected = !s.Items[index].Selected;
      changed = true;
    }
  } else {
    for (int i = 0; i < s.Items.Count(); ++i) {
      // The old flag has to be compared before the next line overwrites it, otherwise no change
      // would be seen.
      changed |= s.Items[i].Selected != (i == index);
      s.Items[i].Selected = i == index;
    }
    s.Caret = s.Anchor = index;
  }
  MakeVisible(hwnd, s, index);
  Redraw(hwnd, s);
  return changed;
}

// Finds the item nearest to a point and tells through `outside` whether the point was really on
// one. The result is clamped to the items, so an empty list would give 0; callers deal with that
// case first.
int ItemAt(HWND hwnd, const ListState& s, POINT p, bool* outside) {
  RECT r;
  GetClientRect(hwnd, &r);
  // Division truncates towards zero, so -5 / 13 would be 0 and name the top row. The explicit -1
  // makes a point above the window mean the row before Top.
  int index = s.Top + (p.y < 0 ? -1 : (int)p.y / s.ItemHeight);
  *outside = p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom || index >= s.Items.Count();
  return std::max(0, std::min(index, s.Items.Count() - 1));
}

void KeyDown(HWND hwnd, ListState& s, UINT vk) {
  if (s.Items.Count() == 0) return;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // A multiple-selection list moves from the caret. A single-selection list moves from its
  // selected item, or from the caret while nothing is selected.
  int from = MultiSelect(hwnd) ? s.Caret : (s.Current < 0 ? s.Caret : s.Current);
  int page = Visible(hwnd, s), last = s.Items.Count() - 1, target;
  switch (vk) {
    case VK_UP: target = from - 1; break;
    case VK_DOWN: target = from + 1; break;
    // Paging goes one row less than the page, so a row of the old view remains in the new one:
    // from item 10 with 7 rows, Page Up aims at 4 and Page Down at 16.
    case VK_PRIOR: target = from - page + 1; break;
    case VK_NEXT: target = from + page - 1; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = last; break;
    case VK_SPACE:
      // Ctrl is passed as held, so in an extended list the space bar flips the caret item, or with
      // Shift adds the range, without dropping the rest of the selection.
      if (MultiSelect(hwnd) && UserSelect(hwnd, s, s.Caret, shift, true, true)) NotifyUser(hwnd, s, LBN_SELCHANGE);
      return;
    default: return;
  }
  // With nothing selected yet, the first Up or Down selects the caret item itself instead of
  // stepping past it.
  if (!MultiSelect(hwnd) && s.Current < 0 && (vk == VK_UP || vk == VK_DOWN)) target = s.Caret;
  target = std::max(0, std::min(target, last));
  // These keys move the caret without selecting. An extended list keeps its anchor here, so a
  // later Shift action still starts from the old place.
  if (MultiSelect(hwnd) && (!Extended(hwnd) || (ctrl && !shift))) {
    s.Caret = target;
    if (!Extended(hwnd)) s.Anchor = target;
    MakeVisible(hwnd, s, target);
    Redraw(hwnd, s);
    return;
  }
  if (UserSelect(hwnd, s, target, shift, false, false)) NotifyUser(hwnd, s, LBN_SELCHANGE);
}

void Paint(HWND hwnd, ListState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HGDIOBJ oldFont = SelectTextFont(dc, s.Font);
  bool disabled = !IsWindowEnabled(hwnd);
  // The default colours go into the DC before the parent is asked, so that its WM_CTLCOLORLISTBOX
  // handler can replace them.
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  HWND parent = s.NotifyTarget ? s.NotifyTarget : GetParent(hwnd);
  HBRUSH brush = parent ? (HBRUSH)SendMessageA(parent, WM_CTLCOLORLISTBOX, (WPARAM)dc, (LPARAM)hwnd) : (HBRUSH)0;
  HBRUSH own = 0;
  // A brush from the parent is used but not deleted; one made here is kept in `own` as well and
  // deleted at the end. Its colour is read back from the DC because the parent may have set a
  // background colour without returning a brush.
  if (!brush) brush = own = CreateSolidBrush(GetBkColor(dc));
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, brush);
  // Read after the parent's handler has run, so unselected rows use the colour it chose. Each row
  // sets its text colour anew, since a selected row before it changes the DC.
  COLORREF textColor = GetTextColor(dc);
  if (StyleOf(hwnd) & LBS_OWNERDRAWFIXED) {
    // The owner (the combo box of a dropped list) draws every row.
    for (int i = s.Top; i < s.Items.Count(); ++i) {
      int y = (i - s.Top) * s.ItemHeight;
      if (y >= client.bottom) break;
      DRAWITEMSTRUCT item = {};
      item.CtlType = ODT_LISTBOX;
      item.CtlID = (UINT)GetDlgCtrlID(hwnd);
      item.itemID = (UINT)i;
      item.itemAction = ODA_DRAWENTIRE;
      item.itemState = (s.Items[i].Selected ? ODS_SELECTED : 0u) | (s.Focused && i == s.Caret ? ODS_FOCUS : 0u) |
                       (disabled ? ODS_DISABLED : 0u);
      item.hwndItem = hwnd;
      item.hDC = dc;
      item.rcItem = RECT{client.left, y, client.right, y + s.ItemHeight};
      item.itemData = (ULONG_PTR)s.Items[i].Data;
      if (parent) SendMessageA(parent, WM_DRAWITEM, item.CtlID, (LPARAM)&item);
    }
    if (own) DeleteObject(own);
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
    return;
  }
  HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
  bool tabs = (StyleOf(hwnd) & LBS_USETABSTOPS) != 0;
  for (int i = s.Top; i < s.Items.Count(); ++i) {
    int y = (i - s.Top) * s.ItemHeight;
    if (y >= client.bottom) break;
    RECT row = {client.left, y, client.right, y + s.ItemHeight};
    bool selected = s.Items[i].Selected;
    if (selected) FillRect(dc, &row, highlight);
    SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
    SetBkMode(dc, TRANSPARENT);
    // Text runs between tabs, each tab to the next stop (every 8 characters
    // unless LB_SETTABSTOPS gave others).
    const std::string& text = s.Items[i].Text;
    int x = 2 - s.XOffset;
    size_t start = 0;
    int tabIndex = 0;
    // The test is <= so that an empty text, or one ending in a tab, still makes a last run of
    // length 0 and leaves through the break below.
    while (start <= text.size()) {
      size_t tab = tabs ? text.find('\t', start) : std::string::npos;
      size_t end = tab == std::string::npos ? text.size() : tab;
      TextOutA(dc, x, y, text.data() + start, (int)(end - start));
      x += (int)(end - start) * s.CharWidth;
      if (tab == std::string::npos) break;
      int stop;
      if (tabIndex < (int)s.TabStops.size()) {
        // A stop is in dialog units, four to one CharWidth: a stop of 32 with a width of 6 lies 32
        // * 6 / 4 = 48 pixels from the text's left edge.
        stop = 2 - s.XOffset + s.TabStops[(size_t)tabIndex] * s.CharWidth / 4;
      } else {
        // A single stop given by LB_SETTABSTOPS repeats as a spacing: 40 with a width of 6 puts
        // stops at 60, 120 and so on. After the last of several stops the default of 32 units
        // applies.
        int spacing = (s.TabStops.size() == 1 ? s.TabStops[0] : 32) * s.CharWidth / 4;
        spacing = std::max(1, spacing);
        int rel = x - (2 - s.XOffset);
        // Adding 1 after the division picks the next stop strictly to the right: at 48 with a
        // spacing of 48, the text goes on at 96.
        stop = 2 - s.XOffset + (rel / spacing + 1) * spacing;
      }
      // Text that already runs past a fixed stop goes on where it is instead of being drawn back
      // over itself.
      x = std::max(x, stop);
      ++tabIndex;
      start = end + 1;
    }
    if (s.Focused && i == s.Caret) DrawFocusRect(dc, &row);
  }
  DeleteObject(highlight);
  if (own) DeleteObject(own);
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

// Runs on creation and for each new font. It replaces ItemHeight, including a height set earlier
// by LB_SETITEMHEIGHT, and leaves repainting to the caller.
void Measure(HWND hwnd, ListState& s) {
  FontCell cell = MeasureFont(hwnd, s.Font);
  s.ItemHeight = cell.Height;
  s.CharWidth = cell.CharWidth;
}

std::string TextArgument(LPARAM lParam) { return lParam ? std::string((const char*)lParam) : std::string(); }

LRESULT ListMessage(HWND hwnd, ListState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  ListItems& items = s.Items;
  int index = (int)wParam;
  bool multi = MultiSelect(hwnd);
  switch (message) {
    case LB_ADDSTRING: {
      std::string text = TextArgument(lParam);
      int at = (StyleOf(hwnd) & LBS_SORT) ? items.SortedPosition(text) : items.Count();
      return AddText(hwnd, s, text, at);
    }
    case LB_INSERTSTRING:
      if (index == -1) index = items.Count();
      if (index < 0 || index > items.Count()) return LB_ERR;
      return AddText(hwnd, s, TextArgument(lParam), index);
    case LB_DELETESTRING:
      if (!items.Valid(index)) return LB_ERR;
      items.Remove(index);
      // Has to follow the removal, because the clamping inside goes by the new count.
      Removed(s, index);
      Redraw(hwnd, s);
      return items.Count();
    case LB_RESETCONTENT:
      items.Clear();
      s.Current = -1;
      s.Caret = s.Anchor = s.Top = 0;
      Redraw(hwnd, s);
      return 0;
    case LB_GETCOUNT:
      return items.Count();
    case LB_GETTEXT: {
      if (!items.Valid(index)) return LB_ERR;
      const std::string& text = items[index].Text;
      // The caller's buffer needs room for the length given by LB_GETTEXTLEN plus the closing
      // zero; no size is passed to check against. Without a buffer the length alone is returned.
      if (lParam) {
        std::copy(text.begin(), text.end(), (char*)lParam);
        ((char*)lParam)[text.size()] = 0;
      }
      return (LRESULT)text.size();
    }
    case LB_GETTEXTLEN:
      return items.Valid(index) ? (LRESULT)items[index].Text.size() : LB_ERR;
    case LB_GETITEMDATA:
      return items.Valid(index) ? items[index].Data : LB_ERR;
    case LB_SETITEMDATA:
      if (!items.Valid(index)) return LB_ERR;
      items[index].Data = lParam;
      return TRUE;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
      int found = items.Find(index, TextArgument(lParam), message == LB_FINDSTRINGEXACT);
      return found < 0 ? LB_ERR : found;
    }
    case LB_SELECTSTRING: {
      if (multi) return LB_ERR;
      int found = items.Find(index, TextArgument(lParam), false);
      if (found < 0) return LB_ERR;
      s.Current = s.Caret = s.Anchor = found;
      SelectOnly(s, found);
      MakeVisible(hwnd, s, found);
      Redraw(hwnd, s);
      return found;
    }
    case LB_SETCURSEL:
      if (multi) return LB_ERR;
      if (!items.Valid(index)) {
        s.Current = -1;
        SelectOnly(s, -1);
        Redraw(hwnd, s);
        return LB_ERR;  // also for -1, which clears the selection
      }
      s.Current = s.Caret = s.Anchor = index;
      SelectOnly(s, index);
      MakeVisible(hwnd, s, index);
      Redraw(hwnd, s);
      return index;
    case LB_GETCURSEL:
      if (multi) return items.Count() ? s.Caret : LB_ERR;
      return s.Current;
    case LB_SETSEL: {
      if (!multi) return LB_ERR;
      int at = (int)lParam;
      if (at == -1) {
        for (int i = 0; i < items.Count(); ++i) items[i].Selected = wParam != 0;
      } else {
        if (!items.Valid(at)) return LB_ERR;
        items[at].Selected = wParam != 0;
        // Selecting an item makes it the start of the next Shift range; deselecting one leaves the
        // anchor where it was.
        if (wParam) s.Anchor = at;
      }
      Redraw(hwnd, s);
      return LB_OKAY;
    }
    case LB_GETSEL:
      return items.Valid(index) ? (items[index].Selected ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT: {
      if (!multi) return LB_ERR;
      int n = 0;
      for (int i = 0; i < items.Count(); ++i) n += items[i].Selected;
      return n;
    }
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      int n = 0;
      int* out = (int*)lParam;
      if (!out) return index > 0 ? LB_ERR : 0;
      for (int i = 0; i < items.Count() && n < index; ++i)
        if (items[i].Selected) out[n++] = i;
      return n;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!multi) return LB_ERR;
      int first, last;
      bool on;
      if (message == LB_SELITEMRANGE) {
        first = LOWORD(lParam);
        last = HIWORD(lParam);
        on = wParam != 0;
      } else {
        first = (int)wParam;
        last = (int)lParam;
        // Here the order of the two ends says what to do: 2 and 5 select items 2 to 5, while 5 and
        // 2 deselect the same items.
        on = first <= last;
        if (!on) std::swap(first, last);
      }
      for (int i = std::max(0, first); i <= last && i < items.Count(); ++i) items[i].Selected = on;
      Redraw(hwnd, s);
      return LB_OKAY;
    }
    case LB_GETTOPINDEX:
      return s.Top;
    case LB_SETTOPINDEX:
      if (index < 0 || (index >= items.Count() && items.Count())) return LB_ERR;
      s.Top = index;
      Redraw(hwnd, s);
      return LB_OKAY;
    case LB_GETCARETINDEX:
      return s.Caret;
    case LB_SETCARETINDEX:
      if (!items.Valid(index)) return LB_ERR;
      s.Caret = index;
      if (!lParam) MakeVisible(hwnd, s, index);
      else if (index < s.Top || index >= s.Top + Visible(hwnd, s)) MakeVisible(hwnd, s, index);
      Redraw(hwnd, s);
      return LB_OKAY;
    case LB_GETANCHORINDEX:
      return s.Anchor;
    case LB_SETANCHORINDEX:
      if (!items.Valid(index)) return LB_ERR;
      s.Anchor = index;
      return LB_OKAY;
    case LB_GETITEMRECT: {
      // Index 0 is accepted in an empty list, so a caller can learn the size of a row before there
      // is one. For an item scrolled off the top the rectangle has negative coordinates.
      if (!items.Valid(index) && !(index == 0 && items.Count() == 0)) return LB_ERR;
      RECT client;
      GetClientRect(hwnd, &client);
      RECT* r = (RECT*)lParam;
      if (!r) return LB_ERR;
      *r = RECT{client.left, (index - s.Top) * s.ItemHeight, client.right, (index - s.Top + 1) * s.ItemHeight};
      return 1;
    }
    case LB_GETITEMHEIGHT:
      return s.ItemHeight;
    case LB_SETITEMHEIGHT:
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      s.ItemHeight = LOWORD(lParam);
      Redraw(hwnd, s);
      return LB_OKAY;
    case LB_GETHORIZONTALEXTENT:
      return s.Extent;
    case LB_SETHORIZONTALEXTENT: {
      s.Extent = std::max(0, index);
      RECT r;
      GetClientRect(hwnd, &r);
      // An extent of 300 in a client area 200 wide allows an offset of at most 100. An extent that
      // fits brings the offset back to 0.
      s.XOffset = std::max(0, std::min(s.XOffset, s.Extent - (int)(r.right - r.left)));
      Redraw(hwnd, s);
      return 0;
    }
    case LB_SETTABSTOPS: {
      s.TabStops.clear();
      const int* stops = (const int*)lParam;
      for (int i = 0; stops && i < index; ++i) s.TabStops.push_back(stops[i]);
      if (index == 1 && !stops) s.TabStops.clear();
      Redraw(hwnd, s);
      return TRUE;
    }
    case LB_ITEMFROMPOINT: {
      bool outside = false;
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (items.Count() == 0) return MAKELRESULT(0, 1);
      int at = ItemAt(hwnd, s, p, &outside);
      return MAKELRESULT(at, outside ? 1 : 0);
    }
    case LB_INITSTORAGE:
      return items.Count();
    case LB_SETCOLUMNWIDTH:
      return 0;
    case LB_ZK_SETNOTIFY:
      s.NotifyTarget = (HWND)wParam;
      return 0;
    default:  // LB_DIR, LB_ADDFILE, LB_SETCOUNT and the locale have no use here
      return LB_ERR;
  }
}

LRESULT ListWindowMessage(HWND hwnd, ListState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message >= LB_ADDSTRING && message <= LB_ITEMFROMPOINT) || message == LB_ZK_SETNOTIFY)
    return ListMessage(hwnd, s, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      // Taken from the creation data, before SetScrollInfo can hide a bar and with it the style
      // bit that UpdateScrollBars tests.
      s.Bars = ((const CREATESTRUCTA*)lParam)->style & (WS_VSCROLL | WS_HSCROLL);
      Measure(hwnd, s);
      return 0;
    case WM_NCDESTROY:
      // Messages arriving after this find no state, while the handlers still on the stack can go
      // on using theirs until they return.
      SetWindowLongPtrA(hwnd, 0, 0);
      s.Dead = true;  // freed when the outermost message of this control ends
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SETFONT:
      s.Font = (HFONT)wParam;
      Measure(hwnd, s);
      if (lParam) Redraw(hwnd, s);
      return 0;
    case WM_GETFONT:
      return (LRESULT)s.Font;
    case WM_SIZE:
      Redraw(hwnd, s);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      s.Focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, s, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.Focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, s, LBN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, s, (UINT)wParam);
      return 0;
    case WM_CHAR: {
      // The next item after the caret that begins with the character.
      unsigned char c = (unsigned char)wParam;
      if (c < 0x20) return 0;
      if (c == ' ' && MultiSelect(hwnd)) return 0;  // space toggles, in WM_KEYDOWN
      // The search begins after the current item, so typing the same letter again steps through
      // the items that start with it.
      int found = s.Items.Find(MultiSelect(hwnd) ? s.Caret : (s.Current < 0 ? -1 : s.Current),
                               std::string(1, (char)c), false);
      if (found >= 0 && UserSelect(hwnd, s, found, false, false, false)) NotifyUser(hwnd, s, LBN_SELCHANGE);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      // A combo box's dropped list never takes the activation or the focus.
      if (s.NotifyTarget) return MA_NOACTIVATE;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN: {
      if (!s.NotifyTarget && GetFocus() != hwnd) SetFocus(hwnd);
      bool outside = false;
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (s.Items.Count() == 0) return 0;
      int at = ItemAt(hwnd, s, p, &outside);
      // A press in the empty space below the last item does nothing: with 3 rows of 13 pixels and
      // Top 0, y = 50 falls in row 3, beyond item 2. Without this test ItemAt's clamping would
      // select the last item.
      if (outside && p.y >= 0 && at == s.Items.Count() - 1 && p.y / s.ItemHeight + s.Top > at) return 0;
      if (UserSelect(hwnd, s, at, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true))
        NotifyUser(hwnd, s, LBN_SELCHANGE);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      NotifyUser(hwnd, s, LBN_DBLCLK);
      return 0;
    case WM_VSCROLL: {
      int page = Visible(hwnd, s);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --s.Top; break;
        case SB_LINEDOWN: ++s.Top; break;
        case SB_PAGEUP: s.Top -= page; break;
        case SB_PAGEDOWN: s.Top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: s.Top = (short)HIWORD(wParam); break;
        default: break;
      }
      Redraw(hwnd, s);
      return 0;
    }
    case WM_HSCROLL: {
      RECT r;
      GetClientRect(hwnd, &r);
      int width = r.right - r.left;
      switch (LOWORD(wParam)) {
        case SB_LINELEFT: s.XOffset -= s.CharWidth; break;
        case SB_LINERIGHT: s.XOffset += s.CharWidth; break;
        case SB_PAGELEFT: s.XOffset -= width; break;
        case SB_PAGERIGHT: s.XOffset += width; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: s.XOffset = (short)HIWORD(wParam); break;
        default: break;
      }
      // Redraw clamps Top but not XOffset, so the horizontal position has to be brought into range
      // here.
      s.XOffset = std::max(0, std::min(s.XOffset, s.Extent - width));
      Redraw(hwnd, s);
      return 0;
    }
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only add flicker.
      return 1;
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// Registration happens while the program's static objects are set up. The extra bytes hold the
// pointer to the ListState, and CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive.
const bool kRegistered =
    AddStandardClass({"ListBox", HeldStateProc<ListState, ListWindowMessage>, CS_DBLCLKS | CS_PARENTDC,
                      (int)sizeof(void*), IDC_ARROW, 0});

}  // namespace
}  // namespace zk::controls
