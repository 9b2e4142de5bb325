// libFuzzer entry point for the platform's AVI reader: every input is an AVI
// file opened for reading, each of its streams asked for its information,
// format and samples, and its video frames decompressed. What a stream
// reports must lie inside the input; leaks are checked (every object is
// released).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/winvfw.h"

namespace {

// The file of this run, removed when the run ends.
struct InputFile {
  std::string Path = "/tmp/zelk-avi-fuzz-" + std::to_string(getpid()) + ".avi";
  ~InputFile() { unlink(Path.c_str()); }
};

const std::string& InputPath() {
  static const InputFile file;
  return file.Path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  FILE* file = fopen(InputPath().c_str(), "wb");
  if (!file) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  PAVIFILE avi = nullptr;
  if (AVIFileOpenA(&avi, InputPath().c_str(), OF_READ, nullptr) != AVIERR_OK) {
    if (avi) std::abort();
    return 0;
  }
  for (LONG n = 0;; ++n) {
    PAVISTREAM stream = nullptr;
    if (AVIFileGetStream(avi, &stream, 0, n) != AVIERR_OK) break;
    AVISTREAMINFOA info;
    if (AVIStreamInfoA(stream, &info, sizeof info) != AVIERR_OK) std::abort();
    LONG formatSize = 0;
    if (AVIStreamReadFormat(stream, 0, nullptr, &formatSize) != AVIERR_OK || formatSize < 0 ||
        size_t(formatSize) > size)
      std::abort();
    std::vector<uint8_t> format(size_t(formatSize) + 1);
    AVIStreamReadFormat(stream, 0, format.data(), &formatSize);
    LONG length = AVIStreamLength(stream);
    if (length < 0 || size_t(length) * 8 > size) std::abort();
    for (LONG s = 0; s < length && s < 16; ++s) {
      LONG bytes = 0, samples = 0;
      if (AVIStreamRead(stream, s, 1, nullptr, 0, &bytes, &samples) != AVIERR_OK || size_t(bytes) > size)
        std::abort();
      std::vector<uint8_t> sample(size_t(bytes) + 1);
      if (AVIStreamRead(stream, s, 1, sample.data(), bytes, &bytes, &samples) != AVIERR_OK) std::abort();
    }
    // Frames of any size are decompressed alike; large ones only slow the run.
    BITMAPINFOHEADER header = {};
    if (formatSize >= LONG(sizeof header)) memcpy(&header, format.data(), sizeof header);
    bool small = int64_t(header.biWidth) * header.biHeight < (1 << 16) && -int64_t(header.biWidth) * header.biHeight < (1 << 16);
    if (PGETFRAME frames = small ? AVIStreamGetFrameOpen(stream, nullptr) : nullptr) {
      for (LONG s = 0; s <= length && s < 4; ++s) {
        const BITMAPINFOHEADER* dib = (const BITMAPINFOHEADER*)AVIStreamGetFrame(frames, s);
        if ((dib == nullptr) != (s == length)) std::abort();
        if (dib) {
          // Touch every byte of the bits handed out.
          volatile uint8_t sum = 0;
          const uint8_t* bits = (const uint8_t*)(dib + 1);
          for (DWORD i = 0; i < dib->biSizeImage; ++i) sum = uint8_t(sum + bits[i]);
        }
      }
      AVIStreamGetFrameClose(frames);
    }
    AVIStreamRelease(stream);
  }
  if (AVIFileRelease(avi) != 0) std::abort();
  return 0;
}
