// Window scroll bars (WS_HSCROLL / WS_VSCROLL): their state, the calls that
// set and read it, and their painting in the classic look.
//
// A bar is 16 pixels across, beside the client area (right of it for the
// vertical bar, below it for the horizontal one); where both are shown the
// corner between them is COLOR_3DFACE. A bar paints as two 16 x 16 arrow
// buttons at its ends and the track between them in COLOR_SCROLLBAR, with
// a raised thumb of COLOR_3DFACE: as long as the track times page over the
// range (at least 8 pixels) when a page is set, else 16 pixels, placed by
// the position over the range the thumb can travel. No thumb is shown when
// the track is too short for it or the range is empty.
//
// SetScrollInfo keeps the range as given, also one whose maximum lies below
// its minimum, clamps the page to the range's size (0 for such a range) and
// the position to [min, max(min, max - max(page - 1, 0))]. A bar whose range needs no scrolling
// (the page covers it, or min == max) is hidden, or only disabled with
// SIF_DISABLENOSCROLL; one that needs scrolling is shown. SB_CTL keeps the
// state on the control's window; the "ScrollBar" control paints it and
// takes presses on it through PaintControlBar and ControlBarPress, with
// the same look and the same tracking, over its whole client area.
//
// A press on a bar (DefWindowProc's WM_NCLBUTTONDOWN) takes the mouse until
// the button is let go. On an arrow or the track it sends WM_VSCROLL or
// WM_HSCROLL at once (SB_LINEUP / SB_LINEDOWN, SB_PAGEUP / SB_PAGEDOWN) and
// repeats it while held, 200 ms after the press and then every 50 ms, as
// long as the cursor stays on that part. On the thumb it drags: each move
// that changes the position it stands for sends SB_THUMBTRACK with it (also
// kept as SIF_TRACKPOS), the release SB_THUMBPOSITION with the last one.
// Every press ends with SB_ENDSCROLL.
#include <algorithm>

#include "../LastError.h"
#include "Painting.h"
#include "SolidFill.h"
#include "ScriptedAnswers.h"
#include "VirtualClock.h"

namespace zk {
namespace win {
namespace {

const int kBar = 16;

DWORD StyleBit(int bar) { return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

// The slot of a bar's state: SB_CTL keeps its own.
ScrollBarState* StateOf(Window& window, int bar) {
  PaintState& paint = PaintOf(window);
  if (bar == SB_HORZ) return &paint.bars[0];
  if (bar == SB_VERT || bar == SB_CTL) return &paint.bars[1];
  return nullptr;
}

int MaxPos(const ScrollBarState& s) {
  int last = s.max - std::max<int>(int(s.page) - 1, 0);
  return std::max(s.min, last);
}

bool NeedsScrolling(const ScrollBarState& s) {
  if (s.max <= s.min) return false;
  return s.page == 0 || int64_t(s.page) <= int64_t(s.max) - s.min;
}

COLORREF Sys(int index) { return GetSysColor(index); }

void Raised(HDC hdc, const RECT& r) {
  FillSolid(hdc, r, Sys(COLOR_3DFACE));
  Ring(hdc, r, Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW));
  Ring(hdc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, Sys(COLOR_3DHILIGHT), Sys(COLOR_3DSHADOW));
}

// A solid triangle of 4 rows pointing `direction` (0 up, 1 down, 2 left,
// 3 right), centred in the button.
void Arrow(HDC hdc, const RECT& b, int direction, bool enabled) {
  COLORREF ink = Sys(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
  for (int i = 0; i < 4; ++i) {
    switch (direction) {
      case 0: FillSolid(hdc, RECT{cx - i - 1, cy - 2 + i, cx + i, cy - 1 + i}, ink); break;
      case 1: FillSolid(hdc, RECT{cx - 4 + i, cy - 1 + i, cx + 3 - i, cy + i}, ink); break;
      case 2: FillSolid(hdc, RECT{cx - 2 + i, cy - i - 1, cx - 1 + i, cy + i}, ink); break;
      default: FillSolid(hdc, RECT{cx - 1 + i, cy - 4 + i, cx + i, cy + 3 - i}, ink); break;
    }
  }
}

// The thumb's offset and length along a track of `track` pixels; false
// when none is shown.
bool Thumb(const ScrollBarState& s, int track, int* offset, int* length) {
  if (s.max <= s.min || !NeedsScrolling(s)) return false;
  int64_t range = int64_t(s.max) - s.min + 1;
  int len = s.page ? int(std::max<int64_t>(8, int64_t(track) * s.page / range)) : kBar;
  if (len > track) return false;
  int64_t travel = s.page ? range - s.page : range - 1;
  int pos = std::min(std::max(s.pos, s.min), MaxPos(s));
  *offset = travel > 0 ? int(int64_t(pos - s.min) * (track - len) / travel) : 0;
  *length = len;
  return true;
}

// A bar in r; trackBrush paints the track (0: COLOR_SCROLLBAR); a bar of
// a disabled window shows grey arrows and no thumb.
void PaintBar(HDC hdc, const RECT& r, bool vertical, const ScrollBarState& s, HBRUSH trackBrush = 0,
              bool windowEnabled = true) {
  bool enabled = windowEnabled && NeedsScrolling(s);
  RECT first, second, track;
  if (vertical) {
    int button = std::min(kBar, (r.bottom - r.top) / 2);
    first = RECT{r.left, r.top, r.right, r.top + button};
    second = RECT{r.left, r.bottom - button, r.right, r.bottom};
    track = RECT{r.left, first.bottom, r.right, second.top};
  } else {
    int button = std::min(kBar, (r.right - r.left) / 2);
    first = RECT{r.left, r.top, r.left + button, r.bottom};
    second = RECT{r.right - button, r.top, r.right, r.bottom};
    track = RECT{first.right, r.top, second.left, r.bottom};
  }
  Raised(hdc, first);
  Raised(hdc, second);
  Arrow(hdc, first, vertical ? 0 : 2, enabled && !(s.disabled & ESB_DISABLE_UP));
  Arrow(hdc, second, vertical ? 1 : 3, enabled && !(s.disabled & ESB_DISABLE_DOWN));
  if (trackBrush) {
    if (track.left < track.right && track.top < track.bottom) FillRect(hdc, &track, trackBrush);
  } else {
    FillSolid(hdc, track, Sys(COLOR_SCROLLBAR));
  }
  int offset, length;
  int trackLength = vertical ? track.bottom - track.top : track.right - track.left;
  if (!enabled || !Thumb(s, trackLength, &offset, &length)) return;
  RECT thumb = vertical ? RECT{track.left, track.top + offset, track.right, track.top + offset + length}
                        : RECT{track.left + offset, track.top, track.left + offset + length, track.bottom};
  Raised(hdc, thumb);
}

// Repaints the window's bars when it is shown. Lock not held.
void Repaint(HWND hwnd) {
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window || !IsVisibleChain(*window)) return;
  }
  HDC hdc = GetWindowDC(hwnd);
  if (!hdc) return;
  PaintScrollBars(hwnd, hdc);
  ReleaseDC(hwnd, hdc);
}

// Shows or hides a window's bar by its style; the frame changes with it.
// Lock not held.
void SetBarShown(HWND hwnd, int bar, bool show) {
  bool changed = false;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return;
    DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : StyleBit(bar);
    DWORD style = show ? (window->Style | bits) : (window->Style & ~bits);
    changed = style != window->Style;
    window->Style = style;
  }
  if (changed)
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace

namespace {

// Auto-repeat of a held arrow or track: the first repeat this long after
// the press, then one every kRepeatDelay, on the layer's clock.
const UINT kFirstRepeatDelay = 200;
const UINT kRepeatDelay = 50;

enum class Part { None, LineUp, LineDown, PageUp, PageDown, Thumb };

// A point measured against a window's bar as it stands now.
struct BarPoint {
  ScrollBarState State;
  bool Vertical = false;
  bool Inside = false;  // the point is on the bar at all
  int Along = 0;        // from the bar's start
  int Length = 0;       // of the whole bar
  int Button = 0;       // of each arrow
  int Offset = 0, Thumb = 0;  // the thumb in the track, Thumb 0 for none
};

// SB_CTL measures a scroll-bar control: its bar fills its client area and
// lies along its SBS_VERT style.
bool Measure(HWND hwnd, int bar, POINT screen, BarPoint* out) {
  RECT r;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return false;
    if (bar == SB_CTL) {
      r = window->Client;
      out->State = *StateOf(*window, SB_CTL);
      out->Vertical = (window->Style & 1u) != 0;  // SBS_VERT
    } else {
      if (!ScrollBarRect(*window, bar, &r)) return false;
      out->State = PaintOf(*window).bars[bar];
      out->Vertical = bar == SB_VERT;
    }
    POINT corner = WindowCorner(*window);
    screen.x -= corner.x;
    screen.y -= corner.y;
  }
  out->Inside = screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom;
  out->Along = out->Vertical ? screen.y - r.top : screen.x - r.left;
  out->Length = out->Vertical ? r.bottom - r.top : r.right - r.left;
  out->Button = std::min(kBar, out->Length / 2);
  if (!Thumb(out->State, out->Length - 2 * out->Button, &out->Offset, &out->Thumb)) out->Offset = out->Thumb = 0;
  return true;
}

Part PartAt(const BarPoint& p) {
  if (!p.Inside || !NeedsScrolling(p.State)) return Part::None;
  if (p.Along < p.Button) return (p.State.disabled & ESB_DISABLE_UP) ? Part::None : Part::LineUp;
  if (p.Along >= p.Length - p.Button) return (p.State.disabled & ESB_DISABLE_DOWN) ? Part::None : Part::LineDown;
  if (!p.Thumb) return Part::None;
  int inTrack = p.Along - p.Button;
  if (inTrack < p.Offset) return Part::PageUp;
  if (inTrack >= p.Offset + p.Thumb) return Part::PageDown;
  return Part::Thumb;
}

WPARAM CodeOf(Part part) {
  switch (part) {
    case Part::LineUp: return SB_LINEUP;
    case Part::LineDown: return SB_LINEDOWN;
    case Part::PageUp: return SB_PAGEUP;
    case Part::PageDown: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
  }
}

// The position a thumb dragged to `along` (the grab point kept under the
// cursor) stands for, as the inverse of Thumb's placement.
int PositionOfDrag(const BarPoint& p, int grab) {
  const ScrollBarState& s = p.State;
  int track = p.Length - 2 * p.Button;
  int room = track - p.Thumb;
  if (room <= 0) return s.pos;
  int offset = std::max(0, std::min(room, p.Along - p.Button - grab));
  int64_t range = int64_t(s.max) - s.min + 1;
  int64_t travel = s.page ? range - s.page : range - 1;
  int pos = s.min + int((int64_t(offset) * travel + room / 2) / room);
  return std::max(s.min, std::min(pos, MaxPos(s)));
}

void SetTrackPos(HWND hwnd, int bar, int pos) {
  Hold hold(S().Lock);
  if (Window* window = FindWindowRecord(hwnd)) StateOf(*window, bar)->trackPos = pos;
}

// Holds a press on a bar (a window's own, or SB_CTL for a control) until
// the button is let go; the scroll messages go to `target` with `from` in
// lParam.
void TrackPress(HWND hwnd, int bar, POINT at, HWND target, LPARAM from) {
  BarPoint p;
  if (!Measure(hwnd, bar, at, &p)) return;
  p.Inside = true;  // the press was hit-tested onto the bar
  Part part = PartAt(p);
  if (part == Part::None) return;
  UINT message = p.Vertical ? WM_VSCROLL : WM_HSCROLL;
  int grab = p.Along - p.Button - p.Offset;  // where the thumb was taken
  int trackPos = p.State.pos;
  SetTrackPos(hwnd, bar, trackPos);
  UINT_PTR timer = 0;
  if (part != Part::Thumb) {
    SendMessageA(target, message, CodeOf(part), from);
    timer = SetTimer(0, 0, kFirstRepeatDelay, nullptr);
  }
  SetCapture(hwnd);
  // The loop keeps the mouse until the button is let go. Without a user it
  // also ends when the input runs out, unless a test drives the virtual
  // clock (from another thread) meanwhile.
  for (;;) {
    if (!IsWindow(hwnd) || GetCapture() != hwnd) break;
    MSG msg;
    if (!PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      if (!UserPresent() && !VirtualClockOn()) {
        if (RunIdleStep()) continue;
        break;
      }
      if (GetMessageA(&msg, 0, 0, 0) <= 0) {
        PostQuitMessage((int)msg.wParam);
        break;
      }
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage((int)msg.wParam);
      break;
    }
    if (msg.message == WM_TIMER && !msg.hwnd && timer && msg.wParam == timer) {
      SetTimer(0, timer, kRepeatDelay, nullptr);
      POINT cursor;
      GetCursorPos(&cursor);
      BarPoint now;
      // Repeats only while the cursor stays on the part pressed (a page
      // repeat stops where the thumb reaches the cursor).
      if (Measure(hwnd, bar, cursor, &now) && PartAt(now) == part) SendMessageA(target, message, CodeOf(part), from);
      continue;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      BarPoint now;
      if (part == Part::Thumb && Measure(hwnd, bar, msg.pt, &now)) {
        int pos = PositionOfDrag(now, grab);
        if (pos != trackPos) {
          trackPos = pos;
          SetTrackPos(hwnd, bar, pos);
          SendMessageA(target, message, MAKEWPARAM(SB_THUMBTRACK, pos & 0xFFFF), from);
        }
      }
      if (msg.message == WM_LBUTTONUP) break;
      continue;
    }
    if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
        (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST))
      continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (timer) KillTimer(0, timer);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!IsWindow(hwnd) || !IsWindow(target)) return;
  if (part == Part::Thumb) SendMessageA(target, message, MAKEWPARAM(SB_THUMBPOSITION, trackPos & 0xFFFF), from);
  SendMessageA(target, message, SB_ENDSCROLL, from);
}

}  // namespace

void ScrollBarPress(HWND hwnd, int hit, LPARAM screenPoint) {
  POINT at{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
  TrackPress(hwnd, hit == HTVSCROLL ? SB_VERT : SB_HORZ, at, hwnd, 0);
}

void ControlBarPress(HWND control, POINT client) {
  HWND parent = GetParent(control);
  if (!parent) return;
  ClientToScreen(control, &client);
  TrackPress(control, SB_CTL, client, parent, (LPARAM)control);
}

void PaintControlBar(HWND control, HDC hdc, HBRUSH trackBrush) {
  RECT r;
  ScrollBarState state;
  bool vertical, enabled;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(control);
    if (!window) return;
    state = *StateOf(*window, SB_CTL);
    vertical = (window->Style & 1u) != 0;  // SBS_VERT
    enabled = !(window->Style & WS_DISABLED);
    r = RECT{0, 0, window->Client.right - window->Client.left, window->Client.bottom - window->Client.top};
  }
  PaintBar(hdc, r, vertical, state, trackBrush, enabled);
}

bool ScrollBarRect(const Window& window, int bar, RECT* out) {
  if (!(window.Style & StyleBit(bar))) return false;
  const RECT& c = window.Client;
  *out = bar == SB_VERT ? RECT{c.right, c.top, c.right + kBar, c.bottom} : RECT{c.left, c.bottom, c.right, c.bottom + kBar};
  return true;
}

void PaintScrollBars(HWND hwnd, HDC hdc) {
  RECT bars[2];
  bool has[2];
  ScrollBarState states[2];
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return;
    for (int bar = 0; bar < 2; ++bar) {
      has[bar] = ScrollBarRect(*window, bar, &bars[bar]);
      states[bar] = PaintOf(*window).bars[bar];
    }
  }
  if (has[SB_HORZ]) PaintBar(hdc, bars[SB_HORZ], false, states[SB_HORZ]);
  if (has[SB_VERT]) PaintBar(hdc, bars[SB_VERT], true, states[SB_VERT]);
  if (has[SB_HORZ] && has[SB_VERT])
    FillSolid(hdc, RECT{bars[SB_VERT].left, bars[SB_HORZ].top, bars[SB_VERT].right, bars[SB_HORZ].bottom},
         Sys(COLOR_3DFACE));
}

}  // namespace win
}  // namespace zk

using namespace zk;
using namespace zk::win;

extern "C" {

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int)))
    return Fail(ERROR_INVALID_PARAMETER, 0);
  int pos;
  bool needs, disableOnly = (info->fMask & SIF_DISABLENOSCROLL) != 0, hasStyle;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    ScrollBarState* s = StateOf(*window, bar);
    if (!s) return Fail(ERROR_INVALID_PARAMETER, 0);
    if (info->fMask & SIF_RANGE) {
      s->min = info->nMin;
      s->max = info->nMax;
    }
    // A range given upside down is kept as given; it holds no position
    // but its minimum and needs no scrolling.
    int64_t size = std::max<int64_t>(0, int64_t(s->max) - s->min + 1);
    if (info->fMask & SIF_PAGE) s->page = UINT(std::min<int64_t>(info->nPage, size));
    else if (int64_t(s->page) > size) s->page = UINT(size);
    if (info->fMask & SIF_POS) s->pos = info->nPos;
    s->pos = std::min(std::max(s->pos, s->min), MaxPos(*s));
    pos = s->pos;
    needs = NeedsScrolling(*s);
    hasStyle = (window->Style & StyleBit(bar)) != 0;
  }
  if (bar != SB_CTL && (info->fMask & (SIF_RANGE | SIF_PAGE))) {
    if (needs && !hasStyle) SetBarShown(hwnd, bar, true);
    else if (!needs && hasStyle && !disableOnly) SetBarShown(hwnd, bar, false);
  }
  if (redraw) {
    if (bar == SB_CTL) InvalidateRect(hwnd, nullptr, FALSE);
    else Repaint(hwnd);
  }
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int)))
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  ScrollBarState* s = StateOf(*window, bar);
  if (!s) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (info->fMask & SIF_RANGE) {
    info->nMin = s->min;
    info->nMax = s->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s->page;
  if (info->fMask & SIF_POS) info->nPos = s->pos;
  if ((info->fMask & SIF_TRACKPOS) && info->cbSize == sizeof(SCROLLINFO)) info->nTrackPos = s->trackPos;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  int old;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    ScrollBarState* s = StateOf(*window, bar);
    if (!s) return Fail(ERROR_INVALID_PARAMETER, 0);
    old = s->pos;
  }
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &info, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
  {
    Hold hold(S().Lock);
    if (!FindWindowRecord(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  }
  SetScrollInfo(hwnd, bar, &info, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
  if (!minPos || !maxPos) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &info)) return FALSE;
  *minPos = info.nMin;
  *maxPos = info.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  {
    Hold hold(S().Lock);
    if (!FindWindowRecord(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  }
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  SetBarShown(hwnd, bar, show != FALSE);
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (bar == SB_BOTH) {
      PaintOf(*window).bars[0].disabled = arrows & ESB_DISABLE_BOTH;
      PaintOf(*window).bars[1].disabled = arrows & ESB_DISABLE_BOTH;
    } else {
      ScrollBarState* s = StateOf(*window, int(bar));
      if (!s) return Fail(ERROR_INVALID_PARAMETER, FALSE);
      s->disabled = arrows & ESB_DISABLE_BOTH;
    }
  }
  if (bar == SB_CTL) InvalidateRect(hwnd, nullptr, FALSE);
  else Repaint(hwnd);
  return TRUE;
}

BOOL ZkScrollBarDisabled(HWND hwnd, int bar, UINT* arrows) {
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  ScrollBarState* s = window ? StateOf(*window, bar) : nullptr;
  if (!s || !arrows) return FALSE;
  *arrows = s->disabled;
  return TRUE;
}

}  // extern "C"
