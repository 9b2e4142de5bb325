// The native side of AudioIn: a wave input device with its buffers, the
// started flag and the queue of filled buffers.
//
// The filled queue holds the indices of the buffers that the driver returned
// and the script has not taken yet, oldest first, each at most once. The
// driver's thread appends to it and the script's thread takes from it, both
// under the object's lock.
#pragma once

#include <stdint.h>

#include <deque>
#include <string>

#include "WaveDevice.h"

class AudioIn : public WaveDevice {
 public:
  // Opens the device; a failure reports module error 0 and leaves an object
  // without a usable device.
  AudioIn(const WaveFormatRecord& format, int32_t deviceNumber, void* context);
  ~AudioIn() override;

  void Open() override;
  void Close() override;
  void OnCompletion(WAVEHDR* header) override;
  void OnDriverNotice(UINT message, WAVEHDR* header) override;

  // Releases every buffer, then makes `count` buffers of `size` bytes and
  // queues them; a preparation failure releases them all again and reports
  // module error 6.
  void Alloc(int32_t count, int32_t size);
  // Queues every buffer and starts the device, once.
  void Start();
  void Stop();
  // The recorded bytes of the oldest filled buffer; false when none waits.
  bool TakeBuffer(std::string& bytes);

  bool Started() const { return StartedFlag != 0; }
  size_t FilledCount();

 private:
  void ReleaseBuffers();

  int32_t StartedFlag;
  std::deque<uint32_t> Filled;
  CRITICAL_SECTION Lock;
};

// The names of the wave input devices, device 0 first.
std::deque<std::string> WaveInDeviceNames();
