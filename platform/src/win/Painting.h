// Layer-internal: what the window system keeps for painting a window.
//
// Every window has a PaintState (made at first need, hung on its Window
// record, gone with it). A top-level window's state also owns the window's
// pixels: one 32-bpp zk::Surface the size of its window rectangle, wrapped
// in a drawing-layer bitmap so that window DCs draw on it like memory DCs
// draw on theirs. Children have no pixels of their own: they draw into
// their top-level's surface, clipped to their parents' client areas and,
// by WS_CLIPSIBLINGS / WS_CLIPCHILDREN, to the siblings above them and to
// their own children.
//
// The update region is kept in client coordinates and cut to the client
// area; the frame's need for painting is a flag of its own (ncPending), as
// is the need for WM_ERASEBKGND (erase). A window needs WM_PAINT while its
// update region is not empty, its frame is pending or RDW_INTERNALPAINT
// asked for one; Window::PaintPending mirrors that for the queue.
//
// Locks: the records are guarded by the window system's lock (S().Lock).
// Pixels are guarded by the drawing layer's lock (gdi::GdiLock()); code
// that needs both takes the drawing lock first.
#ifndef ZELK_PLATFORM_SRC_WIN_PAINTING_H
#define ZELK_PLATFORM_SRC_WIN_PAINTING_H

#include <windows.h>

#include <memory>

#include "../Region.h"
#include "../gdi/GdiObjects.h"
#include "WindowSystem.h"
#include "platform/zksurface.h"

namespace zk {
namespace win {

// One scroll bar's state (SetScrollInfo).
struct ScrollBarState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT disabled = 0;      // ESB_* arrows disabled by EnableScrollBar
};

struct PaintState {
  // Top-level windows: the pixels and their drawing-layer view.
  std::shared_ptr<Surface> surface;
  std::shared_ptr<gdi::BitmapObject> bitmap;
  // Every window.
  Region update;            // client coordinates, within the client area
  bool erase = false;       // WM_ERASEBKGND due at the next BeginPaint
  bool ncPending = false;   // the frame needs WM_NCPAINT
  bool internalPaint = false;
  bool painting = false;    // between BeginPaint and EndPaint
  bool caretHidden = false; // BeginPaint hid the caret; EndPaint shows it
  bool began = false;       // BeginPaint ran since the last WM_PAINT was dispatched
  bool captionActive = false;  // the caption as WM_NCACTIVATE last set it
  HDC classDc = 0;          // CS_OWNDC: the window's own DC
  ScrollBarState bars[2];   // SB_HORZ, SB_VERT
};

// The window's paint state, made when missing. Lock held.
PaintState& PaintOf(Window& window);

// The surface of a top-level window, made or resized to its window
// rectangle. Lock held; window is top-level.
void EnsureSurface(Window& window);

// Recomputes Window::PaintPending from the paint state. Lock held.
void NotePaintNeed(Window& window);

// Adds `area` (client coordinates) to the window's update region, with the
// erase flag if asked; frame true marks the frame pending too. With
// children true, the children the area covers get their parts (as RDW_ALLCHILDREN).
// Lock held.
void InvalidateLocked(Window& window, const Region& area, bool erase, bool frame, bool children);
// Takes `area` (client coordinates) out of the update region. Lock held.
void ValidateLocked(Window& window, const Region& area, bool children);

// The pixels of the top-level surface a window may draw on (surface
// coordinates), and where its client area (or with wholeWindow its window
// corner) lies there. Clipped to every parent's client area, to the
// siblings above it (WS_CLIPSIBLINGS or clipSiblings) and to its children
// (WS_CLIPCHILDREN or clipChildren). Empty when it is not shown.
// Lock held.
Region DrawableArea(const Window& window, bool wholeWindow, bool clipChildren, bool clipSiblings,
                    POINT* origin);
// The window's corner on its top-level surface. Lock held.
POINT SurfaceCorner(const Window& window);

// After SetWindowPos changed a window (lock held): resizes a top-level's
// surface and invalidates what the change exposed.
void AfterWindowPos(Window& window, const RECT& oldRect, const RECT& oldClient, UINT flags);
// Before a window's records go (lock not held): dumps top-level surfaces
// when asked to, tells the presenter, and lets the windows' DCs go.
void BeforeWindowsGo(const std::vector<HWND>& windows);

// Tells the registered listeners that pixels of a top-level's surface
// changed (surface coordinates). Any lock may be held.
void NoteSurfaceChanged(HWND topLevel, const RECT& rect);

// Window DCs (WindowDc.cpp); lock not held. A DC of the window with the
// DCX_* flags, clipped further to paintClip (client coordinates) when
// given; CS_OWNDC windows get their one DC again.
HDC AcquireWindowDc(HWND hwnd, DWORD flags, const Region* paintClip);
// ReleaseDC: a kept DC loses BeginPaint's clip, any other goes. 1 when done.
int LetWindowDcGo(HDC hdc);

// What DefWindowProc does for the painting messages (Painting.cpp); false
// for other messages. Lock not held.
bool DefaultPainting(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// After DispatchMessage ran WM_PAINT: when the procedure never called
// BeginPaint, whatever it left unpainted counts as painted, so that the
// message does not come back for ever. Lock held.
void DropPaintNeed(Window& window);

// The non-client painting (NonClient.cpp); lock not held.
void PaintNonClient(HWND hwnd);
// Scroll bars (ScrollBars.cpp); lock held. The bar rectangles in window
// coordinates; false when the window has no such bar.
bool ScrollBarRect(const Window& window, int bar, RECT* out);
void PaintScrollBars(HWND hwnd, HDC windowDc);
// A left press on a window's scroll bar (hit HTVSCROLL or HTHSCROLL at a
// screen point); lock not held.
void ScrollBarPress(HWND hwnd, int hit, LPARAM screenPoint);
// The "ScrollBar" control's bar over its client area (SB_CTL state):
// painted on a client DC with the track in trackBrush (0: COLOR_SCROLLBAR),
// and a left press at a client point tracked like a window bar's, the
// scroll messages going to the control's parent. Lock not held.
void PaintControlBar(HWND control, HDC clientDc, HBRUSH trackBrush);
void ControlBarPress(HWND control, POINT client);

// The dump of top-level surfaces (SurfaceDump.cpp); lock not held.
void DumpSurfaceIfAsked(HWND topLevel);

}  // namespace win
}  // namespace zk

#endif
