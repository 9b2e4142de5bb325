// GUI_PreTranslateMessage: the steps run in a fixed order over the
// message's window and the windows above it; see GuiHook.h.
#include "GuiHook.h"

#include <string.h>
#include <strings.h>

#include <commctrl.h>

#include "CBOX.h"
#include "EXZEDIT.h"
#include "GUICORE.h"
#include "Tooltip.h"
#include "platform/afxwin.h"

namespace {

// Edit styles the rules read (the edit control's own header names them too).
const DWORD kEditMultiLine = 0x0004;
const DWORD kEditWantReturn = 0x1000;

bool IsKeyMessage(UINT message) { return message >= WM_KEYDOWN && message <= 264; }
bool IsMouseMessage(UINT message) { return message >= WM_MOUSEMOVE && message <= 0x209; }
bool HasChildStyle(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) != 0; }
bool Held(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

GuiKeyModifiers CurrentModifiers() { return {Held(VK_CONTROL), Held(VK_SHIFT)}; }

bool HasClass(HWND hwnd, const char* name) {
  char text[64] = "";
  return hwnd && GetClassNameA(hwnd, text, sizeof text) > 0 && strcasecmp(text, name) == 0;
}

const GuiHookKeyOwner* KeyOwnerOf(HWND hwnd) {
  return dynamic_cast<const GuiHookKeyOwner*>(CWnd::FromHandlePermanent(hwnd));
}

// An edit control of its own: the edit field of a combo box belongs to the
// combo box, whose branch of the hook serves it.
bool IsEditControl(HWND hwnd) { return HasClass(hwnd, "Edit") && !HasClass(GetParent(hwnd), "ComboBox"); }

UINT DialogCode(HWND hwnd, UINT vk, const MSG* message) {
  return static_cast<UINT>(SendMessageA(hwnd, WM_GETDLGCODE, vk, reinterpret_cast<LPARAM>(message)));
}

// A dialog: the dialog class, a script window, or a class with the dialog
// manager's extra bytes.
bool IsDialog(HWND hwnd) {
  if (!hwnd) return false;
  if (HasClass(hwnd, "#32770") || GuiHookWindowOf(hwnd)) return true;
  char name[256] = "";
  WNDCLASSA info = {};
  return GetClassNameA(hwnd, name, sizeof name) > 0 &&
         GetClassInfoA(static_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE)), name, &info) &&
         info.cbWndExtra >= DLGWINDOWEXTRA;
}

// Step 3: mouse messages go to the tool tips of the nearest script window
// that has a tool-tip control.
void RelayToToolTips(MSG* message) {
  for (HWND at = message->hwnd; at; at = GetParent(at)) {
    GuiToolTipHost* host = dynamic_cast<GuiToolTipHost*>(CWnd::FromHandlePermanent(at));
    if (!host || !host->ToolTipControl().IsCreated()) continue;
    SendMessageA(host->ToolTipControl().m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(message));
    return;
  }
}

// Step 4: the accelerator tables of the script windows up to the first
// top-level window, then the global table. True: consumed.
bool TranslateAccelerators(MSG* message) {
  for (HWND at = message->hwnd; at; at = GetParent(at)) {
    const bool child = HasChildStyle(at);
    if (GuiHookWindow* window = GuiHookWindowOf(at)) {
      if (window->HookTranslateAccel(message)) return true;
      if (!IsWindow(at)) return true;  // the command took the window away
    }
    if (!child) break;
  }
  GUIData* data = GuiData();
  if (!data || !data->GetGlobalAccelWnd() || !data->GetGlobalAccelTable()) return false;
  CWnd* owner = reinterpret_cast<CWnd*>(static_cast<uintptr_t>(data->GetGlobalAccelWnd()));
  HWND target = owner->GetSafeHwnd();
  if (!IsWindow(target)) return false;
  return TranslateAcceleratorA(target, reinterpret_cast<HACCEL>(static_cast<uintptr_t>(data->GetGlobalAccelTable())),
                               message) != 0;
}

// Step 5: the key goes to the enclosing script windows, innermost first,
// until one's script handles it. Answers whether Ctrl+Tab met a tab window.
bool DeliverKeyEvents(MSG* message) {
  bool consumed = false;
  const bool ctrlTab = message->wParam == VK_TAB && Held(VK_CONTROL);
  for (HWND at = message->hwnd; at; at = GetParent(at)) {
    if (GuiHookWindowOf(at)) {
      SendMessageA(at, message->message, message->wParam, message->lParam);
      if (!IsWindow(at)) break;
      // Looked up again: the script may have replaced the window's object.
      GuiHookWindow* window = GuiHookWindowOf(at);
      if (window && ctrlTab && window->HookIsTabWindow()) consumed = true;
      if (window && window->HookLastEventResult() != -1) break;
    }
    if (!HasChildStyle(at)) break;
  }
  return consumed;
}

// Step 6: a character typed into the edit field of a combo box reaches
// the combo box first, whose overwrite mode makes room for it.
void ForwardCharToComboBox(const MSG* message) {
  HWND parent = GetParent(message->hwnd);
  if (parent && dynamic_cast<GComboBox*>(CWnd::FromHandlePermanent(parent)))
    SendMessageA(parent, WM_CHAR, message->wParam, message->lParam);
}

// Step 7: a key the inner edit of an expand edit does not keep is the
// expand edit's too (F4 opens its editing window, Tab moves on). Alt+Up
// opens the editing window as well, though the edit rules keep the arrow:
// an edit does nothing with Alt and an arrow, and without this the key
// would never reach the control. Answers whether the control moved the
// focus away: the dialog manager must not move it once more.
bool ForwardToExpandEdit(const MSG* message) {
  HWND target = message->hwnd;
  HWND parent = GetParent(target);
  if (!parent || !dynamic_cast<GExpandEdit*>(CWnd::FromHandlePermanent(parent))) return false;
  const UINT vk = static_cast<UINT>(message->wParam);
  const bool altUp = message->message == WM_SYSKEYDOWN && vk == VK_UP;
  if (!altUp && KeepsKey(target, vk, message)) return false;
  const bool hadFocus = GetFocus() == target;
  SendMessageA(parent, message->message, message->wParam, message->lParam);
  return vk == VK_TAB && hadFocus && GetFocus() != target;
}

// The next (or previous) sibling after `from` that is a visible tab stop.
HWND NextVisibleTabStop(HWND from, bool backwards) {
  for (HWND at = GetWindow(from, backwards ? GW_HWNDPREV : GW_HWNDNEXT); at;
       at = GetWindow(at, backwards ? GW_HWNDPREV : GW_HWNDNEXT)) {
    const LONG style = GetWindowLongA(at, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE)) return at;
  }
  return 0;
}

// Step 8: Tab out of a window nested in another window. True: consumed.
bool MoveTabOutOfNestedWindows(const MSG* message) {
  const bool backwards = Held(VK_SHIFT);
  HWND target = message->hwnd;
  HWND targetParent = GetParent(target);
  HWND previous = 0;
  for (HWND at = target; at;) {
    if (!HasChildStyle(at) || KeepsTab(at)) return false;
    HWND outer = GetParent(at);
    if (IsDialog(at) && IsDialog(outer)) {
      if (HWND next = previous ? NextVisibleTabStop(previous, backwards) : 0) {
        if (GetParent(next) == targetParent) return false;  // the dialog manager moves inside
        SetFocus(next);
        return true;
      }
      HWND outside = GetNextDlgTabItem(outer, at, backwards ? TRUE : FALSE);
      if (outside && outside != at) {
        SetFocus(outside);
        return true;
      }
    }
    previous = at;
    at = outer;
  }
  return false;
}

}  // namespace

GuiHookWindow* GuiHookWindowOf(HWND hwnd) {
  return hwnd ? dynamic_cast<GuiHookWindow*>(CWnd::FromHandlePermanent(hwnd)) : nullptr;
}

bool KeepsKeyByEditRules(UINT vk, GuiKeyModifiers modifiers, DWORD style, UINT dialogCode) {
  const bool function = vk >= VK_F1 && vk <= VK_F1 + 23;
  if (modifiers.control) {
    switch (vk) {
      case VK_SHIFT:
      case VK_CONTROL:
      case VK_END:
      case VK_HOME:
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
      case VK_INSERT:
      case VK_DELETE:
      case 'C':
      case 'V':
      case 'X':
        return true;
      default:
        return false;
    }
  }
  if (modifiers.shift) return !function;
  switch (vk) {
    case VK_TAB:
      return (dialogCode & DLGC_WANTTAB) != 0;
    case VK_RETURN:
      return (style & kEditWantReturn) != 0;
    case VK_PRIOR:
    case VK_NEXT:
      return (style & kEditMultiLine) != 0;
    case VK_ESCAPE:
    case VK_INSERT:
      return false;
    default:
      return !function;
  }
}

bool KeepsKey(HWND window, UINT vk, const MSG* message) {
  if (!IsWindow(window)) return false;
  if (const GuiHookKeyOwner* owner = KeyOwnerOf(window)) return owner->HookKeepsKey(vk);
  if (!IsEditControl(window)) return false;
  const GuiKeyModifiers modifiers = CurrentModifiers();
  // The dialog code matters only for Tab without modifiers.
  const UINT code = (vk == VK_TAB && !modifiers.control && !modifiers.shift) ? DialogCode(window, vk, message) : 0;
  return KeepsKeyByEditRules(vk, modifiers, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), code);
}

bool KeepsTab(HWND window) {
  if (const GuiHookKeyOwner* owner = KeyOwnerOf(window)) return owner->HookKeepsTab();
  return (DialogCode(window, VK_TAB, nullptr) & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) != 0;
}

extern "C" int GUI_PreTranslateMessage(MSG* message) {
  if (!message || !message->hwnd) return 0;
  HWND target = message->hwnd;
  const UINT kind = message->message;
  if (IsKeyMessage(kind)) {
    GUIData* data = GuiData();
    if (data && data->GetWaitCursorCount() != 0) return 1;
  }
  if (IsMouseMessage(kind)) RelayToToolTips(message);
  if (IsKeyMessage(kind) && TranslateAccelerators(message)) return 1;
  bool consumed = false;
  if ((kind == WM_KEYDOWN || kind == WM_KEYUP) && !KeepsKey(target, static_cast<UINT>(message->wParam), message))
    consumed = DeliverKeyEvents(message) || consumed;
  if (kind == WM_CHAR && IsWindow(target)) ForwardCharToComboBox(message);
  if ((kind == WM_KEYDOWN || kind == WM_SYSKEYDOWN) && IsWindow(target))
    consumed = ForwardToExpandEdit(message) || consumed;
  if (kind == WM_KEYDOWN && message->wParam == VK_TAB && IsWindow(target))
    consumed = MoveTabOutOfNestedWindows(message) || consumed;
  if (!IsWindow(target)) return 1;
  return consumed ? 1 : 0;
}
