// Where a script window and its items lie, as its script reads and sets
// them: window rectangles in the coordinates the script sees (screen for
// a top-level window, the parent's client area for a child window), the
// restored rectangle of the window placement, client sizes, the z-order
// and the keyboard focus.
//
// Moves the script asks for go through the window's own move operation
// (GWnd::MoveWithinMinimum), so that a window never gets smaller than
// its glue layout allows; items that are not script windows are moved
// directly.
#pragma once

#include <stdint.h>

#include <windows.h>

class GWnd;

namespace zk::gui {

// The window rectangle; a child window's is made relative to its parent's
// client area.
RECT ScriptWindowRect(HWND window);
// The restored rectangle of the window placement (a child's in its
// parent's client coordinates).
RECT RestoredRect(HWND window);
// The client area's origin on the screen minus the window rectangle's
// left-top corner.
POINT ClientOffset(HWND window);
SIZE ClientSize(HWND window);

// Moves the restored rectangle's left-top corner to (x, y) keeping its
// size; a window that is not visible stays hidden.
void SetRestoredPos(HWND window, int x, int y);
// Gives the restored rectangle the size, keeping its left-top corner; a
// window that is not visible stays hidden.
void SetRestoredSize(HWND window, int width, int height);
// Sizes the window so that its client area becomes width x height; when
// the first sizing leaves another client height (a menu bar that wraps),
// sizes it once more.
void SetClientSize(GWnd& window, int width, int height);
// Moves an item of the window to the rectangle: a script window child
// through its own move operation, any other child directly; repaints.
void MoveItem(HWND item, const RECT& rect);

// Places the window in z-order after `z`: a window handle or one of 0
// (top), 1 (bottom), -1 (top-most), -2 (not top-most); without moving,
// sizing or activating it. False (nothing done) for anything else.
bool SetZPos(HWND window, int32_t z);

// The script window that holds or contains the keyboard focus, walking up
// from the focus window: the first GWnd with a joined script object, or
// null.
GWnd* FocusScriptWindow();
// The control id (a signed 16-bit number) of the window's direct child
// that holds or contains the focus; false when the focus is outside the
// window, on the window itself or inside a child script window.
bool ItemFocusID(HWND window, int32_t& id);

}  // namespace zk::gui
