// Key messages through accelerator tables: virtual keys with their shift
// states, characters, greyed menu items and system commands.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "platform/testhooks.h"
#include "platform/windlg.h"

namespace {

// Injects key strokes, pulls the resulting messages through one accelerator table and compares
// what reaches the frame window with the expected list. The fixture builds the window, its menu
// and the table; Press queues the keys and runs the message loop, counting what the table takes.
// FrameProc runs inside that loop and appends to this shared vector. Creating the window can add
// entries too, so a case has to clear the vector before it presses anything.
std::vector<std::pair<UINT, WPARAM>> gSeen;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == WM_INITMENU || message == WM_SYSCOMMAND) {
    // The wParam of WM_INITMENU is a menu handle that differs from run to run, so 0 is stored in
    // its place and the expected lists can be constants.
    gSeen.push_back({message, message == WM_INITMENU ? 0 : wParam});
    // Stops here because default processing of SC_CLOSE would close the frame, and the alt+X case
    // after F2 still needs it.
    if (message == WM_SYSCOMMAND) return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class AcceleratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "ACCFRAME";
    RegisterClassA(&wc);
    ZkResetInput();
    gSeen.clear();
    frame_ = CreateWindowExA(0, "ACCFRAME", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0, nullptr);
    ASSERT_NE(0u, frame_);
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 100, "&New");
    AppendMenuA(file, MF_STRING | MF_GRAYED, 101, "&Save");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)file, "&File");
    SetMenu(frame_, bar);
    SetFocus(frame_);
    // 65 is 'A'. Commands 100 and 101 are in the menu, so WM_INITMENU is expected before they are
    // judged; 102 and 103 are not, and go out without it.
    ACCEL entries[] = {
        {FVIRTKEY | FCONTROL | FSHIFT, 65, 100},
        {FVIRTKEY | FCONTROL, 'S', 101},
        {0, 'q', 102},
        {FVIRTKEY, VK_F2, (WORD)SC_CLOSE},
        {FVIRTKEY | FALT, 'X', 103},
    };
    table_ = CreateAcceleratorTableA(entries, 5);
    ASSERT_NE(0u, table_);
  }
  void TearDown() override {
    DestroyAcceleratorTable(table_);
    DestroyWindow(frame_);
    ZkResetInput();
    ZkPumpMessages();
  }
  // Presses vk with the modifiers down; answers how many messages the
  // table took.
  int Press(std::vector<UINT> modifiers, UINT vk) {
    for (UINT m : modifiers) ZkInjectKey(m, TRUE);
    ZkInjectKey(vk, TRUE);
    ZkInjectKey(vk, FALSE);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) ZkInjectKey(*it, FALSE);
    int taken = 0;
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      if (TranslateAcceleratorA(frame_, table_, &msg)) {
        ++taken;
        continue;
      }
      // A key the table passed over may still match as a character: for Q without Shift this posts
      // WM_CHAR 'q', which the same loop fetches next and entry 102 takes.
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return taken;
  }
  HWND frame_ = 0;
  HACCEL table_ = 0;
};

TEST_F(AcceleratorTest, KeysBecomeCommands) {
  typedef std::vector<std::pair<UINT, WPARAM>> Seen;
  struct Case {
    const char* Name;
    std::vector<UINT> Modifiers;
    UINT Vk;
    int Taken;
    Seen Expected;
  } cases[] = {
      {"ctrl+shift+A", {VK_CONTROL, VK_SHIFT}, 'A', 1, {{WM_INITMENU, 0}, {WM_COMMAND, MAKEWPARAM(100, 1)}}},
      {"ctrl+A", {VK_CONTROL}, 'A', 0, {}},
      {"shift+A", {VK_SHIFT}, 'A', 0, {}},
      // A greyed item: the key is eaten, no command.
      {"ctrl+S", {VK_CONTROL}, 'S', 1, {{WM_INITMENU, 0}}},
      // A character entry: q, not Q.
      {"q", {}, 'Q', 1, {{WM_COMMAND, MAKEWPARAM(102, 1)}}},
      {"shift+q", {VK_SHIFT}, 'Q', 0, {}},
      {"F2", {}, VK_F2, 1, {{WM_SYSCOMMAND, SC_CLOSE}}},
      {"alt+X", {VK_MENU}, 'X', 1, {{WM_COMMAND, MAKEWPARAM(103, 1)}}},
  };
  for (const Case& c : cases) {
    gSeen.clear();
    EXPECT_EQ(c.Taken, Press(c.Modifiers, c.Vk)) << c.Name;
    EXPECT_EQ(c.Expected, gSeen) << c.Name;
  }
}

TEST_F(AcceleratorTest, BadArgumentsTranslateNothing) {
  MSG msg = {frame_, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
  EXPECT_EQ(0, TranslateAcceleratorA(frame_, 0, &msg));
  EXPECT_EQ(0, TranslateAcceleratorA(0, table_, &msg));
  EXPECT_EQ(0, TranslateAcceleratorA(frame_, table_, nullptr));
  // F2 is in the table and needs no modifier, yet its release must not fire the command a second
  // time.
  MSG other = {frame_, WM_KEYUP, VK_F2, 0, 0, {0, 0}};
  EXPECT_EQ(0, TranslateAcceleratorW(frame_, table_, &other));
}

}  // namespace
