// libFuzzer entry point for the unpacker: every input is unpacked as a
// packed block of any form (stored, LZW with and without its check value,
// packed serialized values) by an engine of its own, as a library module's
// resource or a data file would be. The answer does not matter; the unpacker
// must never crash, hang, allocate what the input cannot fill, or touch
// memory outside the input.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "Engine.h"
#include "Owner.h"
#include "Packing.h"
#include "Variable.h"
#include "ZVConnect.h"

namespace {

// An engine that keeps quiet: most inputs raise errors, and printing them
// would drown the fuzzer's own output.
class QuietEngine : public Engine {
 public:
  explicit QuietEngine(ZVConnect* registry) : Engine(registry) {}
  void ErrorOutput(const char*) override {}
  void DataOutput(const char*) override {}
};

// Made once before the first input; it lives until the process ends.
QuietEngine* engine = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Owner::SetIniFileName("/nonexistent/zelk-fuzz.ini");
  engine = new QuietEngine(new ZVConnect);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x100000) return 0;
  Variable packed(ZV_STRING, (int32_t)size);
  if (size) memcpy(packed.GetData(), data, size);
  Variable value;
  VarPack::LZWDecomp(value, packed);
  engine->ClearErrorStatus();
  VarPack::GetPackSize(packed);
  engine->ClearErrorStatus();
  return 0;
}
