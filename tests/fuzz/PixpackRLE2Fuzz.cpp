// libFuzzer entry point for the RLE2 decoder of pixpack: every input is
// decoded as it is and once more behind a correct magic, so that the fuzzer
// reaches the tokens behind it. A decoder may refuse, but never read
// outside the input; what it accepts must code again into bytes that
// decode to the same data, and any input must survive the round trip
// through the encoder.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "RunLength.h"
#include "QuietEngine.h"
#include "Variable.h"

namespace {

std::string Bytes(const Variable& v) { return v.GetData() ? std::string(v.GetData(), v.GetLen()) : std::string(); }

void RoundTrip(const std::string& data) {
  Variable coded, back;
  if (!pixpack::EncodeRLE2(reinterpret_cast<const uint8_t*>(data.data()), (int32_t)data.size(), coded)) __builtin_trap();
  const std::string c = Bytes(coded);
  if (data.empty()) return;
  if (!pixpack::DecodeRLE2(reinterpret_cast<const uint8_t*>(c.data()), (int32_t)c.size(), back) || Bytes(back) != data)
    __builtin_trap();
}

void Check(const std::string& input) {
  // A copy of exactly the input's length, so that any read past it is seen.
  std::string exact = input;
  Variable out;
  if (pixpack::DecodeRLE2(reinterpret_cast<const uint8_t*>(exact.data()), (int32_t)exact.size(), out)) RoundTrip(Bytes(out));
  QuietEngine::Clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return QuietEngine::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestInput) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  Check(input);
  Check(std::string("RLE2") + input);
  RoundTrip(input);
  QuietEngine::Clear();
  return 0;
}
