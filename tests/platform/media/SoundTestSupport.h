// SoundTestSupport: a Windows folder of its own for each sound-device test,
// with the media settings file the test writes, and a recorder of the
// messages a device's callback receives (on the device's thread).
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "media/WavFile.h"

class SoundDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZELK_WINDIR", folder_.Path().c_str(), 1); }
  void TearDown() override { unsetenv("ZELK_WINDIR"); }

  // The devices of the text alone: a machine's sound cards are kept out
  // unless the text says how to treat them.
  void Settings(const std::string& text) {
    const bool saysCards = text.find("[SoundCards]") != std::string::npos;
    folder_.Write("zelkmedia.ini", saysCards ? text : text + "\n[SoundCards]\nList=no\n");
  }
  std::string PathOf(const std::string& name) const { return folder_ / name; }

  static WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
  }
  static std::string Wav(const WAVEFORMATEX& f, const std::string& samples) {
    return zk::media::WavHeader(f, uint32_t(samples.size())) + samples;
  }
  // n bytes counting up from `first`.
  static std::string Ramp(size_t n, int first = 0) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(char((first + int(i)) & 0xFF));
    return s;
  }

  TempFolder folder_;
};

// The messages of one device, in the order its callback got them.
class CallbackRecorder {
 public:
  struct Call {
    UINT message;
    LPWAVEHDR header;
  };

  static void Receive(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
    auto* self = reinterpret_cast<CallbackRecorder*>(instance);
    std::lock_guard<std::mutex> hold(self->lock_);
    self->calls_.push_back({message, reinterpret_cast<LPWAVEHDR>(param1)});
    self->changed_.notify_all();
  }
  DWORD_PTR Callback() const { return reinterpret_cast<DWORD_PTR>(&Receive); }
  DWORD_PTR Instance() { return reinterpret_cast<DWORD_PTR>(this); }

  // Whether `count` calls of the message arrived within the time.
  bool WaitFor(UINT message, size_t count, int milliseconds = 5000) {
    std::unique_lock<std::mutex> held(lock_);
    return changed_.wait_for(held, std::chrono::milliseconds(milliseconds),
                             [&] { return CountLocked(message) >= count; });
  }
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
  }
  size_t Count(UINT message) {
    std::lock_guard<std::mutex> hold(lock_);
    return CountLocked(message);
  }

 private:
  size_t CountLocked(UINT message) const {
    size_t n = 0;
    for (const Call& c : calls_) n += c.message == message;
    return n;
  }
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
};
