/*
 * Plays blocks through the Windows waveOut functions, keeping each one in Buffers from Play until
 * its done notice is handled. The driver's notice is only passed on by OnDriverNotice;
 * OnCompletion later finds the block by its header and drops it from the queue. Pause and Resume
 * maintain the Paused flag, which Close consults before it waits for the queue to drain.
 */
#include "AudioOut.h"

#include <string.h>

#include "MediaFrame.h"

AudioOut::AudioOut(const WaveFormatRecord& format, int32_t deviceNumber, void* context)
    : WaveDevice(format, deviceNumber, context), Paused(false) {
  Open();
}

AudioOut::~AudioOut() { Close(); }

void AudioOut::Open() {
  HWAVEOUT handle = 0;
  const MMRESULT answer =
      waveOutOpen(&handle, DeviceID(), FormatRecord.Format(), reinterpret_cast<DWORD_PTR>(&WaveDevice::WaveCallback),
                  reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
  Device = answer == MMSYSERR_NOERROR ? handle : 0;
  if (answer != MMSYSERR_NOERROR) ZMM_ERROR(ZMM_CANT_OPEN_DRIVER);
  Playing = 0;
  Paused = false;
}

void AudioOut::Close() {
  // The reset marks the held blocks done, which lets the wait below end.
  if (Paused && Device) waveOutReset(Device);
  Paused = false;
  for (auto& buffer : Buffers) {
    while (Device && !(__atomic_load_n(&buffer->Header.dwFlags, __ATOMIC_ACQUIRE) & WHDR_DONE)) Sleep(1);
  }
  Playing = 0;
  if (Device) waveOutReset(Device);
  for (auto& buffer : Buffers) waveOutUnprepareHeader(Device, &buffer->Header, sizeof(WAVEHDR));
  Buffers.clear();
  if (Device) waveOutClose(Device);
  Device = 0;
}

void AudioOut::Play(const char* bytes, size_t length) {
  Playing = 1;
  std::unique_ptr<WaveBuffer> buffer = MakeBuffer(length);
  if (length) memcpy(buffer->Data.data(), bytes, length);
  // The header lives in the heap buffer, so this pointer stays valid when ownership moves into the
  // list.
  WAVEHDR* header = &buffer->Header;
  Buffers.push_back(std::move(buffer));
  if (waveOutPrepareHeader(Device, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
    Buffers.pop_back();
    ZMM_ERROR(ZMM_AUDIO_REG_ERROR);
    return;
  }
  // A block the device refused would never be done, and closing would wait
  // for it for ever: it leaves the queue as a failed preparation does.
  if (waveOutWrite(Device, header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
    waveOutUnprepareHeader(Device, header, sizeof(WAVEHDR));
    Buffers.pop_back();
    ZMM_ERROR(ZMM_AUDIO_REG_ERROR);
  }
}

void AudioOut::OnDriverNotice(UINT message, WAVEHDR* header) {
  if (message == WOM_DONE) Notify(header);
}

void AudioOut::OnCompletion(WAVEHDR* header) {
  // The list size stands for not found; a notice whose block has already left the queue is
  // ignored.
  size_t owner = Buffers.size();
  for (size_t i = 0; i < Buffers.size(); ++i)
    if (&Buffers[i]->Header == header) {
      owner = i;
      break;
    }
  if (owner == Buffers.size()) return;
  waveOutUnprepareHeader(Device, header, sizeof(WAVEHDR));
  // Everything up to the finished block goes: with A, B, C queued, a notice for B leaves only C.
  Buffers.erase(Buffers.begin(), Buffers.begin() + static_cast<long>(owner) + 1);
}

void AudioOut::Reset() {
  // Only the first call after a Play resets the device. The returned blocks stay in the queue
  // until their notices are handled.
  if (!Playing) return;
  Playing = 0;
  waveOutReset(Device);
}

void AudioOut::Pause() {
  waveOutPause(Device);
  Paused = true;
}

void AudioOut::Resume() {
  waveOutRestart(Device);
  Paused = false;
}

std::deque<std::string> WaveOutDeviceNames() {
  std::deque<std::string> names;
  const UINT count = waveOutGetNumDevs();
  for (UINT i = 0; i < count; ++i) {
    WAVEOUTCAPSA caps;
    memset(&caps, 0, sizeof caps);
    // An unreadable device keeps its place with an empty name, so list positions match device
    // numbers.
    if (waveOutGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR) caps.szPname[0] = 0;
    caps.szPname[sizeof caps.szPname - 1] = 0;
    names.push_back(caps.szPname);
  }
  return names;
}
