// Message boxes: a modal window of the layer, answered from the scripted
// queue.
//
// The box is a real top-level window owned by the caller's top-level
// window, which is disabled while the box runs, as a modal dialog's owner
// is. Its loop dispatches what waits in the queue (so sends from other
// threads and timers go on), sends the owner WM_ENTERIDLE, then ends with
// the next scripted answer, or, without one, with the default button after
// printing the caption and text on standard error. A WM_QUIT met in the
// loop ends it too and is posted again for the caller's loop.
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "ModalOwner.h"
#include "ScriptedAnswers.h"
#include "WindowSystem.h"
#include "platform/winmenu.h"

namespace zk {
namespace win {

namespace {

const char kBoxClass[] = "ZkMessageBox";

struct ButtonSet {
  UINT Type;
  std::vector<int> Buttons;
};

const ButtonSet kButtonSets[] = {
    {MB_OK, {IDOK}},
    {MB_OKCANCEL, {IDOK, IDCANCEL}},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
    {MB_YESNO, {IDYES, IDNO}},
    {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
    {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
};

// What the running box has been answered by its window (a button command
// or a close), 0 while nothing.
struct BoxState {
  std::vector<int> Buttons;
  int Result = 0;
};

LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  BoxState* state = (BoxState*)(uintptr_t)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
  if (state) {
    if (message == WM_COMMAND) {
      int id = (int)LOWORD(wParam);
      if (std::find(state->Buttons.begin(), state->Buttons.end(), id) != state->Buttons.end()) state->Result = id;
      return 0;
    }
    if (message == WM_CLOSE) {
      // Closing a box means Cancel where there is one; a box with only OK
      // answers OK.
      bool cancel = std::find(state->Buttons.begin(), state->Buttons.end(), IDCANCEL) != state->Buttons.end();
      if (cancel || state->Buttons.size() == 1) state->Result = cancel ? IDCANCEL : state->Buttons[0];
      return 0;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool RegisterBoxClass() {
  WNDCLASSA info;
  if (GetClassInfoA(0, kBoxClass, &info)) return true;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = BoxProc;
  wc.lpszClassName = kBoxClass;
  wc.hCursor = LoadCursorA(0, IDC_ARROW);
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// A box as wide as its text (6 pixels a character, 13 a line) between 120
// and the screen, centred on the screen.
RECT BoxRect(const std::u16string& text, UINT type) {
  int lines = 1, longest = 0, current = 0;
  for (WCHAR c : text) {
    if (c == '\n') {
      ++lines;
      current = 0;
    } else if (c != '\r') {
      longest = std::max(longest, ++current);
    }
  }
  int buttons = 1;
  for (const ButtonSet& set : kButtonSets)
    if (set.Type == (type & MB_TYPEMASK)) buttons = (int)set.Buttons.size();
  int width = std::max(std::max(longest * 6 + ((type & MB_ICONMASK) ? 76 : 36), buttons * 81 + 20), 120);
  width = std::min(width, GetSystemMetrics(SM_CXSCREEN));
  int height = std::min(lines * 13 + 90, GetSystemMetrics(SM_CYSCREEN));
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  return RECT{x, y, x + width, y + height};
}

int RunBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
  const ButtonSet* set = nullptr;
  for (const ButtonSet& candidate : kButtonSets)
    if (candidate.Type == (type & MB_TYPEMASK)) set = &candidate;
  if (!set || (owner && !IsWindow(owner))) {
    SetLastError(set ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t defaultIndex = (type & MB_DEFMASK) >> 8;
  if (defaultIndex >= set->Buttons.size()) defaultIndex = 0;
  ModalOwner modal(owner);
  HWND root = modal.Root();
  if (!RegisterBoxClass()) return 0;
  BoxState state;
  state.Buttons = set->Buttons;
  RECT rect = BoxRect(text, type);
  std::string narrowCaption = Narrow(caption);
  HWND box = CreateWindowExA(WS_EX_DLGMODALFRAME | ((type & MB_TOPMOST) ? WS_EX_TOPMOST : 0), kBoxClass,
                             narrowCaption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, root, 0, 0, nullptr);
  if (!box) return 0;
  SetWindowLongPtrA(box, GWLP_USERDATA, (LONG_PTR)(uintptr_t)&state);
  modal.Disable();
  ShowWindow(box, SW_SHOWNORMAL);
  bool quit = false;
  int quitCode = 0;
  MSG msg;
  while (!state.Result && IsWindow(box)) {
    if (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = (int)msg.wParam;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    if (root) SendMessageA(root, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)box);
    break;
  }
  int result = state.Result;
  bool answered = result != 0;
  ScriptedAnswer answer;
  if (!answered && TakeScriptedAnswer(ScriptedKind::Box, &answer) &&
      std::find(set->Buttons.begin(), set->Buttons.end(), answer.Value) != set->Buttons.end()) {
    result = answer.Value;
    answered = true;
  }
  if (!answered) {
    result = set->Buttons[defaultIndex];
    std::string narrowText = Narrow(text);
    fprintf(stderr, "%s\n%s\n", narrowCaption.c_str(), narrowText.c_str());
    fflush(stderr);
  }
  modal.EnableAgain();
  if (IsWindow(box)) {
    SetWindowLongPtrA(box, GWLP_USERDATA, 0);
    DestroyWindow(box);
  }
  modal.GiveFocusBack();
  LogUi("box", caption, text, type, result);
  if (quit) PostQuitMessage(quitCode);
  return result;
}

}  // namespace

}  // namespace win
}  // namespace zk

using namespace zk::win;

extern "C" {

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return RunBox(owner, Widen(text ? text : ""), Widen(caption ? caption : "Error"), type);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return RunBox(owner, text ? std::u16string(text) : std::u16string(),
                caption ? std::u16string(caption) : std::u16string(u"Error"), type);
}

}  // extern "C"
