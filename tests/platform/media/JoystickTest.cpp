// Joysticks read from a FIFO standing in for /dev/input/jsN.
#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SoundTestSupport.h"

namespace {

// Checks joyGetPos against joystick records written to a FIFO that the settings name as joystick
// 0. Send queues whole records, and the next joyGetPos takes in what is waiting and answers the
// state reached so far. The fixture keeps the FIFO open until TearDown, so records can be queued
// before the first call.
class JoystickTest : public SoundDeviceTest {
 protected:
  void SetUp() override {
    SoundDeviceTest::SetUp();
    ASSERT_EQ(mkfifo(PathOf("js0").c_str(), 0600), 0);
    // Read and write: opening does not wait for a reader.
    writer_ = open(PathOf("js0").c_str(), O_RDWR);
    ASSERT_GE(writer_, 0);
  }
  void TearDown() override {
    if (writer_ >= 0) close(writer_);
    SoundDeviceTest::TearDown();
  }
  void Send(uint8_t type, uint8_t number, int16_t value) {
    // The members stand in the order time, value, type, number, which differs from the order of
    // the arguments.
    js_event e{0, value, type, number};
    ASSERT_EQ(write(writer_, &e, sizeof e), ssize_t(sizeof e));
  }
  int writer_ = -1;
};

TEST_F(JoystickTest, AxesAreScaledAndButtonsFollowTheEvents) {
  Settings("[Joysticks]\n0=" + PathOf("js0") + "\n");
  JOYINFO info{};
  // Records with JS_EVENT_INIT carry the starting state and must count like later ones.
  Send(JS_EVENT_AXIS | JS_EVENT_INIT, 0, -32767);
  Send(JS_EVENT_AXIS | JS_EVENT_INIT, 1, 0);
  Send(JS_EVENT_AXIS | JS_EVENT_INIT, 2, 32767);
  Send(JS_EVENT_BUTTON | JS_EVENT_INIT, 1, 1);
  ASSERT_EQ(joyGetPos(0, &info), JOYERR_NOERROR);
  EXPECT_EQ(info.wXpos, 0u);
  // The range -32767 to 32767 is spread over 0 to 65535, so the centre is 32767.5, rounded down.
  EXPECT_EQ(info.wYpos, 32767u);
  EXPECT_EQ(info.wZpos, 65535u);
  EXPECT_EQ(info.wButtons, JOY_BUTTON2);

  Send(JS_EVENT_BUTTON, 0, 1);
  Send(JS_EVENT_BUTTON, 1, 0);
  Send(JS_EVENT_BUTTON, 3, 1);
  Send(JS_EVENT_AXIS, 0, -32768);  // below the range: the lowest position
  Send(JS_EVENT_AXIS, 3, 1000);    // a fourth axis is not reported
  ASSERT_EQ(joyGetPos(0, &info), JOYERR_NOERROR);
  // Button numbers count from zero: 0 and 3 are now down and 1 was released, which leaves the
  // first and fourth bits.
  EXPECT_EQ(info.wButtons, JOY_BUTTON1 | JOY_BUTTON4);
  EXPECT_EQ(info.wXpos, 0u);
  // Nothing new: the same state.
  ASSERT_EQ(joyGetPos(0, &info), JOYERR_NOERROR);
  EXPECT_EQ(info.wButtons, JOY_BUTTON1 | JOY_BUTTON4);
}

TEST_F(JoystickTest, JoystickThatNeverAnsweredIsUnpluggedAndLeavesTheRecord) {
  Settings("[Joysticks]\n0=" + PathOf("js0") + "\n1=" + PathOf("missing") + "\n");
  JOYINFO info{1, 2, 3, 4};
  // Joystick 0 has a FIFO without records, 1 a path that does not exist, and 2 no entry at all.
  for (UINT id : {0u, 1u, 2u}) {
    EXPECT_EQ(joyGetPos(id, &info), JOYERR_UNPLUGGED) << id;
    EXPECT_EQ(info.wXpos, 1u);
    EXPECT_EQ(info.wButtons, 4u);
  }
  EXPECT_EQ(joyGetPos(16, &info), JOYERR_PARMS);
  // Half a record is not an answer either.
  js_event e{0, 5, JS_EVENT_AXIS, 0};
  ASSERT_EQ(write(writer_, &e, 4), 4);
  EXPECT_EQ(joyGetPos(0, &info), JOYERR_UNPLUGGED);
  // The four bytes sent earlier must not be lost between calls, as only both halves make a record.
  ASSERT_EQ(write(writer_, reinterpret_cast<char*>(&e) + 4, 4), 4);
  ASSERT_EQ(joyGetPos(0, &info), JOYERR_NOERROR);
  // Value 5 lies five above the centre: 32767 + 5.
  EXPECT_EQ(info.wXpos, 32772u);
}

}  // namespace
