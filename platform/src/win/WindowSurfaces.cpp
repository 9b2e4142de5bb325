// The pixels of top-level windows: their surfaces, the part of a surface
// each window may draw on, the listeners a presenter registers, and what
// moving, sizing, showing and destroying a window do to them.
#include <algorithm>
#include <mutex>
#include <vector>

#include "Painting.h"
#include "platform/zkwindowsurface.h"

namespace zk {
namespace win {
namespace {

// Surfaces are kept within this many pixels a side, so that a window sized
// beyond reason cannot take all memory.
const int kSurfaceLimit = 8192;

// The data pointer goes back to fn untouched and is not owned here, so whoever registers it must
// keep it alive while the listener is registered.
struct Listener {
  int id;
  SurfaceListener fn;
  void* data;
};

// Allocated once and never freed, so the lock stays usable while other statics are torn down at
// exit. It guards both the list and gNextListener.
std::mutex& ListenerLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::vector<Listener>& Listeners() {
  static std::vector<Listener>* list = new std::vector<Listener>;
  return *list;
}
// Starts at 1 because AddSurfaceListener returns 0 when it refuses a null listener.
int gNextListener = 1;

// Calls the listeners from a copy, with the listener lock released, so a listener may itself add
// or remove listeners without deadlocking. Such changes take effect from the next event, not the
// one under way.
void Notify(HWND topLevel, SurfaceEvent event, const RECT& rect) {
  std::vector<Listener> copy;
  {
    std::lock_guard<std::mutex> guard(ListenerLock());
    copy = Listeners();
  }
  for (const Listener& l : copy) l.fn(topLevel, event, rect, l.data);
}

// Negative sizes become 0 and large ones stop at the limit: -5 gives 0, 9000 gives 8192.
int Clamped(LONG v) { return v < 0 ? 0 : v > kSurfaceLimit ? kSurfaceLimit : int(v); }

RECT Moved(RECT r, POINT by) { return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }

bool IsTopLevel(const Window& window) { return !window.Parent; }

// The window's client rectangle in client coordinates.
RECT ClientArea(const Window& window) {
  return RECT{0, 0, window.Client.right - window.Client.left, window.Client.bottom - window.Client.top};
}

// A hidden window and its children paint nothing until shown again.
void DropTreePaintNeed(Window& window) {
  // Windows without a paint state only get their flag cleared, so hiding a large tree does not
  // allocate states for windows that have none.
  if (window.Paint) {
    window.Paint->began = false;
    DropPaintNeed(window);
  } else {
    window.PaintPending = false;
  }
  for (HWND child : window.Children)
    if (Window* c = FindWindowRecord(child)) DropTreePaintNeed(*c);
}

}  // namespace

PaintState& PaintOf(Window& window) {
  if (!window.Paint) window.Paint = std::make_shared<PaintState>();
  return *window.Paint;
}

// Brings surface and bitmap to the window's present size on demand. The surface is resized in
// place rather than replaced, so the bitmap and other holders of the shared pointer go on seeing
// the same object.
void EnsureSurface(Window& window) {
  PaintState& paint = PaintOf(window);
  int width = Clamped(window.Rect.right - window.Rect.left);
  int height = Clamped(window.Rect.bottom - window.Rect.top);
  if (!paint.surface) {
    paint.surface = std::make_shared<Surface>(width, height, 0);
    paint.bitmap = std::make_shared<gdi::BitmapObject>();
    paint.bitmap->bitsPerPixel = 32;
    paint.bitmap->masks = gdi::DefaultMasks(32);
    paint.bitmap->surface = paint.surface;
  } else if (paint.surface->Width() != width || paint.surface->Height() != height) {
    paint.surface->Resize(width, height, 0);
  }
  paint.bitmap->width = width;
  paint.bitmap->height = height;
  // 32 bits are 4 bytes a pixel, so a row of 100 pixels takes 400 bytes. This has to follow every
  // change of width.
  paint.bitmap->rowBytes = size_t(width) * 4;
}

// PaintPending is derived from these three fields. Call this after changing one of them, or the
// flag goes stale.
void NotePaintNeed(Window& window) {
  PaintState& paint = PaintOf(window);
  window.PaintPending = !paint.update.IsEmpty() || paint.ncPending || paint.internalPaint;
}

// Finds where the window's outer corner lies on the top-level's surface by climbing the parents.
// Rect is relative to the parent's client area, Client to the window's own corner: a child at (10,
// 20) in a top-level whose client starts at (8, 30) lands at (18, 50).
POINT SurfaceCorner(const Window& window) {
  if (IsTopLevel(window) || window.Parent == HWND_MESSAGE) return POINT{0, 0};
  Window* parent = FindWindowRecord(window.Parent);
  if (!parent) return POINT{0, 0};
  POINT at = SurfaceCorner(*parent);
  return POINT{at.x + parent->Client.left + window.Rect.left, at.y + parent->Client.top + window.Rect.top};
}

// Builds the area in surface coordinates by starting from the window's own rectangle and cutting
// away what ancestors, siblings and children cover. The origin is set before the early returns, so
// it is filled in even when the area comes back empty.
Region DrawableArea(const Window& window, bool wholeWindow, bool clipChildren, bool clipSiblings,
                    POINT* origin) {
  POINT corner = SurfaceCorner(window);
  RECT own = wholeWindow ? RECT{0, 0, window.Rect.right - window.Rect.left, window.Rect.bottom - window.Rect.top}
                         : window.Client;
  own = Moved(own, corner);
  *origin = POINT{own.left, own.top};
  if (window.Parent == HWND_MESSAGE || !IsVisibleChain(window)) return Region();
  Region area(own);
  const Window* at = &window;
  while (at->Parent) {
    Window* parent = FindWindowRecord(at->Parent);
    if (!parent) return Region();
    POINT parentCorner = SurfaceCorner(*parent);
    POINT parentClient{parentCorner.x + parent->Client.left, parentCorner.y + parent->Client.top};
    area &= Region(Moved(parent->Client, parentCorner));
    // The caller's clipSiblings counts for the window itself only; each ancestor is clipped by its
    // own style.
    if ((at->Style & WS_CLIPSIBLINGS) || (at == &window && clipSiblings)) {
      for (HWND sibling : parent->Children) {
        if (sibling == at->Handle) break;  // the ones after it lie below
        Window* above = FindWindowRecord(sibling);
        if (above && (above->Style & WS_VISIBLE)) area -= Region(Moved(above->Rect, parentClient));
      }
    }
    at = parent;
  }
  // The top-level's own surface bounds everything.
  area &= Region(RECT{0, 0, Clamped(at->Rect.right - at->Rect.left), Clamped(at->Rect.bottom - at->Rect.top)});
  if (clipChildren || (window.Style & WS_CLIPCHILDREN)) {
    // Child rectangles are relative to this window's client area, so they need the client corner,
    // not the outer one.
    POINT client{corner.x + window.Client.left, corner.y + window.Client.top};
    for (HWND child : window.Children) {
      Window* c = FindWindowRecord(child);
      if (c && (c->Style & WS_VISIBLE)) area -= Region(Moved(c->Rect, client));
    }
  }
  return area;
}

void NoteSurfaceChanged(HWND topLevel, const RECT& rect) {
  if (rect.left >= rect.right || rect.top >= rect.bottom) return;
  Notify(topLevel, SurfaceEvent::Changed, rect);
}

// Adds the area, in client coordinates, to the pending update and passes it down to visible
// children. An area outside the client leaves the update and the erase flag alone, but a frame
// request still counts.
void InvalidateLocked(Window& window, const Region& area, bool erase, bool frame, bool children) {
  PaintState& paint = PaintOf(window);
  Region inside = area;
  inside &= Region(ClientArea(window));
  if (!inside.IsEmpty()) {
    paint.update |= inside;
    if (erase) paint.erase = true;
  }
  if (frame) paint.ncPending = true;
  NotePaintNeed(window);
  if (!children) return;
  for (HWND child : window.Children) {
    Window* c = FindWindowRecord(child);
    if (!c || !(c->Style & WS_VISIBLE)) continue;
    Region part = inside;
    // Translates into the child's client coordinates: with Rect.left 10 and Client.left 2, x 15
    // here becomes 3 there.
    if (!part.Offset(-(c->Rect.left + c->Client.left), -(c->Rect.top + c->Client.top))) continue;
    Region whole = inside;
    // Tested against the child's whole rectangle, not its client area, so a child touched only on
    // its frame is still visited and gets its frame marked.
    whole &= Region(c->Rect);
    if (whole.IsEmpty()) continue;
    bool frameToo = (c->Client.left > 0 || c->Client.top > 0 ||
                     c->Client.right < c->Rect.right - c->Rect.left ||
                     c->Client.bottom < c->Rect.bottom - c->Rect.top);
    InvalidateLocked(*c, part, erase, frameToo, true);
  }
}

// Takes the area off the update and off all children, hidden ones included. A pending frame or
// internal paint is untouched, so PaintPending can stay set with an empty update.
void ValidateLocked(Window& window, const Region& area, bool children) {
  PaintState& paint = PaintOf(window);
  paint.update -= area;
  if (paint.update.IsEmpty()) paint.erase = false;
  NotePaintNeed(window);
  if (!children) return;
  for (HWND child : window.Children) {
    Window* c = FindWindowRecord(child);
    if (!c) continue;
    Region part = area;
    if (part.Offset(-(c->Rect.left + c->Client.left), -(c->Rect.top + c->Client.top)))
      ValidateLocked(*c, part, true);
  }
}

// Expects the window to hold its new rectangles already, with the previous ones passed in. The
// Resized event and the dropping of paint needs come before the SWP_NOREDRAW test, so they happen
// even when no repaint is wanted.
void AfterWindowPos(Window& window, const RECT& oldRect, const RECT& oldClient, UINT flags) {
  if (window.Parent == HWND_MESSAGE) return;
  int oldWidth = oldRect.right - oldRect.left, oldHeight = oldRect.bottom - oldRect.top;
  int width = window.Rect.right - window.Rect.left, height = window.Rect.bottom - window.Rect.top;
  bool sized = width != oldWidth || height != oldHeight;
  bool moved = window.Rect.left != oldRect.left || window.Rect.top != oldRect.top;
  if (IsTopLevel(window) && sized)
    Notify(window.Handle, SurfaceEvent::Resized, RECT{0, 0, Clamped(width), Clamped(height)});
  if (flags & SWP_HIDEWINDOW) DropTreePaintNeed(window);
  if (flags & SWP_NOREDRAW) return;
  bool visible = (window.Style & WS_VISIBLE) != 0;
  UINT style = window.Class ? window.Class->Style : 0;
  if (flags & SWP_SHOWWINDOW) {
    InvalidateLocked(window, Region(ClientArea(window)), true, true, true);
  } else if (visible && (sized || (flags & SWP_FRAMECHANGED) ||
                         oldClient.right - oldClient.left != window.Client.right - window.Client.left ||
                         oldClient.bottom - oldClient.top != window.Client.bottom - window.Client.top)) {
    RECT client = ClientArea(window);
    bool redrawAll = ((style & CS_HREDRAW) && width != oldWidth) || ((style & CS_VREDRAW) && height != oldHeight);
    if (redrawAll) {
      InvalidateLocked(window, Region(client), true, true, true);
    } else {
      // Only what the new size uncovered needs painting; the rest keeps its pixels.
      Region fresh(client);
      // Growing from 100x50 to 120x50 leaves just the strip from x 100 to 120. Shrinking leaves
      // nothing, yet the frame is still marked.
      fresh -= Region(RECT{0, 0, oldClient.right - oldClient.left, oldClient.bottom - oldClient.top});
      InvalidateLocked(window, fresh, true, true, true);
    }
  }
  // A child that moved, grew, shrank, appeared or went uncovers or covers
  // its parent: the parent repaints where the child was and is.
  bool hidden = (flags & SWP_HIDEWINDOW) != 0;
  if (window.Parent && (hidden || (flags & SWP_SHOWWINDOW) || (visible && (sized || moved)))) {
    if (Window* parent = FindWindowRecord(window.Parent)) {
      // Rect is already in the parent's client coordinates, so both rectangles can be used as they
      // are.
      Region exposed(oldRect);
      if (!hidden) {
        exposed |= Region(window.Rect);
        if (!(flags & SWP_SHOWWINDOW) && !sized && !moved) exposed = Region();
      }
      if (!exposed.IsEmpty()) InvalidateLocked(*parent, exposed, true, false, false);
      // Children draw on the top-level's surface and nothing here carries their pixels along, so a
      // moved child is repainted whole at its new place.
      if (moved && visible && !hidden && !(flags & SWP_SHOWWINDOW))
        InvalidateLocked(window, Region(ClientArea(window)), true, true, true);
    }
  }
}

// Must run while the window records can still be found. Listeners and DeleteDC are called without
// the S() lock; a listener that reads pixels takes the GDI lock first, and holding S() here would
// reverse that order.
void BeforeWindowsGo(const std::vector<HWND>& windows) {
  std::vector<HDC> dcs;
  for (HWND hwnd : windows) {
    bool topLevel = false;
    {
      Hold hold(S().Lock);
      Window* window = FindWindowRecord(hwnd);
      if (!window) continue;
      topLevel = IsTopLevel(*window) && window->Parent != HWND_MESSAGE;
      if (window->Paint && window->Paint->classDc) {
        dcs.push_back(window->Paint->classDc);
        // Cleared under the lock as it is collected, so the DC is deleted once even if the window
        // is listed twice.
        window->Paint->classDc = 0;
      }
    }
    if (topLevel) {
      DumpSurfaceIfAsked(hwnd);
      Notify(hwnd, SurfaceEvent::Destroyed, RECT{0, 0, 0, 0});
    }
  }
  for (HDC dc : dcs) DeleteDC(dc);
}

}  // namespace win

using namespace win;

int AddSurfaceListener(SurfaceListener listener, void* data) {
  if (!listener) return 0;
  std::lock_guard<std::mutex> guard(ListenerLock());
  int id = gNextListener++;
  Listeners().push_back(Listener{id, listener, data});
  return id;
}

// An unknown or already removed id changes nothing.
void RemoveSurfaceListener(int id) {
  std::lock_guard<std::mutex> guard(ListenerLock());
  auto& list = Listeners();
  list.erase(std::remove_if(list.begin(), list.end(), [id](const Listener& l) { return l.id == id; }), list.end());
}

// Takes the GDI lock before the S() lock, as ReadSurfacePixels does; keep that order everywhere to
// avoid deadlock. The result is null for child windows, and otherwise keeps the surface alive
// beyond the window.
std::shared_ptr<Surface> TopLevelSurface(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> pixels(gdi::GdiLock());
  Hold hold(S().Lock);
  Window* window = FindWindowRecord(hwnd);
  if (!window || window->Parent) return nullptr;
  EnsureSurface(*window);
  return window->Paint->surface;
}

// The stride counts pixels, not bytes. The GDI lock is held through the copy, while the S() lock
// is needed only to find the surface.
bool ReadSurfacePixels(HWND topLevel, const RECT& rect, uint32_t* out, int stride) {
  std::lock_guard<std::recursive_mutex> pixels(gdi::GdiLock());
  std::shared_ptr<Surface> surface;
  {
    Hold hold(S().Lock);
    Window* window = FindWindowRecord(topLevel);
    if (!window || window->Parent || !out) return false;
    EnsureSurface(*window);
    surface = window->Paint->surface;
  }
  // Only the part on the surface is copied, but out is indexed from the rectangle as asked: with
  // rect.left at -5, surface column 0 goes to column 5. Entries outside the surface are left
  // unwritten, and the result is still true.
  int left = std::max<LONG>(rect.left, 0), top = std::max<LONG>(rect.top, 0);
  int right = std::min<LONG>(rect.right, surface->Width()), bottom = std::min<LONG>(rect.bottom, surface->Height());
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      out[size_t(y - rect.top) * size_t(stride) + size_t(x - rect.left)] = surface->Row(y)[x];
  return true;
}

}  // namespace zk
