// The test devices' endpoints: the null device records silence and drops
// what it plays; the file device records the samples of its input file and
// then silence (or nothing more, with AfterInput=hold), and appends what it
// plays to its output file, which starts over with the first block of each
// open. With Timing=realtime a buffer completes after its samples' playing
// time, which starts over when the device thread stops the transfer (a
// pause or reset); otherwise at once.
#include <windows.h>
#include <mmsystem.h>

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "media/WavFile.h"
#include "media/WaveEndpoint.h"

namespace zk {
namespace media {
namespace {

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  FILE* f = ZkFopen(path.c_str(), "rb");
  if (!f) return false;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->append(chunk, n);
  std::fclose(f);
  return true;
}

class TestEndpoint : public WaveEndpoint {
 public:
  TestEndpoint(bool input, const SoundDeviceSettings& settings, const WAVEFORMATEX& format)
      : input_(input), settings_(settings), format_(format) {}
  ~TestEndpoint() override {
    if (out_) std::fclose(out_);
  }

  // The samples of the input file, or the output file checked for writing.
  MMRESULT Attach() {
    const SoundDeviceSettings& s = settings_;
    if (!s.fileDevice) return MMSYSERR_NOERROR;
    if (input_) {
      if (s.input.empty()) return MMSYSERR_NOERROR;
      std::string bytes;
      if (!ReadWholeFile(s.input, &bytes)) return MMSYSERR_NODRIVER;
      if (bytes.compare(0, 4, "RIFF") == 0) {
        WavContents wav;
        if (!ReadWav(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &wav))
          return WAVERR_BADFORMAT;
        // Samples of another format would be read as noise.
        const WAVEFORMATEX& f = format_;
        if (wav.format.nChannels != f.nChannels || wav.format.nSamplesPerSec != f.nSamplesPerSec ||
            wav.format.wBitsPerSample != f.wBitsPerSample)
          return WAVERR_BADFORMAT;
        source_ = bytes.substr(wav.dataOffset, wav.dataSize);
      } else {
        source_ = std::move(bytes);
      }
      return MMSYSERR_NOERROR;
    }
    if (s.output.empty()) return MMSYSERR_NOERROR;
    // A file that cannot be written fails the open rather than each block.
    FILE* probe = ZkFopen(s.output.c_str(), "ab");
    if (!probe) return MMSYSERR_NODRIVER;
    std::fclose(probe);
    outPath_ = s.output;
    wavOut_ = outPath_.size() >= 4 && strcasecmp(outPath_.c_str() + outPath_.size() - 4, ".wav") == 0;
    return MMSYSERR_NOERROR;
  }

  // With AfterInput=hold an input whose samples are all delivered fills no
  // more buffers: a test that records a file knows how many it gets.
  bool Exhausted() const override {
    return input_ && settings_.holdAfterInput && readAt_ >= source_.size();
  }

  bool Paced() const override { return settings_.realTime; }

  bool Transfer(LPWAVEHDR h, DWORD* done, const std::function<bool()>& stop) override {
    if (settings_.realTime) {
      using Clock = std::chrono::steady_clock;
      const auto until =
          Clock::now() + std::chrono::microseconds(uint64_t(h->dwBufferLength) * 1000000u / format_.nAvgBytesPerSec);
      for (auto now = Clock::now(); now < until; now = Clock::now()) {
        if (stop()) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(2)));
      }
      if (stop()) return false;
    }
    if (input_)
      Fill(h);
    else
      Play(h);
    *done = h->dwBufferLength;
    return true;
  }

 private:
  void Fill(LPWAVEHDR h) {
    size_t size = h->dwBufferLength - h->dwBufferLength % format_.nBlockAlign;
    const size_t fromSource = readAt_ < source_.size() ? std::min(size, source_.size() - readAt_) : 0;
    if (settings_.holdAfterInput) size = fromSource;
    if (fromSource) std::memcpy(h->lpData, source_.data() + readAt_, fromSource);
    readAt_ += fromSource;
    std::memset(h->lpData + fromSource, format_.wBitsPerSample == 8 ? 0x80 : 0, size - fromSource);
    h->dwBytesRecorded = DWORD(size);
  }

  void Play(LPWAVEHDR h) {
    if (!out_ && !outPath_.empty()) {
      // The file starts over with the first block, not at the open: opening
      // a device only to reach its mixer leaves what was played before.
      out_ = ZkFopen(outPath_.c_str(), "w+b");
      outPath_.clear();
      if (out_ && wavOut_) {
        const std::string header = WavHeader(format_, 0);
        std::fwrite(header.data(), 1, header.size(), out_);
      }
    }
    if (!out_) return;
    const size_t size = h->dwBufferLength - h->dwBufferLength % format_.nBlockAlign;
    if (size) std::fwrite(h->lpData, 1, size, out_);
    written_ += uint32_t(size);
    if (wavOut_) {
      const std::string header = WavHeader(format_, written_);
      std::fseek(out_, 0, SEEK_SET);
      std::fwrite(header.data(), 1, header.size(), out_);
      std::fseek(out_, 0, SEEK_END);
    }
    std::fflush(out_);
  }

  bool input_;
  SoundDeviceSettings settings_;
  WAVEFORMATEX format_;
  std::string source_;   // the input file's samples
  size_t readAt_ = 0;    // how many of them are delivered
  std::string outPath_;  // the output file until its first block is written
  FILE* out_ = nullptr;
  uint32_t written_ = 0;
  bool wavOut_ = false;
};

}  // namespace

MMRESULT OpenTestEndpoint(bool input, const SoundDeviceSettings& settings, const WAVEFORMATEX& format,
                          std::unique_ptr<WaveEndpoint>* endpoint) {
  auto test = std::make_unique<TestEndpoint>(input, settings, format);
  if (MMRESULT failed = test->Attach()) return failed;
  *endpoint = std::move(test);
  return MMSYSERR_NOERROR;
}

}  // namespace media
}  // namespace zk
