// The native side of AudioOut: a wave output device whose buffer list is the
// play queue, one entry per block handed to Play, oldest first.
//
// Entries leave the queue only on the script's thread, when the window
// handles the driver's done notice; a block therefore counts in the queue
// until that notice is dispatched.
#pragma once

#include <stdint.h>

#include <deque>
#include <string>

#include "WaveDevice.h"

class AudioOut : public WaveDevice {
 public:
  // Opens the device; a failure reports module error 0.
  AudioOut(const WaveFormatRecord& format, int32_t deviceNumber, void* context);
  ~AudioOut() override;

  void Open() override;
  // Waits for every queued block to be done, then resets and closes. A
  // paused device is reset first, since its blocks would never finish.
  void Close() override;
  void OnCompletion(WAVEHDR* header) override;
  void OnDriverNotice(UINT message, WAVEHDR* header) override;

  // Queues a copy of the block; a preparation or write failure reports
  // module error 6 and leaves the queue as it was.
  void Play(const char* bytes, size_t length);
  void Reset();
  void Pause();
  void Resume();
  int32_t QueueLength() const { return static_cast<int32_t>(Buffers.size()); }

 private:
  bool Paused;
};

// The names of the wave output devices, device 0 first.
std::deque<std::string> WaveOutDeviceNames();
