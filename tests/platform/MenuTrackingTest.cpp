// Tracking the menu bar with keys and the mouse: the messages the owner
// sees, in order, and the command chosen.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/testhooks.h"
#include "platform/windlg.h"
#include "platform/zkwindowsurface.h"

namespace {

std::vector<std::string> gSeen;
HMENU gBar, gFile, gRecent, gEdit;

std::string MenuName(HMENU menu) {
  if (!menu) return "0";
  if (menu == gBar) return "bar";
  if (menu == gFile) return "file";
  if (menu == gRecent) return "recent";
  if (menu == gEdit) return "edit";
  return "?";
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  char line[96];
  switch (message) {
    case WM_ENTERMENULOOP: gSeen.push_back("enter"); break;
    case WM_EXITMENULOOP: gSeen.push_back("exit"); break;
    case WM_INITMENU: gSeen.push_back("init " + MenuName((HMENU)wParam)); break;
    case WM_INITMENUPOPUP:
      snprintf(line, sizeof line, "popup %s %d", MenuName((HMENU)wParam).c_str(), (int)LOWORD(lParam));
      gSeen.push_back(line);
      break;
    case WM_UNINITMENUPOPUP: gSeen.push_back("close " + MenuName((HMENU)wParam)); break;
    case WM_MENUSELECT:
      snprintf(line, sizeof line, "select %u 0x%04X %s", (unsigned)LOWORD(wParam), (unsigned)HIWORD(wParam),
               MenuName((HMENU)lParam).c_str());
      gSeen.push_back(line);
      break;
    case WM_COMMAND:
      gSeen.push_back("command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// File (&New 10, &Save 11 greyed, separator, &Recent > (&One 20, &Two 21),
// E&xit 12), &Edit (Cu&t 30).
class MenuTrackingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tracking waits for a user only on a display.
    setenv("ZELK_DISPLAY", "headless", 1);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "MTFRAME";
    RegisterClassA(&wc);
    ZkResetInput();
    ZkClearAnswers();
    frame_ = CreateWindowExA(0, "MTFRAME", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400, 300, 0, 0, 0,
                             nullptr);
    ASSERT_NE(0u, frame_);
    gBar = CreateMenu();
    gFile = CreatePopupMenu();
    gRecent = CreatePopupMenu();
    gEdit = CreatePopupMenu();
    AppendMenuA(gRecent, MF_STRING, 20, "&One");
    AppendMenuA(gRecent, MF_STRING, 21, "&Two");
    AppendMenuA(gFile, MF_STRING, 10, "&New");
    AppendMenuA(gFile, MF_STRING | MF_GRAYED, 11, "&Save");
    AppendMenuA(gFile, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(gFile, MF_POPUP, (UINT_PTR)gRecent, "&Recent");
    AppendMenuA(gFile, MF_STRING, 12, "E&xit");
    AppendMenuA(gEdit, MF_STRING, 30, "Cu&t");
    AppendMenuA(gBar, MF_POPUP, (UINT_PTR)gFile, "&File");
    AppendMenuA(gBar, MF_POPUP, (UINT_PTR)gEdit, "&Edit");
    SetMenu(frame_, gBar);
    SetFocus(frame_);
    gSeen.clear();
  }
  void TearDown() override {
    DestroyWindow(frame_);
    ZkResetInput();
    ZkPumpMessages();
  }
  void Tap(UINT vk) {
    ZkInjectKey(vk, TRUE);
    ZkInjectKey(vk, FALSE);
  }
  void AltTap(UINT vk) {
    ZkInjectKey(VK_MENU, TRUE);
    Tap(vk);
    ZkInjectKey(VK_MENU, FALSE);
  }
  void Click(int x, int y) {
    ZkInjectMouseMove(x, y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
  }
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (const std::string& s : gSeen)
      if (s.compare(0, 7, "command") == 0) out.push_back(s);
    return out;
  }
  HWND frame_ = 0;
};

TEST_F(MenuTrackingTest, F10ThenEnterOpensAndEnterChooses) {
  Tap(VK_F10);
  Tap(VK_RETURN);
  Tap(VK_RETURN);
  ZkPumpMessages();
  std::vector<std::string> expected = {
      "enter",
      "init bar",
      "select 0 0x0090 bar",  // File: MF_POPUP | MF_HILITE
      "popup file 0",
      "select 10 0x0080 file",  // New
      "close file",
      "select 0 0xFFFF 0",
      "exit",
      "command 10 0",
  };
  EXPECT_EQ(expected, gSeen);
}

TEST_F(MenuTrackingTest, ArrowsWalkTheBarAndSkipSeparators) {
  struct Case {
    const char* Name;
    std::vector<UINT> Keys;  // after a lone Alt
    std::string Command;     // empty: nothing chosen
  } cases[] = {
      {"right down enter", {VK_RIGHT, VK_DOWN, VK_RETURN}, "command 30 0"},
      {"left wraps to Edit", {VK_LEFT, VK_DOWN, VK_RETURN}, "command 30 0"},
      {"down down is greyed Save", {VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE, VK_ESCAPE}, ""},
      {"past the separator into Recent", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, "command 21 0"},
      {"up wraps to Exit", {VK_DOWN, VK_UP, VK_RETURN}, "command 12 0"},
      {"right in a popup moves to the next bar item", {VK_DOWN, VK_RIGHT, VK_RETURN}, "command 30 0"},
      {"esc closes the popup, esc leaves", {VK_DOWN, VK_ESCAPE, VK_ESCAPE, VK_RETURN}, ""},
  };
  for (const Case& c : cases) {
    gSeen.clear();
    Tap(VK_MENU);
    for (UINT key : c.Keys) Tap(key);
    ZkPumpMessages();
    std::vector<std::string> expected;
    if (!c.Command.empty()) expected.push_back(c.Command);
    EXPECT_EQ(expected, Commands()) << c.Name;
    EXPECT_EQ("exit", gSeen.empty() ? "" : (c.Command.empty() ? gSeen.back() : gSeen[gSeen.size() - 2])) << c.Name;
  }
}

TEST_F(MenuTrackingTest, MnemonicsOpenAndChoose) {
  AltTap('F');
  Tap('R');
  Tap('T');
  ZkPumpMessages();
  std::vector<std::string> expected = {
      "enter",
      "init bar",
      "select 0 0x0090 bar",
      "popup file 0",
      "select 10 0x0080 file",
      "select 3 0x0090 file",  // Recent
      "popup recent 3",
      "select 20 0x0080 recent",
      "select 21 0x0080 recent",
      "close recent",
      "close file",
      "select 0 0xFFFF 0",
      "exit",
      "command 21 0",
  };
  EXPECT_EQ(expected, gSeen);
  // A greyed item's mnemonic chooses nothing; the menu stays until Esc.
  gSeen.clear();
  AltTap('F');
  Tap('S');
  Tap(VK_ESCAPE);
  Tap(VK_ESCAPE);
  ZkPumpMessages();
  EXPECT_TRUE(Commands().empty());
  // Alt with a character no item has: the owner is asked (WM_MENUCHAR),
  // nothing opens, tracking ends at once; the Alt released after it is no
  // lone Alt and starts nothing.
  gSeen.clear();
  ZkInjectKey(VK_MENU, TRUE);
  Tap('Q');
  ZkInjectKey(VK_MENU, FALSE);
  ZkPumpMessages();
  EXPECT_EQ((std::vector<std::string>{"enter", "init bar", "select 0 0xFFFF 0", "exit"}), gSeen);
}

TEST_F(MenuTrackingTest, ClicksOnTheBarAndInThePopup) {
  POINT origin = {0, 0};
  ClientToScreen(frame_, &origin);
  // File is 4 characters: 36 pixels from the client's left, in the 19
  // pixels above the client area. Its popup opens below with a frame of 3:
  // New, Save, separator (8), Recent, Exit, 19 pixels each.
  Click(origin.x + 10, origin.y - 10);
  int exitTop = origin.y + 3 + 19 + 19 + 8 + 19;
  Click(origin.x + 10, exitTop + 9);
  ZkPumpMessages();
  EXPECT_EQ((std::vector<std::string>{"command 12 0"}), Commands());
  ASSERT_GE(gSeen.size(), 3u);
  EXPECT_EQ("select 0 0x8090 bar", gSeen[2]);  // MF_MOUSESELECT
  // A click beside every menu ends tracking without a command.
  gSeen.clear();
  Click(origin.x + 40, origin.y - 10);   // Edit
  Click(origin.x + 300, origin.y + 200);  // outside
  ZkPumpMessages();
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ("exit", gSeen.back());
}

// A pixel of the File item on the bar: frame 4, caption 19, then the bar.
uint32_t BarPixel(HWND hwnd) {
  uint32_t value = 0;
  RECT r{4 + 2, 4 + 19 + 2, 4 + 3, 4 + 19 + 3};
  zk::ReadSurfacePixels(hwnd, r, &value, 1);
  return value;
}

uint32_t gDuringTracking = 0;

LRESULT CALLBACK LookingFrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERIDLE && wParam == MSGF_MENU && !gDuringTracking) gDuringTracking = BarPixel(hwnd);
  return FrameProc(hwnd, message, wParam, lParam);
}

TEST_F(MenuTrackingTest, TheSelectedBarItemStandsOutWhileTracked) {
  gDuringTracking = 0;
  SetWindowLongPtrA(frame_, GWLP_WNDPROC, (LONG_PTR)&LookingFrameProc);
  ZkPumpMessages();
  EXPECT_EQ(0xC0C0C0u, BarPixel(frame_));  // COLOR_MENU
  Tap(VK_F10);
  ZkPumpMessages();
  EXPECT_EQ(0x000080u, gDuringTracking);  // COLOR_HIGHLIGHT
  EXPECT_EQ(0xC0C0C0u, BarPixel(frame_));
  EXPECT_EQ(0u, GetMenuState(gBar, 0, MF_BYPOSITION) & MF_HILITE);
}

TEST_F(MenuTrackingTest, RunningOutOfInputEndsTrackingHeadless) {
  Tap(VK_F10);
  ZkPumpMessages();
  EXPECT_EQ("exit", gSeen.back());
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
