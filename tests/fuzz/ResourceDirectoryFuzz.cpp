// libFuzzer entry point for the readers of resource directories: every
// input is read as a Windows image, as a file of this system's own images
// (an ELF image with the section behind it), and as a bare section by the
// host's tree reader, folded and not, and by the platform's reader. A tree
// the host reads must lay out into a section that reads again and lays out
// into the same bytes (the writer's output is the canonical form); read
// without folding, the section it lays out must still read.
#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ResourceTree.h"
#include "platform/winresource.h"

namespace {

void CheckCanonical(const zkhost::ResNode& tree, bool fold) {
  std::vector<uint8_t> section;
  if (!zkhost::BuildResourceTree(tree, 0, 0, 0, 0, section)) return;
  zkhost::ResNode again;
  if (!zkhost::ParseResourceTree(section.data(), section.size(), 0, again, fold)) std::abort();
  std::vector<uint8_t> rebuilt;
  if (!zkhost::BuildResourceTree(again, 0, 0, 0, 0, rebuilt)) std::abort();
  if (fold && rebuilt != section) std::abort();
}

// The input as a file of its own, for the readers that take a path.
void ReadAsFile(const uint8_t* data, size_t size) {
  static const int file = memfd_create("image", 0);
  if (file < 0) return;
  if (ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != static_cast<ssize_t>(size)) return;
  const std::string path = "/proc/self/fd/" + std::to_string(file);
  for (bool fold : {true, false}) {
    zkhost::ResNode tree;
    bool found = false;
    zkhost::ReadImageFileResources(path.c_str(), tree, found, fold);
  }
  std::vector<uint8_t> section;
  if (zk::ReadImageResources(path.c_str(), section)) {
    std::vector<zk::ResourceItem> items;
    zk::ParseResourceSection(section.data(), section.size(), items);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // Copies of exactly the input's length, so that any read past it is seen.
  const std::vector<uint8_t> bytes(data, data + size);
  zkhost::ResNode tree;
  bool found = false;
  for (bool fold : {true, false}) {
    zkhost::ReadPEResources(bytes, tree, found, fold);
    if (zkhost::ParseResourceTree(bytes.data(), bytes.size(), 0, tree, fold)) CheckCanonical(tree, fold);
  }
  std::vector<zk::ResourceItem> items;
  zk::ParseResourceSection(bytes.data(), bytes.size(), items);
  ReadAsFile(bytes.data(), bytes.size());
  return 0;
}
