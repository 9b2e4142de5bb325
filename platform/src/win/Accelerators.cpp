// Translating key messages through accelerator tables.
//
// An entry with FVIRTKEY matches a WM_KEYDOWN or WM_SYSKEYDOWN of its
// virtual key when Shift, Ctrl and Alt are down exactly as its FSHIFT,
// FCONTROL and FALT say; an entry without FVIRTKEY matches the character
// of a WM_CHAR (WM_SYSCHAR when it has FALT). A match becomes WM_COMMAND
// with 1 in the high word (a system command, in the SC_* range, becomes
// WM_SYSCOMMAND), sent to the window. When the command is an item of the
// window's menu, the window first gets WM_INITMENU, so that it can bring
// the menu's states up to date; a greyed item then eats the key without a
// command.
#include <vector>

#include "../res/AcceleratorTables.h"
#include "MenuTracking.h"
#include "WindowSystem.h"
#include "platform/windlg.h"

namespace zk {
namespace win {

namespace {

bool Down(int vk) { return GetKeyState(vk) < 0; }

bool Matches(const ACCEL& entry, const MSG& msg, bool wide) {
  bool shift = Down(VK_SHIFT), control = Down(VK_CONTROL), alt = Down(VK_MENU);
  if (entry.fVirt & FVIRTKEY) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    if (entry.key != (WORD)msg.wParam) return false;
    return shift == ((entry.fVirt & FSHIFT) != 0) && control == ((entry.fVirt & FCONTROL) != 0) &&
           alt == ((entry.fVirt & FALT) != 0);
  }
  if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR) return false;
  WCHAR character = wide ? (WCHAR)msg.wParam : WidenChar((BYTE)msg.wParam);
  if (entry.key != character) return false;
  return (msg.message == WM_SYSCHAR) == ((entry.fVirt & FALT) != 0);
}

int Translate(HWND hwnd, HACCEL table, MSG* msg, bool wide) {
  if (!msg || !IsWindow(hwnd)) {
    SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<ACCEL> entries;
  if (!AcceleratorTableEntries(table, entries)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_SYSCHAR:
      break;
    default:
      return 0;
  }
  for (const ACCEL& entry : entries) {
    if (!Matches(entry, *msg, wide)) continue;
    UINT command = entry.cmd;
    if (command >= SC_SIZE) {
      SendMessageA(hwnd, WM_SYSCOMMAND, command, 0);
      return 1;
    }
    HMENU menu = GetMenu(hwnd);
    bool found = false;
    if (menu) MenuCommandEnabled(menu, command, &found);
    if (found) {
      SendMessageA(hwnd, WM_INITMENU, (WPARAM)menu, 0);
      bool enabled = MenuCommandEnabled(menu, command, &found);
      if (found && !enabled) return 1;
    }
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return 1;
  }
  return 0;
}

}  // namespace

}  // namespace win
}  // namespace zk

using namespace zk::win;

extern "C" {

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) { return Translate(hwnd, table, msg, false); }
int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg) { return Translate(hwnd, table, msg, true); }

}  // extern "C"
