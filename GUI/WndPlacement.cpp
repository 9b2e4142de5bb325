// Placement, size, z-order and focus of script windows and their items.
#include "WndPlacement.h"

#include <algorithm>

#include "WND.h"
#include "platform/afxwin.h"

namespace zk::gui {

namespace {

// Reads and changes where windows lie, working on bare handles and looking up the GWnd object only
// where its own rules matter. Changes to the restored rectangle share one read, alter and
// write-back helper. SetClientSize and script children in MoveItem go through
// GWnd::MoveWithinMinimum, which asks the glue for its smallest size before moving. The focus
// functions climb from the focused window towards its ancestors.
bool IsChildWindow(HWND window) { return (::GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0; }

// Looks only in the permanent handle map, so no temporary wrapper is made; null when the handle
// has no object or the object is not a GWnd.
GWnd* ScriptWindowOf(HWND window) { return dynamic_cast<GWnd*>(CWnd::FromHandlePermanent(window)); }

// Reads the placement, lets `change` alter the restored rectangle and
// writes it back; a window that is not visible is written hidden, since
// writing the placement would otherwise show it.
template <class Change>
void ChangeRestored(HWND window, Change change) {
  WINDOWPLACEMENT placement{};
  // GetWindowPlacement fails unless the length is filled in first.
  placement.length = sizeof placement;
  if (!::GetWindowPlacement(window, &placement)) return;
  change(placement.rcNormalPosition);
  if (!(::GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE)) placement.showCmd = SW_HIDE;
  ::SetWindowPlacement(window, &placement);
}

}  // namespace

RECT ScriptWindowRect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  // A child is moved in its parent's client coordinates, so both corners are mapped from the
  // screen: with the parent's client origin at (100, 50), a corner at (130, 70) becomes (30, 20).
  if (IsChildWindow(window))
    if (HWND parent = ::GetParent(window)) ::MapWindowPoints(0, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

RECT RestoredRect(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ::GetWindowPlacement(window, &placement);
  return placement.rcNormalPosition;
}

// The thickness of frame, caption and menu at the left and top: a window at (100, 100) whose
// client area starts at (108, 131) gives (8, 31).
POINT ClientOffset(HWND window) {
  RECT outer{};
  ::GetWindowRect(window, &outer);
  POINT origin = {0, 0};
  ::ClientToScreen(window, &origin);
  return POINT{origin.x - outer.left, origin.y - outer.top};
}

SIZE ClientSize(HWND window) {
  RECT client{};
  ::GetClientRect(window, &client);
  return SIZE{client.right - client.left, client.bottom - client.top};
}

void SetRestoredPos(HWND window, int x, int y) {
  ChangeRestored(window, [x, y](RECT& r) { ::OffsetRect(&r, x - r.left, y - r.top); });
}

void SetRestoredSize(HWND window, int width, int height) {
  ChangeRestored(window, [width, height](RECT& r) {
    r.right = r.left + width;
    r.bottom = r.top + height;
  });
}

// The frame is taken as outer size minus client size and added to the wanted size: outer 316 x 239
// around client 300 x 200 makes 416 x 339 for a client of 400 x 300. The window's minimum still
// applies, so the client area can end up larger than asked.
void SetClientSize(GWnd& window, int width, int height) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const RECT outer = ScriptWindowRect(window.m_hWnd);
    const SIZE client = ClientSize(window.m_hWnd);
    // The second pass measures again, because the new width may have changed how many rows the
    // menu bar takes; a client height that already fits ends it.
    if (attempt == 1 && client.cy == height) return;
    window.MoveWithinMinimum(outer.left, outer.top, width + (outer.right - outer.left) - client.cx,
                             height + (outer.bottom - outer.top) - client.cy);
  }
}

void MoveItem(HWND item, const RECT& rect) {
  if (GWnd* child = ScriptWindowOf(item)) {
    child->MoveWithinMinimum(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return;
  }
  ::MoveWindow(item, rect.left, rect.top, std::max(0, static_cast<int>(rect.right - rect.left)),
               std::max(0, static_cast<int>(rect.bottom - rect.top)), TRUE);
}

bool SetZPos(HWND window, int32_t z) {
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  const bool topMost = (::GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  // A window that is already top-most keeps its place among the top-most ones.
  if (z == -1 && topMost) return true;
  // The four special numbers are the values of HWND_TOP, HWND_BOTTOM, HWND_TOPMOST and
  // HWND_NOTOPMOST, so one cast serves them and real handles alike.
  const HWND after = static_cast<HWND>(z);
  const bool special = z == 0 || z == 1 || z == -1 || z == -2;
  if (!special && !::IsWindow(after)) return false;
  if (z == -1) ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, flags);
  ::SetWindowPos(window, after, 0, 0, 0, 0, flags);
  if (z == -1) ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, flags);
  return true;
}

GWnd* FocusScriptWindow() {
  // GetFocus knows only the calling thread's focus. GetParent gives the owner of a popup, so the
  // walk also passes from an owned popup to its owner.
  for (HWND at = ::GetFocus(); at; at = ::GetParent(at)) {
    GWnd* window = ScriptWindowOf(at);
    if (window && window->GetZelkObject()) return window;
  }
  return nullptr;
}

bool ItemFocusID(HWND window, int32_t& id) {
  HWND previous = 0;
  // When the walk reaches the window, previous is the step just below it: with the focus in the
  // edit of a combo box, that is the combo box, not the edit.
  for (HWND at = ::GetFocus(); at; previous = at, at = ::GetParent(at)) {
    if (at != window) continue;
    if (!previous || ScriptWindowOf(previous)) return false;
    // The cast restores the sign of a 16-bit id: 65535 becomes -1.
    id = static_cast<int16_t>(::GetDlgCtrlID(previous));
    return true;
  }
  return false;
}

}  // namespace zk::gui

void GWnd::ShowFromScript(int command) {
  // Comes before ShowWindow, so that the window does not appear first in one place and then jump
  // to another.
  if (!m_placementLoaded) LoadPlacement(true);
  if (m_hWnd) ::ShowWindow(m_hWnd, command);
}

void GWnd::MoveWithinMinimum(int x, int y, int width, int height) {
  if (!m_hWnd) return;
  // Zeroed, so a glue that sets no minimum leaves the asked size as it is; with a minimum width of
  // 120, a width of 50 becomes 120.
  MINMAXINFO info{};
  Glue().SetWindow(m_hWnd);
  Glue().OnGetMinMaxInfo(&info);
  // A rectangle given inside out makes an empty window, not one of a
  // negative size.
  ::MoveWindow(m_hWnd, x, y, std::max({width, static_cast<int>(info.ptMinTrackSize.x), 0}),
               std::max({height, static_cast<int>(info.ptMinTrackSize.y), 0}), TRUE);
}
