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

}  // namespace win
}  // namespace zk

#endif
