// Update regions and WM_PAINT: InvalidateRect and its kin, BeginPaint and
// EndPaint, UpdateWindow, RedrawWindow, ScrollWindowEx, and what
// DefWindowProc does for the painting messages.
//
// The frame and the background are painted when the client is: a window
// hears WM_NCPAINT and WM_ERASEBKGND from BeginPaint (or at once with
// RDW_ERASENOW), never from ShowWindow or SetWindowPos, so that placing a
// window sends only the placement messages.
#include <algorithm>
#include <vector>

#include "../LastError.h"
#include "../gdi/DeviceContext.h"
#include "../gdi/RegionObject.h"
#include "Painting.h"

namespace zk {
namespace win {
namespace {

using GdiGuard = std::lock_guard<std::recursive_mutex>;

// Subtracting the corner moves the rectangle to a zero origin, so Client {10, 30, 110, 80} gives
// {0, 0, 100, 50}.
RECT ClientArea(const Window& window) {
  return RECT{0, 0, window.Client.right - window.Client.left, window.Client.bottom - window.Client.top};
}

// Whether painting a window reaches its children when no RDW_*CHILDREN
// flag says: its own drawing covers them unless it clips them out.
bool ChildrenByDefault(const Window& window) { return !(window.Style & WS_CLIPCHILDREN); }

// The callers hold S().Lock, and the returned pointer is good only while they keep it; code that
// sends a message in between looks the window up again by handle.
Window* Checked(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

// The area a call names, in client coordinates: a region, a rectangle or
// (neither) the whole client area. False for a handle that is no region.
bool AreaOf(const Window& window, const RECT* rect, HRGN rgn, Region* out) {
  // A region wins over a rectangle when a caller passes both.
  if (rgn) return RegionOf(rgn, *out);
  *out = Region(rect ? *rect : ClientArea(window));
  return true;
}

// Sends WM_NCPAINT and WM_ERASEBKGND as the window's flags ask, taking the
// flags. Lock not held.
void PaintFrameAndBackground(HWND hwnd, bool frame, bool background) {
  // What to send is decided under the lock and sent after it is released, since a window procedure
  // may call back into the functions here.
  bool sendFrame = false, sendErase = false;
  Region update;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window) return;
    PaintState& paint = PaintOf(*window);
    if (frame && paint.ncPending) {
      // Cleared before the message goes out, so a nested call does not send WM_NCPAINT twice, and
      // a frame invalidated by the handler stays pending.
      paint.ncPending = false;
      sendFrame = true;
    }
    if (background && paint.erase && !paint.update.IsEmpty()) {
      sendErase = true;
      update = paint.update;
    }
    // Taking ncPending may have removed the last reason for a WM_PAINT, so PaintPending is worked
    // out again.
    NotePaintNeed(*window);
  }
  if (sendFrame) Send(hwnd, WM_NCPAINT, 1, 0);
  if (!sendErase) return;
  // The DC is clipped to a copy of the update region; the region itself stays in place for the
  // WM_PAINT still to come.
  HDC hdc = AcquireWindowDc(hwnd, DCX_CACHE, &update);
  if (!hdc) return;
  bool erased = Send(hwnd, WM_ERASEBKGND, (WPARAM)hdc, 0) != 0;
  LetWindowDcGo(hdc);
  // A handler that returned 0 did not erase, so the flag stays and BeginPaint sends WM_ERASEBKGND
  // again. The record is looked up afresh because the handler may have destroyed the window.
  if (erased) {
    Hold hold(S().Lock);
    if (Window* window = FindWindowRecord(hwnd)) PaintOf(*window).erase = false;
  }
}

// The window and, when asked, its descendants, parents first. Lock held.
void CollectTree(const Window& window, bool children, std::vector<HWND>* out) {
  // Handles are gathered rather than pointers, because the messages sent later may destroy windows
  // further down the list.
  out->push_back(window.Handle);
  if (!children) return;
  for (HWND child : window.Children)
    if (Window* c = FindWindowRecord(child)) CollectTree(*c, true, out);
}

// Sends WM_PAINT now when the window needs it. Lock not held.
void PaintNow(HWND hwnd) {
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    // A parent painted earlier in RedrawWindow's list may have validated, hidden or destroyed this
    // window, so its need is checked at the moment of sending.
    if (!window || !window->PaintPending || !IsVisibleChain(*window)) return;
  }
  Send(hwnd, WM_PAINT, 0, 0);
  // Sent, not dispatched: the mark is for the dispatching of a queued WM_PAINT.
  Hold hold(S().Lock);
  // If the mark stayed set, DropPaintNeed would take a later queued WM_PAINT whose procedure skips
  // BeginPaint for one that painted, and would keep its need alive.
  if (Window* window = FindWindowRecord(hwnd))
    if (window->Paint) window->Paint->began = false;
}

// The brush a class background names: a brush handle, or COLOR_* + 1.
HBRUSH BackgroundBrush(HBRUSH given, bool* temporary) {
  *temporary = false;
  if (!given) return 0;
  // The handle test comes first; only a value that is no brush is read as a colour number.
  // COLOR_WINDOW + 1 is 6, for example, and yields a brush of GetSysColor(5).
  if (LookupHandleOf<gdi::BrushObject>(given, HandleKind::Brush)) return given;
  uintptr_t v = (uintptr_t)given;
  if (v >= 1 && v <= COLOR_MENUBAR + 1) {
    *temporary = true;
    // This brush belongs to the caller, which must delete it; a class's own brush must not be
    // deleted, and the temporary flag tells the two apart.
    return CreateSolidBrush(GetSysColor(int(v - 1)));
  }
  return 0;
}

// Returns 0 when there is no brush to fill with. That answer travels back through WM_ERASEBKGND:
// PaintFrameAndBackground then keeps the erase flag, and BeginPaint reports fErase as TRUE.
LRESULT EraseBackground(HWND hwnd, HDC hdc) {
  HBRUSH classBrush = 0;
  RECT client;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    if (!window || !window->Class) return 0;
    classBrush = window->Class->Background;
    client = ClientArea(*window);
  }
  bool temporary;
  HBRUSH brush = BackgroundBrush(classBrush, &temporary);
  if (!brush) return 0;
  // The client area in the DC's logical units, whatever its mapping.
  POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
  DPtoLP(hdc, corners, 2);
  // A mapping whose y axis points up, or a mirrored one, swaps the converted corners, so they are
  // sorted to give FillRect left below right and top below bottom.
  RECT logical{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
               std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
  FillRect(hdc, &logical, brush);
  if (temporary) DeleteObject(brush);
  return 1;
}

}  // namespace

// Three cases: with no paint state there is nothing to clear but the queue's flag; after a
// BeginPaint only the mark is taken back; otherwise the whole need is dropped, frame and internal
// paint included.
void DropPaintNeed(Window& window) {
  if (!window.Paint) {
    window.PaintPending = false;
    return;
  }
  PaintState& paint = *window.Paint;
  if (paint.began) {
    // It painted; what was invalidated since waits for the next WM_PAINT.
    paint.began = false;
    return;
  }
  paint.update = Region();
  paint.erase = false;
  paint.ncPending = false;
  paint.internalPaint = false;
  window.PaintPending = false;
}

// True means the message was handled and *result is set. On false *result is left alone and the
// caller goes on with its other defaults.
bool DefaultPainting(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Painting nothing is still useful: BeginPaint sends the frame and erase messages and
      // empties the update region, which ends the need for WM_PAINT.
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      *result = 0;
      return true;
    }
    case WM_ERASEBKGND:
      *result = wParam ? EraseBackground(hwnd, (HDC)wParam) : 0;
      return true;
    case WM_NCPAINT:
      PaintNonClient(hwnd);
      *result = 0;
      return true;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      // Presses on other parts of the frame are not painting matters and go back to the caller.
      if (wParam != HTVSCROLL && wParam != HTHSCROLL) return false;
      ScrollBarPress(hwnd, int(wParam), lParam);
      *result = 0;
      return true;
    case WM_NCACTIVATE: {
      bool shown;
      {
        Hold hold(S().Lock);
        Window* window = FindWindowRecord(hwnd);
        if (!window) return false;
        // Recorded even while the window is hidden, so that the state is there when the frame is
        // painted later; only the drawing below depends on visibility.
        PaintOf(*window).captionActive = wParam != 0;
        shown = IsVisibleChain(*window);
      }
      if (shown) PaintNonClient(hwnd);
      *result = TRUE;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace win
}  // namespace zk

using namespace zk;
using namespace zk::win;

extern "C" {

// Works in two stages. Under the lock it marks or clears the paint state of the window, or of all
// top-level windows for a null handle, and lists the windows reached. With the lock released, it
// then sends the messages the *NOW flags ask for.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
  std::vector<HWND> targets;  // the windows the call reaches, for the *NOW flags
  {
    Hold hold(S().Lock);
    std::vector<HWND> roots;
    if (!hwnd) {
      roots = S().TopLevels;
    } else {
      if (!Checked(hwnd)) return FALSE;
      roots.push_back(hwnd);
    }
    for (HWND root : roots) {
      Window* window = FindWindowRecord(root);
      // Message-only windows have nothing to paint; naming one is no error, and the call still
      // returns TRUE.
      if (!window || window->Parent == HWND_MESSAGE) continue;
      // RDW_ALLCHILDREN wins when both child flags are given; with neither, the window's
      // WS_CLIPCHILDREN style decides.
      bool children = (flags & RDW_ALLCHILDREN) ? true : (flags & RDW_NOCHILDREN) ? false : ChildrenByDefault(*window);
      Region area;
      // A rectangle or region means something only in one window's client coordinates, so for a
      // null handle both are ignored and whole client areas are used.
      if (!AreaOf(*window, hwnd ? rect : nullptr, hwnd ? rgn : 0, &area)) return FALSE;
      if ((flags & RDW_INVALIDATE) && IsVisibleChain(*window))
        InvalidateLocked(*window, area, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) != 0, children);
      if ((flags & RDW_INTERNALPAINT) && IsVisibleChain(*window)) PaintOf(*window).internalPaint = true;
      // Runs after the invalidation, so a call with both flags ends with the area validated.
      if (flags & RDW_VALIDATE) {
        ValidateLocked(*window, area, children);
        PaintState& paint = PaintOf(*window);
        if (flags & RDW_NOFRAME) paint.ncPending = false;
        if (flags & RDW_NOERASE) paint.erase = false;
        if (flags & RDW_NOINTERNALPAINT) paint.internalPaint = false;
      }
      // The flags above were written straight into the state, so the queue's PaintPending has to
      // be brought in line before the lock goes.
      NotePaintNeed(*window);
      CollectTree(*window, children, &targets);
    }
  }
  // RDW_UPDATENOW takes precedence: the WM_PAINT it sends leads to the frame and erase messages
  // through BeginPaint, so RDW_ERASENOW would add nothing.
  if (flags & RDW_UPDATENOW) {
    for (HWND each : targets) PaintNow(each);
  } else if (flags & RDW_ERASENOW) {
    for (HWND each : targets) PaintFrameAndBackground(each, true, true);
  }
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  // A null handle redraws everything, frames and children included, whatever rect and erase say.
  if (!hwnd) return RedrawWindow(0, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return RedrawWindow(hwnd, rect, 0, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  if (!hwnd) return RedrawWindow(0, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  if (!hwnd) return RedrawWindow(0, nullptr, 0, RDW_VALIDATE | RDW_NOFRAME | RDW_NOERASE | RDW_ALLCHILDREN);
  // Validating the whole client area also drops a pending frame; with a rectangle the frame stays
  // due. Children keep their own update regions in both cases.
  return RedrawWindow(hwnd, rect, 0, RDW_VALIDATE | RDW_NOCHILDREN | (rect ? 0 : RDW_NOFRAME));
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) {
  if (!hwnd) return RedrawWindow(0, nullptr, 0, RDW_VALIDATE | RDW_NOFRAME | RDW_NOERASE | RDW_ALLCHILDREN);
  return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE | RDW_NOCHILDREN | (rgn ? 0 : RDW_NOFRAME));
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  bool empty, eraseDue;
  {
    Hold hold(S().Lock);
    Window* window = Checked(hwnd);
    if (!window) return FALSE;
    PaintState& paint = PaintOf(*window);
    empty = paint.update.IsEmpty();
    eraseDue = paint.erase;
    // Read before any erasing, so the caller gets the box as it stood at the call, even if the
    // WM_ERASEBKGND handler changes the region.
    if (rect) *rect = paint.update.Box();
  }
  if (erase && eraseDue && !empty) PaintFrameAndBackground(hwnd, false, true);
  return !empty;
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  Region update;
  bool eraseDue;
  {
    Hold hold(S().Lock);
    Window* window = Checked(hwnd);
    if (!window) return ERROR;
    PaintState& paint = PaintOf(*window);
    update = paint.update;
    eraseDue = paint.erase;
  }
  // Comes before the erase, so a bad region handle fails without sending a message.
  if (!SetRegionOf(rgn, update)) return ERROR;
  if (erase && eraseDue && !update.IsEmpty()) PaintFrameAndBackground(hwnd, false, true);
  return RegionShape(update);
}

int ExcludeUpdateRgn(HDC hdc, HWND hwnd) {
  Region update;
  {
    Hold hold(S().Lock);
    Window* window = Checked(hwnd);
    if (!window) return ERROR;
    update = PaintOf(*window).update;
  }
  HRGN temporary = NewRegionHandle(update);
  if (!temporary) return ERROR;
  // The clip keeps a copy of the region, so the temporary handle can be deleted straight after.
  int shape = ExtSelectClipRgn(hdc, temporary, RGN_DIFF);
  DeleteObject(temporary);
  return shape;
}

// TRUE says only that the window exists; PaintNow sends nothing when no painting is due or the
// window is not visible.
BOOL UpdateWindow(HWND hwnd) {
  {
    Hold hold(S().Lock);
    if (!Checked(hwnd)) return FALSE;
  }
  PaintNow(hwnd);
  return TRUE;
}

// The order matters: the caret goes off, the frame is painted, the update region is taken, and
// only then is the DC made with that region as its clip and the background erased through it.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) return Fail(ERROR_INVALID_PARAMETER, HDC(0));
  {
    Hold hold(S().Lock);
    if (!Checked(hwnd)) return 0;
  }
  bool caretHidden = HideCaret(hwnd) != FALSE;
  // The background is left out here because it is erased below, through the same DC that the
  // caller paints on.
  PaintFrameAndBackground(hwnd, true, false);
  Region update;
  bool erase;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(hwnd);
    // The WM_NCPAINT handler ran without the lock and may have destroyed the window.
    if (!window) return 0;
    PaintState& paint = PaintOf(*window);
    update = paint.update;
    erase = paint.erase;
    // Emptied before the client is painted, so whatever is invalidated during the painting
    // collects in a new region and brings another WM_PAINT.
    paint.update = Region();
    paint.erase = false;
    paint.internalPaint = false;
    paint.painting = true;
    paint.began = true;
    paint.caretHidden = caretHidden;
    NotePaintNeed(*window);
  }
  HDC hdc = AcquireWindowDc(hwnd, 0, &update);
  *ps = PAINTSTRUCT{};
  ps->hdc = hdc;
  ps->rcPaint = update.Box();
  // fErase is TRUE when the handler returned 0, which leaves the erasing to the caller. The erase
  // flag is already cleared, so the message is not repeated at the next BeginPaint.
  if (hdc && erase) ps->fErase = Send(hwnd, WM_ERASEBKGND, (WPARAM)hdc, 0) == 0;
  if (!hdc && caretHidden) ShowCaret(hwnd);
  return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  bool caretHidden = false;
  {
    Hold hold(S().Lock);
    if (Window* window = FindWindowRecord(hwnd)) {
      PaintState& paint = PaintOf(*window);
      caretHidden = paint.caretHidden;
      // Taken once, so a second EndPaint does not show the caret again and upset its hide count.
      paint.caretHidden = false;
      paint.painting = false;
    }
  }
  // Done even when the window has been destroyed meanwhile, because the DC comes from the caller's
  // structure and must still be let go.
  if (ps->hdc) LetWindowDcGo(ps->hdc);
  if (caretHidden) ShowCaret(hwnd);
  return TRUE;
}

// Moves the pixels on the top-level surface, then the update region, and last, without the locks,
// the child windows. The result describes the area left without valid pixels.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect, HRGN updateRgn,
                   LPRECT updateRect, UINT flags) {
  if (dx < -kRegionLimit || dx > kRegionLimit || dy < -kRegionLimit || dy > kRegionLimit)
    return Fail(ERROR_INVALID_PARAMETER, int(ERROR));
  // The caret's ink must not move with the pixels: it is off meanwhile.
  struct CaretOff {
    HWND Window;
    bool Hidden;
    explicit CaretOff(HWND hwnd) : Window(hwnd), Hidden(HideCaret(hwnd) != FALSE) {}
    // Runs on every way out of the function. The locks live in an inner scope, so they are already
    // released when the caret comes back.
    ~CaretOff() {
      if (Hidden) ShowCaret(Window);
    }
  } caretOff(hwnd);
  Region uncovered;
  std::vector<HWND> children;
  bool repaintChildren = false;
  {
    // The drawing lock must be taken before the window system's; the opposite order could deadlock
    // with other code that needs both.
    std::lock_guard<std::recursive_mutex> pixels(gdi::GdiLock());
    Hold hold(S().Lock);
    Window* window = Checked(hwnd);
    if (!window) return ERROR;
    HWND top = RootOf(hwnd);
    Window* root = FindWindowRecord(top);
    if (!root) return ERROR;
    // Must come before the surface is dereferenced, since it may not exist yet or may have an
    // outdated size.
    EnsureSurface(*root);
    Surface& surface = *root->Paint->surface;
    RECT client = ClientArea(*window);
    Region scroll(client), clip(client);
    if (scrollRect) scroll &= Region(*scrollRect);
    if (clipRect) clip &= Region(*clipRect);
    POINT origin;
    Region visible = DrawableArea(*window, false, false, false, &origin);
    // DrawableArea answers in surface coordinates; shifting by the origin brings it to client
    // coordinates, in which the rest of the region work is done.
    visible.Offset(-origin.x, -origin.y);
    Region source = Region::Combine(scroll, visible, RegionOp::And);
    // With a fully visible client 100 high, dy = -20 and no rectangles, source is rows 0 to 100.
    // Shifted that is -20 to 80, and the clip leaves rows 0 to 80 as dest.
    Region dest = source;
    dest.Offset(dx, dy);
    dest &= clip;
    dest &= visible;
    // Move the pixels: copy the source box first, since source and
    // destination overlap.
    RECT box = source.Box();
    int bw = box.right - box.left, bh = box.bottom - box.top;
    if (!dest.IsEmpty() && bw > 0 && bh > 0) {
      std::vector<uint32_t> copy(size_t(bw) * size_t(bh));
      for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
          copy[size_t(y) * size_t(bw) + size_t(x)] = surface.Get(box.left + x + origin.x, box.top + y + origin.y);
      for (const RECT& r : dest.Rects())
        for (int y = r.top; y < r.bottom; ++y)
          for (int x = r.left; x < r.right; ++x) {
            // Each destination pixel looks back by the scroll distance: with dy = -20 and box.top
            // = 0, row 10 reads copied row 30. The index stays inside the copy because dest is
            // part of the shifted source.
            int sx = x - dx - box.left, sy = y - dy - box.top;
            surface.Set(x + origin.x, y + origin.y, copy[size_t(sy) * size_t(bw) + size_t(sx)]);
          }
      RECT moved = dest.Box();
      NoteSurfaceChanged(top, RECT{moved.left + origin.x, moved.top + origin.y, moved.right + origin.x,
                                   moved.bottom + origin.y});
    }
    uncovered = Region::Combine(scroll, clip, RegionOp::And);
    // In the same example rows 80 to 100 remain. Places whose source pixels were covered by
    // another window also remain, since source was cut to the visible area and nothing valid could
    // be moved there.
    uncovered -= dest;
    // What still waited to be painted moves with the pixels.
    PaintState& paint = PaintOf(*window);
    // Only the part inside the scrolled area moves: rows 50 to 60 waiting become 30 to 40 for dy =
    // -20. Whatever leaves the clip is dropped, and waiting areas outside the scroll rectangle
    // stay put.
    Region waiting = Region::Combine(paint.update, scroll, RegionOp::And);
    if (!waiting.IsEmpty()) {
      paint.update -= waiting;
      waiting.Offset(dx, dy);
      waiting &= clip;
      paint.update |= waiting;
    }
    // Without SW_INVALIDATE the uncovered area is only reported to the caller, not added to the
    // update region.
    if (flags & SW_INVALIDATE) InvalidateLocked(*window, uncovered, (flags & SW_ERASE) != 0, false, false);
    NotePaintNeed(*window);
    if (flags & SW_SCROLLCHILDREN) {
      for (HWND child : window->Children) {
        Window* c = FindWindowRecord(child);
        // The children are only listed here, because SetWindowPos sends messages and must run
        // after the locks are released.
        if (c && (!scrollRect || Region(*scrollRect).Intersects(c->Rect))) children.push_back(child);
      }
      // WS_CLIPCHILDREN keeps the children out of the drawable area, so their pixels were not
      // moved above and they must paint themselves at the new place.
      repaintChildren = (window->Style & WS_CLIPCHILDREN) != 0;
    }
  }
  for (HWND child : children) {
    RECT r;
    {
      Hold hold(S().Lock);
      Window* c = FindWindowRecord(child);
      // Moving an earlier child may have destroyed this one.
      if (!c) continue;
      r = c->Rect;
    }
    // SWP_NOREDRAW, because the pixels and the uncovered area have already been dealt with above.
    SetWindowPos(child, 0, r.left + dx, r.top + dy, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (repaintChildren) RedrawWindow(child, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
  if (updateRgn && !SetRegionOf(updateRgn, uncovered)) return ERROR;
  if (updateRect) *updateRect = uncovered.Box();
  return RegionShape(uncovered);
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip) {
  // Children move along only when the whole client area scrolls; with a rectangle they stay where
  // they are.
  UINT flags = SW_INVALIDATE | SW_ERASE | (rect ? 0 : SW_SCROLLCHILDREN);
  return ScrollWindowEx(hwnd, dx, dy, rect, clip, 0, nullptr, flags) != ERROR;
}

}  // extern "C"
