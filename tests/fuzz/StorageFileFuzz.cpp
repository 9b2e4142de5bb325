// libFuzzer entry point for the storage file reader: every input is read as
// a storage file, and once more as the body of a file with a correct header,
// so that the fuzzer reaches the nodes behind the checksum. A file it
// accepts must write back to bytes that read again into the same tree; a
// damaged one must be refused without reading outside the input.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <string>

#include "com/storage/StorageTree.h"

namespace {

void Check(const std::string& bytes) {
  zk::com::NodeRef tree = zk::com::ParseStorage(bytes);
  if (!tree) return;
  const std::string written = zk::com::SerializeStorage(*tree);
  zk::com::NodeRef again = zk::com::ParseStorage(written);
  if (!again || zk::com::SerializeStorage(*again) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // Copies of exactly the input's length, so that any read past it is seen.
  const std::string input(reinterpret_cast<const char*>(data), size);
  Check(input);
  Check(zk::com::SealStorageBody(input));
  return 0;
}
