// Layer-internal: the sound devices listed in "zelkmedia.ini", the sound
// cards after them, and their shared state.
//
// The settings file is read again whenever the devices are counted or one is
// opened, so a test can point ZELK_WINDIR at a folder of its own and list the
// devices it needs. Device n is section [Device<n>], the sections counted from
// 0 up to the first missing one; each gives one wave input, one wave output
// and one mixer, all numbered n. The cards that ALSA finds follow in its
// order, so a machine without a card lists exactly the configured devices. What the mixer's lines hold (volumes, the
// last peak of the input) lives per device number here, so that every mixer
// handle and wave handle of a device sees the same values.
#ifndef ZELK_PLATFORM_SRC_MEDIA_SOUNDDEVICES_H
#define ZELK_PLATFORM_SRC_MEDIA_SOUNDDEVICES_H

#include <windows.h>
#include <mmsystem.h>

#include <string>
#include <vector>

namespace zk {
namespace media {

extern const char kMediaSettingsFile[];  // "zelkmedia.ini"

struct SoundDeviceSettings {
  std::string name;      // the product name of the caps (at most 31 characters)
  bool fileDevice = false;  // else the null device: silence in, output dropped
  std::string input;     // PCM WAV file (or raw samples) that recording reads
  std::string output;    // file that playing writes (a WAV file if it ends in .wav)
  bool realTime = false; // buffers take their playing time, else complete at once
  bool holdAfterInput = false;  // after the input's samples no buffer is filled, else silence
  UINT lineChannels = 2; // of every mixer line
  bool microphoneControls = true;
  int card = -1;         // the ALSA card number of a sound card; -1 for a test device
  // The ALSA PCM that a device of kind "alsa" opens by name ("default", a
  // sound server's PCM, "null", a loopback, ...); empty for the others.
  std::string pcm;
};

std::vector<SoundDeviceSettings> ListSoundDevices();

// The device the number names, WAVE_MAPPER giving device 0; false when there
// is none.
bool FindSoundDevice(UINT number, UINT* index, SoundDeviceSettings* settings);

// The wave device number a wave handle was opened on; false for another handle.
bool WaveInDeviceOf(HWAVEIN handle, UINT* index);
bool WaveOutDeviceOf(HWAVEOUT handle, UINT* index);

// The per-device values of the mixer. Channels are 0 and 1.
DWORD LineVolume(UINT device, DWORD lineId, UINT channel);
void SetLineVolume(UINT device, DWORD lineId, UINT channel, DWORD value);
// Peak of the samples the input last delivered, -32768 .. 32767 per channel.
LONG InputPeak(UINT device, UINT channel);
void SetInputPeak(UINT device, UINT channel, LONG value);

}  // namespace media
}  // namespace zk

#endif
