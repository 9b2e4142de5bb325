// The "DictCtrl" driver of the media control interface: button events read
// from a FIFO and posted to the registered windows, and the light codes it
// logs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "SoundTestSupport.h"
#include "platform/windictation.h"

namespace {

// Drives the dictation device through mciSendCommandA alone, with a FIFO as its source of events
// and a text file as its log of lights. SetUp names both paths in the settings before a device is
// opened; Open and Register then tie a device to a window. Text given to Send comes back from
// Receive as pairs of device id and event number. Tests share writer_ and window_, and TearDown
// closes the devices before either goes away.
struct Posted {
  WPARAM device;
  LPARAM event;
  bool operator==(const Posted& other) const { return device == other.device && event == other.event; }
};

class DictationDriverTest : public SoundDeviceTest {
 protected:
  void SetUp() override {
    SoundDeviceTest::SetUp();
    ASSERT_EQ(mkfifo(PathOf("events").c_str(), 0600), 0);
    // Opening for reading and writing does not wait for a peer. It also keeps the pipe and its
    // unread bytes alive while the driver has its own end closed.
    writer_ = open(PathOf("events").c_str(), O_RDWR);
    ASSERT_GE(writer_, 0);
    Settings("[DictCtrl]\nEvents=" + PathOf("events") + "\nLights=" + PathOf("lights.txt") + "\n");
    WNDCLASSA type = {};
    type.lpfnWndProc = DefWindowProcA;
    type.lpszClassName = "DictationDriverTestWnd";
    // Each test registers the same class name again, so the result is not checked; a missing class
    // would show as a null window below.
    RegisterClassA(&type);
    window_ = CreateWindowExA(0, type.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(window_, HWND(0));
  }
  void TearDown() override {
    // Devices are closed first, so that the driver has no window left to post to when window_ is
    // destroyed.
    mciSendCommandA(MCI_ALL_DEVICE_ID, MCI_CLOSE, 0, 0);
    DestroyWindow(window_);
    if (writer_ >= 0) close(writer_);
    SoundDeviceTest::TearDown();
  }
  MCIDEVICEID Open() {
    MCI_OPEN_PARMSA open = {};
    // The lower-case name must reach the driver whose settings section is written DictCtrl.
    // MCI_OPEN_SHAREABLE lets a test hold two devices of this type at once.
    open.lpstrDeviceType = "dictctrl";
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE, reinterpret_cast<DWORD_PTR>(&open)), 0u);
    return open.wDeviceID;
  }
  MCIERROR Register(MCIDEVICEID id, HWND window) {
    // The window handle travels in the callback member, the only one of this record.
    MCI_GENERIC_PARMS p = {DWORD_PTR(window)};
    return mciSendCommandA(id, MCI_DICT_REGISTER, 0, reinterpret_cast<DWORD_PTR>(&p));
  }
  void Send(const std::string& text) {
    ASSERT_EQ(write(writer_, text.data(), text.size()), ssize_t(text.size()));
  }
  // The button messages posted to the window until `count` have come or
  // two seconds have passed.
  std::vector<Posted> Receive(size_t count) {
    std::vector<Posted> got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // A timeout returns fewer messages than asked for, so a lost event shows as a failed
    // comparison and not as a hang.
    while (got.size() < count && std::chrono::steady_clock::now() < until) {
      MSG m;
      if (PeekMessageA(&m, window_, MM_DICT_BUTTON, MM_DICT_BUTTON, PM_REMOVE))
        got.push_back({m.wParam, m.lParam});
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }
  int writer_ = -1;
  HWND window_ = 0;
};

TEST_F(DictationDriverTest, EventsArePostedInOrderOnceASeparatorEndsThem) {
  const MCIDEVICEID id = Open();
  ASSERT_EQ(Register(id, window_), 0u);
  // 65540 keeps its high bits; eleven digits and more than 32 bits are no
  // event; the last number waits for its end.
  Send("4 5\n65540\t20 123456789012 4294967296 21 7");
  const std::vector<Posted> expected = {{id, 4}, {id, 5}, {id, 65540}, {id, 20}, {id, 21}};
  // Six are asked for and five expected: Receive then waits its full two seconds, which shows that
  // the unfinished 7 is not posted.
  EXPECT_EQ(Receive(6), expected);
  Send("\n");
  EXPECT_EQ(Receive(1), (std::vector<Posted>{{id, 7}}));
}

TEST_F(DictationDriverTest, EveryRegisteredDeviceHearsEachEventUntilItUnregisters) {
  const MCIDEVICEID first = Open();
  const MCIDEVICEID second = Open();
  ASSERT_NE(first, second);
  ASSERT_EQ(Register(first, window_), 0u);
  ASSERT_EQ(Register(second, window_), 0u);
  Send("2 ");
  std::vector<Posted> both = Receive(2);
  // Both devices post to one window and the test fixes no order between them, so the pairs are
  // sorted by device id before comparing.
  std::sort(both.begin(), both.end(), [](const Posted& a, const Posted& b) { return a.device < b.device; });
  EXPECT_EQ(both, (std::vector<Posted>{{first, 2}, {second, 2}}));
  EXPECT_EQ(mciSendCommandA(first, MCI_DICT_UNREGISTER, 0, 0), 0u);
  Send("3 ");
  EXPECT_EQ(Receive(1), (std::vector<Posted>{{second, 3}}));
  // With no window left the reader stops; the events wait for the next one.
  EXPECT_EQ(mciSendCommandA(second, MCI_CLOSE, 0, 0), 0u);
  // The first device is unregistered and the second closed, so the 8 stays in the FIFO until the
  // first registers again. Unregistering has left that device open.
  Send("8 ");
  ASSERT_EQ(Register(first, window_), 0u);
  EXPECT_EQ(Receive(1), (std::vector<Posted>{{first, 8}}));
}

TEST_F(DictationDriverTest, LightCommandsAppendTheirCodes) {
  const MCIDEVICEID id = Open();
  MCI_DICT_LIGHT_PARMS light = {0, 6};
  EXPECT_EQ(mciSendCommandA(id, MCI_DICT_SET_LIGHT, MCI_DICT_LIGHT, reinterpret_cast<DWORD_PTR>(&light)), 0u);
  light.dwLight = 1;
  EXPECT_EQ(mciSendCommandA(id, MCI_DICT_SET_LIGHT, MCI_DICT_LIGHT, reinterpret_cast<DWORD_PTR>(&light)), 0u);
  // Each code stands as a decimal number on a line of its own, in the order sent.
  EXPECT_EQ(ReadFile(PathOf("lights.txt")), "6\n1\n");
}

TEST_F(DictationDriverTest, RefusedCommandsAnswerTheirCodes) {
  const MCIDEVICEID id = Open();
  MCI_DICT_LIGHT_PARMS light = {0, 6};
  // The flag counts, not only the record: a filled light record without MCI_DICT_LIGHT is still a
  // missing parameter.
  struct {
    UINT message;
    DWORD_PTR flags;
    DWORD_PTR parameters;
    MCIERROR answer;
  } cases[] = {
      {MCI_DICT_SET_LIGHT, 0, reinterpret_cast<DWORD_PTR>(&light), MCIERR_MISSING_PARAMETER},
      {MCI_DICT_SET_LIGHT, MCI_DICT_LIGHT, 0, MCIERR_NULL_PARAMETER_BLOCK},
      {MCI_DICT_REGISTER, 0, 0, MCIERR_NULL_PARAMETER_BLOCK},
      {MCI_PLAY, 0, 0, MCIERR_UNSUPPORTED_FUNCTION},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mciSendCommandA(id, c.message, c.flags, c.parameters), c.answer) << std::hex << c.message;
  // A handle that belongs to no window is refused at registration.
  EXPECT_EQ(Register(id, HWND(0x7654321)), MCIERR_BAD_CONSTANT);
  EXPECT_EQ(ReadFile(PathOf("lights.txt")), "");
  EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
  // Once closed, the id itself is refused, before the command matters.
  EXPECT_EQ(mciSendCommandA(id, MCI_DICT_UNREGISTER, 0, 0), MCIERR_INVALID_DEVICE_ID);
}

TEST_F(DictationDriverTest, WithoutEventsThereIsNoMicrophone) {
  // Replaces the settings of SetUp, leaving a section that has Lights but neither Events nor a
  // device.
  Settings("[DictCtrl]\nLights=" + PathOf("lights.txt") + "\n");
  MCI_OPEN_PARMSA open = {};
  open.lpstrDeviceType = "DictCtrl";
  EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE, reinterpret_cast<DWORD_PTR>(&open)),
            MCIERR_DEVICE_NOT_INSTALLED);
  char text[128];
  ASSERT_TRUE(mciGetErrorStringA(MCIERR_DEVICE_NOT_INSTALLED, text, sizeof text));
  EXPECT_STREQ(text, "The media device is not installed.");
}

}  // namespace
