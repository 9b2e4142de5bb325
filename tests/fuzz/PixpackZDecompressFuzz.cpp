// libFuzzer entry point for the .Z decoder of pixpack: every input is
// decoded as it is and once more behind the magic and a flags byte taken
// made from its first byte (block mode or not, a width of 9 to 16), so that the fuzzer reaches the codes. The decoder
// may refuse, but never read outside the input, loop without end, or let
// an exception out.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "QuietEngine.h"
#include "ZDecompress.h"

namespace {

void Check(const std::string& input) {
  std::string exact = input;
  try {
    pixpack::string_t out(0);
    pixpack::ModuleZDecoder().Decode(reinterpret_cast<const uint8_t*>(exact.data()), (int32_t)exact.size(), out);
  } catch (const pixpack::class_exception&) {
    __builtin_trap();  // no input this small may exhaust memory
  }
  QuietEngine::Clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return QuietEngine::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestInput) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  Check(input);
  // Block mode or not, widths 9 to 16.
  if (size >= 1) Check(std::string("\x1f\x9d") + (char)((data[0] & 0x80) | (9 + (data[0] & 7))) + input.substr(1));
  return 0;
}
