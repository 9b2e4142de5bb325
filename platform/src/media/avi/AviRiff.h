// Layer-internal: the RIFF layout of AVI files, apart from any file handle
// so that the reader can be fed bytes from anywhere (the fuzz target).
//
// Reading keeps the streams' headers and formats and, per stream, where each
// sample's bytes are: the sample chunks ("NNdb", "NNdc", "NNwb" with NN the
// stream's number) are found by walking the "movi" lists of the "AVI " and
// "AVIX" parts, so a file whose "idx1" is missing or wrong still reads.
// Every size is checked against the bytes there are; a lying size ends the
// walk instead of reaching past the data.
//
// Writing puts the headers into a fixed room at the front (kAviHeaderRoom
// bytes, the rest filled by a "JUNK" chunk), so that the sample chunks can
// go to the file as they come and the headers and "idx1" are written at the
// end, when the counts are known.
#ifndef ZELK_PLATFORM_SRC_MEDIA_AVI_AVIRIFF_H
#define ZELK_PLATFORM_SRC_MEDIA_AVI_AVIRIFF_H

#include "platform/winvfw.h"

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace zk {
namespace avi {

struct AviSample {
  uint32_t Offset;  // of the sample's bytes, from the start of the file
  uint32_t Size;
  uint32_t Flags;  // AVIIF_KEYFRAME for every sample of this layer
};

struct AviStreamData {
  AVISTREAMINFOA Info;  // dwLength is the number of samples found
  std::string Format;  // the "strf" chunk
  std::vector<AviSample> Samples;
};

// The main header's frame size is not kept: each stream has its own.
struct AviContents {
  std::vector<AviStreamData> Streams;
};

// False when the bytes are no RIFF "AVI " file or have no stream header.
bool ParseAvi(const uint8_t* bytes, size_t size, AviContents* out);

// The front room of a written file: "RIFF", "hdrl" and "JUNK"; the "movi"
// list begins there.
constexpr uint32_t kAviHeaderRoom = 4096;
// Where the first sample chunk of a written file begins.
constexpr uint32_t kAviFirstChunk = kAviHeaderRoom + 12;

// The "RIFF", "hdrl" and "JUNK" bytes of a written file, exactly
// kAviHeaderRoom long; false when the headers do not fit. fileSize is the
// size of the whole file.
bool BuildAviHeaders(const std::vector<AviStreamData>& streams, uint32_t fileSize, std::string* out);
// The "idx1" chunk of the streams' samples, offsets from the "movi" tag.
std::string BuildAviIndex(const std::vector<AviStreamData>& streams);

// The sample chunk id of stream n: "00db" for an uncompressed bitmap, "00dc"
// for a compressed one, "00wb" for sound.
uint32_t ChunkId(int stream, const AVISTREAMINFOA& info, const std::string& format);

}  // namespace avi
}  // namespace zk

#endif
