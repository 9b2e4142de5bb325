// libFuzzer entry point for the version-resource reader: every input is an
// image file. What it finds must lie within the input, and the fixed
// information it points at within the block.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <vector>

#include "platform/winverinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  std::vector<uint8_t> version;
  if (!zk::VersionResourceOfImage(data, size, version)) return 0;
  if (version.size() > size) std::abort();
  const long at = zk::FixedInfoOffset(version.data(), version.size());
  if (at >= 0 && static_cast<size_t>(at) + sizeof(VS_FIXEDFILEINFO) > version.size()) std::abort();
  void* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueA(version.data(), "\\", &fixed, &length) != (at >= 0)) std::abort();
  if (at >= 0 && fixed != version.data() + at) std::abort();
  return 0;
}
