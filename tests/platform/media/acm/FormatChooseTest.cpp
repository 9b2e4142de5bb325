// The wave-format chooser answered from the scripted queue: what it writes
// back, the restrictions it keeps, what its hook sees and what it logs.
#include <gtest/gtest.h>

#include <string>

#include "AcmTestSupport.h"
#include "platform/testhooks.h"

using namespace acmtest;

namespace {

// Runs the format chooser without a user. A test queues answer lines with ZkQueueDialogAnswer,
// calls acmFormatChooseA on choose_, and then looks at the bytes in room_, the texts in the record
// and, in some tests, the UI log. The queue and the log live outside the fixture, so SetUp clears
// them before each test and TearDown empties the queue again. What the hook saw is collected in
// this global, because a plain callback has no access to the fixture.
std::vector<std::string> gHookSeen;

// WM_INITDIALOG carries the chooser's own record in lParam, which is how the caller's lCustData
// reaches the hook. Other messages are not recorded.
UINT CALLBACK Hook(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG)
    gHookSeen.push_back("init data=" + std::to_string(((ACMFORMATCHOOSEA*)lParam)->lCustData));
  return 0;
}

class FormatChooseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZkClearAnswers();
    ZkClearUiLog();
    gHookSeen.clear();
    // The filler makes untouched bytes visible. The room has 24 bytes but cbwfx offers 20, enough
    // for a GSM record with 4 bytes to spare behind it.
    memset(room_, 0xEE, sizeof room_);
    memset(&choose_, 0, sizeof choose_);
    choose_.cbStruct = sizeof choose_;
    choose_.pwfx = reinterpret_cast<WAVEFORMATEX*>(room_);
    choose_.cbwfx = 20;
    choose_.pszTitle = "Audio Format";
  }
  void TearDown() override { ZkClearAnswers(); }
  std::string Log() {
    char log[1024];
    ZkGetUiLog(log, sizeof log);
    return log;
  }
  uint8_t room_[24];
  ACMFORMATCHOOSEA choose_;
};

// An empty queue counts as a cancel, which the log shows as answer=2; an accepted choice is logged
// as answer=1.
TEST_F(FormatChooseTest, UnansweredIsACancelAndLeavesTheRecord) {
  EXPECT_EQ(ACMERR_CANCELED, acmFormatChooseA(&choose_));
  EXPECT_EQ(0xEE, room_[0]);
  EXPECT_EQ("dialog caption=\"Audio Format\" text=\"\" style=0x00000000 answer=2\n", Log());
}

TEST_F(FormatChooseTest, AChoiceIsWrittenWithItsTexts) {
  ASSERT_TRUE(ZkQueueDialogAnswer("format pcm,2,22050,16"));
  ASSERT_EQ(MMSYSERR_NOERROR, acmFormatChooseA(&choose_));
  WAVEFORMATEX want = Pcm(2, 22050, 16);
  EXPECT_EQ(0, memcmp(&want, room_, sizeof want));
  // Byte 18 is the first one after a PCM record, so only the record's own size is written even
  // though 20 bytes were offered.
  EXPECT_EQ(0xEE, room_[18]);
  EXPECT_STREQ("PCM", choose_.szFormatTag);
  EXPECT_STREQ("22050 Hz, 16 bits, stereo", choose_.szFormat);
  EXPECT_EQ("dialog caption=\"Audio Format\" text=\"PCM, 22050 Hz, 16 bits, stereo\" style=0x00000000 answer=1\n",
            Log());
}

TEST_F(FormatChooseTest, OkKeepsTheStartingFormat) {
  GSM610WAVEFORMAT gsm = Gsm();
  memcpy(room_, &gsm, sizeof gsm);
  // The first flag makes the record in room_ the starting selection, which "format ok" then
  // accepts; the second makes the chooser call pfnHook.
  choose_.fdwStyle = ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT | ACMFORMATCHOOSE_STYLEF_ENABLEHOOK;
  choose_.pfnHook = Hook;
  choose_.lCustData = 31;
  ASSERT_TRUE(ZkQueueDialogAnswer("format ok"));
  ASSERT_EQ(MMSYSERR_NOERROR, acmFormatChooseA(&choose_));
  EXPECT_EQ(0, memcmp(&gsm, room_, sizeof gsm));
  EXPECT_STREQ("GSM 6.10", choose_.szFormatTag);
  EXPECT_STREQ("8000 Hz, mono", choose_.szFormat);
  EXPECT_EQ(std::vector<std::string>{"init data=31"}, gHookSeen);
}

TEST_F(FormatChooseTest, ChoicesOutsideTheRestrictionsOrTheRoomArePassedOver) {
  WAVEFORMATEX reference = Pcm(1, 11025, 8);
  // Only channels and bits are held to the reference; its 11025 Hz is not flagged, so another rate
  // may pass. One call works through the queue: two channels fail, 16 bits fail, GSM does not fit,
  // and the mono 8-bit line at 44100 Hz is taken.
  choose_.fdwEnum = ACM_FORMATENUMF_NCHANNELS | ACM_FORMATENUMF_WBITSPERSAMPLE;
  choose_.pwfxEnum = &reference;
  choose_.cbwfx = 18;
  ASSERT_TRUE(ZkQueueDialogAnswer("format pcm,2,11025,8"));
  ASSERT_TRUE(ZkQueueDialogAnswer("format pcm,1,11025,16"));
  ASSERT_TRUE(ZkQueueDialogAnswer("format gsm"));  // 20 bytes do not fit 18
  ASSERT_TRUE(ZkQueueDialogAnswer("format pcm,1,44100,8"));
  ASSERT_EQ(MMSYSERR_NOERROR, acmFormatChooseA(&choose_));
  WAVEFORMATEX want = Pcm(1, 44100, 8);
  EXPECT_EQ(0, memcmp(&want, room_, sizeof want));
}

TEST_F(FormatChooseTest, AStartingRecordIsNotReadPastTheRoom) {
  GSM610WAVEFORMAT gsm = Gsm();
  memcpy(room_, &gsm, sizeof gsm);
  choose_.fdwStyle = ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT;
  choose_.cbwfx = 18;  // too small for the GSM record it claims to hold
  // With 18 bytes the GSM start cannot be taken over, so this line has nothing to accept and is
  // passed over; the PCM line after it decides.
  ASSERT_TRUE(ZkQueueDialogAnswer("format ok"));
  ASSERT_TRUE(ZkQueueDialogAnswer("format pcm,1,8000,16"));
  ASSERT_EQ(MMSYSERR_NOERROR, acmFormatChooseA(&choose_));
  WAVEFORMATEX want = Pcm(1, 8000, 16);
  EXPECT_EQ(0, memcmp(&want, room_, sizeof want));
}

TEST_F(FormatChooseTest, BadRecordsAndAnswerLines) {
  choose_.cbStruct = sizeof choose_ - 4;
  EXPECT_EQ(MMSYSERR_INVALPARAM, acmFormatChooseA(&choose_));
  choose_.cbStruct = sizeof choose_;
  // The least room accepted must hold a whole WAVEFORMATEX of 18 bytes.
  choose_.cbwfx = 16;
  EXPECT_EQ(MMSYSERR_INVALPARAM, acmFormatChooseA(&choose_));
  EXPECT_EQ(MMSYSERR_INVALPARAM, acmFormatChooseA(nullptr));
  // Malformed lines are refused when queued, before a dialog runs: three channels, 12 bits, an
  // unknown format and a missing field.
  for (const char* line : {"format pcm,3,8000,8", "format pcm,1,8000,12", "format mp3", "format pcm,1,8000"})
    EXPECT_FALSE(ZkQueueDialogAnswer(line)) << line;
  EXPECT_TRUE(ZkQueueDialogAnswer("format cancel"));
  // The room is made valid again, so that the result below comes from the queued cancel and not
  // from the parameter check.
  choose_.cbwfx = 20;
  EXPECT_EQ(ACMERR_CANCELED, acmFormatChooseA(&choose_));
  EXPECT_EQ(0xEE, room_[0]);
}

}  // namespace
