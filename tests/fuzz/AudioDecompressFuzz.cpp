// libFuzzer entry point for the unpacking of packed sound: the first input
// byte picks the width (8 or 16 bits), the rest is the block, with the
// width's marker in front most of the time so that the core's unpacker and
// the code tables behind it are reached. The unpacking must never crash,
// read past a table, or write the caller's block.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "AudioPacking.h"
#include "QuietEngine.h"
#include "Variable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return QuietEngine::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kLargestInput) return 0;
  const int bits = data[0] & 1 ? 16 : 8;
  std::vector<uint8_t> block;
  if (data[0] & 2) {
    const char* marker = bits == 8 ? "08" : "16";
    block.assign(marker, marker + 2);
  }
  block.insert(block.end(), data + 1, data + size);
  Variable packed = InputString(block.data(), block.size());
  Variable samples;
  mediakit::UnpackAudioBlock(packed, bits, samples);
  QuietEngine::Clear();
  if (packed.GetLen() != (int32_t)block.size() ||
      (!block.empty() && memcmp(packed.GetData(), block.data(), block.size()) != 0))
    __builtin_trap();
  // What came out packs again; the packer must take any sample block.
  if (samples.IsString() && samples.GetLen() > 0) {
    Variable again;
    mediakit::PackAudioBlock(reinterpret_cast<const unsigned char*>(samples.GetData()), samples.GetLen(), bits, again);
  }
  QuietEngine::Clear();
  return 0;
}
