// What the combo box tells the list box it keeps, beyond the LB_ messages.
#ifndef ZELK_PLATFORM_CONTROLS_LISTBOXPRIVATE_H
#define ZELK_PLATFORM_CONTROLS_LISTBOXPRIVATE_H

#include <windows.h>

namespace zk::controls {

// wParam: the window that gets the list's notifications and colour
// requests in place of its parent (0: the parent again).
constexpr UINT LB_ZK_SETNOTIFY = 0x01AFu;

}  // namespace zk::controls

#endif
