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

// Whether the key message that DefWindowProc sees starts keyboard tracking:
// F10 down, or Alt released with no other key pressed since it went down.
bool MenuKeyStartsTracking(UINT message, WPARAM key);

}  // namespace win
}  // namespace zk

#endif
