/*
 * Turns bytes in memory into a described run of PCM samples, and a format into the header that
 * goes before such samples. The reader walks the chunks in file order and returns at the first
 * "data" chunk, which must come after a "fmt " chunk that passes the device format check. It
 * copies no samples: the result is an offset and size into the caller's bytes.
 */
#include "media/WavFile.h"

#include <cstring>

namespace zk {
namespace media {

namespace {

// Put together byte by byte, so neither alignment nor the machine's byte order matters.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char(v >> 8));
}

}  // namespace

bool IsDevicePcm(const WAVEFORMATEX& f) {
  if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f.nChannels != 1 && f.nChannels != 2) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
  if (f.nSamplesPerSec < 1 || f.nSamplesPerSec > 192000) return false;
  // For 16-bit stereo at 44100 the block is 4 bytes and the rate 176400.
  if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8) return false;
  return f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

bool ReadWav(const uint8_t* bytes, size_t size, WavContents* out) {
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return false;
  bool haveFormat = false;
  size_t at = 12;
  // The offset never passes the size, so this subtraction cannot wrap.
  while (size - at >= 8) {
    const uint8_t* chunk = bytes + at;
    const size_t length = Le32(chunk + 4);
    const size_t room = size - at - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || length > room) return false;
      WAVEFORMATEX& f = out->format;
      f.wFormatTag = Le16(chunk + 8);
      f.nChannels = Le16(chunk + 10);
      f.nSamplesPerSec = Le32(chunk + 12);
      f.nAvgBytesPerSec = Le32(chunk + 16);
      f.nBlockAlign = Le16(chunk + 20);
      f.wBitsPerSample = Le16(chunk + 22);
      f.cbSize = 0;
      if (!IsDevicePcm(f)) return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return false;
      const size_t data = length < room ? length : room;
      out->dataOffset = at + 8;
      // With 4-byte blocks, 1003 bytes are cut to 1000.
      out->dataSize = data - data % out->format.nBlockAlign;
      return true;
    }
    if (length > room) return false;
    // Chunks are padded to an even length.
    const size_t next = 8 + length + (length & 1);
    if (next > size - at) return false;
    at += next;
  }
  return false;
}

std::string WavHeader(const WAVEFORMATEX& f, uint32_t dataSize) {
  std::string s = "RIFF";
  // The RIFF length leaves out its own first 8 bytes: 44 - 8 = 36.
  Put32(s, 36 + dataSize);
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, f.wFormatTag);
  Put16(s, f.nChannels);
  Put32(s, f.nSamplesPerSec);
  Put32(s, f.nAvgBytesPerSec);
  Put16(s, f.nBlockAlign);
  Put16(s, f.wBitsPerSample);
  s += "data";
  Put32(s, dataSize);
  return s;
}

}  // namespace media
}  // namespace zk
