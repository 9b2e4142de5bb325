// libFuzzer entry point for the registry store reader: every input is read
// as a store file, and once more as the body of a store with a correct
// header, so that the fuzzer reaches the key records behind the checksum. A store it accepts must write back to bytes that read
// again into the same store (the writer's output is the canonical form);
// a damaged one must be refused without reading outside the input.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "registry/RegistryStore.h"

namespace {

void Check(const std::vector<uint8_t>& bytes) {
  auto store = zk::registry::ReadStore(bytes.data(), bytes.size());
  if (!store) return;
  const std::string written = zk::registry::WriteStore(*store);
  auto again = zk::registry::ReadStore(reinterpret_cast<const uint8_t*>(written.data()), written.size());
  if (!again || zk::registry::WriteStore(*again) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // Copies of exactly the input's length, so that any read past it is seen.
  Check(std::vector<uint8_t>(data, data + size));
  const std::string sealed = zk::registry::SealBody(std::string(reinterpret_cast<const char*>(data), size));
  Check(std::vector<uint8_t>(sealed.begin(), sealed.end()));
  return 0;
}
