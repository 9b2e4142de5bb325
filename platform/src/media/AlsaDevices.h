// Layer-internal: the sound cards that ALSA finds, as wave devices and
// mixers after the test devices of the settings file.
//
// Card n of ALSA's order becomes the device numbered (test devices) + n, so
// without a settings file the first card is device 0 and WAVE_MAPPER opens
// it. Its wave input and output open the card's "plughw" device, which
// converts rate and channels where the card needs it; its mixer has the
// lines of every device (speakers, wave output, wave input with line in and
// microphone), each line's volume being the card's mixer element of that
// role when the card has one. The values stay ints here so that the rest of
// the layer needs no ALSA header.
#ifndef ZELK_PLATFORM_SRC_MEDIA_ALSADEVICES_H
#define ZELK_PLATFORM_SRC_MEDIA_ALSADEVICES_H

#include <windows.h>
#include <mmsystem.h>

#include <memory>
#include <vector>

#include "media/SoundDevices.h"
#include "media/WaveEndpoint.h"

namespace zk {
namespace media {

// One entry per card (snd_card_next), named after the card; none without a
// card or without ALSA's devices.
std::vector<SoundDeviceSettings> ListSoundCards();

// The snd_pcm_format_t of a device format's samples: SND_PCM_FORMAT_U8 for
// 8 bits, SND_PCM_FORMAT_S16_LE for 16, SND_PCM_FORMAT_UNKNOWN otherwise.
int CardSampleFormat(const WAVEFORMATEX& format);

// Opens the card's capture or playback in the format; MMSYSERR_ALLOCATED
// when the card is busy, WAVERR_BADFORMAT when it takes no such format.
MMRESULT OpenCardEndpoint(bool input, int card, const WAVEFORMATEX& format,
                          std::unique_ptr<WaveEndpoint>* endpoint);
// The same on any ALSA PCM by its name (the card's is "plughw:N"; tests
// take ALSA's "null" PCM, which needs no card).
MMRESULT OpenPcmEndpoint(bool input, const char* pcmName, const WAVEFORMATEX& format,
                         std::unique_ptr<WaveEndpoint>* endpoint);

// The volume of a card's mixer line, given by the line's component type,
// in 0 .. 65535 over the element's own range; channel 0 is left, 1 right
// (both the one value of a mono element). False when the card has no
// element for that line or the mixer cannot be read.
bool CardLineHasVolume(int card, DWORD componentType);
bool CardLineVolume(int card, DWORD componentType, UINT channel, DWORD* value);
bool SetCardLineVolume(int card, DWORD componentType, UINT channel, DWORD value);

}  // namespace media
}  // namespace zk

#endif
