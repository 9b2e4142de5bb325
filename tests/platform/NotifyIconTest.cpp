// The notification area without a taskbar: icons keyed by window and id,
// records checked for their size, tips cut to 63 characters, a copy of the
// image kept, and clicks posted to the window as the callback message.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/testhooks.h"

namespace {

// Sends Shell_NotifyIconA records built by Record and reads the outcome back through the test
// hooks. A record names the test window, an id and the flags that say which fields count. TearDown
// deletes ids 0 to 2, the ones used here, while the window still exists, then destroys it and
// empties the queue, so that no icon or posted message reaches the next test.
class NotifyIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hwnd_ = CreateWindowExA(0, "STATIC", "area", WS_POPUP, 0, 0, 50, 50, 0, 0, 0, nullptr);
    ASSERT_NE(0u, hwnd_);
    icon_ = LoadIconA(0, IDI_APPLICATION);
    ASSERT_NE(0u, icon_);
  }
  void TearDown() override {
    for (UINT id = 0; id < 3; ++id) {
      NOTIFYICONDATAA data = Record(0, id);
      Shell_NotifyIconA(NIM_DELETE, &data);
    }
    DestroyWindow(hwnd_);
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    }
  }
  // The fields are filled whatever the flags say, so a test can pass a tip without NIF_TIP and see
  // it ignored. The tip stops one byte short of the zeroed array and so stays terminated.
  NOTIFYICONDATAA Record(UINT flags, UINT id = 0, const std::string& tip = "") const {
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof data;
    data.hWnd = hwnd_;
    data.uID = id;
    data.uFlags = flags;
    data.uCallbackMessage = WM_USER + 13;
    data.hIcon = icon_;
    tip.copy(data.szTip, sizeof data.szTip - 1);
    return data;
  }
  std::string Tip(UINT id = 0) const {
    // If the hook succeeds but writes nothing, "unread" comes back, which differs from "none" for
    // a refused read.
    char buffer[80] = "unread";
    if (!ZkNotifyIconTip(hwnd_, id, buffer, sizeof buffer)) return "none";
    return buffer;
  }
  HWND hwnd_ = 0;
  HICON icon_ = 0;
};

TEST_F(NotifyIconTest, RecordIsTheShellsSize) { EXPECT_EQ(88u, sizeof(NOTIFYICONDATAA)); }

TEST_F(NotifyIconTest, RequestsFollowTheKeyOfWindowAndID) {
  // Counted from the state before the test: ids 0 and 1 are added and 0 is deleted, so one more
  // remains.
  const int before = ZkNotifyIconCount();
  NOTIFYICONDATAA add = Record(NIF_MESSAGE | NIF_ICON | NIF_TIP, 0, "first");
  // The steps build on one another in this order. tip0 is the tip of id 0 after the step, so a
  // refused request is also shown to have changed nothing.
  struct Step {
    DWORD message;
    NOTIFYICONDATAA data;
    BOOL answer;
    const char* tip0;
  } steps[] = {
      {NIM_MODIFY, Record(NIF_TIP, 0, "early"), FALSE, "none"},  // nothing to change yet
      {NIM_ADD, add, TRUE, "first"},
      {NIM_ADD, Record(NIF_TIP, 0, "again"), FALSE, "first"},     // same window, same id
      {NIM_ADD, Record(NIF_TIP, 1, "other id"), TRUE, "first"},   // another id of the window
      {NIM_MODIFY, Record(NIF_ICON, 0, "not taken"), TRUE, "first"},  // the tip is not flagged
      {NIM_MODIFY, Record(NIF_TIP, 0, "second"), TRUE, "second"},
      {NIM_DELETE, Record(0, 0), TRUE, "none"},
      {NIM_DELETE, Record(0, 0), FALSE, "none"},
      {7, add, FALSE, "none"},
  };
  for (const Step& step : steps) {
    NOTIFYICONDATAA data = step.data;
    EXPECT_EQ(step.answer, Shell_NotifyIconA(step.message, &data)) << step.message << " " << step.data.szTip;
    EXPECT_EQ(step.tip0, Tip(0)) << step.message << " " << step.data.szTip;
  }
  EXPECT_EQ("other id", Tip(1));
  EXPECT_EQ(before + 1, ZkNotifyIconCount());
}

TEST_F(NotifyIconTest, RefusesShortRecordsAndDeadWindows) {
  NOTIFYICONDATAA data = Record(NIF_TIP, 0, "x");
  // One byte less than the full record of 88.
  data.cbSize = 87;
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, nullptr));
  data = Record(NIF_TIP, 0, "x");
  data.hWnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF0001));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
  EXPECT_EQ("none", Tip());
}

TEST_F(NotifyIconTest, TipKeepsSixtyThreeCharactersEvenUnterminated) {
  NOTIFYICONDATAA data = Record(NIF_TIP);
  // A plain string read would run past the array; the kept tip has 63 characters and its own end.
  memset(data.szTip, 'a', sizeof data.szTip);  // no terminator at all
  ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
  EXPECT_EQ(std::string(63, 'a'), Tip());
}

TEST_F(NotifyIconTest, KeepsItsOwnCopyOfTheImage) {
  HICON own = CopyIcon(icon_);
  NOTIFYICONDATAA data = Record(NIF_ICON);
  data.hIcon = own;
  ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
  // The caller's icon goes before the kept one is used, so a shared handle would be dead by then.
  EXPECT_TRUE(DestroyIcon(own));
  HICON kept = ZkNotifyIconImage(hwnd_, 0);
  EXPECT_NE(0u, kept);
  EXPECT_NE(own, kept);
  // Still a live icon after the caller's was destroyed.
  HICON again = CopyIcon(kept);
  EXPECT_NE(0u, again);
  DestroyIcon(again);
}

TEST_F(NotifyIconTest, ClickPostsTheMouseMessagesAsCallbacks) {
  NOTIFYICONDATAA data = Record(NIF_MESSAGE | NIF_TIP, 2, "click");
  ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
  struct Case {
    UINT button;
    BOOL twice;
    // The lParam values in order: press and release, and for a double click also the double-click
    // message and a second release. The second press is 0x206, not another 0x204.
    std::vector<LPARAM> mouse;
  } cases[] = {
      {VK_LBUTTON, FALSE, {0x201, 0x202}},
      {VK_RBUTTON, TRUE, {0x204, 0x205, 0x206, 0x205}},
      {VK_MBUTTON, FALSE, {0x207, 0x208}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ZkClickNotifyIcon(hwnd_, 2, c.button, c.twice));
    std::vector<LPARAM> got;
    MSG msg;
    while (PeekMessageA(&msg, hwnd_, 0, 0, PM_REMOVE)) {
      EXPECT_EQ(WM_USER + 13, msg.message);
      EXPECT_EQ(2u, msg.wParam);
      got.push_back(msg.lParam);
    }
    EXPECT_EQ(c.mouse, got) << c.button;
  }
  // A key that is no mouse button is refused, and so is id 0, since only id 2 was added.
  EXPECT_FALSE(ZkClickNotifyIcon(hwnd_, 2, 'A', FALSE));
  EXPECT_FALSE(ZkClickNotifyIcon(hwnd_, 0, VK_LBUTTON, FALSE));
}

}  // namespace
