// libFuzzer entry point for the rights store reader: every input is read as
// a store. What it grants must be plain pairs (a SID text, a right without
// blanks), and writing them out one a line must read back to the same grants.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <string>

#include "platform/winsecurity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto rights = ZkParseRightsStore(text);
  std::string written;
  for (const auto& [sid, names] : rights) {
    if (sid.compare(0, 4, "S-1-") != 0 || sid.find_first_of(" \t\r\n") != std::string::npos) std::abort();
    for (const std::string& name : names) {
      if (name.empty() || name.find_first_of(" \t\r\n\v\f") != std::string::npos) std::abort();
      written += sid + " " + name + "\n";
    }
  }
  if (ZkParseRightsStore(written) != rights) std::abort();
  return 0;
}
