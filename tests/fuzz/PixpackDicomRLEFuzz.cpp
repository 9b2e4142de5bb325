// libFuzzer entry point for the DICOM RLE decoder of pixpack: the first
// input byte picks the byte order, the rest is the block, read as it is and
// once more behind a header of a plausible segment count whose offsets
// split the rest evenly. The decoder may refuse, but never read outside the
// block, and what it answers is always a whole number of samples.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "QuietEngine.h"
#include "RunLength.h"
#include "Variable.h"

namespace {

void Check(const std::string& block, bool reversed, int32_t segments) {
  std::string exact = block;
  Variable out;
  pixpack::DecodeDicomRLE(reinterpret_cast<const uint8_t*>(exact.data()), (int32_t)exact.size(), reversed, out);
  if (out.GetType() == ZV_STRING && segments > 0 && out.GetLen() % segments != 0) __builtin_trap();
  QuietEngine::Clear();
}

std::string Little32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += (char)(v >> (8 * i));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return QuietEngine::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kLargestInput) return 0;
  const bool reversed = data[0] & 1;
  const int32_t n = 1 + (data[0] >> 1) % 15;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  const int32_t claimed = body.size() >= 4 ? (int32_t)((uint8_t)body[0] | (uint8_t)body[1] << 8) : 0;
  Check(body, reversed, claimed >= 1 && claimed <= 15 ? claimed : 0);
  std::string header = Little32((uint32_t)n);
  const uint32_t start = 4 + 4 * n;
  for (int32_t k = 0; k < n; ++k) header += Little32(start + (uint32_t)(body.size() * k / n));
  Check(header + body, reversed, n);
  return 0;
}
