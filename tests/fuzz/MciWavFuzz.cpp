// libFuzzer entry point for the WAV reader of the media control interface
// and the file devices: every input is read as a file. What it accepts must
// lie inside the input, be a format the devices take, and read back the same
// after being written out again with the header the devices write.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // A copy of exactly the input's length, so that any read past it is seen.
  const std::vector<uint8_t> bytes(data, data + size);
  zk::media::WavContents wav;
  if (!zk::media::ReadWav(bytes.data(), bytes.size(), &wav)) return 0;
  if (!zk::media::IsDevicePcm(wav.format)) std::abort();
  if (wav.dataOffset > size || wav.dataSize > size - wav.dataOffset) std::abort();
  if (wav.dataSize % wav.format.nBlockAlign != 0) std::abort();
  const std::string again = zk::media::WavHeader(wav.format, uint32_t(wav.dataSize)) +
                            std::string(reinterpret_cast<const char*>(bytes.data()) + wav.dataOffset, wav.dataSize);
  zk::media::WavContents reread;
  if (!zk::media::ReadWav(reinterpret_cast<const uint8_t*>(again.data()), again.size(), &reread)) std::abort();
  if (std::memcmp(&reread.format, &wav.format, sizeof wav.format) != 0 || reread.dataSize != wav.dataSize)
    std::abort();
  return 0;
}
