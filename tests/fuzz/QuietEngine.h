// The engine the fuzz programs read their inputs with. It keeps quiet: most
// inputs raise errors, and printing them would drown the fuzzer's own
// output. It is made once before the first input, so that the leak check of
// each input sees only what that input left behind, and lives until the
// process ends.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "Engine.h"
#include "Owner.h"
#include "Variable.h"
#include "ZVConnect.h"

class QuietEngine : public Engine {
 public:
  explicit QuietEngine(ZVConnect* registry) : Engine(registry) {}
  void ErrorOutput(const char*) override {}
  void DataOutput(const char*) override {}

  // Makes the one engine of the program, on a registry that reads no ini
  // file; the answer LLVMFuzzerInitialize gives.
  static int Start() {
    Owner::SetIniFileName("/nonexistent/zelk-fuzz.ini");
    Instance = new QuietEngine(new ZVConnect);
    return 0;
  }
  // Clears the error state a read left, for the next read.
  static void Clear() { Instance->ClearErrorStatus(); }

  static inline QuietEngine* Instance = nullptr;
};

// Inputs larger than this are skipped: no block the run time reads is.
constexpr size_t kLargestInput = 0x100000;

// The input as the bytes of a String value.
inline Variable InputString(const uint8_t* data, size_t size) {
  Variable text(ZV_STRING, (int32_t)size);
  if (size) memcpy(text.GetData(), data, size);
  return text;
}
