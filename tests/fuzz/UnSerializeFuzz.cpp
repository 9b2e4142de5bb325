// libFuzzer entry point for the unserializer: every input is read as a
// serialized block (both forms) by an engine of its own, so that instance
// records also reach class look-up, reconstruction and the reading hooks.
// The answer does not matter; the reader must never crash, hang or touch
// memory outside the input.
#include <stddef.h>
#include <stdint.h>

#include "MemBuffer.h"
#include "QuietEngine.h"
#include "Variable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return QuietEngine::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestInput) return 0;
  Variable source = InputString(data, size);
  Variable value;
  VarSerial::UnSerialize(value, source);
  QuietEngine::Clear();
  VarSerial::GetSerializedBlockSize(source, 0);
  QuietEngine::Clear();
  return 0;
}
