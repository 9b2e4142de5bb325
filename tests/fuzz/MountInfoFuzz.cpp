// libFuzzer entry point for the mountinfo reader: every input is read as a
// mountinfo text. No entry may come from nothing, and none may hold a line
// end (a line is one entry).
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/winvolume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto entries = ZkParseMountInfo(text);
  if (entries.size() > static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1) std::abort();
  for (const ZkMountEntry& entry : entries) {
    if (entry.fsType.empty() || entry.mountPoint.empty()) std::abort();
    if (entry.fsType.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
