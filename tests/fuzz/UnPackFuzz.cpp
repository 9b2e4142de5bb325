// libFuzzer entry point for the unpacker: every input is unpacked as a
// packed block of any form (stored, LZW with and without its check value,
// packed serialized values) by an engine of its own, as a library module's
// resource or a data file would be. The answer does not matter; the unpacker
// must never crash, hang, allocate what the input cannot fill, or touch
// memory outside the input.
#include <stddef.h>
#include <stdint.h>

#include "Packing.h"
#include "QuietEngine.h"
#include "Variable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return QuietEngine::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestInput) return 0;
  Variable packed = InputString(data, size);
  Variable value;
  VarPack::LZWDecomp(value, packed);
  QuietEngine::Clear();
  VarPack::GetPackSize(packed);
  QuietEngine::Clear();
  return 0;
}
