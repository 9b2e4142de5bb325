// The hosts' main window: a real overlapped window of a "ZELKWINDOW" class,
// the thread's class-library main window, that ends the application on
// message 0x465 and on being closed, and stays hidden in batch mode.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include "platform/afxwin.h"
#include "platform/testhooks.h"
#include "platform/zkpresent.h"
#include "zelkwnd.h"

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZkSetUnattended(FALSE);
    window_ = CreateMainWindows((HINSTANCE)GetModuleHandleA(nullptr), "Sales", "AA_ZELK_ICON", nullptr);
    ASSERT_NE(window_, nullptr);
    hwnd_ = GetMainWindowHandle(window_);
  }
  void TearDown() override {
    DestroyMainWindows(window_);
    ZkSetUnattended(FALSE);
    // Nothing of the window may be left for the next test's loop.
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    }
  }
  // The quit message the window left, if any, with its code.
  bool TakeQuit(int* code) {
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        *code = (int)msg.wParam;
        return true;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return false;
  }

  ZelkMainWindow* window_ = nullptr;
  HWND hwnd_ = 0;
};

TEST_F(MainWindowTest, IsAnOverlappedWindowOfAZelkWindowClass) {
  char name[64] = {};
  ASSERT_GT(GetClassNameA(hwnd_, name, sizeof name), 0);
  EXPECT_EQ(strncmp(name, "ZELKWINDOW", 10), 0) << name;
  char title[64] = {};
  GetWindowTextA(hwnd_, title, sizeof title);
  EXPECT_STREQ(title, "Sales");
  DWORD style = (DWORD)GetWindowLongA(hwnd_, GWL_STYLE);
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, (DWORD)WS_OVERLAPPEDWINDOW);
  EXPECT_FALSE(IsWindowVisible(hwnd_));
  EXPECT_EQ(GetParent(hwnd_), (HWND)0);
  // It is the thread's class-library main window.
  ASSERT_NE(AfxGetMainWnd(), nullptr);
  EXPECT_EQ(AfxGetMainWnd()->m_hWnd, hwnd_);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd_), AfxGetMainWnd());
}

TEST_F(MainWindowTest, WithoutTheIconResourceItHasNoIcon) {
  EXPECT_EQ(IsMainWindowIconCarried(window_), 0);
  EXPECT_EQ(SendMessageA(hwnd_, WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(MainWindowTest, TheEndMessageAndClosingEndTheApplicationAndKeepTheWindow) {
  struct Case {
    const char* How;
    UINT Message;
    WPARAM WParam;
  } cases[] = {
      {"end of the application", WM_ZELK_END_APPLICATION, 0},
      {"WM_CLOSE", WM_CLOSE, 0},
      {"the close command", WM_SYSCOMMAND, SC_CLOSE},
  };
  for (const Case& c : cases) {
    ShowWindow(hwnd_, SW_SHOW);
    PostMessageA(hwnd_, c.Message, c.WParam, 0);
    int code = -1;
    EXPECT_TRUE(TakeQuit(&code)) << c.How;
    EXPECT_EQ(code, 0) << c.How;
    EXPECT_TRUE(IsWindow(hwnd_)) << c.How;
  }
}

TEST_F(MainWindowTest, DestroyingTheWindowsLeavesNoQuitBehind) {
  DestroyMainWindows(window_);
  window_ = nullptr;
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  int code = -1;
  EXPECT_FALSE(TakeQuit(&code));
}

TEST_F(MainWindowTest, BatchModeHidesTheWindowAndKeepsTheProcessOffTheDisplay) {
  ShowWindow(hwnd_, SW_SHOW);
  ASSERT_TRUE(IsWindowVisible(hwnd_));
  SetBatch(window_, 1);
  EXPECT_FALSE(IsWindowVisible(hwnd_));
  EXPECT_EQ(IsMainWindowBatch(window_), 1);
  EXPECT_TRUE(ZkIsUnattended());
  // Boxes answer unseen: the default button, with no user to wait for.
  EXPECT_EQ(MessageBoxA(hwnd_, "text", "caption", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
}

TEST_F(MainWindowTest, KeepsTheProcessorAndTheConsole) {
  Processor* processor = reinterpret_cast<Processor*>(&window_);
  SetProcessor(window_, processor);
  EXPECT_EQ(GetMainWindowProcessor(window_), processor);
  SetProcessor(window_, nullptr);
  EXPECT_EQ(GetMainWindowProcessor(window_), nullptr);
  EXPECT_EQ(HasMainWindowConsole(window_), 0);
  SetConsole(window_, 1);
  EXPECT_EQ(HasMainWindowConsole(window_), 1);
}

TEST(MainWindowNull, CallsWithoutAWindowDoNothing) {
  SetBatch(nullptr, 1);
  SetProcessor(nullptr, nullptr);
  SetConsole(nullptr, 1);
  DestroyMainWindows(nullptr);
  EXPECT_EQ(GetMainWindowHandle(nullptr), (HWND)0);
  EXPECT_EQ(IsMainWindowBatch(nullptr), 0);
  EXPECT_FALSE(ZkIsUnattended());
}

}  // namespace
