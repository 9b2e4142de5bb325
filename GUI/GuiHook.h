// GuiHook: the GUI's message hook, GUI_PreTranslateMessage, which the hosts
// offer every message of their loops (and the class library's modal loops)
// before translating and dispatching it.
//
// The hook keeps no state of its own. It learns what it needs of the
// windows on a message's way up through two small interfaces that the
// window objects implement beside their CWnd base; a window object joined
// to a handle (CWnd::FromHandlePermanent) is asked by dynamic_cast:
//
//   - GuiHookWindow: a script window: its accelerator table, the result of
//     its last script event, and whether its script object is a tab window
//     (Ctrl+Tab belongs to those);
//   - GuiToolTipHost (Tooltip.h): a script window's tool-tip control, to
//     which mouse messages are relayed;
//   - GuiHookKeyOwner: a control with key rules of its own (the table and
//     its in-place edit), which overrides the edit rules below.
//
// Edit controls (windows of the class "Edit", except the edit field of a
// combo box) keep keys by the edit rules (KeepsKeyByEditRules); the keys
// the inner edit of an expand edit (EXZEDIT.h) does not keep are handed to
// the expand edit too. The hook
// runs outside the run time's global lock; script code runs only inside the
// window procedures and accelerator handlers it calls, which take the lock.
#pragma once

#include <windows.h>

#include <stdint.h>

class GuiHookWindow {
 public:
  virtual ~GuiHookWindow() = default;
  // Translates a key message with the window's own accelerator table:
  // true when it became a command that a script handled.
  virtual bool HookTranslateAccel(MSG* message) = 0;
  // The answer of the last event delivered to the script (-1: none handled it).
  virtual int32_t HookLastEventResult() const = 0;
  // Whether the script object is of the class GTabWnd or GTabItem, or of a
  // class derived from one of them.
  virtual bool HookIsTabWindow() const = 0;
};

class GuiHookKeyOwner {
 public:
  virtual ~GuiHookKeyOwner() = default;
  // Whether the control keeps the virtual key for itself.
  virtual bool HookKeepsKey(UINT vk) const = 0;
  // Whether Tab moves inside the control rather than out of it.
  virtual bool HookKeepsTab() const = 0;
};

// The modifier keys held at the time of a call.
struct GuiKeyModifiers {
  bool control;
  bool shift;
};

// The script window joined to the handle, or null.
GuiHookWindow* GuiHookWindowOf(HWND hwnd);

// Whether an edit control with these styles and WM_GETDLGCODE answer keeps
// the key under these modifiers.
bool KeepsKeyByEditRules(UINT vk, GuiKeyModifiers modifiers, DWORD style, UINT dialogCode);
// Whether the focused window keeps the key (the edit rules, a key owner's
// own rules, else nothing).
bool KeepsKey(HWND window, UINT vk, const MSG* message);
// Whether Tab stays inside the window.
bool KeepsTab(HWND window);

extern "C" __attribute__((visibility("default"))) int GUI_PreTranslateMessage(MSG* message);
