// GTaskbarIcon: a script window's icon in the notification area.
//
// The native object keeps only the handle of the window it was made for:
// the shell keys the icon by that handle and id 0 (so a window has at most
// one), and sends its callback message there, which the window reposts to
// its script object as event 1036. The object is owned by its script
// object (list type 4) and may outlive the window object; when the window
// goes first, the icon leaves the area with it, and later changes are
// refused like any the shell refuses.
#pragma once

#include <windows.h>

#include "GZelkAss.h"
#include "TaskbarIconHook.h"

class GTaskbarIcon : public GZelkAss, public GuiTaskbarIconHook {
 public:
  // The callback message the shell sends the window (WM_USER + 13).
  static const UINT kCallbackMessage = WM_USER + 13;
  // The tip keeps this many characters.
  static const size_t kTipLength = 63;

  explicit GTaskbarIcon(HWND window);
  ~GTaskbarIcon() override;
  GTaskbarIcon(const GTaskbarIcon&) = delete;
  GTaskbarIcon& operator=(const GTaskbarIcon&) = delete;

  // Each answers whether the shell took the request. The icon is the
  // caller's to destroy afterwards (the shell keeps a copy).
  bool Add(HICON icon, const char* tip);
  bool ChangeIcon(HICON icon);
  bool ChangeTip(const char* tip);
  // Takes the icon out of the area; nothing when it is not there.
  void Remove();

  HWND TaskbarIconWindow() const override { return Wnd; }
  // The window is going: its icon goes from the area with it.
  void ClearTaskbarScriptValue() override { Remove(); }

 private:
  // A record for the window's icon with the flags' fields filled in.
  NOTIFYICONDATAA Record(UINT flags, HICON icon, const char* tip) const;

  HWND Wnd;
  bool Added = false;
};
