// The capture window class over the test camera: drivers by number, the
// video format, frames to the callbacks, a capture run by the control
// callback, and a saved frame as a BMP file.
#include <windows.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SoundTestSupport.h"
#include "platform/wincap.h"
#include "platform/winvfw.h"

namespace {

// The callbacks are plain functions without a user pointer, so what they see lands in these
// globals. SetUp empties the two lists but leaves gStopAfter alone, so a test that installs
// OnControl sets it first.
std::vector<std::string> gEvents;
std::vector<std::vector<BYTE>> gFrames;
int gStopAfter = 0;

// Serves as the frame callback and as the video stream callback alike. It copies dwBytesUsed
// bytes, so the tests can compare frames after the call has returned.
LRESULT CALLBACK OnFrame(HWND, LPVIDEOHDR header) {
  gFrames.emplace_back(header->lpData, header->lpData + header->dwBytesUsed);
  gEvents.push_back("frame");
  return TRUE;
}

// Lets the preroll pass, then asks for more until gFrames holds gStopAfter frames. It counts what
// OnFrame stored, so OnFrame has to be the stream callback of the same capture, or the count never
// moves.
LRESULT CALLBACK OnControl(HWND, int state) {
  gEvents.push_back("control " + std::to_string(state));
  return state == CONTROLCALLBACK_PREROLL || static_cast<int>(gFrames.size()) < gStopAfter;
}

class CaptureWindowTest : public SoundDeviceTest {
 protected:
  void SetUp() override {
    SoundDeviceTest::SetUp();
    // Three cases by number: 0 has its own name and size, 1 is no camera, and 2 leaves name and
    // size out, so it shows the defaults.
    Settings(
        "[Capture0]\nKind=fake\nName=Desk Cam\nWidth=8\nHeight=6\n"
        "[Capture1]\nKind=none\n"
        "[Capture2]\nKind=fake\nFormat=rgb555\nOverlay=yes\n");
    gEvents.clear();
    gFrames.clear();
    window_ = capCreateCaptureWindowA("capture", WS_POPUP, 0, 0, 100, 100, 0, 0);
    ASSERT_NE(0u, window_);
  }
  // The window goes before the base class takes down what SetUp built first.
  void TearDown() override {
    DestroyWindow(window_);
    SoundDeviceTest::TearDown();
  }
  LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(window_, message, w, l); }
  // The message answers the number of bytes it filled in, which is checked here. EXPECT is used
  // because a gtest ASSERT cannot stand in a function that returns a value.
  BITMAPINFOHEADER Format() {
    BITMAPINFOHEADER format = {};
    EXPECT_EQ(static_cast<LRESULT>(sizeof format), Send(WM_CAP_GET_VIDEOFORMAT, sizeof format, (LPARAM)&format));
    return format;
  }

  HWND window_ = 0;
};

TEST_F(CaptureWindowTest, DriversAreTheSettingsSections) {
  char name[64] = "", version[16] = "";
  ASSERT_TRUE(capGetDriverDescriptionA(0, name, sizeof name, version, sizeof version));
  EXPECT_STREQ("Desk Cam", name);
  EXPECT_FALSE(capGetDriverDescriptionA(1, name, sizeof name, nullptr, 0));
  ASSERT_TRUE(capGetDriverDescriptionA(2, name, sizeof name, nullptr, 0));
  EXPECT_STREQ("Test Camera 2", name);
  EXPECT_FALSE(capGetDriverDescriptionA(16, name, sizeof name, nullptr, 0));

  EXPECT_FALSE(Send(WM_CAP_DRIVER_CONNECT, 1));
  ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 2));
  CAPDRIVERCAPS caps = {};
  ASSERT_TRUE(Send(WM_CAP_DRIVER_GET_CAPS, sizeof caps, (LPARAM)&caps));
  EXPECT_EQ(2u, caps.wDeviceIndex);
  EXPECT_TRUE(caps.fHasOverlay);
  EXPECT_FALSE(caps.fHasDlgVideoSource);
  EXPECT_TRUE(Send(WM_CAP_SET_OVERLAY, TRUE));
  const BITMAPINFOHEADER format = Format();
  EXPECT_EQ(320, format.biWidth);
  EXPECT_EQ(240, format.biHeight);
  EXPECT_EQ(16, format.biBitCount);
  EXPECT_EQ(320u * 240 * 2, format.biSizeImage);

  // Connects while driver 2 is still connected: the new driver takes its place, and the overlay
  // that driver 2 allowed is refused from here on.
  ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
  EXPECT_FALSE(Send(WM_CAP_SET_OVERLAY, TRUE));
  ASSERT_TRUE(Send(WM_CAP_DRIVER_GET_NAMEA, sizeof name, (LPARAM)name));
  EXPECT_STREQ("Desk Cam", name);
  ASSERT_TRUE(Send(WM_CAP_DRIVER_DISCONNECT));
  EXPECT_EQ(0, Send(WM_CAP_GET_VIDEOFORMAT, 0, 0));
  EXPECT_FALSE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
}

TEST_F(CaptureWindowTest, FormatSizeChangesAndFramesFollowIt) {
  ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
  BITMAPINFOHEADER format = Format();
  // A row is 8 * 3 = 24 bytes, already a multiple of four, so the 144 bytes say nothing about
  // padding.
  EXPECT_EQ(8 * 6 * 3u, format.biSizeImage);
  format.biWidth = 4;
  format.biHeight = 2;
  // The structure still carries the old biSizeImage of 144; the 24 read back shows that the size
  // is worked out from the new width and height.
  ASSERT_TRUE(Send(WM_CAP_SET_VIDEOFORMAT, sizeof format, (LPARAM)&format));
  EXPECT_EQ(4 * 2 * 3u, Format().biSizeImage);
  format.biBitCount = 16;
  EXPECT_FALSE(Send(WM_CAP_SET_VIDEOFORMAT, sizeof format, (LPARAM)&format));

  ASSERT_TRUE(Send(WM_CAP_SET_CALLBACK_FRAME, 0, (LPARAM)OnFrame));
  ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
  ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
  ASSERT_EQ(2u, gFrames.size());
  // Bottom row first: the stored first row is image row 1; blue x, green
  // y, red the frame's number.
  EXPECT_EQ((std::vector<BYTE>{0, 1, 0, 1, 1, 0, 2, 1, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}), gFrames[0]);
  // Byte 2 is the red of the first stored pixel, hence the frame's number: 0 in the first frame, 1
  // in the second.
  EXPECT_EQ(1, gFrames[1][2]);
}

TEST_F(CaptureWindowTest, CaptureRunsUntilTheControlCallbackStopsIt) {
  ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
  EXPECT_TRUE(Send(WM_CAP_SEQUENCE_NOFILE)) << "no control callback, no limit: one frame";
  // Set only after the one-frame capture above, so gFrames is still empty and that frame does not
  // count towards gStopAfter.
  Send(WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, (LPARAM)OnFrame);
  Send(WM_CAP_SET_CALLBACK_CAPCONTROL, 0, (LPARAM)OnControl);
  gStopAfter = 3;
  gEvents.clear();
  ASSERT_TRUE(Send(WM_CAP_SEQUENCE_NOFILE));
  // State 1 is the preroll, state 2 comes before each frame. The calls in state 2 find 0, 1, 2 and
  // 3 frames stored; the last is not below gStopAfter, so it ends the capture without another
  // frame.
  EXPECT_EQ((std::vector<std::string>{"control 1", "control 2", "frame", "control 2", "frame", "control 2", "frame",
                                      "control 2"}),
            gEvents);
  CAPSTATUS status = {};
  ASSERT_TRUE(Send(WM_CAP_GET_STATUS, sizeof status, (LPARAM)&status));
  EXPECT_EQ(3u, status.dwCurrentVideoFrame);
  EXPECT_FALSE(status.fCapturingNow);

  // The setup is read, changed and written back, so the fields not named here keep their values.
  CAPTUREPARMS setup = {};
  ASSERT_TRUE(Send(WM_CAP_GET_SEQUENCE_SETUP, sizeof setup, (LPARAM)&setup));
  setup.fLimitEnabled = TRUE;
  setup.wTimeLimit = 1;
  setup.dwRequestMicroSecPerFrame = 500000;
  ASSERT_TRUE(Send(WM_CAP_SET_SEQUENCE_SETUP, sizeof setup, (LPARAM)&setup));
  // Without a control callback the time limit alone ends the capture: 1 second at 500000
  // microseconds a frame gives 2 frames.
  Send(WM_CAP_SET_CALLBACK_CAPCONTROL, 0, 0);
  gFrames.clear();
  ASSERT_TRUE(Send(WM_CAP_SEQUENCE_NOFILE));
  EXPECT_EQ(2u, gFrames.size()) << "one second at two frames a second";
}

TEST_F(CaptureWindowTest, CaptureFileHoldsEveryFrameAs24BitPixels) {
  // Replaces the settings of SetUp after the window was made; they still count, since the driver
  // is connected only afterwards.
  Settings("[Capture0]\nKind=fake\nFormat=rgb555\nWidth=3\nHeight=2\n");
  ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
  EXPECT_FALSE(Send(WM_CAP_SEQUENCE)) << "no capture file named";
  const std::string path = PathOf("capture.avi");
  ASSERT_TRUE(Send(WM_CAP_FILE_SET_CAPTURE_FILEA, 0, (LPARAM)path.c_str()));
  Send(WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, (LPARAM)OnFrame);
  Send(WM_CAP_SET_CALLBACK_CAPCONTROL, 0, (LPARAM)OnControl);
  gStopAfter = 4;
  ASSERT_TRUE(Send(WM_CAP_SEQUENCE));
  ASSERT_EQ(4u, gFrames.size());
  // 3 * 2 pixels of 2 bytes make 12: the rows of 6 bytes reach the callback without padding to a
  // multiple of four.
  EXPECT_EQ(3u * 2 * 2, gFrames[0].size()) << "the callback sees the driver's 16-bit frames";

  AVIFileInit();
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  ASSERT_EQ(0, AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr));
  ASSERT_EQ(0, AVIFileGetStream(file, &stream, streamtypeVIDEO, 0));
  EXPECT_EQ(4, AVIStreamLength(stream));
  BITMAPINFOHEADER format = {};
  LONG size = sizeof format;
  ASSERT_EQ(0, AVIStreamReadFormat(stream, 0, &format, &size));
  EXPECT_EQ(24, format.biBitCount);
  EXPECT_EQ(3, format.biWidth);
  // Frame 3, its first stored pixel (column 0 of image row 1): blue 0,
  // green 1 << 3, red 3 << 3; rows padded to 12 bytes.
  BYTE bits[24] = {};
  LONG bytes = 0;
  // Samples count from 0, so 3 is the last of the four. Two rows of 9 bytes, each padded to 12,
  // fill the 24.
  ASSERT_EQ(0, AVIStreamRead(stream, 3, 1, bits, sizeof bits, &bytes, nullptr));
  EXPECT_EQ(24, bytes);
  // The second pixel is column 1, so its blue is 1 << 3 = 8, beside the same green 8 and red 24.
  EXPECT_EQ((std::vector<BYTE>{0, 8, 24, 8, 8, 24}), std::vector<BYTE>(bits, bits + 6));
  AVIStreamRelease(stream);
  AVIFileRelease(file);
  AVIFileExit();
}

TEST_F(CaptureWindowTest, SavedFrameIsAPaddedBitmapFile) {
  ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
  BITMAPINFOHEADER format = Format();
  format.biWidth = 5;
  format.biHeight = 2;
  ASSERT_TRUE(Send(WM_CAP_SET_VIDEOFORMAT, sizeof format, (LPARAM)&format));
  const std::string path = PathOf("frame.bmp");
  ASSERT_TRUE(Send(WM_CAP_FILE_SAVEDIBA, 0, (LPARAM)path.c_str()));
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 14 bytes of file header and 40 of info header make 54; each row of 5 * 3 = 15 bytes is padded
  // to 16.
  ASSERT_EQ(54u + 2 * 16, bytes.size());
  EXPECT_EQ("BM", bytes.substr(0, 2));
  // The length is passed because the literal starts with a zero byte, which would otherwise end
  // the string at once.
  EXPECT_EQ(std::string("\x00\x01\x00\x01\x01\x00", 6), bytes.substr(54, 6)) << "stored row 0 is image row 1";
  EXPECT_EQ(std::string(1, '\0'), bytes.substr(54 + 15, 1)) << "row padding";
  EXPECT_EQ(std::string("\x00\x00\x00", 3), bytes.substr(54 + 16, 3));
  EXPECT_FALSE(Send(WM_CAP_FILE_SAVEDIBA, 0, (LPARAM)PathOf("missing/frame.bmp").c_str()));
}

TEST_F(CaptureWindowTest, PreviewTicksHandFramesToTheFrameCallback) {
  ASSERT_TRUE(Send(WM_CAP_DRIVER_CONNECT, 0));
  Send(WM_CAP_SET_CALLBACK_FRAME, 0, (LPARAM)OnFrame);
  // The rate is in milliseconds between frames.
  Send(WM_CAP_SET_PREVIEWRATE, 5);
  ASSERT_TRUE(Send(WM_CAP_SET_PREVIEW, TRUE));
  const DWORD until = GetTickCount() + 3000;
  MSG msg;
  // The test dispatches the window's messages itself while it waits, and gives up after 3 seconds,
  // so a preview that never ticks fails instead of hanging.
  while (gFrames.size() < 2 && GetTickCount() < until) {
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(1);
  }
  // One round of dispatching may hand over several frames, so more than two are accepted.
  EXPECT_GE(gFrames.size(), 2u);
  Send(WM_CAP_SET_PREVIEW, FALSE);
}

}  // namespace

namespace {

// A V4L2 device, on machines that have one: its first frame is a whole
// 24-bit frame of the size it reports.
TEST_F(CaptureWindowTest, VideoDeviceDeliversWholeFrames) {
  if (access("/dev/video0", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/video0";
  Settings("[Capture0]\nKind=v4l2\nDevice=/dev/video0\n");
  // A device that is present but cannot be connected skips the test rather than failing it.
  if (!Send(WM_CAP_DRIVER_CONNECT, 0)) GTEST_SKIP() << "/dev/video0 does not stream YUYV or RGB";
  const BITMAPINFOHEADER format = Format();
  EXPECT_EQ(24, format.biBitCount);
  Send(WM_CAP_SET_CALLBACK_FRAME, 0, (LPARAM)OnFrame);
  ASSERT_TRUE(Send(WM_CAP_GRAB_FRAME_NOSTOP));
  ASSERT_EQ(1u, gFrames.size());
  // The frame is expected without row padding; the cast makes the product a size_t, like the size
  // it is compared with.
  EXPECT_EQ(static_cast<size_t>(format.biWidth) * format.biHeight * 3, gFrames[0].size());
}

}  // namespace
