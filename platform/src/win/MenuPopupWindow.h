// Layer-internal: the windows that show the popup menus a tracker opens
// (MenuPopupWindow.cpp). Lock not held for any of these.
#ifndef ZELK_PLATFORM_SRC_WIN_MENUPOPUPWINDOW_H
#define ZELK_PLATFORM_SRC_WIN_MENUPOPUPWINDOW_H

#include <windows.h>

#include <string>
#include <vector>

namespace zk {
namespace win {

// One row of an open popup as it is painted.
struct PopupRow {
  std::u16string Text;  // with '&' marks and an accelerator after a tab
  bool Separator = false;
  bool Greyed = false;
  bool Checked = false;
  bool SubMenu = false;
};

// Shows a popup window at the screen rectangle, above every window and
// without activating it; 0 when none could be made.
HWND OpenPopupWindow(HWND owner, const RECT& rect, const std::vector<PopupRow>& rows);
// Paints the row selected now (-1: none).
void SelectInPopupWindow(HWND popup, int selected);
void ClosePopupWindow(HWND popup);
// Whether the window is one of these (not dumped when it goes).
bool IsPopupMenuWindow(HWND hwnd);

}  // namespace win
}  // namespace zk

#endif
