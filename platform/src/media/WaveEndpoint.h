// Layer-internal: where the samples of an open wave device go to or come
// from.
//
// A wave handle (WaveDevices.cpp) owns the queue of headers, the device
// thread and the callbacks; its endpoint only moves the samples of one
// buffer at a time. A test device of the settings file moves them at once,
// or after their playing time with Timing=realtime; a sound card's transfer
// takes the samples' own time. Such a paced transfer runs on the device
// thread without the device's lock, and looks at `stop` between its steps,
// so that a reset, a pause or a close ends it within one step; the realtime
// test device so drives the same path as a card.
#ifndef ZELK_PLATFORM_SRC_MEDIA_WAVEENDPOINT_H
#define ZELK_PLATFORM_SRC_MEDIA_WAVEENDPOINT_H

#include <windows.h>
#include <mmsystem.h>

#include <functional>
#include <memory>

#include "media/SoundDevices.h"

namespace zk {
namespace media {

class WaveEndpoint {
 public:
  virtual ~WaveEndpoint() = default;

  // Whether a transfer lasts as long as its samples (the hardware keeps the
  // pace); then no clock of the device thread is needed.
  virtual bool Paced() const { return false; }

  // An input with nothing more to deliver: no buffer is filled.
  virtual bool Exhausted() const { return false; }

  // Moves the buffer's whole sample frames from byte *done on: fills an
  // input buffer (and sets its dwBytesRecorded) or plays an output block.
  // True when the buffer is complete; false when `stop` ended the transfer
  // early, *done then telling how far it came, so that it can go on later.
  virtual bool Transfer(LPWAVEHDR header, DWORD* done, const std::function<bool()>& stop) = 0;

  // An output paused (true) or going on (false), told by the device thread
  // whenever it stops or starts moving buffers for that reason, so that
  // what a card still holds stops sounding with the pause.
  virtual void Hold(bool) {}

  // A reset: what the endpoint still holds of earlier buffers is dropped.
  virtual void Discard() {}
};

// The endpoint of a test device (null or file) of the settings file; an
// input file that cannot be read or holds another format fails the open.
MMRESULT OpenTestEndpoint(bool input, const SoundDeviceSettings& settings, const WAVEFORMATEX& format,
                          std::unique_ptr<WaveEndpoint>* endpoint);

}  // namespace media
}  // namespace zk

#endif
