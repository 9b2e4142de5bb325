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
  Settings("[Device0]\nKind=null\n[Device1]\nKind=file\nName=Bench\n[SoundCards]\nList=yes\n");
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

  // Kept out, the cards leave exactly the sections.
  Settings("[Device0]\nKind=null\n[Device1]\nKind=file\nName=Bench\n[SoundCards]\nList=no\n");
  EXPECT_EQ(waveInGetNumDevs(), 2u);
  EXPECT_EQ(waveOutGetNumDevs(), 2u);
  EXPECT_EQ(mixerGetNumDevs(), 2u);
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

namespace {

// A card's endpoint on ALSA's "null" PCM, which takes and gives frames at
// once (writing nothing into what it records).
class PcmEndpointTest : public SoundDeviceTest {
 protected:
  static WAVEHDR Header(std::string& data) {
    WAVEHDR h{};
    h.lpData = &data[0];
    h.dwBufferLength = DWORD(data.size());
    return h;
  }
  std::unique_ptr<zk::media::WaveEndpoint> Open(bool input, const WAVEFORMATEX& f) {
    std::unique_ptr<zk::media::WaveEndpoint> endpoint;
    const MMRESULT opened = zk::media::OpenPcmEndpoint(input, "null", f, &endpoint);
    if (opened != MMSYSERR_NOERROR) ADD_FAILURE() << "null PCM: " << opened;
    return endpoint;
  }
};

TEST_F(PcmEndpointTest, MovesTheWholeFramesOfABuffer) {
  const auto never = [] { return false; };
  const struct {
    bool input;
    WAVEFORMATEX format;
    size_t size;
    DWORD moved;
  } kCases[] = {
      {false, Pcm(2, 8000, 16), 1001, 1000},  // the last byte is no frame
      {true, Pcm(1, 8000, 8), 800, 800},
      {true, Pcm(2, 22050, 16), 402, 400},
  };
  for (const auto& c : kCases) {
    auto endpoint = Open(c.input, c.format);
    ASSERT_TRUE(endpoint);
    EXPECT_TRUE(endpoint->Paced());
    std::string data(c.size, '\x55');
    WAVEHDR h = Header(data);
    DWORD done = 0;
    EXPECT_TRUE(endpoint->Transfer(&h, &done, never));
    EXPECT_EQ(done, c.moved);
    EXPECT_EQ(h.dwBytesRecorded, c.input ? c.moved : 0u);
    EXPECT_EQ(data.substr(c.moved), std::string(c.size - c.moved, '\x55'));
  }
}

TEST_F(PcmEndpointTest, AStoppedTransferKeepsHowFarItCame) {
  auto endpoint = Open(false, Pcm(1, 8000, 16));
  ASSERT_TRUE(endpoint);
  std::string data(640, '\x11');
  WAVEHDR h = Header(data);
  DWORD done = 0;
  EXPECT_FALSE(endpoint->Transfer(&h, &done, [] { return true; }));
  EXPECT_EQ(done, 0u);
  endpoint->Discard();
  EXPECT_TRUE(endpoint->Transfer(&h, &done, [] { return false; }));
  EXPECT_EQ(done, 640u);
}

}  // namespace

namespace {

// A device of kind "alsa" opens the ALSA PCM its section names; here
// ALSA's "null" PCM, which needs no card, and a name ALSA does not know.
class NamedPcmTest : public SoundDeviceTest {};

TEST_F(NamedPcmTest, ADeviceOpensThePcmItNames) {
  Settings("[Device0]\nKind=alsa\nPcm=null\n[Device1]\nKind=alsa\nPcm=zelk_no_such_pcm\nName=Gone\n");
  WAVEOUTCAPSA caps;
  ASSERT_EQ(waveOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "null");
  ASSERT_EQ(waveOutGetDevCapsA(1, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Gone");
  const WAVEFORMATEX f = Pcm(1, 8000, 16);
  HWAVEOUT out = 0;
  ASSERT_EQ(waveOutOpen(&out, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  std::string samples(1600, '\x22');
  WAVEHDR h{};
  h.lpData = &samples[0];
  h.dwBufferLength = DWORD(samples.size());
  ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
  for (int spins = 0; !(h.dwFlags & WHDR_DONE) && spins < 500; ++spins) Sleep(10);
  EXPECT_TRUE(h.dwFlags & WHDR_DONE);
  EXPECT_EQ(waveOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  HWAVEIN in = 0;
  ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutOpen(&out, 1, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
  EXPECT_EQ(waveInOpen(&in, 1, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
}

}  // namespace
