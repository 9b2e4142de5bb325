// Sound cards as devices after the test devices, and what can be checked of
// them without a card: the listing, the sample formats a card opens with,
// and a card number that ALSA does not know.
#include <alsa/asoundlib.h>

#include "SoundTestSupport.h"
#include "media/AlsaDevices.h"

namespace {

using zk::media::ListSoundCards;

class SoundCardTest : public SoundDeviceTest {};

TEST_F(SoundCardTest, CardsFollowTheConfiguredDevices) {
  const auto cards = ListSoundCards();
  Settings("[Device0]\nKind=null\n[Device1]\nKind=file\nName=Bench\n");
  const UINT all = UINT(2 + cards.size());
  EXPECT_EQ(waveInGetNumDevs(), all);
  EXPECT_EQ(waveOutGetNumDevs(), all);
  EXPECT_EQ(mixerGetNumDevs(), all);
  WAVEOUTCAPSA caps;
  ASSERT_EQ(waveOutGetDevCapsA(1, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Bench");
  for (UINT i = 0; i < cards.size(); ++i) {
    ASSERT_EQ(waveOutGetDevCapsA(2 + i, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.szPname, cards[i].name);
  }
  EXPECT_EQ(waveOutGetDevCapsA(all, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
}

TEST_F(SoundCardTest, SampleFormatsOfTheCard) {
  const struct {
    WORD tag, bits;
    int format;
  } kCases[] = {
      {WAVE_FORMAT_PCM, 8, SND_PCM_FORMAT_U8},
      {WAVE_FORMAT_PCM, 16, SND_PCM_FORMAT_S16_LE},
      {WAVE_FORMAT_PCM, 24, SND_PCM_FORMAT_UNKNOWN},
      {0x31, 16, SND_PCM_FORMAT_UNKNOWN},
  };
  for (const auto& c : kCases) {
    WAVEFORMATEX f = Pcm(1, 8000, c.bits);
    f.wFormatTag = c.tag;
    EXPECT_EQ(zk::media::CardSampleFormat(f), c.format) << c.tag << " " << c.bits;
  }
}

TEST_F(SoundCardTest, ACardThatIsNotThereFailsQuietly) {
  constexpr int kNoCard = 31;  // ALSA's last card number, never taken in a test
  std::unique_ptr<zk::media::WaveEndpoint> endpoint;
  EXPECT_EQ(zk::media::OpenCardEndpoint(false, kNoCard, Pcm(1, 8000, 16), &endpoint), MMSYSERR_NODRIVER);
  EXPECT_EQ(zk::media::OpenCardEndpoint(true, kNoCard, Pcm(1, 8000, 24), &endpoint), WAVERR_BADFORMAT);
  EXPECT_FALSE(endpoint);
  DWORD volume = 7;
  EXPECT_FALSE(zk::media::CardLineHasVolume(kNoCard, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS));
  EXPECT_FALSE(zk::media::CardLineVolume(kNoCard, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 0, &volume));
  EXPECT_FALSE(zk::media::SetCardLineVolume(kNoCard, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0, 100));
  EXPECT_EQ(volume, 7u);
}

}  // namespace
