// libFuzzer entry point for a connector reading a value out of another
// process's shared buffer (Connector::TakeVar). The input's first byte
// chooses whether the value is read as serialized (bit 0); the rest is the
// whole mapping as the sender left it, length word included, in a mapping
// of exactly that size. Whatever the length word says, the reader must
// never read outside the mapping, crash or hang.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <ftw.h>
#include <stdio.h>

#include "Connector.h"
#include "Processor.h"
#include "SharedBuffer.h"
#include "ZVConnect.h"

namespace {

class QuietProcessor : public Processor {
 public:
  explicit QuietProcessor(ZVConnect* registry) : Processor(registry) {}
  void ErrorOutput(const char*) override {}
  void DataOutput(const char*) override {}
};

QuietProcessor* gProcessor = nullptr;
Connector* gReader = nullptr;
char gFolder[] = "/tmp/zelk-fuzz-takevar-XXXXXX";

// The reader's own buffer is a shared memory object of the folder: it is
// closed (and so removed) before the folder goes.
void RemoveFolder() {
  delete gReader;
  gReader = nullptr;
  nftw(gFolder, [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 8,
       FTW_DEPTH | FTW_PHYS);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Named mappings live in a folder of the run's own.
  if (!mkdtemp(gFolder)) return 0;
  setenv("ZELK_RUNTIME_DIR", gFolder, 1);
  setenv("ZELK_PROCESS_WINDOWS", "0", 1);
  Owner::SetIniFileName("/nonexistent/zelk-fuzz.ini");
  gProcessor = new QuietProcessor(new ZVConnect);
  gReader = new Connector(gProcessor, nullptr);
  atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 0x10000 || !gReader) return 0;
  SharedBuffer sender;
  sender.Init((int32_t)(size - 1));
  if (!sender.GetData()) return 0;
  memcpy(sender.GetData(), data + 1, size - 1);
  Variable value;
  gReader->TakeVar(value, (unsigned long)(uint32_t)sender.GetShare(), data[0] & 1);
  value.Clear();
  gProcessor->ClearErrorStatus();
  return 0;
}
