// The host's message hooks reach the class library's own loops: a modal
// dialog run on the main thread offers its messages to the GUI library's
// hook (and the media library's) as the host's loop does, and the
// dialog's keys still work when the hooks let them pass.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "HostApp.h"
#include "HostInterpreter.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"
#include "res/ResourceTemplates.h"

namespace {

using namespace zkhost;

std::vector<std::string> gSeen;

int GuiHook(MSG* message) {
  if (message->message == WM_KEYDOWN) gSeen.push_back("gui key " + std::to_string(message->wParam));
  return 0;
}

int MediaHook(MSG* message) {
  if (message->message == WM_KEYDOWN) gSeen.push_back("media key " + std::to_string(message->wParam));
  return 0;
}

// Presses Enter once its modal loop runs (and it has the focus).
class Pressing : public CDialog {
 public:
  BOOL OnInitDialog() override {
    PostMessage(WM_APP);
    return CDialog::OnInitDialog();
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_APP) {
      ZkInjectKey(VK_RETURN, TRUE);
      ZkInjectKey(VK_RETURN, FALSE);
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

TEST(HostMessageHook, AModalDialogOffersItsMessagesToTheHostsHooks) {
  HostConfig config;
  config.Version = {4, 61, 0};  // refused: start-up ends after installing the hook and the version box
  HostApp app(config);
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, app.InitInstance());
  testing::internal::GetCapturedStderr();
  ASSERT_NE(AfxGetPreTranslateHook(), nullptr);
  g_pfnGUIPreTranslate = GuiHook;
  g_pfnZMMPreTranslate = MediaHook;
  gSeen.clear();
  // One control to hold the focus, so that keys come as plain key messages.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_GETDLGCODE) return DLGC_WANTCHARS;
    return DefWindowProcA(hwnd, message, wParam, lParam);
  };
  wc.lpszClassName = "HOOKEDIT";
  RegisterClassA(&wc);
  zk::DialogTemplate tpl;
  tpl.Style = WS_POPUP | WS_CAPTION;
  tpl.Width = 80;
  tpl.Height = 40;
  zk::DialogItem item;
  item.Class = zk::NameOrOrdinal::Of(std::u16string(u"HOOKEDIT"));
  item.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  item.ID = 11;
  item.Width = 40;
  item.Height = 12;
  tpl.Items.push_back(item);
  std::vector<uint8_t> raw = zk::BuildDialogTemplate(tpl);
  std::vector<uint32_t> words((raw.size() + 3) / 4, 0);
  memcpy(words.data(), raw.data(), raw.size());
  Pressing dialog;
  ASSERT_TRUE(dialog.InitModalIndirect((LPCDLGTEMPLATEA)words.data()));
  ZkResetInput();
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_EQ((std::vector<std::string>{"gui key 13", "media key 13"}), gSeen);
  g_pfnGUIPreTranslate = nullptr;
  g_pfnZMMPreTranslate = nullptr;
  app.ExitInstance();
  EXPECT_EQ(AfxGetPreTranslateHook(), nullptr);
}

}  // namespace

// With the GUI library's hook installed, a batch run goes on only while a
// shown window of the script's thread is there: the hook alone, or a
// hidden helper window, does not keep it alive.
TEST(HostMessageHook, ABatchRunWaitsForShownLibraryWindowsOnly) {
  HostConfig config;
  HostApp app(config);
  g_pfnGUIPreTranslate = GuiHook;
  EXPECT_FALSE(app.HasWorkSources());
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "BATCHLIBWINDOW";
  RegisterClassA(&wc);
  HWND helper = CreateWindowExA(0, "BATCHLIBWINDOW", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, 0);
  ASSERT_NE(helper, (HWND)0);
  EXPECT_FALSE(app.HasWorkSources());
  ShowWindow(helper, SW_SHOWNOACTIVATE);
  EXPECT_TRUE(app.HasWorkSources());
  DestroyWindow(helper);
  EXPECT_FALSE(app.HasWorkSources());
  g_pfnGUIPreTranslate = nullptr;
}

namespace {

// A modeless dialog whose Esc should reach its dialog manager in the
// host's own loop; Cancel ends the loop.
class Cancelling : public CDialog {
 public:
  void OnCancel() override {
    Cancelled = true;
    PostQuitMessage(0);
  }
  bool Cancelled = false;
};

}  // namespace

// The host's loop lets the window objects of a message's window and its
// parents pre-translate it after the hooks, as the class library's modal
// loops do: a modeless dialog's dialog manager turns Esc into Cancel.
TEST(HostMessageHook, TheMainLoopRunsTheDialogManagerOfAModelessDialog) {
  HostConfig config;
  HostApp app(config);
  g_pfnGUIPreTranslate = GuiHook;
  gSeen.clear();
  zk::DialogTemplate tpl;
  tpl.Style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  tpl.Width = 80;
  tpl.Height = 40;
  std::vector<uint8_t> raw = zk::BuildDialogTemplate(tpl);
  std::vector<uint32_t> words((raw.size() + 3) / 4, 0);
  memcpy(words.data(), raw.data(), raw.size());
  Cancelling dialog;
  ASSERT_TRUE(dialog.CreateIndirect((LPCDLGTEMPLATEA)words.data()));
  ZkResetInput();
  ASSERT_EQ(GetFocus(), dialog.m_hWnd);
  ZkInjectKey(VK_ESCAPE, TRUE);
  ZkInjectKey(VK_ESCAPE, FALSE);
  // Should the key be lost, the loop still ends.
  UINT_PTR fallback = SetTimer(0, 0, 2000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); });
  app.Run();
  KillTimer(0, fallback);
  EXPECT_TRUE(dialog.Cancelled);
  EXPECT_EQ((std::vector<std::string>{"gui key 27"}), gSeen);
  gSeen.clear();
  dialog.DestroyWindow();
  g_pfnGUIPreTranslate = nullptr;
  ZkResetInput();
  ZkPumpMessages();
}
