// The hidden window of a socket object: its class, title, style and
// visibility, the three notifications reaching the owner as the codes
// 101 to 103 with their parameters unchanged, the timer, the refusal to be
// restored, and an owner that lets its window go inside one of its own
// messages.
#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>

#include <vector>

#include "SocketLibrary.h"
#include "SocketObject.h"
#include "SocketWindow.h"

namespace {

struct Seen {
  int Code;
  WPARAM WParam;
  LPARAM LParam;
};

// A socket object that writes down what its window hands it.
class Recording : public SocketObject {
 public:
  LRESULT OnMessage(int code, WPARAM wParam, LPARAM lParam) override {
    seen.push_back({code, wParam, lParam});
    if (deleteInside) Delete();
    return 7;
  }
  LRESULT OnTimer() override {
    ++ticks;
    return 0;
  }
  std::vector<Seen> seen;
  int ticks = 0;
  bool deleteInside = false;
};

class SocketWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SocketsStarted()); }
  void TearDown() override { StopSockets(); }
};

TEST_F(SocketWindowTest, ClassTitleStyleHidden) {
  Recording object;
  HWND window = object.GetWindowHandle();
  ASSERT_NE(window, HWND(0));
  char text[256] = {};
  GetClassNameA(window, text, sizeof text);
  EXPECT_STREQ("ZELKTCPWINDOW", text);
  GetWindowTextA(window, text, sizeof text);
  EXPECT_STREQ("TCPIPWND", text);
  EXPECT_EQ(0x80880000u, (DWORD)GetWindowLongA(window, GWL_STYLE) & 0x80880000u);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(0, SendMessageA(window, WM_QUERYOPEN, 0, 0));
  // Two objects, two windows.
  Recording other;
  EXPECT_NE(window, other.GetWindowHandle());
}

TEST_F(SocketWindowTest, NotificationsBecomeCodes) {
  Recording object;
  HWND window = object.GetWindowHandle();
  const struct {
    UINT Message;
    int Code;
  } cases[] = {{0x465, 101}, {0x466, 102}, {0x467, 103}};
  for (const auto& c : cases) EXPECT_EQ(7, SendMessageA(window, c.Message, 0x1234, 0x00200001)) << c.Message;
  ASSERT_EQ(3u, object.seen.size());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(cases[i].Code, object.seen[i].Code);
    EXPECT_EQ(WPARAM(0x1234), object.seen[i].WParam);
    EXPECT_EQ(LPARAM(0x00200001), object.seen[i].LParam);
  }
  // Other messages are not the owner's; a tick answers its lParam.
  SendMessageA(window, 0x468, 0, 0);
  EXPECT_EQ(3u, object.seen.size());
  EXPECT_EQ(99, SendMessageA(window, WM_TIMER, SocketWindow::TIMER_ID, 99));
  EXPECT_EQ(1, object.ticks);
}

TEST_F(SocketWindowTest, TimerTicksEveryTwoSeconds) {
  Recording object;
  HWND window = object.GetWindowHandle();
  SendMessageA(window, WM_NULL, 0, 0);  // the first message starts the timer
  const DWORD start = GetTickCount();
  MSG message;
  while (object.ticks == 0 && GetTickCount() - start < 5000) {
    if (PeekMessageA(&message, 0, 0, 0, PM_REMOVE))
      DispatchMessageA(&message);
    else
      Sleep(10);
  }
  const DWORD waited = GetTickCount() - start;
  EXPECT_EQ(1, object.ticks);
  EXPECT_GE(waited, 1900u);
  EXPECT_LT(waited, 4000u);
}

TEST_F(SocketWindowTest, AnObjectLetGoInsideItsMessageGoesAfterIt) {
  Recording* object = new Recording();
  object->deleteInside = true;
  HWND window = object->GetWindowHandle();
  EXPECT_EQ(7, SendMessageA(window, 0x465, 0, 0));
  // The object and its window are gone once the message has ended.
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
