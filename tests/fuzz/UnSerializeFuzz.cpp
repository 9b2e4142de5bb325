// libFuzzer entry point for the unserializer: every input is read as a
// serialized block (both forms) by an engine of its own, so that instance
// records also reach class look-up, reconstruction and the reading hooks.
// The answer does not matter; the reader must never crash, hang or touch
// memory outside the input.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "Engine.h"
#include "MemBuffer.h"
#include "Owner.h"
#include "Variable.h"
#include "ZVConnect.h"

namespace {

// An engine that keeps quiet: every input raises errors, and printing them
// would drown the fuzzer's own output.
class QuietEngine : public Engine {
 public:
  explicit QuietEngine(ZVConnect* registry) : Engine(registry) {}
  void ErrorOutput(const char*) override {}
  void DataOutput(const char*) override {}
};

// Made once before the first input, so that the leak check of each input
// sees only what that input left behind; it lives until the process ends.
QuietEngine* engine = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Owner::SetIniFileName("/nonexistent/zelk-fuzz.ini");
  engine = new QuietEngine(new ZVConnect);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x100000) return 0;
  Variable source(ZV_STRING, (int32_t)size);
  if (size) memcpy(source.GetData(), data, size);
  Variable value;
  VarSerial::UnSerialize(value, source);
  engine->ClearErrorStatus();
  VarSerial::GetSerializedBlockSize(source, 0);
  engine->ClearErrorStatus();
  return 0;
}
