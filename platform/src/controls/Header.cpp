// "SysHeader32": a row of column titles side by side from the left edge.
//
// The items are the only store of widths, texts, alignment and images;
// positions are their running sum. A press within kDividerGrab pixels of an
// item's right edge grabs that divider: HDN_BEGINTRACK asks the parent (a
// non-zero answer refuses), each move reports HDN_TRACK with the width the
// pointer gives, the release reports HDN_ENDTRACK and then sets the width.
// With HDS_BUTTONS a press on a title pushes it in and a release over the
// same title reports HDN_ITEMCLICK. Painting offers NM_CUSTOMDRAW to the
// parent; the colours it leaves in the DC are the ones the titles use.
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/CommonControlLook.h"
#include "controls/ControlState.h"
#include "controls/StandardControls.h"

namespace {

using zk::controls::FreeState;
using zk::controls::NotifyParent;

// The reach is half open: an edge at 50 is grabbed from x = 47 up to and including 52.
const int kDividerGrab = 3;  // pixels on each side of a divider
const int kTextMargin = 6;   // between an edge and the title text

// One column as the parent described it. The width is never negative, since ApplyItem and
// TrackedWidth both cut it off at 0.
struct HeaderItem {
  int width = 0;
  std::string text;
  int format = HDF_LEFT;
  LPARAM param = 0;
  int image = 0;
  HBITMAP bitmap = 0;
};

// Everything one header window keeps between messages. dragItem is an index into items and means
// something only while drag is not None, so whatever removes items has to end the drag.
struct HeaderState {
  std::vector<HeaderItem> items;
  // The font and image list are handles given by others; 0 for the font means the default one.
  HFONT font = 0;
  HIMAGELIST images = 0;
  enum class Drag { None, Divider, Button } drag = Drag::None;
  int dragItem = -1;
  int grabOffset = 0;   // pointer x minus the divider's x at the press
  // The last width reported during a divider drag, kept so that moves which don't change it stay
  // silent.
  int trackWidth = 0;
  // Whether the pointer is over the pressed title; it decides both the pushed-in look and whether
  // the release counts as a click.
  bool pressedInside = false;
};

// The pointer sits in the window's extra bytes at offset 0 and is null until WM_NCCREATE has
// stored it.
HeaderState* StateOf(HWND hwnd) { return (HeaderState*)GetWindowLongPtrA(hwnd, 0); }

// Sums the widths before the index, so an index equal to the item count gives the right end of the
// last title.
int LeftOf(const HeaderState& s, int index) {
  int x = 0;
  for (int i = 0; i < index; ++i) x += s.items[(size_t)i].width;
  return x;
}

RECT ItemRect(HWND hwnd, const HeaderState& s, int index) {
  RECT client;
  GetClientRect(hwnd, &client);
  int left = LeftOf(s, index);
  return RECT{left, 0, left + s.items[(size_t)index].width, client.bottom};
}

// Where a client point lies; the divider of the last item whose right edge
// is in reach wins, so a zero-width item after a divider can be widened.
void HitTest(HWND hwnd, const HeaderState& s, HDHITTESTINFO* info) {
  // A point outside the client area gets only direction flags, possibly two of them at a corner,
  // and no item.
  RECT client;
  GetClientRect(hwnd, &client);
  POINT p = info->pt;
  info->iItem = -1;
  info->flags = 0;
  if (p.y < 0) info->flags |= HHT_ABOVE;
  if (p.y >= client.bottom) info->flags |= HHT_BELOW;
  if (p.x < 0) info->flags |= HHT_TOLEFT;
  if (p.x >= client.right) info->flags |= HHT_TORIGHT;
  if (info->flags) return;
  int left = 0;
  int divider = -1;
  int over = -1;
  for (size_t i = 0; i < s.items.size(); ++i) {
    int right = left + s.items[i].width;
    // Later items overwrite earlier hits. With widths 50 and 0 both right edges lie at 50, and a
    // press at 51 answers divider 1, the hidden column.
    if (p.x >= right - kDividerGrab && p.x < right + kDividerGrab) divider = (int)i;
    if (p.x >= left && p.x < right) over = (int)i;
    left = right;
  }
  // The divider is tested before the title, because the pixels around an edge also lie inside one
  // of the titles.
  if (divider >= 0) {
    info->flags = HHT_ONDIVIDER;
    info->iItem = divider;
  } else if (over >= 0) {
    info->flags = HHT_ONHEADER;
    info->iItem = over;
  } else {
    info->flags = HHT_NOWHERE;
  }
}

// Measures the font in a window DC and adds 7 pixels for edges and spacing, so a 13 pixel font
// gives 20. The old font goes back in before the DC is released.
int HeaderHeight(HWND hwnd, const HeaderState& s) {
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, zk::controls::FontOrDefault(s.font));
  TEXTMETRICA tm = {};
  GetTextMetricsA(hdc, &tm);
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  return tm.tmHeight + 7;
}

// Copies only the fields named in the mask, so the same code fills a new item and changes part of
// an existing one. It is a template because the ANSI and wide structures differ in the type of
// pszText; both branches are compiled for both types, hence the casts.
template <typename Item>
void ApplyItem(HeaderItem* item, const Item& in, bool wide) {
  if (in.mask & HDI_WIDTH) item->width = in.cxy < 0 ? 0 : in.cxy;
  if (in.mask & HDI_TEXT) {
    if (wide)
      item->text = zk::controls::Narrow((const WCHAR*)in.pszText);
    else
      item->text = in.pszText ? std::string((const char*)in.pszText) : std::string();
  }
  if (in.mask & HDI_FORMAT) item->format = in.fmt;
  if (in.mask & HDI_LPARAM) item->param = in.lParam;
  if (in.mask & HDI_IMAGE) item->image = in.iImage;
  if (in.mask & HDI_BITMAP) item->bitmap = in.hbm;
}

// The reverse of ApplyItem: the caller's mask picks the fields to fill. The order answered is
// simply the index, as items are shown in the order they are stored.
template <typename Item>
void ReadItem(const HeaderItem& item, Item* out, int index, bool wide) {
  if (out->mask & HDI_WIDTH) out->cxy = item.width;
  if (out->mask & HDI_TEXT) zk::controls::CopyOut(item.text, out->pszText, out->cchTextMax, wide);
  if (out->mask & HDI_FORMAT) out->fmt = item.format;
  if (out->mask & HDI_LPARAM) out->lParam = item.param;
  if (out->mask & HDI_IMAGE) out->iImage = item.image;
  if (out->mask & HDI_BITMAP) out->hbm = item.bitmap;
  if (out->mask & HDI_ORDER) out->iOrder = index;
}

LRESULT Insert(HWND hwnd, HeaderState& s, int at, const void* in, bool wide) {
  if (!in) return -1;
  HeaderItem item;
  if (wide)
    ApplyItem(&item, *(const HDITEMW*)in, true);
  else
    ApplyItem(&item, *(const HDITEMA*)in, false);
  // A negative index is refused, while one past the end appends: inserting at 99 among 3 items
  // answers 3.
  if (at < 0) return -1;
  if (at > (int)s.items.size()) at = (int)s.items.size();
  s.items.insert(s.items.begin() + at, item);
  InvalidateRect(hwnd, nullptr, TRUE);
  return at;
}

// The item structure belongs to the calling function's stack, so the parent can use the pointer
// only during the notification.
LRESULT Notify(HWND hwnd, UINT code, int index, int button, HDITEMA* item) {
  NMHEADERA nm = {};
  nm.iItem = index;
  nm.iButton = button;
  nm.pitem = item;
  return NotifyParent(hwnd, code, &nm.hdr);
}

// Reports a width without touching the stored item. The answer matters only for HDN_BEGINTRACK;
// the other callers drop it.
LRESULT NotifyWidth(HWND hwnd, UINT code, int index, int width) {
  HDITEMA item = {};
  item.mask = HDI_WIDTH;
  item.cxy = width;
  return Notify(hwnd, code, index, 0, &item);
}

// Offers a custom-draw stage to the parent; answers its CDRF_ bits.
LRESULT CustomDraw(HWND hwnd, HDC hdc, DWORD stage, const RECT& rc, DWORD_PTR item, UINT state, LPARAM param) {
  NMCUSTOMDRAW cd = {};
  cd.dwDrawStage = stage;
  cd.hdc = hdc;
  cd.rc = rc;
  cd.dwItemSpec = item;
  cd.uItemState = state;
  cd.lItemlParam = param;
  return NotifyParent(hwnd, NM_CUSTOMDRAW, &cd.hdr);
}

void DrawItem(HWND hwnd, HDC hdc, const HeaderState& s, int index, const RECT& r, bool pressed) {
  const HeaderItem& item = s.items[(size_t)index];
  // The background is read back from the DC rather than from the system colours, which is how a
  // colour set by the parent during custom draw reaches the title.
  COLORREF back = GetBkColor(hdc);
  zk::controls::FillSolid(hdc, r, back);
  if (pressed)
    zk::controls::Ring(hdc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
  else
    zk::controls::RaisedEdge(hdc, r);
  RECT text{r.left + kTextMargin, r.top + 2, r.right - kTextMargin, r.bottom - 2};
  // Moving the contents by one pixel right and down makes the title look pushed in.
  if (pressed) OffsetRect(&text, 1, 1);
  int cx = 0, cy = 0;
  // The image needs the format flag, a list and an index that exists in it; otherwise the text
  // keeps the full width.
  if ((item.format & HDF_IMAGE) && s.images && item.image >= 0 &&
      item.image < ImageList_GetImageCount(s.images) && ImageList_GetIconSize(s.images, &cx, &cy)) {
    int y = text.top + (text.bottom - text.top - cy) / 2;
    if (item.format & HDF_BITMAP_ON_RIGHT) {
      ImageList_Draw(s.images, item.image, hdc, text.right - cx, y, ILD_TRANSPARENT);
      text.right -= cx + kTextMargin / 2;
    } else {
      ImageList_Draw(s.images, item.image, hdc, text.left, y, ILD_TRANSPARENT);
      // The image takes its width plus a gap of 3 from the text: with the title at 0 and a 16
      // pixel image, the image starts at 6 and the text at 25.
      text.left += cx + kTextMargin / 2;
    }
  }
  // In a narrow column the margins or the image can use up all the room, leaving a rectangle with
  // nothing to draw in.
  if (item.text.empty() || text.right <= text.left) return;
  UINT align = DT_LEFT;
  // The alignment is a value within the masked bits, not separate flags, so it has to be compared
  // after masking.
  if ((item.format & HDF_JUSTIFYMASK) == HDF_RIGHT) align = DT_RIGHT;
  if ((item.format & HDF_JUSTIFYMASK) == HDF_CENTER) align = DT_CENTER;
  int oldMode = SetBkMode(hdc, TRANSPARENT);
  // DT_NOPREFIX shows an ampersand in a title as it is instead of underlining the next character.
  DrawTextA(hdc, item.text.c_str(), (int)item.text.size(), &text, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetBkMode(hdc, oldMode);
  (void)hwnd;
}

void Paint(HWND hwnd, HeaderState& s) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HGDIOBJ oldFont = SelectObject(hdc, zk::controls::FontOrDefault(s.font));
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
  // The answer steers the whole paint: it can suppress the titles, ask for a notification per
  // item, and ask for one at the end.
  LRESULT asked = CustomDraw(hwnd, hdc, CDDS_PREPAINT, client, 0, 0, 0);
  if (!(asked & CDRF_SKIPDEFAULT)) {
    int right = 0;
    for (size_t i = 0; i < s.items.size(); ++i) {
      RECT r = ItemRect(hwnd, s, (int)i);
      // Taken before empty titles are skipped, so the filler after the loop begins at the true end
      // of the row.
      right = r.right;
      if (r.right <= r.left) continue;
      bool pressed = s.drag == HeaderState::Drag::Button && s.dragItem == (int)i && s.pressedInside;
      // The colours are reset for each title, so what the parent set for one does not carry over
      // to the next.
      SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
      SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
      LRESULT itemAnswer = 0;
      if (asked & CDRF_NOTIFYITEMDRAW)
        itemAnswer = CustomDraw(hwnd, hdc, CDDS_ITEMPREPAINT, r, i, pressed ? CDIS_SELECTED : 0,
                                s.items[i].param);
      if (!(itemAnswer & CDRF_SKIPDEFAULT)) DrawItem(hwnd, hdc, s, (int)i, r, pressed);
      if (itemAnswer & CDRF_NOTIFYPOSTPAINT)
        CustomDraw(hwnd, hdc, CDDS_ITEMPOSTPAINT, r, i, pressed ? CDIS_SELECTED : 0, s.items[i].param);
    }
    // The space to the right of the last title is drawn as an empty raised one, in system colours
    // whatever the parent chose.
    RECT rest{right, 0, client.right, client.bottom};
    if (rest.right > rest.left) {
      zk::controls::FillSolid(hdc, rest, GetSysColor(COLOR_BTNFACE));
      zk::controls::RaisedEdge(hdc, rest);
    }
  }
  if (asked & CDRF_NOTIFYPOSTPAINT) CustomDraw(hwnd, hdc, CDDS_POSTPAINT, client, 0, 0, 0);
  SelectObject(hdc, oldFont);
  EndPaint(hwnd, &ps);
}

// The drag is cleared before the capture is released, because ReleaseCapture sends
// WM_CAPTURECHANGED at once and that handler must find nothing left to cancel. Callers that still
// need dragItem copy it first.
void EndDrag(HWND hwnd, HeaderState& s) {
  s.drag = HeaderState::Drag::None;
  s.dragItem = -1;
  if (GetCapture() == hwnd) ReleaseCapture();
}

// The casts to short keep the sign: with the mouse captured the pointer can be left of or above
// the window, and 0xFFFB has to read as -5.
POINT PointOf(LPARAM lParam) { return POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)}; }

void ButtonDown(HWND hwnd, HeaderState& s, POINT p) {
  HDHITTESTINFO hit = {};
  hit.pt = p;
  HitTest(hwnd, s, &hit);
  if (hit.flags & HHT_ONDIVIDER) {
    int width = s.items[(size_t)hit.iItem].width;
    // The count and the width are remembered to notice whether the parent altered the items while
    // answering.
    size_t count = s.items.size();
    if (NotifyWidth(hwnd, HDN_BEGINTRACK, hit.iItem, width)) return;  // refused
    // The parent may have changed the items while it was asked.
    if (s.items.size() != count || s.items[(size_t)hit.iItem].width != width) return;
    s.drag = HeaderState::Drag::Divider;
    s.dragItem = hit.iItem;
    // Keeps the divider from jumping to the pointer. With widths 50 and 70 the second divider is
    // at 120; pressed at 118 the offset is -2, and a pointer at 130 then gives 130 + 2 - 50 = 82.
    s.grabOffset = p.x - (LeftOf(s, hit.iItem) + width);
    s.trackWidth = width;
    // The capture brings moves and the release here even when the pointer leaves the window.
    SetCapture(hwnd);
  } else if ((hit.flags & HHT_ONHEADER) && (GetWindowLongA(hwnd, GWL_STYLE) & HDS_BUTTONS)) {
    s.drag = HeaderState::Drag::Button;
    s.dragItem = hit.iItem;
    s.pressedInside = true;
    SetCapture(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
  }
}

// Only the widths before the dragged item enter the sum, so the result stays right while
// HDS_FULLDRAG changes the item's own width. Left of the item's start the width stays 0.
int TrackedWidth(const HeaderState& s, POINT p) {
  int width = p.x - s.grabOffset - LeftOf(s, s.dragItem);
  return width < 0 ? 0 : width;
}

void MouseMove(HWND hwnd, HeaderState& s, POINT p) {
  if (s.drag == HeaderState::Drag::Divider) {
    int width = TrackedWidth(s, p);
    // Vertical moves and moves beyond the zero limit leave the width as it was and are not
    // reported.
    if (width == s.trackWidth) return;
    s.trackWidth = width;
    NotifyWidth(hwnd, HDN_TRACK, s.dragItem, width);
    // A deletion while the parent heard of it ends the drag.
    if (s.drag != HeaderState::Drag::Divider || s.dragItem < 0 || s.dragItem >= (int)s.items.size()) return;
    // With HDS_FULLDRAG the column follows the pointer; without it the width is set only at the
    // release.
    if (GetWindowLongA(hwnd, GWL_STYLE) & HDS_FULLDRAG) {
      s.items[(size_t)s.dragItem].width = width;
      InvalidateRect(hwnd, nullptr, TRUE);
    }
  } else if (s.drag == HeaderState::Drag::Button && s.dragItem >= 0 && s.dragItem < (int)s.items.size()) {
    RECT r = ItemRect(hwnd, s, s.dragItem);
    bool inside = PtInRect(&r, p) != FALSE;
    // Redraws only when the pointer crosses the title's border, not on each move.
    if (inside != s.pressedInside) {
      s.pressedInside = inside;
      InvalidateRect(hwnd, &r, FALSE);
    }
  }
}

void ButtonUp(HWND hwnd, HeaderState& s, POINT p) {
  if (s.drag == HeaderState::Drag::Divider) {
    // Copied because EndDrag sets dragItem to -1. The drag is over before the parent is notified,
    // so a message it sends back finds no drag in progress.
    int index = s.dragItem;
    int width = index >= 0 && index < (int)s.items.size() ? TrackedWidth(s, p) : 0;
    EndDrag(hwnd, s);
    NotifyWidth(hwnd, HDN_ENDTRACK, index, width);
    // Tested again after HDN_ENDTRACK, as the parent may have deleted items while handling it.
    if (index < (int)s.items.size()) {
      s.items[(size_t)index].width = width;
      NotifyWidth(hwnd, HDN_ITEMCHANGED, index, width);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
  } else if (s.drag == HeaderState::Drag::Button) {
    int index = s.dragItem;
    bool inside = s.pressedInside;
    EndDrag(hwnd, s);
    InvalidateRect(hwnd, nullptr, FALSE);
    // The last move decides whether the pointer was inside; leaving the title before the release
    // cancels the click.
    if (inside && index < (int)s.items.size()) Notify(hwnd, HDN_ITEMCLICK, index, 0, nullptr);
  }
}

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HeaderState* s = StateOf(hwnd);
  // Messages that arrive before WM_NCCREATE have no state and get the default handling.
  // WM_NCCREATE itself creates the state and then falls through to the default case, which lets
  // the window creation go on.
  if (!s) {
    if (message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
    s = new HeaderState;
    SetWindowLongPtrA(hwnd, 0, (LONG_PTR)s);
  }
  switch (message) {
    case WM_NCDESTROY:
      return FreeState(hwnd, s, message, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, since Paint fills the titles and the rest itself; erasing
      // first would flicker.
      return 1;
    case WM_SETFONT:
      s->font = (HFONT)wParam;
      // The low word of lParam is the caller's wish for an immediate redraw.
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return (LRESULT)s->font;
    case WM_LBUTTONDOWN:
      ButtonDown(hwnd, *s, PointOf(lParam));
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, *s, PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(hwnd, *s, PointOf(lParam));
      return 0;
    // The second press of a double click comes as this message instead of WM_LBUTTONDOWN, so it
    // starts neither a divider drag nor a button press.
    case WM_LBUTTONDBLCLK: {
      HDHITTESTINFO hit = {};
      hit.pt = PointOf(lParam);
      HitTest(hwnd, *s, &hit);
      if (hit.flags & HHT_ONDIVIDER)
        Notify(hwnd, HDN_DIVIDERDBLCLICK, hit.iItem, 0, nullptr);
      else if (hit.flags & HHT_ONHEADER)
        Notify(hwnd, HDN_ITEMDBLCLICK, hit.iItem, 0, nullptr);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse, so the drag is dropped without HDN_ENDTRACK or a click. A
      // width already applied by HDS_FULLDRAG stays.
      if ((HWND)lParam != hwnd && s->drag != HeaderState::Drag::None) {
        s->drag = HeaderState::Drag::None;
        s->dragItem = -1;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_GETDLGCODE:
      return 0;
    case HDM_GETITEMCOUNT:
      return (LRESULT)s->items.size();
    case HDM_INSERTITEMA:
    case HDM_INSERTITEMW:
      return Insert(hwnd, *s, (int)wParam, (const void*)lParam, message == HDM_INSERTITEMW);
    case HDM_DELETEITEM: {
      // wParam is unsigned, so an index of -1 becomes huge and is refused here as well.
      if (wParam >= s->items.size()) return FALSE;
      s->items.erase(s->items.begin() + (int)wParam);
      // Ends a drag on any item, not just the deleted one, because the indexes behind it have
      // shifted.
      if (s->drag != HeaderState::Drag::None) EndDrag(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case HDM_GETITEMA:
    case HDM_GETITEMW: {
      if (wParam >= s->items.size() || !lParam) return FALSE;
      if (message == HDM_GETITEMW)
        ReadItem(s->items[wParam], (HDITEMW*)lParam, (int)wParam, true);
      else
        ReadItem(s->items[wParam], (HDITEMA*)lParam, (int)wParam, false);
      return TRUE;
    }
    case HDM_SETITEMA:
    case HDM_SETITEMW: {
      if (wParam >= s->items.size() || !lParam) return FALSE;
      if (message == HDM_SETITEMW)
        ApplyItem(&s->items[wParam], *(const HDITEMW*)lParam, true);
      else
        ApplyItem(&s->items[wParam], *(const HDITEMA*)lParam, false);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case HDM_GETITEMRECT: {
      if (wParam >= s->items.size() || !lParam) return FALSE;
      *(RECT*)lParam = ItemRect(hwnd, *s, (int)wParam);
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* info = (HDHITTESTINFO*)lParam;
      // A null structure answers -1, the same as a point that hits no item.
      if (!info) return -1;
      HitTest(hwnd, *s, info);
      return info->iItem;
    }
    // Moves nothing itself: it fills in the position the caller should give the window and takes
    // the strip off the caller's rectangle. For a rectangle from 0 to 200 and a height of 20, the
    // header gets y = 0 and cy = 20 and the rectangle then starts at 20. With HDS_HIDDEN the
    // height is 0 and the rectangle stays whole.
    case HDM_LAYOUT: {
      auto* layout = (HDLAYOUT*)lParam;
      if (!layout || !layout->prc || !layout->pwpos) return FALSE;
      int height = (GetWindowLongA(hwnd, GWL_STYLE) & HDS_HIDDEN) ? 0 : HeaderHeight(hwnd, *s);
      RECT* r = layout->prc;
      WINDOWPOS* pos = layout->pwpos;
      pos->hwnd = hwnd;
      pos->hwndInsertAfter = 0;
      pos->x = r->left;
      pos->y = r->top;
      pos->cx = r->right - r->left;
      pos->cy = height;
      pos->flags = SWP_NOZORDER | SWP_NOACTIVATE;
      // Must come after pos->y is set from the same field.
      r->top += height;
      return TRUE;
    }
    case HDM_SETIMAGELIST: {
      // The previous list is handed back, not destroyed; it remains the caller's to deal with.
      HIMAGELIST old = s->images;
      s->images = (HIMAGELIST)lParam;
      InvalidateRect(hwnd, nullptr, TRUE);
      return (LRESULT)old;
    }
    case HDM_GETIMAGELIST:
      return (LRESULT)s->images;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// Initialising this constant adds the class at program start. CS_DBLCLKS is needed for
// WM_LBUTTONDBLCLK to arrive, and the pointer-sized extra bytes hold the state that StateOf reads.
const bool kHeaderAdded = zk::controls::AddStandardClass(
    {WC_HEADERA, HeaderProc, CS_DBLCLKS | CS_PARENTDC | CS_GLOBALCLASS, (int)sizeof(void*), IDC_ARROW, 0});

}  // namespace
