// libFuzzer entry point for the readers of resource templates. The first
// byte of an input chooses the reader, the rest is what it reads:
//   0 dialog template (either form)   3 string block
//   1 menu template (either form)     4 icon group directory
//   2 accelerator resource            5 cursor group directory
// A reader must never crash, hang or touch memory outside the input. What
// it accepts must survive a round trip: the form written from what it read
// reads back to the same structure, so writing that again gives the same
// bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "res/ResourceTemplates.h"

namespace {

template <class T, class Parse, class Build>
void RoundTrip(const uint8_t* data, size_t size, Parse parse, Build build) {
  T first;
  if (!parse(data, size, first)) return;
  const std::vector<uint8_t> written = build(first);
  T second;
  if (!parse(written.data(), written.size(), second)) abort();
  if (build(second) != written) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The reader gets a copy of its own, so that reads past the end are seen.
  std::vector<uint8_t> input(data + 1, data + size);
  const uint8_t* bytes = input.empty() ? nullptr : input.data();
  const size_t n = input.size();
  switch (data[0] % 6) {
    case 0:
      RoundTrip<zk::DialogTemplate>(bytes, n, zk::ParseDialogTemplate, zk::BuildDialogTemplate);
      break;
    case 1:
      RoundTrip<zk::MenuTemplate>(bytes, n, zk::ParseMenuTemplate, zk::BuildMenuTemplate);
      break;
    case 2:
      RoundTrip<std::vector<zk::Accelerator>>(bytes, n, zk::ParseAcceleratorResource, zk::BuildAcceleratorResource);
      break;
    case 3:
      RoundTrip<zk::StringBlock>(bytes, n, zk::ParseStringBlock, zk::BuildStringBlock);
      break;
    case 4:
    case 5: {
      const uint16_t type = data[0] % 6 == 4 ? zk::kGroupIcon : zk::kGroupCursor;
      RoundTrip<zk::GroupDirectory>(
          bytes, n, [type](const uint8_t* b, size_t s, zk::GroupDirectory& g) { return zk::ParseGroupDirectory(b, s, type, g); },
          zk::BuildGroupDirectory);
      break;
    }
  }
  return 0;
}
