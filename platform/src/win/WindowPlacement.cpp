// Window rectangles, non-client metrics, hit testing, showing, minimising
// and maximising, z-order, placement, the one monitor and the fixed system
// metrics and colours.
//
// The metrics are fixed so that layouts and tests give the same numbers
// everywhere: a screen of 1024 x 768 at 96 dpi, which is also the work
// area (there is no taskbar); a sizing frame of 4, a dialog frame of 3, a
// border of 1; caption and menu bar 19; scroll bars 16. Minimised top-level
// windows go to (-32000, -32000) with a size of 160 x 27, as a screen
// without a taskbar would show them: not at all.
#include <string.h>

#include <algorithm>
#include <atomic>

#include "Painting.h"
#include "Presenter.h"
#include "WindowSystem.h"

namespace zk {
namespace win {

namespace {

const int kScreenWidth = 1024;
const int kScreenHeight = 768;
const int kSizingFrame = 4;
const int kDialogFrame = 3;
const int kCaption = 19;
const int kSmallCaption = 15;
const int kMenuBar = 19;
const int kScrollBar = 16;
// Besides the caption buttons, this sets how far the sizing corners reach in HitTest.
const int kCaptionButton = 18;
const int kMinimizedWidth = 160;
const int kMinimizedHeight = 27;
// Only reported, through the metrics and WM_GETMINMAXINFO; SetWindowPosImpl does not hold a window
// to it.
const int kMinTrackWidth = 112;
const int kMinTrackHeight = 27;

// The frame's width on one side. The border kinds exclude each other, widest first, and the edge
// styles add to whichever was chosen: WS_THICKFRAME with WS_EX_CLIENTEDGE gives 4 + 2 = 6.
// WS_CAPTION contains WS_DLGFRAME, so a captioned window without a sizing frame gets 3.
int FrameOf(DWORD style, DWORD exStyle) {
  int frame = 0;
  if (style & WS_THICKFRAME)
    frame = kSizingFrame;
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    frame = kDialogFrame;
  else if (style & WS_BORDER)
    frame = 1;
  if (exStyle & WS_EX_CLIENTEDGE) frame += 2;
  if (exStyle & WS_EX_STATICEDGE) frame += 1;
  return frame;
}

int CaptionOf(DWORD style, DWORD exStyle) {
  // WS_CAPTION is the two bits WS_BORDER and WS_DLGFRAME together, so the whole mask is compared;
  // a window with just one of them has a border but no caption.
  if ((style & WS_CAPTION) != WS_CAPTION) return 0;
  return (exStyle & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
}

// The frame without the inner edges: where the sizing borders are.
int OuterFrameOf(DWORD style, DWORD exStyle) {
  return FrameOf(style, exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
}

// The right and bottom edges are outside, so rectangles that touch do not both claim a point, and
// an empty one contains none.
bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The list runs front to back. Outside the topmost band the window goes behind the leading run of
// WS_EX_TOPMOST windows: moving B in [T1, T2, A, B] gives [T1, T2, B, A]. The erase comes first so
// that the handle is not listed twice. The lock must be held.
void MoveToTop(std::vector<HWND>& list, HWND hwnd, bool topmostBand) {
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  auto at = list.begin();
  if (!topmostBand)
    while (at != list.end()) {
      Window* other = FindWindowRecord(*at);
      // The scan ends at the first window that is not topmost, so it relies on the topmost ones
      // standing together at the front.
      if (!other || !(other->ExStyle & WS_EX_TOPMOST)) break;
      ++at;
    }
  list.insert(at, hwnd);
}

// Owned windows stay above their owner.
void LiftOwned(std::vector<HWND>& list, HWND owner) {
  // Gathered before anything moves, since the erase and insert below would upset a walk over the
  // same list.
  std::vector<HWND> owned;
  for (HWND hwnd : list) {
    Window* window = FindWindowRecord(hwnd);
    if (window && window->Owner == owner) owned.push_back(hwnd);
  }
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    list.erase(std::remove(list.begin(), list.end(), *it), list.end());
    auto at = std::find(list.begin(), list.end(), owner);
    list.insert(at, *it);
  }
  // Owned windows may own others, which must follow them. Ownership has to be free of cycles or
  // this would not end.
  for (HWND hwnd : owned) LiftOwned(list, hwnd);
}

// Applies the insert-after argument of SetWindowPosImpl to the sibling list, with the lock held.
// HWND_TOPMOST and HWND_NOTOPMOST switch the band of a top-level window only; for a child they act
// like HWND_TOP.
void Reorder(Window& window, HWND after) {
  std::vector<HWND>* list = SiblingList(window);
  if (!list) return;
  HWND hwnd = window.Handle;
  bool topLevel = !window.Parent;
  if (after == HWND_TOPMOST && topLevel) {
    window.ExStyle |= WS_EX_TOPMOST;
    MoveToTop(*list, hwnd, true);
  } else if (after == HWND_NOTOPMOST && topLevel) {
    window.ExStyle &= ~WS_EX_TOPMOST;
    MoveToTop(*list, hwnd, false);
  } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    // Children have no topmost band, so a child goes to the very front; a top-level window goes to
    // the front of the band its style puts it in.
    MoveToTop(*list, hwnd, !topLevel || (window.ExStyle & WS_EX_TOPMOST));
  } else if (after == HWND_BOTTOM) {
    list->erase(std::remove(list->begin(), list->end(), hwnd), list->end());
    list->push_back(hwnd);
    // A topmost window left at the bottom would break the run at the front that MoveToTop counts
    // on, so it loses the style.
    if (topLevel) window.ExStyle &= ~WS_EX_TOPMOST;
  } else {
    auto at = std::find(list->begin(), list->end(), after);
    // A window that is not a sibling, or the window itself, leaves the order untouched.
    if (at == list->end() || after == hwnd) return;
    list->erase(std::remove(list->begin(), list->end(), hwnd), list->end());
    // The erase may have shifted the list, so the place is looked up again. Moving A behind C in
    // [A, B, C] first leaves [B, C], then gives [B, C, A].
    at = std::find(list->begin(), list->end(), after);
    list->insert(at + 1, hwnd);
  }
  if (topLevel) LiftOwned(*list, hwnd);
}

// Left and top are 0, so right and bottom can be read as width and height. Top-level and
// message-only windows, and those whose parent has no record, get the screen.
RECT ParentClientSize(const Window& window) {
  if (window.Parent && window.Parent != HWND_MESSAGE)
    if (Window* parent = FindWindowRecord(window.Parent))
      return RECT{0, 0, parent->Client.right - parent->Client.left, parent->Client.bottom - parent->Client.top};
  return RECT{0, 0, kScreenWidth, kScreenHeight};
}

struct SystemMetric {
  int Index;
  int Value;
};

// GetSystemMetrics searches this by index, so the order of entries does not matter, and an index
// missing here reads as 0. The maximised size, 1024 + 2 * 4 = 1032 across, agrees with what
// DefaultMinMax gives a top-level window with a sizing frame.
const SystemMetric kMetrics[] = {
    {SM_CXSCREEN, kScreenWidth},
    {SM_CYSCREEN, kScreenHeight},
    {SM_CXVSCROLL, kScrollBar},
    {SM_CYHSCROLL, kScrollBar},
    {SM_CYCAPTION, kCaption},
    {SM_CXBORDER, 1},
    {SM_CYBORDER, 1},
    {SM_CXDLGFRAME, kDialogFrame},
    {SM_CYDLGFRAME, kDialogFrame},
    {SM_CYVTHUMB, kScrollBar},
    {SM_CXHTHUMB, kScrollBar},
    {SM_CXICON, 32},
    {SM_CYICON, 32},
    {SM_CXCURSOR, 32},
    {SM_CYCURSOR, 32},
    {SM_CYMENU, kMenuBar},
    {SM_CXFULLSCREEN, kScreenWidth},
    {SM_CYFULLSCREEN, kScreenHeight - kCaption},
    {SM_MOUSEPRESENT, 1},
    {SM_CYVSCROLL, kScrollBar},
    {SM_CXHSCROLL, kScrollBar},
    {SM_CXMIN, kMinTrackWidth},
    {SM_CYMIN, kMinTrackHeight},
    {SM_CXSIZE, kCaptionButton},
    {SM_CYSIZE, kCaptionButton},
    {SM_CXFRAME, kSizingFrame},
    {SM_CYFRAME, kSizingFrame},
    {SM_CXMINTRACK, kMinTrackWidth},
    {SM_CYMINTRACK, kMinTrackHeight},
    {SM_CXDOUBLECLK, 4},
    {SM_CYDOUBLECLK, 4},
    {SM_CXICONSPACING, 75},
    {SM_CYICONSPACING, 75},
    {SM_CMOUSEBUTTONS, 3},
    {SM_CXEDGE, 2},
    {SM_CYEDGE, 2},
    {SM_CXSMICON, 16},
    {SM_CYSMICON, 16},
    {SM_CYSMCAPTION, kSmallCaption},
    {SM_CXSMSIZE, 12},
    {SM_CYSMSIZE, 14},
    {SM_CXMENUSIZE, kCaptionButton},
    {SM_CYMENUSIZE, kCaptionButton},
    {SM_CXMINIMIZED, kMinimizedWidth},
    {SM_CYMINIMIZED, kMinimizedHeight},
    {SM_CXMAXTRACK, kScreenWidth + 12},
    {SM_CYMAXTRACK, kScreenHeight + 12},
    {SM_CXMAXIMIZED, kScreenWidth + 2 * kSizingFrame},
    {SM_CYMAXIMIZED, kScreenHeight + 2 * kSizingFrame},
    {SM_CXDRAG, 4},
    {SM_CYDRAG, 4},
    {SM_CXMENUCHECK, 13},
    {SM_CYMENUCHECK, 13},
    {SM_MOUSEWHEELPRESENT, 1},
    {SM_XVIRTUALSCREEN, 0},
    {SM_YVIRTUALSCREEN, 0},
    {SM_CXVIRTUALSCREEN, kScreenWidth},
    {SM_CYVIRTUALSCREEN, kScreenHeight},
    {SM_CMONITORS, 1},
    {SM_SAMEDISPLAYFORMAT, 1},
};

// The classic grey scheme, indexed by COLOR_*.
const COLORREF kSysColors[] = {
    0xC0C0C0,  // COLOR_SCROLLBAR
    0x808000,  // COLOR_BACKGROUND
    0x800000,  // COLOR_ACTIVECAPTION
    0x808080,  // COLOR_INACTIVECAPTION
    0xC0C0C0,  // COLOR_MENU
    0xFFFFFF,  // COLOR_WINDOW
    0x000000,  // COLOR_WINDOWFRAME
    0x000000,  // COLOR_MENUTEXT
    0x000000,  // COLOR_WINDOWTEXT
    0xFFFFFF,  // COLOR_CAPTIONTEXT
    0xC0C0C0,  // COLOR_ACTIVEBORDER
    0xC0C0C0,  // COLOR_INACTIVEBORDER
    0x808080,  // COLOR_APPWORKSPACE
    0x800000,  // COLOR_HIGHLIGHT
    0xFFFFFF,  // COLOR_HIGHLIGHTTEXT
    0xC0C0C0,  // COLOR_BTNFACE
    0x808080,  // COLOR_BTNSHADOW
    0x808080,  // COLOR_GRAYTEXT
    0x000000,  // COLOR_BTNTEXT
    0xC0C0C0,  // COLOR_INACTIVECAPTIONTEXT
    0xFFFFFF,  // COLOR_BTNHIGHLIGHT
    0x000000,  // COLOR_3DDKSHADOW
    0xC0C0C0,  // COLOR_3DLIGHT
    0x000000,  // COLOR_INFOTEXT
    0xE1FFFF,  // COLOR_INFOBK
    0x000000,  // (unused)
    0x800000,  // COLOR_HOTLIGHT
    0xD08410,  // COLOR_GRADIENTACTIVECAPTION
    0xB5B5B5,  // COLOR_GRADIENTINACTIVECAPTION
    0x800000,  // COLOR_MENUHILIGHT
    0xC0C0C0,  // COLOR_MENUBAR
};

}  // namespace

// Takes the window rectangle and returns the client one in the same coordinates. A 200 x 100
// window at (0, 0) with WS_OVERLAPPEDWINDOW and a menu has a frame of 4, so its client is (4, 4 +
// 19 + 19 = 42) to (196, 96). HitTest lays the parts out by the same sums, so the two must change
// together.
RECT ClientFromWindow(DWORD style, DWORD exStyle, bool menu, RECT rect) {
  int frame = FrameOf(style, exStyle);
  rect.left += frame;
  rect.right -= frame;
  // A child's menu value is its identifier, not a menu, so it takes no room for a bar.
  rect.top += frame + CaptionOf(style, exStyle) + (menu && !(style & WS_CHILD) ? kMenuBar : 0);
  rect.bottom -= frame;
  if (style & WS_VSCROLL) rect.right -= kScrollBar;
  if (style & WS_HSCROLL) rect.bottom -= kScrollBar;
  // A window too small for its frame gets an empty client area rather than an inverted one: at a
  // height of 6 and a frame of 4, bottom would be 2 above a top of 4.
  if (rect.right < rect.left) rect.right = rect.left;
  if (rect.bottom < rect.top) rect.bottom = rect.top;
  return rect;
}

// Takes a screen point and tests from the outside in. The client rectangle is the one stored in
// the window, so where a WM_NCCALCSIZE handler has stretched it over the caption or frame,
// HTCLIENT wins over the parts below.
int HitTest(const Window& window, POINT pt) {
  RECT outer = ScreenRect(window);
  if (!InRect(outer, pt)) return HTNOWHERE;
  // A minimised window has no parts of its own; all of it acts as the caption.
  if (window.Style & WS_MINIMIZE) return HTCAPTION;
  RECT client = ScreenClientRect(window);
  if (InRect(client, pt)) return HTCLIENT;
  DWORD style = window.Style, ex = window.ExStyle;
  int border = OuterFrameOf(style, ex);
  if (border > 0) {
    RECT inner = {outer.left + border, outer.top + border, outer.right - border, outer.bottom - border};
    if (!InRect(inner, pt)) {
      // Without a sizing frame the edges cannot be dragged, so one answer serves all four.
      if (!(style & WS_THICKFRAME)) return HTBORDER;
      // Corners reach a caption button's width along each side.
      int corner = kCaptionButton + border;
      // With a frame of 4 the corner is 22 long. For a window at (0, 0) that is 200 wide, (10, 1)
      // is HTTOPLEFT and (100, 1) is HTTOP, while (2, 30) is already past the corner and gives
      // HTLEFT.
      bool left = pt.x < outer.left + corner, right = pt.x >= outer.right - corner;
      bool top = pt.y < outer.top + corner, bottom = pt.y >= outer.bottom - corner;
      if (pt.y < inner.top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
      if (pt.y >= inner.bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
      if (pt.x < inner.left) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
      // The point is outside the inner rectangle and the other three sides are ruled out, so it is
      // on the right.
      return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
  }
  int frame = FrameOf(style, ex);
  int caption = CaptionOf(style, ex);
  int top = outer.top + OuterFrameOf(style, ex);
  if (caption && pt.y < top + caption) {
    // The caption's last row is its border line; its buttons sit above it.
    int right = outer.right - border;
    // Buttons need WS_SYSMENU, and either box style brings both the minimise and the maximise
    // area. With a right edge of 200 and a border of 4, close starts at x = 178, maximise at 158
    // and minimise at 140; the two pixels between close and maximise count as maximise.
    if (style & WS_SYSMENU) {
      if (pt.x >= right - kCaptionButton) return HTCLOSE;
      right -= kCaptionButton + 2;
      if (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
        if (pt.x >= right - kCaptionButton) return HTMAXBUTTON;
        if (pt.x >= right - 2 * kCaptionButton) return HTMINBUTTON;
      }
      // Tool windows have no icon at the left, so there the caption itself is hit.
      if (!(ex & WS_EX_TOOLWINDOW) && pt.x < outer.left + border + kCaptionButton) return HTSYSMENU;
    }
    return HTCAPTION;
  }
  int menuTop = top + caption;
  // The same child exception as in ClientFromWindow, so that no menu is hit where no room was made
  // for one.
  if (window.Menu && !(style & WS_CHILD) && pt.y < menuTop + kMenuBar && pt.y >= menuTop) return HTMENU;
  (void)frame;
  // Measured from the client edge and not by the bar's width, so inner edge pixels beyond a bar
  // count as part of it.
  bool vscroll = (style & WS_VSCROLL) && pt.x >= client.right && pt.y < client.bottom;
  bool hscroll = (style & WS_HSCROLL) && pt.y >= client.bottom && pt.x < client.right;
  if (vscroll) return HTVSCROLL;
  if (hscroll) return HTHSCROLL;
  // The square where the two bars meet belongs to neither.
  if ((style & WS_VSCROLL) && (style & WS_HSCROLL) && pt.x >= client.right && pt.y >= client.bottom)
    return HTSIZE;
  // What remains are pixels such as those of the inner edges, which have no part of their own.
  return HTBORDER;
}

// The maximised rectangle is larger than the area by the outer frame on every side, so the frame
// falls outside and the rest fills it. With a sizing frame on the screen that is 1032 x 776 at
// (-4, -4). For a child the area is its parent's client. The lock must be held.
void DefaultMinMax(const Window& window, MINMAXINFO* info) {
  int frame = OuterFrameOf(window.Style, window.ExStyle);
  RECT area = ParentClientSize(window);
  info->ptReserved = POINT{window.Rect.left, window.Rect.top};
  info->ptMaxSize = POINT{area.right + 2 * frame, area.bottom + 2 * frame};
  info->ptMaxPosition = POINT{-frame, -frame};
  info->ptMinTrackSize = POINT{kMinTrackWidth, kMinTrackHeight};
  info->ptMaxTrackSize = POINT{kScreenWidth + 12, kScreenHeight + 12};
}

// The common path for moving, sizing, showing, hiding and reordering. It reads the old state under
// the lock, lets go to send WM_WINDOWPOSCHANGING and WM_NCCALCSIZE, stores the result under the
// lock again, and then activates and sends WM_WINDOWPOSCHANGED. Handlers run between the locked
// parts, so no Window pointer may be carried from one to the next.
BOOL SetWindowPosImpl(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  WINDOWPOS pos;
  RECT oldRect, oldClient;
  bool topLevel;
  {
    Hold hold(S().Lock);
    Window* window = CheckedWindow(hwnd);
    if (!window) return FALSE;
    // Filled in so that a WM_WINDOWPOSCHANGING handler sees the real place and size even where the
    // caller passed zeros.
    if (flags & SWP_NOMOVE) {
      x = window->Rect.left;
      y = window->Rect.top;
    }
    if (flags & SWP_NOSIZE) {
      cx = window->Rect.right - window->Rect.left;
      cy = window->Rect.bottom - window->Rect.top;
    }
    oldRect = window->Rect;
    oldClient = window->Client;
    topLevel = !window->Parent;
    // Showing a shown window or hiding a hidden one is no change, so the flag is dropped before
    // handlers and AfterWindowPos see it.
    if ((flags & SWP_SHOWWINDOW) && (window->Style & WS_VISIBLE)) flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !(window->Style & WS_VISIBLE)) flags &= ~SWP_HIDEWINDOW;
  }
  pos = WINDOWPOS{hwnd, after, x, y, std::max(cx, 0), std::max(cy, 0), flags};
  if (!(flags & SWP_NOSENDCHANGING)) Send(hwnd, WM_WINDOWPOSCHANGING, 0, (LPARAM)(uintptr_t)&pos);
  // The handler may have rewritten pos, so flags and rectangle are taken from it. A new position
  // or size counts only if SWP_NOMOVE or SWP_NOSIZE is clear by now; otherwise the old values are
  // put back.
  flags = pos.flags;
  if (flags & SWP_NOMOVE) {
    pos.x = oldRect.left;
    pos.y = oldRect.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = oldRect.right - oldRect.left;
    pos.cy = oldRect.bottom - oldRect.top;
  }
  RECT newRect = {pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  bool sized = newRect.right - newRect.left != oldRect.right - oldRect.left ||
               newRect.bottom - newRect.top != oldRect.bottom - oldRect.top;
  // Window::Client is kept relative to the window's corner, so a plain move just carries it along:
  // a client of (4, 23)-(196, 96) in a window moved to (50, 60) becomes (54, 83)-(246, 156).
  RECT client = {newRect.left + oldClient.left, newRect.top + oldClient.top, newRect.left + oldClient.right,
                 newRect.top + oldClient.bottom};
  // SWP_FRAMECHANGED asks for a new client area even at the same size, which is needed when only
  // the styles changed.
  if (sized || (flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS params;
    // The first rectangle goes in as the new window and comes back as the new client area. The
    // other two, the old window and old client, are for the handler to read and are in the same
    // coordinates.
    params.rgrc[0] = newRect;
    params.rgrc[1] = oldRect;
    params.rgrc[2] = RECT{oldRect.left + oldClient.left, oldRect.top + oldClient.top, oldRect.left + oldClient.right,
                          oldRect.top + oldClient.bottom};
    params.lppos = &pos;
    Send(hwnd, WM_NCCALCSIZE, TRUE, (LPARAM)(uintptr_t)&params);
    client = params.rgrc[0];
  }
  bool activate = false;
  {
    Hold hold(S().Lock);
    // A handler may have destroyed the window, so it is looked up again.
    Window* window = FindWindowRecord(hwnd);
    if (!window) return FALSE;
    window->Rect = newRect;
    window->Client = RECT{client.left - newRect.left, client.top - newRect.top, client.right - newRect.left,
                          client.bottom - newRect.top};
    // A WM_NCCALCSIZE handler may answer with an inverted rectangle; it is stored as empty
    // instead.
    if (window->Client.right < window->Client.left) window->Client.right = window->Client.left;
    if (window->Client.bottom < window->Client.top) window->Client.bottom = window->Client.top;
    // Normal is the rectangle SW_RESTORE returns to, so it follows the window only in the normal
    // state. ShowWindowImpl sets the minimise or maximise bit before calling here; the other order
    // would save the minimised or maximised rectangle as the normal one.
    if (!(window->Style & (WS_MINIMIZE | WS_MAXIMIZE))) window->Normal = newRect;
    if (!(flags & SWP_NOZORDER)) Reorder(*window, pos.hwndInsertAfter);
    if (flags & SWP_SHOWWINDOW) window->Style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) window->Style &= ~WS_VISIBLE;
    if (topLevel) PresenterNotify();
    // Decided while the record is at hand, but carried out after the lock is let go.
    activate = topLevel && !(flags & SWP_NOACTIVATE) && (window->Style & WS_VISIBLE) &&
               !(window->Style & WS_DISABLED) && window->Parent != HWND_MESSAGE && S().Active != hwnd;
    RECT newClient = window->Client;
    if (newClient.right - newClient.left == oldClient.right - oldClient.left &&
        newClient.bottom - newClient.top == oldClient.bottom - oldClient.top)
      pos.flags |= SWP_NOCLIENTSIZE;
    // Compared in outer coordinates, not relative to the window: if the window goes from x = 10 to
    // 6 while its client offset grows from 0 to 4, the client has stayed at 10. These two flags go
    // only into pos, for WM_WINDOWPOSCHANGED.
    if (newRect.left + newClient.left == oldRect.left + oldClient.left &&
        newRect.top + newClient.top == oldRect.top + oldClient.top)
      pos.flags |= SWP_NOCLIENTMOVE;
    AfterWindowPos(*window, oldRect, oldClient, flags);
  }
  if (activate) Activate(hwnd, WA_ACTIVE);
  Send(hwnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)(uintptr_t)&pos);
  return TRUE;
}

// Returns whether the window was visible before. The state is copied once at the start, and the
// choices below rest on that copy, since the messages sent on the way can change the window.
BOOL ShowWindowImpl(HWND hwnd, int command) {
  bool wasVisible, minimized, maximized, child, restoreMax;
  RECT normal;
  {
    Hold hold(S().Lock);
    Window* window = CheckedWindow(hwnd);
    if (!window) return FALSE;
    wasVisible = (window->Style & WS_VISIBLE) != 0;
    minimized = (window->Style & WS_MINIMIZE) != 0;
    maximized = (window->Style & WS_MAXIMIZE) != 0;
    child = window->Parent != 0;
    normal = window->Normal;
    restoreMax = window->RestoreToMaximized;
  }
  // Showing a child neither activates nor reorders it.
  UINT noActivate = child ? SWP_NOACTIVATE | SWP_NOZORDER : 0;
  // Changes the state bits ahead of SetWindowPosImpl, so that handlers it calls see the new state.
  // With saveNormal the current rectangle is kept first, unless the window is already minimised or
  // maximised and so is not at its normal place.
  auto setState = [&](DWORD add, DWORD remove, bool saveNormal) {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return;
    if (saveNormal && !(window->Style & (WS_MINIMIZE | WS_MAXIMIZE))) window->Normal = window->Rect;
    // Has to read the old style before the next line clears WS_MAXIMIZE, or a later SW_RESTORE
    // could not return to the maximised state.
    if (add & WS_MINIMIZE) window->RestoreToMaximized = (window->Style & WS_MAXIMIZE) != 0;
    window->Style = (window->Style | add) & ~remove;
  };
  auto showFirst = [&]() {
    if (!wasVisible) Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
  };
  switch (command) {
    case SW_HIDE: {
      if (!wasVisible) return FALSE;
      Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
      bool wasActive;
      {
        Hold hold(S().Lock);
        // Asked before hiding, so the answer is about the window as it was when the call came in.
        wasActive = S().Active == hwnd;
      }
      SetWindowPosImpl(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (wasActive) ActivateNextAfter(hwnd);
      // The focus leaves a hidden window.
      HWND focus = GetFocus();
      if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(0);
      return TRUE;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
      showFirst();
      UINT flags = SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOZORDER;
      // Only SW_SHOWMINIMIZED may activate the window; the other commands also pass activation on
      // below.
      if (command != SW_SHOWMINIMIZED) flags |= SWP_NOACTIVATE;
      flags |= noActivate;
      if (!minimized) {
        setState(WS_MINIMIZE, WS_MAXIMIZE, true);
        POINT at = {-32000, -32000};
        {
          Hold hold(S().Lock);
          Window* window = FindWindowRecord(hwnd);
          // An x of -1 stands for no position set, which leaves the off-screen default. A child
          // ignores both and goes to the bottom left of its parent: in a client 300 high, at y =
          // 300 - 27 = 273.
          if (window && window->MinPos.x != -1) at = window->MinPos;
          if (window && child) at = POINT{0, ParentClientSize(*window).bottom - kMinimizedHeight};
        }
        SetWindowPosImpl(hwnd, 0, at.x, at.y, kMinimizedWidth, kMinimizedHeight, flags);
      } else {
        // Already minimised, so place and size stay and only visibility and frame are brought up
        // to date.
        SetWindowPosImpl(hwnd, 0, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
      }
      // A minimised window should not stay active, so the next one takes over. This does not
      // concern children.
      if (command != SW_SHOWMINIMIZED && !child) {
        bool active;
        {
          Hold hold(S().Lock);
          active = S().Active == hwnd;
        }
        if (active) ActivateNextAfter(hwnd);
      }
      return wasVisible;
    }
    case SW_SHOWMAXIMIZED: {
      showFirst();
      MINMAXINFO info;
      {
        Hold hold(S().Lock);
        Window* window = FindWindowRecord(hwnd);
        if (!window) return FALSE;
        // Filled with defaults first, so a program that ignores WM_GETMINMAXINFO still gets a
        // usable size. Only the maximised position and size are read back; the tracking limits are
        // not applied here.
        DefaultMinMax(*window, &info);
      }
      Send(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)(uintptr_t)&info);
      setState(WS_MAXIMIZE, WS_MINIMIZE, true);
      SetWindowPosImpl(hwnd, HWND_TOP, info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxSize.x,
                       info.ptMaxSize.y, SWP_SHOWWINDOW | SWP_FRAMECHANGED | noActivate);
      return wasVisible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE: {
      // Only SW_RESTORE goes back to the maximised state; SW_SHOWNORMAL on the same window uses
      // the normal rectangle.
      if (command == SW_RESTORE && minimized && restoreMax) return ShowWindowImpl(hwnd, SW_SHOWMAXIMIZED);
      showFirst();
      UINT flags = SWP_SHOWWINDOW | noActivate | (command == SW_SHOWNOACTIVATE ? SWP_NOACTIVATE : 0);
      if (minimized || maximized) {
        // The normal rectangle is not saved here, because it is the target: the copy taken at the
        // start is applied below.
        setState(0, WS_MINIMIZE | WS_MAXIMIZE, false);
        {
          Hold hold(S().Lock);
          if (Window* window = FindWindowRecord(hwnd)) window->RestoreToMaximized = false;
        }
        SetWindowPosImpl(hwnd, 0, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                         flags | SWP_FRAMECHANGED | SWP_NOZORDER);
      } else {
        SetWindowPosImpl(hwnd, 0, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
      }
      return wasVisible;
    }
    case SW_SHOW:
    case SW_SHOWNA:
    // An unknown command acts like SW_SHOW. Place, size and a minimised or maximised state are
    // kept; SW_SHOW also raises a top-level window and may activate it, while SW_SHOWNA does
    // neither.
    default: {
      showFirst();
      UINT flags = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | noActivate;
      if (command == SW_SHOWNA) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
      SetWindowPosImpl(hwnd, HWND_TOP, 0, 0, 0, 0, flags);
      return wasVisible;
    }
  }
}

}  // namespace win
}  // namespace zk

using namespace zk::win;

extern "C" {

BOOL ShowWindow(HWND hwnd, int command) { return ShowWindowImpl(hwnd, command); }

BOOL ShowOwnedPopups(HWND hwnd, BOOL show) {
  // Gathered under the lock and shown after it, because showing sends messages and can reorder or
  // change the list of top-level windows. Only windows owned directly are taken.
  std::vector<HWND> owned;
  {
    Hold hold(S().Lock);
    for (HWND top : S().TopLevels)
      if (FindWindowRecord(top)->Owner == hwnd) owned.push_back(top);
  }
  for (HWND each : owned) ShowWindowImpl(each, show ? SW_SHOWNOACTIVATE : SW_HIDE);
  return TRUE;
}

BOOL IsWindowVisible(HWND hwnd) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  return window && IsVisibleChain(*window);
}

BOOL IsIconic(HWND hwnd) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  return window && (window->Style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  return window && (window->Style & WS_MAXIMIZE);
}

// Returns whether the window was disabled before, as Win32 does.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  {
    Hold hold(S().Lock);
    Window* window = CheckedWindow(hwnd);
    if (!window) return FALSE;
    wasDisabled = (window->Style & WS_DISABLED) != 0;
    // Nothing changes, so no WM_ENABLE is sent. Any nonzero enable counts as true.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable)
      window->Style &= ~WS_DISABLED;
    else
      window->Style |= WS_DISABLED;
  }
  // A disabled window must not go on receiving input, so focus is taken from it and from its
  // descendants. Capture is released only when this very window holds it.
  if (!enable) {
    HWND focus = GetFocus();
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(0);
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  return window && !(window->Style & WS_DISABLED);
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  return SetWindowPosImpl(hwnd, after, x, y, cx, cy, flags);
}

// Keeps z-order and activation as they are; without repaint the change is made with SWP_NOREDRAW.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPosImpl(hwnd, 0, x, y, width, height,
                          SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hwnd, LPRECT out) {
  if (!out) return FALSE;
  // Answered from the fixed screen size, with no window record needed.
  if (hwnd == kDesktop) {
    *out = RECT{0, 0, kScreenWidth, kScreenHeight};
    return TRUE;
  }
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  if (!window) return FALSE;
  *out = ScreenRect(*window);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT out) {
  if (!out) return FALSE;
  if (hwnd == kDesktop) {
    *out = RECT{0, 0, kScreenWidth, kScreenHeight};
    return TRUE;
  }
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  if (!window) return FALSE;
  *out = RECT{0, 0, window->Client.right - window->Client.left, window->Client.bottom - window->Client.top};
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* out) {
  if (!out) return FALSE;
  Hold hold(S().Lock);
  Window* window = CheckedWindow(hwnd);
  if (!window) return FALSE;
  out->length = sizeof *out;
  out->flags = window->RestoreToMaximized ? WPF_RESTORETOMAXIMIZED : 0;
  // Minimised is tested first, so it wins should both bits be set.
  out->showCmd = (window->Style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                 : (window->Style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                 : SW_SHOWNORMAL;
  out->ptMinPosition = window->MinPos;
  out->ptMaxPosition = window->MaxPos;
  // Normal is used only while the window is elsewhere; in the normal state its current rectangle
  // is the answer.
  out->rcNormalPosition = (window->Style & (WS_MINIMIZE | WS_MAXIMIZE)) ? window->Normal : window->Rect;
  return TRUE;
}

// Fails with ERROR_INVALID_PARAMETER unless length holds the exact structure size, so callers must
// fill it in first.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  if (!placement || placement->length != sizeof *placement) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool normalNow;
  {
    Hold hold(S().Lock);
    Window* window = CheckedWindow(hwnd);
    if (!window) return FALSE;
    window->Normal = placement->rcNormalPosition;
    if (placement->flags & WPF_SETMINPOSITION) window->MinPos = placement->ptMinPosition;
    window->MaxPos = placement->ptMaxPosition;
    window->RestoreToMaximized = (placement->flags & WPF_RESTORETOMAXIMIZED) != 0;
    // A minimised or maximised window is not moved now; its new normal rectangle is just stored,
    // and ShowWindowImpl applies it when the window is restored.
    normalNow = !(window->Style & (WS_MINIMIZE | WS_MAXIMIZE));
  }
  const RECT& r = placement->rcNormalPosition;
  if (normalNow) SetWindowPosImpl(hwnd, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindowImpl(hwnd, (int)placement->showCmd);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  if (!point) return FALSE;
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  // The desktop's client and screen coordinates are the same, so its points succeed unchanged;
  // other unknown handles fail.
  if (!window) return hwnd == kDesktop;
  POINT origin = ClientOrigin(*window);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  if (!point) return FALSE;
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) return hwnd == kDesktop;
  POINT origin = ClientOrigin(*window);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

// A null or desktop handle stands for screen coordinates. From a client origin of (100, 50) to one
// of (30, 20), each point moves by (70, 30), and that shift is returned with x in the low word and
// y in the high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  Hold hold(S().Lock);
  POINT a = {0, 0}, b = {0, 0};
  if (from && from != kDesktop) {
    Window* window = CheckedWindow(from);
    if (!window) return 0;
    a = ClientOrigin(*window);
  }
  if (to && to != kDesktop) {
    Window* window = CheckedWindow(to);
    if (!window) return 0;
    b = ClientOrigin(*window);
  }
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // A shift of zero returns 0 just as a bad handle does; clearing the last error marks this 0 as
  // success.
  SetLastError(0);
  return MAKELONG(dx, dy);
}

HWND WindowFromPoint(POINT pt) {
  Hold hold(S().Lock);
  // The list runs front to back, so the first window that contains the point is the one on top.
  for (HWND top : S().TopLevels) {
    Window* window = FindWindowRecord(top);
    if (!window || !(window->Style & WS_VISIBLE) || window->Destroying) continue;
    if (!InRect(ScreenRect(*window), pt)) continue;
    // Descend into the children under the point, the first in z-order wins.
    Window* at = window;
    for (;;) {
      // Children lie within the client area, so a point on the frame or caption belongs to this
      // window.
      if (!InRect(ScreenClientRect(*at), pt)) break;
      Window* next = nullptr;
      for (HWND child : at->Children) {
        Window* c = FindWindowRecord(child);
        if (c && (c->Style & WS_VISIBLE) && !(c->ExStyle & WS_EX_TRANSPARENT) && InRect(ScreenRect(*c), pt)) {
          next = c;
          break;
        }
      }
      // A disabled child gives the point to its parent; siblings behind that child are not tried.
      if (!next || (next->Style & WS_DISABLED)) break;
      at = next;
    }
    return at->Handle;
  }
  return 0;
}

// The point is in the parent's client coordinates, as are the children's rectangles. Only direct
// children are searched, front first. A point outside the client gives 0, one over no matching
// child gives the parent itself.
HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(parent);
  if (!window) return 0;
  RECT client = {0, 0, window->Client.right - window->Client.left, window->Client.bottom - window->Client.top};
  if (!InRect(client, pt)) return 0;
  for (HWND child : window->Children) {
    Window* c = FindWindowRecord(child);
    if (!c) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(c->Style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->Style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->ExStyle & WS_EX_TRANSPARENT)) continue;
    if (InRect(c->Rect, pt)) return child;
  }
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

// Undoes ClientFromWindow for the frame, caption and menu: (4, 42)-(196, 96) with
// WS_OVERLAPPEDWINDOW and a menu becomes (0, 0)-(200, 100). Scroll bars are not added, so callers
// make room for them.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  int frame = FrameOf(style, exStyle);
  rect->left -= frame;
  rect->right += frame;
  rect->top -= frame + CaptionOf(style, exStyle) + (menu ? kMenuBar : 0);
  rect->bottom += frame;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// Without SWP_NOACTIVATE, raising a visible, enabled top-level window also activates it.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPosImpl(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL OpenIcon(HWND hwnd) {
  // A window that is not minimised is left alone, and the result only tells whether the handle is
  // valid.
  if (!IsIconic(hwnd)) return IsWindow(hwnd);
  ShowWindowImpl(hwnd, SW_SHOWNORMAL);
  return TRUE;
}

// Minimises the window; it does not destroy it.
BOOL CloseWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  ShowWindowImpl(hwnd, SW_MINIMIZE);
  return TRUE;
}

int GetSystemMetrics(int index) {
  for (const SystemMetric& metric : kMetrics)
    if (metric.Index == index) return metric.Value;
  return 0;
}

DWORD GetSysColor(int index) {
  // An index out of range gives 0, which callers cannot tell from black.
  if (index < 0 || index >= (int)(sizeof kSysColors / sizeof kSysColors[0])) return 0;
  return kSysColors[index];
}

// The wheel's lines a notch, 3 until a program sets another.
static std::atomic<UINT> WheelScrollLines{3};

BOOL SystemParametersInfoA(UINT action, UINT number, PVOID value, UINT) {
  switch (action) {
    // The setting lives only in this process and is what SPI_GETWHEELSCROLLLINES reads back.
    // Actions not listed here fail with ERROR_INVALID_PARAMETER.
    case SPI_SETWHEELSCROLLLINES:
      WheelScrollLines = number;
      return TRUE;
    case SPI_GETWORKAREA:
      if (!value) return FALSE;
      *(RECT*)value = RECT{0, 0, kScreenWidth, kScreenHeight};
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
      if (!value) return FALSE;
      *(UINT*)value = WheelScrollLines;
      return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT rect;
  // An invalid handle is treated like a window off the screen, so the flags decide.
  if (!GetWindowRect(hwnd, &rect)) return flags == MONITOR_DEFAULTTONULL ? 0 : kMonitor;
  return MonitorFromRect(&rect, flags);
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
  if (InRect(RECT{0, 0, kScreenWidth, kScreenHeight}, pt)) return kMonitor;
  return flags == MONITOR_DEFAULTTONULL ? 0 : kMonitor;
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
  if (!rect) return 0;
  // Touching an edge is not overlapping: a rectangle whose right is 0 is off the screen. So is a
  // top-level window minimised to (-32000, -32000), for which MONITOR_DEFAULTTONULL gives 0. A
  // null rectangle gives 0 whatever the flags.
  bool overlaps = rect->left < kScreenWidth && rect->right > 0 && rect->top < kScreenHeight && rect->bottom > 0;
  if (overlaps) return kMonitor;
  return flags == MONITOR_DEFAULTTONULL ? 0 : kMonitor;
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  if (monitor != kMonitor || !info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXA)))
    return FALSE;
  info->rcMonitor = RECT{0, 0, kScreenWidth, kScreenHeight};
  info->rcWork = info->rcMonitor;
  info->dwFlags = MONITORINFOF_PRIMARY;
  // Only the larger structure has room for the device name, and cbSize tells which one the caller
  // passed.
  if (info->cbSize == sizeof(MONITORINFOEXA)) strcpy(((MONITORINFOEXA*)info)->szDevice, "DISPLAY1");
  return TRUE;
}

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
  if (monitor != kMonitor || !info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
  info->rcMonitor = RECT{0, 0, kScreenWidth, kScreenHeight};
  info->rcWork = info->rcMonitor;
  info->dwFlags = MONITORINFOF_PRIMARY;
  return TRUE;
}

BOOL EnumDisplayMonitors(HDC, LPCRECT clip, MONITORENUMPROC proc, LPARAM data) {
  if (!proc) return FALSE;
  RECT screen = {0, 0, kScreenWidth, kScreenHeight};
  // A clip that misses the screen leaves nothing to list, which still counts as success.
  if (clip && !(clip->left < screen.right && clip->right > 0 && clip->top < screen.bottom && clip->bottom > 0))
    return TRUE;
  // With one monitor there is nothing left to stop, so the callback's result is not looked at.
  proc(kMonitor, 0, &screen, data);
  return TRUE;
}

}  // extern "C"
