// Command strings and records of the media control interface on
// "waveaudio", playing through the file device.
#include <cstring>

#include "SoundTestSupport.h"

namespace {

// Plays a short wave file through the media control interface, by command strings and by command
// records, and compares positions, modes and the samples that reach the output. SetUp writes the
// file and points device 0 at a raw output file; Ask sends a command that has to succeed and
// returns its answer. Devices opened by a test stay open between commands and keep their position
// and time format, so the order of commands matters. TearDown closes whatever is left.
class MediaControlTest : public SoundDeviceTest {
 protected:
  void SetUp() override {
    SoundDeviceTest::SetUp();
    // One second of 8-bit mono at 8000 Hz.
    samples_ = Ramp(8000);
    // At 8 bytes per millisecond the 8000 samples last 1000 ms; the positions in the tests rest on
    // this.
    folder_.Write("tone.wav", Wav(Pcm(1, 8000, 8), samples_));
    Settings("[Device0]\nKind=file\nOutput=" + PathOf("played.raw") + "\n");
  }
  void TearDown() override {
    mciSendStringA("close all", nullptr, 0, 0);
    SoundDeviceTest::TearDown();
  }
  // The answer of a command that must succeed.
  std::string Ask(const std::string& command) {
    // The filler shows whether a command wrote its answer: one with nothing to say must leave an
    // empty string, not the filler.
    char answer[128] = "untouched";
    const MCIERROR failed = mciSendStringA(command.c_str(), answer, sizeof answer, 0);
    EXPECT_EQ(failed, 0u) << command;
    return answer;
  }
  std::string samples_;
};

TEST_F(MediaControlTest, StatusAnswersTextAndPlayingMovesThePosition) {
  EXPECT_NE(Ask("open \"" + PathOf("tone.wav") + "\" type waveaudio alias tone"), "");
  struct {
    const char* item;
    const char* answer;
  } status[] = {
      {"mode", "stopped"},     {"ready", "true"},      {"length", "1000"},
      {"position", "0"},       {"channels", "1"},      {"samplespersec", "8000"},
      {"bitspersample", "8"},  {"format tag", "pcm"},  {"time format", "milliseconds"},
  };
  for (const auto& s : status) EXPECT_EQ(Ask(std::string("status tone ") + s.item), s.answer) << s.item;

  // The wait keyword holds the call until playing ends, so the position and the output can be
  // checked at once.
  EXPECT_EQ(Ask("play tone from 250 to 500 wait"), "");
  EXPECT_EQ(Ask("status tone position"), "500");
  EXPECT_EQ(Ask("status tone mode"), "stopped");
  // 250 ms is byte 2000 and 500 ms is byte 4000, so 2000 bytes are expected.
  EXPECT_EQ(ReadFile(PathOf("played.raw")), samples_.substr(2000, 2000));

  EXPECT_EQ(Ask("set tone time format bytes"), "");
  EXPECT_EQ(Ask("status tone length"), "8000");
  // The position of 500 ms counts as byte 4000 in the new format, and playing runs from there to
  // the end at 8000.
  EXPECT_EQ(Ask("play tone wait"), "");  // on from where it stopped
  EXPECT_EQ(Ask("status tone position"), "8000");
  // The second play adds to the output file and does not start it afresh.
  EXPECT_EQ(ReadFile(PathOf("played.raw")), samples_.substr(2000, 2000) + samples_.substr(4000));
  EXPECT_EQ(Ask("close tone"), "");
}

TEST_F(MediaControlTest, FailuresAnswerTheirCodeWithATextAndLeaveTheAnswer) {
  // Samples before any format.
  const char noise[] = "RIFF\x10\0\0\0WAVEdata\x04\0\0\0abcd";
  // The length is given explicitly because the data holds zero bytes; the 1 taken off is the
  // closing zero of the literal.
  folder_.Write("noise.wav", std::string(noise, sizeof noise - 1));
  // This device stays open for the whole table: the play, status and set rows need it, and the row
  // with alias TONE collides with it although the case differs.
  Ask("open " + PathOf("tone.wav") + " alias tone");
  // Where no type is given the extension has to name the device, which is why the .mid row fails
  // before its file matters. Position 2000 is past the end of a file of 1000 ms.
  struct {
    std::string command;
    MCIERROR code;
  } cases[] = {
      {"open " + PathOf("tone.wav") + " type sequencer alias other", MCIERR_INVALID_DEVICE_NAME},
      {"open " + PathOf("tone.mid"), MCIERR_EXTENSION_NOT_FOUND},
      {"open " + PathOf("absent.wav") + " alias absent", MCIERR_FILE_NOT_FOUND},
      {"open " + PathOf("noise.wav") + " alias noise", MCIERR_INVALID_FILE},
      {"open " + PathOf("tone.wav") + " alias TONE", MCIERR_DUPLICATE_ALIAS},
      {"open \"" + PathOf("tone.wav"), MCIERR_NO_CLOSING_QUOTE},
      {"", MCIERR_MISSING_COMMAND_STRING},
      {"rewind tone", MCIERR_UNRECOGNIZED_COMMAND},
      {"play", MCIERR_MISSING_DEVICE_NAME},
      {"play nothing", MCIERR_INVALID_DEVICE_NAME},
      {"play tone from x", MCIERR_BAD_INTEGER},
      {"play tone from", MCIERR_MISSING_PARAMETER},
      {"play tone from 2000", MCIERR_OUTOFRANGE},
      {"play tone loudly", MCIERR_UNRECOGNIZED_KEYWORD},
      {"status tone", MCIERR_MISSING_PARAMETER},
      {"status tone colour", MCIERR_UNRECOGNIZED_KEYWORD},
      {"set tone time format frames", MCIERR_BAD_TIME_FORMAT},
  };
  for (const auto& c : cases) {
    char answer[128] = "untouched";
    EXPECT_EQ(mciSendStringA(c.command.c_str(), answer, sizeof answer, 0), c.code) << c.command;
    // A failed command must not touch the caller's buffer.
    EXPECT_STREQ(answer, "untouched") << c.command;
    char text[256];
    EXPECT_TRUE(mciGetErrorStringA(c.code, text, sizeof text)) << c.code;
    EXPECT_GT(std::strlen(text), 0u);
  }
  char small[4];
  // The word stopped needs 8 characters with its closing zero, and only 4 are offered.
  EXPECT_EQ(mciSendStringA("status tone mode", small, sizeof small, 0), MCIERR_PARAM_OVERFLOW);
  char text[256] = "x";
  EXPECT_FALSE(mciGetErrorStringA(12345, text, sizeof text));
  // An unknown code empties the buffer, so no stale text is left in it.
  EXPECT_STREQ(text, "");
}

TEST_F(MediaControlTest, CommandRecordsReachTheSameDevices) {
  MCI_OPEN_PARMSA open{};
  // The record holds only a pointer to the characters, so the string is kept in a variable that
  // outlives the call.
  const std::string path = PathOf("tone.wav");
  open.lpstrDeviceType = "waveaudio";
  open.lpstrElementName = path.c_str();
  // The flags say which members are filled in; the call answers the new id in wDeviceID, which the
  // later commands use.
  ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, DWORD_PTR(&open)), 0u);
  MCI_SET_PARMS set{};
  set.dwTimeFormat = MCI_FORMAT_SAMPLES;
  ASSERT_EQ(mciSendCommandA(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT, DWORD_PTR(&set)), 0u);
  // Plays from sample 100 to 300, in the format just set. MCI_WAIT makes the position final when
  // the call returns.
  MCI_PLAY_PARMS play{0, 100, 300};
  ASSERT_EQ(mciSendCommandA(open.wDeviceID, MCI_PLAY, MCI_FROM | MCI_TO | MCI_WAIT, DWORD_PTR(&play)), 0u);
  MCI_STATUS_PARMS status{};
  status.dwItem = MCI_STATUS_POSITION;
  ASSERT_EQ(mciSendCommandA(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&status)), 0u);
  EXPECT_EQ(status.dwReturn, 300u);
  status.dwItem = MCI_STATUS_MODE;
  ASSERT_EQ(mciSendCommandA(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&status)), 0u);
  EXPECT_EQ(status.dwReturn, MCI_MODE_STOP);
  // The string interface knows it by its file name.
  EXPECT_EQ(Ask("status " + path + " position"), "300");
  ASSERT_EQ(mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, 0), 0u);
  EXPECT_EQ(mciSendCommandA(open.wDeviceID, MCI_STOP, 0, 0), MCIERR_INVALID_DEVICE_ID);
}

TEST_F(MediaControlTest, PauseAndStopOnARealTimeDeviceKeepHowFarItGot) {
  // A real-time device takes as long as the sound lasts, so a play without wait can be caught
  // midway.
  Settings("[Device0]\nKind=null\nTiming=realtime\n");
  Ask("open " + PathOf("tone.wav") + " alias tone");
  Ask("play tone");
  EXPECT_EQ(Ask("status tone mode"), "playing");
  Sleep(150);
  Ask("pause tone");
  EXPECT_EQ(Ask("status tone mode"), "paused");
  const std::string paused = Ask("status tone position");
  Sleep(150);
  // The position must stand still over the whole pause.
  EXPECT_EQ(Ask("status tone position"), paused);
  Ask("resume tone");
  EXPECT_EQ(Ask("status tone mode"), "playing");
  Sleep(150);
  Ask("stop tone");
  EXPECT_EQ(Ask("status tone mode"), "stopped");
  const int reached = std::stoi(Ask("status tone position"));
  // Two stretches of 150 ms were played, about 300 ms. The wide limits allow for coarse timing,
  // yet still show progress and a stop before the end at 1000.
  EXPECT_GE(reached, 100);
  EXPECT_LT(reached, 1000);
}

}  // namespace
