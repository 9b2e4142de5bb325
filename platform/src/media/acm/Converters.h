// Layer-internal: the converters behind compression-manager streams.
//
// A converter turns source bytes into destination bytes and keeps what a
// stream needs between blocks: a partial source frame or block, and for
// rate changes the last frame and the running positions, so that a stream
// cut into blocks of any length gives the same bytes as one block. Output
// goes to a vector; the stream hands it out as the caller's room allows.
#ifndef ZELK_PLATFORM_SRC_MEDIA_ACM_CONVERTERS_H
#define ZELK_PLATFORM_SRC_MEDIA_ACM_CONVERTERS_H

#include "media/acm/AcmFormats.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zk {
namespace acm {

class Converter {
 public:
  virtual ~Converter() = default;
  // Forgets everything of the stream so far (ACM_STREAMCONVERTF_START).
  virtual void Start() = 0;
  // Converts `length` bytes; with `end` the held samples are flushed too (a
  // partial GSM block is completed with silence).
  virtual void Convert(const uint8_t* source, size_t length, bool end, std::vector<uint8_t>* out) = 0;
  // Destination bytes that `sourceBytes` can give at most, and source bytes
  // that give at most `destinationBytes` (acmStreamSize).
  virtual DWORD DestinationSize(DWORD sourceBytes) const = 0;
  virtual DWORD SourceSize(DWORD destinationBytes) const = 0;
  // The unit of ACM_STREAMCONVERTF_BLOCKALIGN: bytes of one source block.
  virtual DWORD SourceBlock() const = 0;
};

// The converter between two formats, or null when the driver has none
// (PCM <-> PCM, GSM <-> 16-bit mono 8000 Hz PCM).
std::unique_ptr<Converter> MakeConverter(const FormatInfo& source, const FormatInfo& destination);

std::unique_ptr<Converter> MakePcmConverter(const FormatInfo& source, const FormatInfo& destination);
std::unique_ptr<Converter> MakeGsmEncoder();
std::unique_ptr<Converter> MakeGsmDecoder();

}  // namespace acm
}  // namespace zk

#endif
