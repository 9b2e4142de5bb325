// The sound cards' wave input and output through ALSA.
//
// A card's endpoint opens its PCM non-blocking and moves a buffer in steps:
// whatever the card takes or gives now, then a wait of at most kStepMs for
// more, looking at the device thread's stop between the steps. An output
// block is done once the card has taken all of it (closing drains what the
// card still holds, a reset drops it); playback starts with the first block
// written instead of waiting for the card's buffer to fill, so that a short
// block is heard. An overrun or underrun (recording stopped, playing paused
// or starved) is recovered at the next transfer.
#include <windows.h>
#include <mmsystem.h>

#include <alsa/asoundlib.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "media/AlsaDevices.h"

namespace zk {
namespace media {
namespace {

constexpr int kStepMs = 20;
constexpr unsigned kLatencyUs = 200000;  // what the card buffers

// ALSA writes its complaints to stderr; the layer answers with its codes.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(Quiet); });
}

class CardEndpoint : public WaveEndpoint {
 public:
  CardEndpoint(bool input, snd_pcm_t* pcm, const WAVEFORMATEX& format)
      : input_(input), pcm_(pcm), format_(format) {}
  ~CardEndpoint() override {
    if (!input_ && !paused_) {
      snd_pcm_nonblock(pcm_, 0);
      snd_pcm_drain(pcm_);
    }
    snd_pcm_close(pcm_);
  }

  bool Paced() const override { return true; }

  bool Transfer(LPWAVEHDR h, DWORD* done, const std::function<bool()>& stop) override {
    const DWORD frame = format_.nBlockAlign;
    const DWORD total = h->dwBufferLength - h->dwBufferLength % frame;
    while (*done < total && !broken_) {
      if (stop()) return false;
      if (input_ && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
      const snd_pcm_uframes_t frames = (total - *done) / frame;
      char* at = h->lpData + *done;
      const snd_pcm_sframes_t n = input_ ? snd_pcm_readi(pcm_, at, frames) : snd_pcm_writei(pcm_, at, frames);
      if (n == -EAGAIN || n == 0) {
        snd_pcm_wait(pcm_, kStepMs);
      } else if (n < 0) {
        // A card that is gone fails every call: the rest of the buffer is
        // silence (input) or dropped (output), and so is every later one.
        if (snd_pcm_recover(pcm_, int(n), 1) < 0) broken_ = true;
      } else {
        *done += DWORD(n) * frame;
        if (!input_ && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
      }
    }
    if (broken_) {
      // Still take the buffer's time, so that a script queueing buffers
      // again does not spin.
      const auto until = std::chrono::steady_clock::now() +
                         std::chrono::microseconds(uint64_t(total - *done) * 1000000u / format_.nAvgBytesPerSec);
      while (std::chrono::steady_clock::now() < until) {
        if (stop()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
      }
    }
    if (input_) {
      if (*done < total)
        std::memset(h->lpData + *done, format_.wBitsPerSample == 8 ? 0x80 : 0, total - *done);
      h->dwBytesRecorded = total;
    }
    *done = total;
    return true;
  }

  // Cards that cannot pause play out what they hold and run dry; the next
  // block recovers.
  void Hold(bool paused) override {
    if (paused == paused_) return;
    if (paused && snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) return;
    if (snd_pcm_pause(pcm_, paused ? 1 : 0) == 0) paused_ = paused;
  }

  void Discard() override {
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
    paused_ = false;
  }

 private:
  bool input_;
  snd_pcm_t* pcm_;
  WAVEFORMATEX format_;
  bool broken_ = false;
  bool paused_ = false;  // snd_pcm_pause holds the card
};

}  // namespace

std::vector<SoundDeviceSettings> ListSoundCards() {
  SilenceAlsa();
  std::vector<SoundDeviceSettings> cards;
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) {
    SoundDeviceSettings d;
    d.card = card;
    char* name = nullptr;
    if (snd_card_get_name(card, &name) == 0 && name)
      d.name = name;
    else
      d.name = "Sound card " + std::to_string(card);
    std::free(name);
    if (d.name.size() > MAXPNAMELEN - 1) d.name.resize(MAXPNAMELEN - 1);
    d.lineChannels = 2;
    cards.push_back(std::move(d));
  }
  return cards;
}

int CardSampleFormat(const WAVEFORMATEX& format) {
  static const struct {
    WORD bits;
    snd_pcm_format_t format;
  } kFormats[] = {
      {8, SND_PCM_FORMAT_U8},
      {16, SND_PCM_FORMAT_S16_LE},
  };
  if (format.wFormatTag != WAVE_FORMAT_PCM) return SND_PCM_FORMAT_UNKNOWN;
  for (const auto& entry : kFormats)
    if (entry.bits == format.wBitsPerSample) return entry.format;
  return SND_PCM_FORMAT_UNKNOWN;
}

MMRESULT OpenCardEndpoint(bool input, int card, const WAVEFORMATEX& format,
                          std::unique_ptr<WaveEndpoint>* endpoint) {
  return OpenPcmEndpoint(input, ("plughw:" + std::to_string(card)).c_str(), format, endpoint);
}

MMRESULT OpenPcmEndpoint(bool input, const char* pcmName, const WAVEFORMATEX& format,
                         std::unique_ptr<WaveEndpoint>* endpoint) {
  SilenceAlsa();
  const int sampleFormat = CardSampleFormat(format);
  if (sampleFormat == SND_PCM_FORMAT_UNKNOWN) return WAVERR_BADFORMAT;
  snd_pcm_t* pcm = nullptr;
  const int opened = snd_pcm_open(&pcm, pcmName, input ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                                  SND_PCM_NONBLOCK);
  if (opened < 0) return opened == -EBUSY ? MMSYSERR_ALLOCATED : MMSYSERR_NODRIVER;
  if (snd_pcm_set_params(pcm, snd_pcm_format_t(sampleFormat), SND_PCM_ACCESS_RW_INTERLEAVED,
                         format.nChannels, format.nSamplesPerSec, 1, kLatencyUs) < 0) {
    snd_pcm_close(pcm);
    return WAVERR_BADFORMAT;
  }
  *endpoint = std::make_unique<CardEndpoint>(input, pcm, format);
  return MMSYSERR_NOERROR;
}

}  // namespace media
}  // namespace zk
