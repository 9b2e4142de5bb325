// The modal loop of DialogBox offers what it takes to the thread's message
// hook first, as the class library's modal loops do: a message the hook
// consumes never reaches the dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "platform/afxwin.h"
#include "platform/testhooks.h"
#include "res/ResourceTemplates.h"

namespace {

std::vector<std::string> gHookSaw;
std::vector<std::string> gDialogSaw;

BOOL CALLBACK Hook(MSG* message) {
  if (message->message == WM_APP || message->message == WM_APP + 1) {
    gHookSaw.push_back("app " + std::to_string(message->message - WM_APP));
    return message->message == WM_APP;  // the first is consumed, the second passes
  }
  return FALSE;
}

INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    PostMessageA(hwnd, WM_APP, 0, 0);
    PostMessageA(hwnd, WM_APP + 1, 0, 0);
    return TRUE;
  }
  if (message == WM_APP || message == WM_APP + 1) {
    gDialogSaw.push_back("app " + std::to_string(message - WM_APP));
    if (message == WM_APP + 1) EndDialog(hwnd, 9);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    EndDialog(hwnd, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

TEST(DialogLoopHook, TheHookSeesTheLoopsMessagesFirst) {
  zk::DialogTemplate tpl;
  tpl.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  tpl.Width = 100;
  tpl.Height = 60;
  tpl.Title = u"Hooked";
  std::vector<uint8_t> raw = zk::BuildDialogTemplate(tpl);
  std::vector<uint32_t> words((raw.size() + 3) / 4, 0);
  memcpy(words.data(), raw.data(), raw.size());
  gHookSaw.clear();
  gDialogSaw.clear();
  AfxSetPreTranslateHook(Hook);
  const INT_PTR result = DialogBoxIndirectParamA(0, (LPCDLGTEMPLATEA)words.data(), 0, Proc, 0);
  AfxSetPreTranslateHook(nullptr);
  EXPECT_EQ(result, 9);
  EXPECT_EQ(gHookSaw, (std::vector<std::string>{"app 0", "app 1"}));
  EXPECT_EQ(gDialogSaw, (std::vector<std::string>{"app 1"}));
}

}  // namespace
