// The dictation microphone as an input device: its records as driver
// events, its lights as LED records, its event device found by USB ids,
// and the driver reading and lighting a pseudo-terminal that stands for
// the device node (and a uinput device, where the machine has uinput).
#include <fcntl.h>
#include <linux/uinput.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "SoundTestSupport.h"
#include "media/DictationInput.h"
#include "platform/windictation.h"

namespace {

using zk::media::DictationInput;

// Checks the translation between kernel input records and the driver's event and light numbers,
// first in memory and then through the media control interface. Record and Bytes build the byte
// streams that both levels use. The device tests name a node in the settings, open the driver on
// it, write records from the microphone's side and compare the posted window messages, or read
// back the LED records that the light commands produce. The settings must be written before Open,
// and MakeWindow must run before Register.
input_event Record(uint16_t type, uint16_t code, int32_t value) {
  // Zeroing clears the timestamp too. Comparisons are made on raw bytes, so records match only if
  // their time fields are also zero.
  input_event r{};
  r.type = type;
  r.code = code;
  r.value = value;
  return r;
}

std::string Bytes(const std::vector<input_event>& records) {
  return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(input_event));
}

// Two 4-byte time fields, two 2-byte fields and a 4-byte value make 16. With 64-bit time fields a
// record has 24 bytes, and the cut points used further down would no longer fit.
TEST(DictationInputTest, RecordsAreThirtyTwoBitInputEvents) { EXPECT_EQ(sizeof(input_event), 16u); }

TEST(DictationInputTest, KeysAndTheSliderBecomeButtonEvents) {
  // A press gives an even number and the release the next odd one, as 4 and 5 for BTN_0. The
  // numbers do not follow the order of the keys: BTN_1 gives 2. The slider rows depend on the rows
  // before them, so their order matters.
  const struct {
    input_event record;
    std::vector<uint32_t> events;
  } kCases[] = {
      {Record(EV_KEY, BTN_0, 1), {4}},   {Record(EV_KEY, BTN_0, 0), {5}},
      {Record(EV_KEY, BTN_1, 1), {2}},   {Record(EV_KEY, BTN_1, 0), {3}},
      {Record(EV_KEY, BTN_2, 1), {6}},   {Record(EV_KEY, BTN_2, 0), {7}},
      {Record(EV_KEY, BTN_3, 1), {14}},  {Record(EV_KEY, BTN_3, 0), {15}},
      {Record(EV_KEY, BTN_4, 1), {12}},  {Record(EV_KEY, BTN_4, 0), {13}},
      {Record(EV_KEY, BTN_5, 1), {8}},   {Record(EV_KEY, BTN_5, 0), {9}},
      {Record(EV_KEY, BTN_6, 1), {10}},  {Record(EV_KEY, BTN_6, 0), {11}},
      {Record(EV_KEY, BTN_6, 2), {}},    // a held key's repeat
      {Record(EV_KEY, BTN_7, 1), {}},    // no button of the microphone
      {Record(EV_SYN, SYN_REPORT, 0), {}},
      {Record(EV_MSC, MSC_SCAN, 4), {}},
      {Record(EV_ABS, ABS_MISC, 1), {20}},  // the slider at record
      {Record(EV_ABS, ABS_MISC, 1), {}},    // still there
      {Record(EV_ABS, ABS_MISC, 2), {21}},  // moved on
      {Record(EV_ABS, ABS_MISC, 0), {}},
      {Record(EV_ABS, ABS_X, 1), {}},
  };
  // One object takes all rows because it remembers the slider. Value 1 gives 20 on arrival and
  // nothing when repeated; 2 gives 21 for leaving; the following 0 gives nothing, since the slider
  // had already left.
  DictationInput input;
  for (const auto& c : kCases) {
    const std::string bytes = Bytes({c.record});
    EXPECT_EQ(input.Take(bytes.data(), bytes.size()), c.events) << c.record.type << " " << c.record.code << " "
                                                                 << c.record.value;
  }
}

TEST(DictationInputTest, ARecordCountsOnceItIsWhole) {
  // Three records make 48 bytes, cut here into pieces of 10, 30 and 8.
  const std::string bytes = Bytes({Record(EV_KEY, BTN_0, 1), Record(EV_SYN, 0, 0), Record(EV_KEY, BTN_0, 0)});
  DictationInput input;
  EXPECT_EQ(input.Take(bytes.data(), 10), std::vector<uint32_t>{});
  // Now 40 bytes have come: the press and the sync are whole, and 8 bytes of the release must be
  // kept for the next call.
  EXPECT_EQ(input.Take(bytes.data() + 10, 30), std::vector<uint32_t>{4});
  EXPECT_EQ(input.Take(bytes.data() + 40, 8), std::vector<uint32_t>{5});
}

TEST(DictationInputTest, LightCodesBecomeLedRecords) {
  // A sync record closes each group of LED changes, so a code that changes nothing gives no sync
  // either.
  const input_event sync = Record(EV_SYN, SYN_REPORT, 0);
  // Codes 6 to 11 each switch on one LED and leave the others alone, while 1 switches all six off
  // under a single sync. The neighbours 0 and 12 give no records.
  const struct {
    uint32_t code;
    std::vector<input_event> records;
  } kCases[] = {
      {0, {}},
      {1,
       {Record(EV_LED, LED_NUML, 0), Record(EV_LED, LED_CAPSL, 0), Record(EV_LED, LED_SCROLLL, 0),
        Record(EV_LED, LED_COMPOSE, 0), Record(EV_LED, LED_KANA, 0), Record(EV_LED, LED_SLEEP, 0), sync}},
      {6, {Record(EV_LED, LED_NUML, 1), sync}},
      {7, {Record(EV_LED, LED_CAPSL, 1), sync}},
      {8, {Record(EV_LED, LED_SCROLLL, 1), sync}},
      {9, {Record(EV_LED, LED_COMPOSE, 1), sync}},
      {10, {Record(EV_LED, LED_KANA, 1), sync}},
      {11, {Record(EV_LED, LED_SLEEP, 1), sync}},
      {12, {}},
  };
  // input_event has no equality operator, so both sides are compared as bytes.
  for (const auto& c : kCases) EXPECT_EQ(Bytes(zk::media::LightRecords(c.code)), Bytes(c.records)) << c.code;
}

TEST(DictationInputTest, TheEventDeviceIsFoundByItsUsbIds) {
  // A temporary folder takes the place of the sysfs root, so the result does not depend on the
  // machine's devices.
  TempFolder sys;
  const struct {
    const char* node;
    const char* vendor;
    const char* product;
  } kDevices[] = {{"event0", "046d", "c52b"}, {"event3", "1a2b", "3c4d"}, {"mouse0", "1a2b", "0001"}};
  for (const auto& d : kDevices) {
    const std::string id = sys.Path() + "/class/input/" + d.node + "/device/id";
    std::filesystem::create_directories(id);
    // The ids are stored as hexadecimal text without a prefix and with a line end, so 1a2b has to
    // match the number 0x1a2b.
    sys.Write(std::string("class/input/") + d.node + "/device/id/vendor", std::string(d.vendor) + "\n");
    sys.Write(std::string("class/input/") + d.node + "/device/id/product", std::string(d.product) + "\n");
  }
  EXPECT_EQ(zk::media::FindEventDevice(0x1a2b, 0x3c4d, sys.Path()), "/dev/input/event3");
  EXPECT_EQ(zk::media::FindEventDevice(0x046d, 0xc52b, sys.Path()), "/dev/input/event0");
  EXPECT_EQ(zk::media::FindEventDevice(0x1a2b, 0x0001, sys.Path()), "");  // no event device
  EXPECT_EQ(zk::media::FindEventDevice(0x1a2b, 0x3c4e, sys.Path()), "");
  // A root that does not exist gives the same empty answer as a device that is not found.
  EXPECT_EQ(zk::media::FindEventDevice(0x1a2b, 0x3c4d, sys.Path() + "/none"), "");
}

// The driver on a device node: the test writes the microphone's records
// and reads the lights the driver writes back.
class DictationDeviceTest : public SoundDeviceTest {
 protected:
  void TearDown() override {
    mciSendCommandA(MCI_ALL_DEVICE_ID, MCI_CLOSE, 0, 0);
    // Some tests make no window, so there may be none to destroy.
    if (window_) DestroyWindow(window_);
    SoundDeviceTest::TearDown();
  }
  void MakeWindow() {
    WNDCLASSA type = {};
    type.lpfnWndProc = DefWindowProcA;
    type.lpszClassName = "DictationDeviceTestWnd";
    RegisterClassA(&type);
    window_ = CreateWindowExA(0, type.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(window_, HWND(0));
  }
  // A test of a refused open passes the code it expects; the id it gets back is then of no use.
  MCIDEVICEID Open(MCIERROR expected = 0) {
    MCI_OPEN_PARMSA open = {};
    open.lpstrDeviceType = "DictCtrl";
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE, reinterpret_cast<DWORD_PTR>(&open)),
              expected);
    return open.wDeviceID;
  }
  MCIERROR Register(MCIDEVICEID id) {
    // Takes window_ as it stands, so MakeWindow has to come first.
    MCI_GENERIC_PARMS p = {DWORD_PTR(window_)};
    return mciSendCommandA(id, MCI_DICT_REGISTER, 0, reinterpret_cast<DWORD_PTR>(&p));
  }
  MCIERROR Light(MCIDEVICEID id, DWORD code) {
    MCI_DICT_LIGHT_PARMS light = {0, code};
    return mciSendCommandA(id, MCI_DICT_SET_LIGHT, MCI_DICT_LIGHT, reinterpret_cast<DWORD_PTR>(&light));
  }
  // The events posted to the window until `count` have come or two
  // seconds have passed.
  std::vector<LPARAM> Receive(size_t count) {
    // Only the event number is kept, as these tests register one device at a time.
    std::vector<LPARAM> got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < count && std::chrono::steady_clock::now() < until) {
      MSG m;
      if (PeekMessageA(&m, window_, MM_DICT_BUTTON, MM_DICT_BUTTON, PM_REMOVE))
        got.push_back(m.lParam);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }
  HWND window_ = 0;
};

// The pseudo-terminal passes bytes unchanged both ways once raw.
class PtyDevice {
 public:
  PtyDevice() {
    char name[64] = {};
    // A failure leaves path_ empty, which the test checks before it uses the device.
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    termios raw;
    tcgetattr(master_, &raw);
    // Without raw mode the terminal would hold input back until a line end, echo it and treat some
    // byte values as control characters, which would spoil binary records.
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);
    path_ = name;
  }
  ~PtyDevice() {
    if (master_ >= 0) close(master_);
    // The object keeps its own slave end open throughout, so the pair stays connected when the
    // driver closes the node.
    if (slave_ >= 0) close(slave_);
  }
  const std::string& Path() const { return path_; }
  void Send(const std::vector<input_event>& records) {
    // What is written to the master arrives as input on the slave path, which is the one the
    // driver opens.
    const std::string bytes = Bytes(records);
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // What the driver wrote, waiting up to a second for `size` bytes.
  std::string Written(size_t size) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // Without this a read with nothing waiting would block past the deadline. The flag stays set
    // on the master afterwards.
    fcntl(master_, F_SETFL, O_NONBLOCK);
    while (got.size() < size && std::chrono::steady_clock::now() < until) {
      char buffer[256];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0)
        got.append(buffer, size_t(n));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

TEST_F(DictationDeviceTest, ButtonsAreReadAndLightsWrittenOnTheDeviceNode) {
  PtyDevice device;
  ASSERT_FALSE(device.Path().empty());
  // Both Device and Lights are set, so a light command has two places to appear: the node and the
  // log.
  Settings("[DictCtrl]\nDevice=" + device.Path() + "\nLights=" + PathOf("lights.txt") + "\n");
  MakeWindow();
  const MCIDEVICEID id = Open();
  ASSERT_EQ(Register(id), 0u);
  // Six records give five events: the press 4, the sync nothing, the release 5, the slider 20 on
  // reaching 1 and 21 on leaving it, and BTN_3 14.
  device.Send({Record(EV_KEY, BTN_0, 1), Record(EV_SYN, SYN_REPORT, 0), Record(EV_KEY, BTN_0, 0),
               Record(EV_ABS, ABS_MISC, 1), Record(EV_ABS, ABS_MISC, 0), Record(EV_KEY, BTN_3, 1)});
  EXPECT_EQ(Receive(5), (std::vector<LPARAM>{4, 5, 20, 21, 14}));
  EXPECT_EQ(Light(id, 8), 0u);
  // Code 0 has no LED records, so it shows in the log but not on the node.
  EXPECT_EQ(Light(id, 0), 0u);
  EXPECT_EQ(Light(id, 1), 0u);
  const std::string expected = Bytes(zk::media::LightRecords(8)) + Bytes(zk::media::LightRecords(1));
  // Code 8 gives 2 records and code 1 gives 7, together 144 bytes. Asking for one byte more makes
  // Written wait its full second, so surplus output would be seen.
  EXPECT_EQ(device.Written(expected.size() + 1), expected);
  EXPECT_EQ(ReadFile(PathOf("lights.txt")), "8\n0\n1\n");
}

TEST_F(DictationDeviceTest, AMicrophoneThatIsNotThereIsNotInstalled) {
  // In turn: a path that does not exist, ids that match no device, a vendor without a product, and
  // a vendor that is not hexadecimal.
  const char* kSettings[] = {
      "[DictCtrl]\nDevice=/dev/input/zelk-no-such-event\n",
      "[DictCtrl]\nVendor=fff0\nProduct=fff1\n",  // no input device has these ids
      "[DictCtrl]\nVendor=fff0\n",
      "[DictCtrl]\nVendor=xyz\nProduct=1\n",
  };
  for (const char* text : kSettings) {
    Settings(text);
    Open(MCIERR_DEVICE_NOT_INSTALLED);
  }
}

TEST_F(DictationDeviceTest, AFifoStandsForTheDeviceNodeBothWays) {
  ASSERT_EQ(mkfifo(PathOf("mike").c_str(), 0600), 0);
  const int writer = open(PathOf("mike").c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  Settings("[DictCtrl]\nDevice=" + PathOf("mike") + "\n");
  // No window is registered, because a reader in the driver would compete with the test for the
  // bytes in the same pipe.
  const MCIDEVICEID id = Open();
  // A FIFO opened for reading and writing by the driver takes the records
  // back: the lights land in the pipe, which the test then reads.
  EXPECT_EQ(Light(id, 6), 0u);
  char bytes[64];
  // The buffer has room for four records, so a count of exactly two also shows that nothing
  // further was written.
  EXPECT_EQ(read(writer, bytes, sizeof bytes), ssize_t(2 * sizeof(input_event)));
  EXPECT_EQ(std::string(bytes, 2 * sizeof(input_event)), Bytes(zk::media::LightRecords(6)));
  close(writer);
}

// A virtual microphone of the kernel, found by its USB ids; needs
// /dev/uinput (and the right to write it).
TEST_F(DictationDeviceTest, AUinputMicrophoneIsFoundAndRead) {
  const int uinput = open("/dev/uinput", O_WRONLY | O_NONBLOCK);
  if (uinput < 0) GTEST_SKIP() << "no /dev/uinput";
  // The kernel takes the event types, keys and LEDs only before UI_DEV_CREATE, so all are declared
  // first.
  ioctl(uinput, UI_SET_EVBIT, EV_KEY);
  for (int key = BTN_0; key <= BTN_6; ++key) ioctl(uinput, UI_SET_KEYBIT, key);
  ioctl(uinput, UI_SET_EVBIT, EV_LED);
  ioctl(uinput, UI_SET_LEDBIT, LED_NUML);
  uinput_setup setup{};
  setup.id.bustype = BUS_USB;
  setup.id.vendor = 0x7a11;
  setup.id.product = 0x0d1c;
  strcpy(setup.name, "zelk test microphone");
  ASSERT_EQ(ioctl(uinput, UI_DEV_SETUP, &setup), 0);
  ASSERT_EQ(ioctl(uinput, UI_DEV_CREATE), 0);
  // The device node comes from udev, which a container may not run.
  std::string node;
  // A hundred tries 20 ms apart give the node about two seconds to appear and become readable.
  for (int tries = 0; tries < 100; ++tries) {
    node = zk::media::FindEventDevice(0x7a11, 0x0d1c);
    if (!node.empty() && access(node.c_str(), R_OK) == 0) break;
    // A node that is found but not yet readable is forgotten again, so an empty string after the
    // loop means no usable node.
    node.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (node.empty()) {
    ioctl(uinput, UI_DEV_DESTROY);
    close(uinput);
    GTEST_SKIP() << "uinput made no device node";
  }
  Settings("[DictCtrl]\nVendor=7a11\nProduct=0d1c\n");
  MakeWindow();
  const MCIDEVICEID id = Open();
  ASSERT_EQ(Register(id), 0u);
  // The kernel passes records on to readers once a SYN_REPORT ends the group, so press and release
  // each bring their own.
  const std::vector<input_event> press = {Record(EV_KEY, BTN_2, 1), Record(EV_SYN, SYN_REPORT, 0),
                                          Record(EV_KEY, BTN_2, 0), Record(EV_SYN, SYN_REPORT, 0)};
  const std::string bytes = Bytes(press);
  ASSERT_EQ(write(uinput, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  EXPECT_EQ(Receive(2), (std::vector<LPARAM>{6, 7}));
  // Code 6 lights LED_NUML, the one LED declared for this device.
  EXPECT_EQ(Light(id, 6), 0u);
  ioctl(uinput, UI_DEV_DESTROY);
  close(uinput);
}

}  // namespace
