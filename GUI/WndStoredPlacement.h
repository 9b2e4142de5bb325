// WndStoredPlacement: where a script window was, kept between runs in the
// run time's ini file, so that the Frm library's _LoadPlacement and
// _SavePlacement can put a window back where the user left it.
//
// One line a window, in the section [WindowPlacement], keyed by the
// window's template name: "left,top,right,bottom,state", the restored
// rectangle (screen coordinates for a top-level window, the parent's
// client coordinates for a child) and the state 1 normal, 2 minimised,
// 3 maximised. The key is the template name with every character other
// than letters, digits, '_', '-' and '.' written as %XX, so that no name
// can end the key, start a section or reach another line of the file.
//
// The placement mode says how much of it a window takes back:
//   0  nothing (the window stays where its description or template put it)
//   1  the position, keeping the window's own size
//   2  the position and the size
//   3  the position, the size and the maximised state
// A line that does not read as five numbers, or whose rectangle is empty
// or lies beyond ±32767, is ignored as if there were none.
#pragma once

#include <stdint.h>

#include <string>

#include <windows.h>

namespace zk::gui {

constexpr int32_t kPlacementNone = 0;
constexpr int32_t kPlacementPosition = 1;
constexpr int32_t kPlacementPositionSize = 2;
constexpr int32_t kPlacementFull = 3;

extern const char kPlacementSection[];  // "WindowPlacement"

struct StoredPlacement {
  RECT Restored{};
  int32_t State = 1;  // 1 normal, 2 minimised, 3 maximised
};

// The ini key of a template name.
std::string PlacementKey(const std::string& templateName);
std::string FormatPlacement(const StoredPlacement& placement);
// False for anything but a well-formed line.
bool ParsePlacement(const std::string& text, StoredPlacement& placement);

// The window's placement now; false when it has no window.
bool ReadWindowPlacement(HWND window, StoredPlacement& placement);
// Applies what the mode takes of the stored placement. Visibility stays as
// it is; the maximised state (mode 3) is taken when the window is visible
// or is to be shown (`show`), once the window has been shown.
void ApplyStoredPlacement(HWND window, const StoredPlacement& stored, int32_t mode, bool show);

// The stored line of a template name, in the ini file; false when none.
bool LoadPlacementLine(const std::string& iniFile, const std::string& templateName, StoredPlacement& placement);
void SavePlacementLine(const std::string& iniFile, const std::string& templateName,
                       const StoredPlacement& placement);

// Centres the window over its parent's client area (a child window), its
// owner or parent window (a popup), or the screen's work area (a window
// without either), keeping its size.
void CenterWindowInParent(HWND window);

}  // namespace zk::gui
