// libFuzzer entry point for the walk over change batches: the input is two
// reads' worth of records (the first byte says where the first read ends).
// The walk may deliver nothing, but every path it hands out lies below the
// watched folder with a name of at most 260 characters, and a carried old
// name leaves the next read room for its partner.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "ChangeBatch.h"
#include "ChangeSink.h"

namespace {

const std::string kDirectory = "C:\\w\\";
// Every path handed out begins with the directory's native form.
const std::string kNative = "/w/";

class CheckingSink : public ChangeSink {
 public:
  void OnFileAdded(const char* path) override { Check(path); }
  void OnFileRemoved(const char* path) override { Check(path); }
  void OnFileNameChanged(const char* oldPath, const char* newPath) override {
    Check(oldPath);
    Check(newPath);
  }
  void OnFileModified(const char* path) override { Check(path); }

 private:
  static void Check(const char* path) {
    const size_t length = strlen(path);
    if (length < kNative.size() || length > kNative.size() + 260) std::abort();
    if (kNative.compare(0, kNative.size(), path, kNative.size()) != 0) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  alignas(4) static BYTE buffer[kChangeBufferSize];
  CheckingSink sink;
  const size_t split = std::min<size_t>(size - 1, static_cast<size_t>(data[0]) * 16);
  const uint8_t* first = data + 1;
  const uint8_t* second = first + split;
  const size_t secondSize = size - 1 - split;

  memset(buffer, 0xCD, sizeof buffer);
  const DWORD firstBytes = static_cast<DWORD>(std::min<size_t>(split, kChangeBufferSize));
  memcpy(buffer, first, firstBytes);
  const DWORD carried = WalkChangeBatch(buffer, firstBytes, kDirectory, sink);
  if (carried > firstBytes) std::abort();
  const DWORD start = CarryReadOffset(carried);
  if (carried && kChangeBufferSize - start < 12 + kMaxChangeNameBytes) std::abort();

  const DWORD secondBytes = static_cast<DWORD>(std::min<size_t>(secondSize, kChangeBufferSize - start));
  memcpy(buffer + start, second, secondBytes);
  WalkChangeBatch(buffer, start + secondBytes, kDirectory, sink);
  return 0;
}
