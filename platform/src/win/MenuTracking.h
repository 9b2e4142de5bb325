// Layer-internal: what keyboard and mouse menu handling needs of the menus
// of Menus.cpp.
#ifndef ZELK_PLATFORM_SRC_WIN_MENUTRACKING_H
#define ZELK_PLATFORM_SRC_WIN_MENUTRACKING_H

#include <windows.h>

namespace zk {
namespace win {

// Whether the command is an enabled item of the menu (searched depth
// first); *found tells whether it is an item at all. Lock not held.
bool MenuCommandEnabled(HMENU menu, UINT id, bool* found);

// Runs the menu bar of the window's top-level window (DefWindowProc's
// SC_KEYMENU and SC_MOUSEMENU): lParam is the character of an Alt+key or 0
// for SC_KEYMENU, the screen point of the press for SC_MOUSEMENU. Returns
// when the menu closes; a chosen command has been posted.
void TrackMenuBar(HWND hwnd, UINT command, LPARAM lParam);

// Tracks a popup menu at the screen point (TrackPopupMenu(Ex)) with the
// user's input, or without a user with the input queued before; flags are
// the TPM_* alignment, TPM_NONOTIFY and the buttons. Answers the command
// chosen, 0 when the menu was cancelled. A system menu's popup tells
// WM_INITMENUPOPUP so and starts with WM_INITMENU.
UINT TrackPopup(HWND hwnd, HMENU menu, UINT flags, int x, int y, bool systemMenu, bool selectFirst);

// Greys the window menu's commands that the window's state rules out
// (MenuTemplates.cpp); lock not held.
void SystemMenuBeforeOpening(HWND hwnd, HMENU menu);

// Ends the calling thread's menu tracking, if any (EndMenu).
void EndTracking();

// Whether the key message that DefWindowProc sees starts keyboard tracking:
// F10 down, or Alt released with no other key pressed since it went down.
bool MenuKeyStartsTracking(UINT message, WPARAM key);

}  // namespace win
}  // namespace zk

#endif
