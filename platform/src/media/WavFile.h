// Layer-internal: PCM WAV files as the sound devices and the media control
// interface read and write them.
//
// A file is a RIFF "WAVE" form with a "fmt " chunk (a WAVEFORMATEX, PCM of 1
// or 2 channels of 8 or 16 bits) and a "data" chunk; other chunks are
// skipped. The reader works on bytes in memory and never trusts a chunk
// length: a chunk running past the end is cut to what is there for "data"
// and refused for "fmt ".
#ifndef ZELK_PLATFORM_SRC_MEDIA_WAVFILE_H
#define ZELK_PLATFORM_SRC_MEDIA_WAVFILE_H

#include <windows.h>
#include <mmsystem.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zk {
namespace media {

struct WavContents {
  WAVEFORMATEX format;
  size_t dataOffset;  // of the samples within the bytes read
  size_t dataSize;    // whole blocks only
};

// Whether the format is one the devices take: PCM, 1 or 2 channels, 8 or 16
// bits, a rate of 1 .. 192000, and block align and byte rate that agree.
bool IsDevicePcm(const WAVEFORMATEX& format);

// False for anything but a PCM WAV file of a format IsDevicePcm takes.
bool ReadWav(const uint8_t* bytes, size_t size, WavContents* out);

// The 44-byte header of a PCM WAV file holding dataSize bytes of samples.
std::string WavHeader(const WAVEFORMATEX& format, uint32_t dataSize);

}  // namespace media
}  // namespace zk

#endif
