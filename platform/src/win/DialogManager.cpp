// The dialog manager's keyboard interface (IsDialogMessage).
//
// A message for the dialog or any window inside it is the manager's: it
// either handles the key itself (moving the focus, pressing a button) or
// translates and dispatches the message, and answers TRUE either way, so a
// loop that asks first never dispatches a dialog's message twice. Each key
// is first offered to the control with the focus through WM_GETDLGCODE: a
// control that wants the key (DLGC_WANTTAB, DLGC_WANTARROWS, DLGC_WANTCHARS,
// DLGC_WANTALLKEYS) gets it as an ordinary message.
//
// Mnemonics are the characters after a single '&' in the controls' texts
// ("&&" is a literal '&'), compared without case. Alt+character always
// looks for one; a plain character only when the focus control takes no
// characters. A static control's mnemonic moves the focus to the control
// after it; a push button's presses it; another button is focused and
// clicked; anything else is focused.
#include <ctype.h>

#include <vector>

#include "Dialogs.h"
#include "WindowSystem.h"
#include "platform/windlg.h"

namespace zk {
namespace win {

namespace {

UINT DialogCode(HWND control, MSG* msg) {
  return control ? (UINT)SendMessageA(control, WM_GETDLGCODE, msg ? msg->wParam : 0, (LPARAM)msg) : 0;
}

bool IsPushButton(UINT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// Presses a command: WM_COMMAND to the dialog as a click of the button.
void Press(HWND dialog, UINT id) {
  HWND button = GetDlgItem(dialog, (int)id);
  if (button && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
}

// The mnemonic of a text: the character after a single '&', 0 when none.
WCHAR MnemonicOf(const std::u16string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    return text[i + 1];
  }
  return 0;
}

WCHAR Fold(WCHAR c) { return c < 0x80 ? (WCHAR)toupper((int)c) : c; }

std::u16string TextOf(HWND hwnd) {
  int length = GetWindowTextLengthW(hwnd);
  std::u16string text((size_t)std::max(length, 0) + 1, u'\0');
  int n = GetWindowTextW(hwnd, (LPWSTR)&text[0], (int)text.size());
  text.resize((size_t)std::max(n, 0));
  return text;
}

// Finds the control whose mnemonic is c, starting after the focus and
// wrapping; false when none has it.
bool HandleMnemonic(HWND dialog, HWND focus, WCHAR c) {
  std::vector<HWND> controls = DialogControls(dialog);
  size_t n = controls.size();
  if (!n || !c) return false;
  size_t start = 0;
  for (size_t i = 0; i < n; ++i)
    if (controls[i] == focus) start = i + 1;
  for (size_t step = 0; step < n; ++step) {
    size_t i = (start + step) % n;
    HWND control = controls[i];
    if (!ControlReachable(dialog, control)) continue;
    if (Fold(MnemonicOf(TextOf(control))) != Fold(c)) continue;
    UINT code = DialogCode(control, nullptr);
    if (code & DLGC_STATIC) {
      // A label names the control after it.
      for (size_t next = i + 1; next < n; ++next) {
        if (!ControlReachable(dialog, controls[next])) continue;
        if (DialogCode(controls[next], nullptr) & DLGC_STATIC) continue;
        SendMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)controls[next], TRUE);
        break;
      }
      return true;
    }
    if (IsPushButton(code)) {
      Press(dialog, (UINT)GetDlgCtrlID(control));
      return true;
    }
    SendMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)control, TRUE);
    if (code & (DLGC_BUTTON | DLGC_RADIOBUTTON)) SendMessageA(control, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

// The keys the manager takes; false when the message goes on as usual.
bool HandleKey(HWND dialog, MSG* msg) {
  HWND focus = GetFocus();
  if (focus != dialog && !IsChild(dialog, focus)) focus = 0;
  UINT code = DialogCode(msg->hwnd, msg);
  if (code & DLGC_WANTALLKEYS) return false;
  switch (msg->message) {
    case WM_KEYDOWN:
      switch (msg->wParam) {
        case VK_TAB: {
          if (code & DLGC_WANTTAB) return false;
          bool back = GetKeyState(VK_SHIFT) < 0;
          SendMessageA(dialog, WM_NEXTDLGCTL, back ? 1 : 0, FALSE);
          return true;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) return false;
          bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(dialog, focus == dialog ? 0 : focus, back);
          if (next && next != focus) {
            SendMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)next, TRUE);
            if (DialogCode(next, nullptr) & DLGC_RADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
          }
          return true;
        }
        case VK_RETURN: {
          UINT focusCode = focus && focus != dialog ? DialogCode(focus, nullptr) : 0;
          UINT id = IsPushButton(focusCode) ? (UINT)GetDlgCtrlID(focus) : DefaultCommand(dialog);
          Press(dialog, id);
          return true;
        }
        case VK_ESCAPE:
          Press(dialog, IDCANCEL);
          return true;
      }
      return false;
    case WM_CHAR:
      // Tab, Enter and Esc have been taken at the key already.
      if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 27) return !(code & DLGC_WANTCHARS);
      if (code & DLGC_WANTCHARS) return false;
      return HandleMnemonic(dialog, focus, (WCHAR)msg->wParam);
    case WM_SYSCHAR:
      return HandleMnemonic(dialog, focus, (WCHAR)msg->wParam);
  }
  return false;
}

BOOL DialogMessage(HWND dialog, MSG* msg, bool wide) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  UINT message = msg->message;
  if ((message == WM_KEYDOWN || message == WM_CHAR || message == WM_SYSCHAR) && HandleKey(dialog, msg)) return TRUE;
  TranslateMessage(msg);
  if (wide)
    DispatchMessageW(msg);
  else
    DispatchMessageA(msg);
  return TRUE;
}

}  // namespace

}  // namespace win
}  // namespace zk

using namespace zk::win;

extern "C" {

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) { return DialogMessage(dialog, msg, false); }
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) { return DialogMessage(dialog, msg, true); }

}  // extern "C"
