// TaskbarIconHook: what a script window asks of the taskbar icons when it
// goes. A taskbar icon belongs to a window (its notifications arrive
// there); when that window is destroyed the icon's native object keeps
// living but must no longer reach its script object. The native taskbar
// icon implements this beside its GZelkAss part (list type 4), and the
// window finds it through the object list.
#pragma once

#include <windows.h>

class GuiTaskbarIconHook {
 public:
  virtual ~GuiTaskbarIconHook() = default;
  // The window whose messages the icon's notifications come to.
  virtual HWND TaskbarIconWindow() const = 0;
  // Forgets the script value the icon reports to.
  virtual void ClearTaskbarScriptValue() = 0;
};
